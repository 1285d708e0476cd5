// The demo's keyboards of the input method over the demo's dialog skin, as
// the library reads that skin: where each keyboard lies, the road list's
// rows that stay in sight (a row the keyboard covers in part is out of
// sight), and the edit field, Cancel, OK and the page buttons it must never
// cover (the keyboard is hidden while it covers the field, a driver pages
// the list while writing, and ends the dialog with OK or Cancel without
// first guessing how to put the keyboard away). The rows of a page are
// those the page buttons step by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/msgdlg_module.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/skin/skin_layout.h"
#include "platform/platform.h"
#include "tools/lib/dialog_skin_maker.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/skin_maker.h"

namespace {

// The library's module without a core, for the parsers that fill it.
struct Module {
  MsgDlgHandle* handle = MsgDlg_Load(nullptr, nullptr);
  ~Module() { MsgDlg_Exit(handle); }
};

bool Meet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(KeyboardRoom, EachDemoKeyboardLeavesTheEditOkCancelThePageButtonsAndItsRowsOfTheRoadListInSight) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  tools::SkinFiles skin;
  ASSERT_TRUE(tools::MakeDialogSkin({}, tools::DaySkinPalette(), face, {}, &skin));
  Module module;
  DlgList list{};
  std::string lst = skin.members.at("RoavelMsgDlgLst.T");
  Layout_ParseLstT(&list, lst.data());
  ASSERT_EQ(list.list.rowsPerPage, 5) << "a page of the road list";
  EditDesc edits[kDlgEdits] = {};
  PageButton prev{}, next{};
  DlgForm form{};
  std::string btn = skin.members.at("RoavelMsgDlgBtn.T");
  Layout_ParseBtnT(btn.data(), nullptr, nullptr, kDlgEdits, edits, &prev, &next, &form, "RoavelMsgDlg",
                   Layout_OnDialogKey);

  // The letters need the width and lie under the list; the number pad and
  // the handwriting pad lie in the column right of it.
  // The page of a map's accented letters lies where the letters lie.
  struct Case {
    const char* layout;
    int32_t rowsInSight;
  } const cases[] = {{"RoavelKB", 3}, {"RoavelKBAcc", 3}, {"RoavelKBNum", 5}, {"RoavelKBHw", 5}};
  const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", tools::KeyboardHandwriting::kLatin,
                                                   tools::KeyboardLetters::kLatin, u"\u00fc\u00f6\u00df\u00e9");
  ASSERT_EQ(layouts.size(), std::size(cases));
  ASSERT_EQ(prev.button.key, 27) << "Cancel";
  ASSERT_EQ(next.button.key, 13) << "OK";
  for (const Case& c : cases) {
    const tools::KeyboardLayout* l = nullptr;
    for (const tools::KeyboardLayout& each : layouts)
      if (each.name == c.layout) l = &each;
    ASSERT_NE(l, nullptr) << c.layout;
    const RECT keyboard{l->x, l->y, l->x + l->width, l->y + l->height};
    EXPECT_LE(keyboard.right, 800) << c.layout << ": on the screen";
    EXPECT_LE(keyboard.bottom, 480) << c.layout;
    EXPECT_FALSE(Meet(keyboard, edits[0].rect)) << c.layout << ": the edit field";
    EXPECT_FALSE(Meet(keyboard, prev.button.rect)) << c.layout << ": Cancel";
    EXPECT_FALSE(Meet(keyboard, next.button.rect)) << c.layout << ": OK";
    EXPECT_FALSE(Meet(keyboard, list.list.pageUp.rect)) << c.layout << ": the page up button";
    EXPECT_FALSE(Meet(keyboard, list.list.pageDown.rect)) << c.layout << ": the page down button";
    int32_t rows = 0;
    while (rows < list.list.rowsPerPage && !Meet(keyboard, list.list.rows[rows].rect)) ++rows;
    EXPECT_EQ(rows, c.rowsInSight) << c.layout;
  }
  if (list.list.font) DeleteObject(list.list.font);
}

}  // namespace

namespace {

// The key value of each quick key cell ("wbtn_n") of a layout text, in order.
std::vector<int32_t> QuickKeys(const std::string& btn) {
  std::vector<int32_t> keys;
  size_t at = 0;
  while ((at = btn.find("wbtn_", at)) != std::string::npos) {
    const size_t end = btn.find('\n', at);
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = at; i < end && i < btn.size(); ++i) {
      if (btn[i] == ',') {
        fields.push_back(field);
        field.clear();
      } else if (btn[i] != '\r') {
        field += btn[i];
      }
    }
    // key, x, y, width, height, name, display, press, key value, ...
    if (fields.size() > 8) keys.push_back(std::stoi(fields[8]));
    at = end;
  }
  return keys;
}

// The select-map dialog's row of quick keys: in a Chinese skin the closing
// characters of Chinese place names, in an English one (a map of Western
// names) the hyphen and accented capitals, never a Chinese character.
TEST(SelectMapKeys, ChineseSkinsTypeChineseEndingsAndEnglishSkinsTheMarksOfWesternNames) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  struct Case {
    const char* name;
    bool english;
    std::vector<int32_t> keys;
  } const cases[] = {
      {"Chinese", false, {u'路', u'街', u'区', u'市', u'村', 8}},
      {"English", true, {'-', 0xC0, 0xC9, 0xC8, 0xD2, 8}},
  };
  for (const Case& c : cases) {
    tools::SkinOptions options;
    options.english = c.english;
    tools::SkinFiles skin;
    ASSERT_TRUE(tools::MakeDialogSkin({}, tools::DaySkinPalette(), face, options, &skin));
    for (const char* dialog : {"RoavelSelect_MapABtn.T", "RoavelQueryPostMapBtn.T"}) {
      const std::vector<int32_t> keys = QuickKeys(skin.members.at(dialog));
      EXPECT_EQ(keys, c.keys) << c.name << " " << dialog;
      if (c.english) {
        for (int32_t k : keys) EXPECT_LT(k, 0x2E80) << "no Chinese character in " << dialog;
      }
    }
    // The English faces differ from the Chinese ones: their labels are others.
    if (c.english) {
      tools::SkinFiles chinese;
      ASSERT_TRUE(tools::MakeDialogSkin({}, tools::DaySkinPalette(), face, {}, &chinese));
      for (int k = 0; k < 5; ++k) {
        const std::string up = "RoavelSelect_MapA_wbtn_" + std::to_string(k) + "_U.B";
        EXPECT_NE(skin.members.at(up), chinese.members.at(up)) << up;
      }
    }
  }
}

}  // namespace
