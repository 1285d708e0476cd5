// The dialog skin's text files as the library parses them: text tables,
// the fixed places, skin button regions and layouts, damaged or beyond
// their fields, in a damaged package. The parts are linked (no core: GBK text, no images).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "common/rect_fields.h"
#include "dialogs/msgdlg_module.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_files.h"
#include "dialogs/skin/skin_layout.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/dialog_skin_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/text_codes.h"

namespace {

// The library's module without a core, for the parsers that fill it.
struct Module {
  // Loading also sets g_dlg, which the tests read directly. The destructor unloads the module even
  // when an ASSERT leaves the test early.
  MsgDlgHandle* handle = MsgDlg_Load(nullptr, nullptr);
  ~Module() { MsgDlg_Exit(handle); }
};

// Skips the two-byte mark at the head and joins each following pair low byte first: 6B 70 becomes
// U+706B. The casts to uint8_t stop a byte above 7F from spreading its sign over the high half. An
// odd last byte is dropped.
std::u16string Wide(const std::string& utf16le) {
  std::u16string s;
  for (size_t i = 2; i + 1 < utf16le.size(); i += 2)
    s.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16le[i]) | static_cast<uint8_t>(utf16le[i + 1]) << 8));
  return s;
}

// The result is the number of whole rows read, held by the file's count, the caller's maximum and
// the first row that is empty-named, badly quoted or without its line end, whichever comes first.
TEST(SkinParsing, TextTablesStopWhereTheirRowsDoAndCutQuotedTextsToTheirFields) {
  const std::string longName(300, 'N');
  struct Case {
    const char* what;
    std::string text;
    int32_t maxRows;
    int32_t rows;
  } cases[] = {
      {"rows up to the count", "3,\r\n\"a\",\"1\"\r\n\"b\",\"2\"\r\n\"c\",\"3\"\r\n\"d\",\"4\"\r\n", 64, 3},
      {"rows up to the caller's maximum", "3,\r\n\"a\",\"1\"\r\n\"b\",\"2\"\r\n\"c\",\"3\"\r\n", 1, 1},
      {"an empty name ends the table", "3,\r\n\"a\",\"1\"\r\n\"\",\"2\"\r\n\"c\",\"3\"\r\n", 64, 1},
      {"a missing quote ends it", "2,\r\n\"a\",\"1\"\r\n\"b,\"2\"\r\n", 64, 1},
      {"a row needs its line end", "2,\r\n\"a\",\"1\"\r\n\"b\",\"2\"", 64, 1},
      {"a count beyond the rows", "900,\r\n\"a\",\"1\"\r\n", 900, 1},
      {"a name beyond its field is cut", "1,\r\n\"" + longName + "\",\"" + longName + "\"\r\n", 64, 1},
  };
  for (Case& c : cases) {
    TextTable table{};
    EXPECT_EQ(TextTable_Parse(c.text.data(), c.maxRows, &table, false), c.rows) << c.what;
    EXPECT_LT(strnlen(table.rows[0].name, sizeof table.rows[0].name), sizeof table.rows[0].name) << c.what;
  }
  // Of the 300 letters 127 are kept, in the name and in the value, with the terminating zero after
  // them.
  TextTable table{};
  std::string cut = "1,\r\n\"" + longName + "\",\"" + longName + "\"\r\n";
  TextTable_Parse(cut.data(), 64, &table, false);
  EXPECT_EQ(std::string(table.rows[0].name), std::string(127, 'N'));
  EXPECT_EQ(std::string(table.rows[0].value), std::string(127, 'N'));
}

// Three rows go in and two are counted: the last is a POI row with both coordinates empty. The
// middle row is kept, but its own 1 and 2 are not taken as its position.
TEST(SkinParsing, TheFixedPlacesTableKeepsPositionsOnlyForItsPoiRows) {
  const std::string file = tools::SkinMapListTable({{u"POI", u"火车站", u"112.5", u"30.25"},
                                                     {u"00000002", u"西城区", u"1", u"2"},
                                                     {u"POI", u"广场", u"", u""}},
                                                    7);
  const std::u16string text = Wide(file);
  MapListTable table{};
  EXPECT_EQ(MapListTable_Parse(text.data(), text.size(), &table), 2);
  EXPECT_STREQ(table.rows[0].caption, tools::GbkOf(u"火车站").c_str());
  EXPECT_FLOAT_EQ(table.rows[0].lon, 112.5f);
  EXPECT_FLOAT_EQ(table.rows[0].lat, 30.25f);
  EXPECT_FLOAT_EQ(table.rows[1].lon, 121.1f);  // whatever follows a non-POI caption
  EXPECT_FLOAT_EQ(table.rows[1].lat, 31.1f);
  // The first characters of the row's code 00000002 are enough to find it; a text that matches no
  // row gives null.
  EXPECT_EQ(MapListTable_Find("000", &table), &table.rows[1]);
  EXPECT_EQ(MapListTable_Find("x", &table), nullptr);
  MapListTable_Free(&table);
}

// Text edges count from the button's corner: left 100 + 10 = 110, right 110 + 60 = 170, top 50 + 5
// = 55, bottom 55 + 30 = 85.
TEST(SkinParsing, SkinButtonRegionsKeepTabLinksWithinTheTableAndPlaceTheirTexts) {
  SkinButton* tabs[kSkinTabSlots] = {};
  tools::SkinButtonText b;
  b.textSize = 20;
  b.blitMode = 2;
  b.keyCode = 65;
  b.value1 = "5";
  b.x = 100;
  b.y = 50;
  b.sizeAndText = {80, 40, 10, 5, 60, 30};
  b.keys = {{"iMyTab", {"40"}}, {"iNextTab", {"99"}}, {"uNextTabKey", {"39"}}, {"iLastTab", {"3"}},
            {"waveName", {std::string(100, 'w')}}};
  std::string text = tools::SkinButtonRegion(b);
  SkinButton button{};
  // Starting from -1 tells a refused link from tab 0, which is a valid index.
  button.myTab = button.nextTab = button.lastTab = -1;
  ASSERT_TRUE(SkinButton_ParseRegion(text.data(), &button, tabs));
  EXPECT_EQ(button.textSize, 20);
  EXPECT_EQ(button.blitMode, 2);
  EXPECT_EQ(button.keyCode, 65);
  EXPECT_EQ(button.value1, 5);
  EXPECT_EQ(button.myTab, -1) << "tab index 40 is beyond the 32 slots";
  EXPECT_EQ(button.nextTab, -1);
  EXPECT_EQ(button.nextTabKey, 39);
  EXPECT_EQ(button.lastTab, 3);
  // With its own index refused, the button must not be entered in the table.
  for (SkinButton* t : tabs) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(strnlen(button.wave, sizeof button.wave), sizeof button.wave - 1);
  EXPECT_EQ(button.rect.left, 100);
  EXPECT_EQ(button.rect.right, 180);
  EXPECT_EQ(button.textRect.left, 110);
  EXPECT_EQ(button.textRect.top, 55);
  EXPECT_EQ(button.textRect.right, 170);
  EXPECT_EQ(button.textRect.bottom, 85);
}

TEST(SkinParsing, SkinButtonPlacesAtTheEdgeOfTheIntegerRangeAreHeldToTheSkinRange) {
  constexpr int kMin = -2147483647 - 1, kMax = 2147483647;
  tools::SkinButtonText b;
  b.x = kMax;
  b.y = kMin;
  b.sizeAndText = {kMax, kMax, kMax, kMin, kMax, kMax};
  std::string text = tools::SkinButtonRegion(b);
  SkinButton button{};
  button.myTab = button.nextTab = button.lastTab = -1;
  ASSERT_TRUE(SkinButton_ParseRegion(text.data(), &button, nullptr));
  const RECT& r = button.rect;
  const RECT& t = button.textRect;
  // The bottom reaches kSkinCoordMax although kMin + kMax is -1, so the height is added to the top
  // after the top is held to the range. The outer parentheses keep the macro from splitting the
  // tuple at its commas.
  EXPECT_EQ((std::tuple{r.left, r.top, r.right, r.bottom}),
            (std::tuple{kSkinCoordMax, -kSkinCoordMax, kSkinCoordMax, kSkinCoordMax}));
  EXPECT_EQ((std::tuple{t.left, t.top, t.right, t.bottom}),
            (std::tuple{kSkinCoordMax, -kSkinCoordMax, kSkinCoordMax, kSkinCoordMax}));
}

TEST(SkinParsing, ListRowsAtTheEdgeOfTheIntegerRangeGiveATextPlaceWithinIt) {
  Module module;
  tools::LstLayoutText lst;
  lst.rowsPerPage = 2;
  lst.rows = {{-2147483647 - 1, 0, 2147483647, 2147483647}, {0, 0, 10, 10}};
  std::string text = tools::SkinLstLayout(lst);
  DlgList list{};
  Layout_ParseLstT(&list, text.data());
  EXPECT_EQ(list.list.rows[0].rect.left, -kSkinCoordMax);
  // The text place is measured within the first row: a row held to -kSkinCoordMax and
  // kSkinCoordMax is 2 * kSkinCoordMax wide, less 6. The height, from top 0, is kSkinCoordMax.
  EXPECT_EQ(list.list.textX1, 2 * kSkinCoordMax - 6);
  EXPECT_EQ(list.list.textY1, kSkinCoordMax);
  // The parser leaves the font to its caller, which must delete it.
  if (list.list.font) DeleteObject(list.list.font);
}

TEST(SkinParsing, ListLayoutsKeepTheTemplatesRowsWhenAPageHasNoneAndHoldAtMost64) {
  Module module;
  struct Case {
    int rows;
    int32_t kept;
  } cases[] = {{0, 5}, {-3, 5}, {4, 4}, {99, 64}};
  for (const Case& c : cases) {
    tools::LstLayoutText lst;
    lst.rowsPerPage = c.rows;
    // The file holds 100 rows, so for 99 the limit of 64 comes from the list and not from a lack
    // of rows; the last one kept, row 63, has top 10 * 63 = 630.
    for (int r = 0; r < 100; ++r) lst.rows.push_back({0, 10 * r, 300, 10 * r + 9});
    lst.keys = {{"ListTxtRect", {"1", "2", "3", "4"}}, {"OnSel_Wave", {std::string(70, 'x')}}};
    std::string text = tools::SkinLstLayout(lst);
    DlgList list{};
    // Stands for the count that a template has already set; 0 and -3 must leave it.
    list.list.rowsPerPage = 5;
    Layout_ParseLstT(&list, text.data());
    EXPECT_EQ(list.list.rowsPerPage, c.kept) << c.rows;
    if (c.rows == 99) { EXPECT_EQ(list.list.rows[63].rect.top, 630); }
    if (c.rows > 0) {
      EXPECT_EQ(list.list.textX0, 1) << c.rows;
      EXPECT_EQ(list.list.textY1, 4) << c.rows;
    }
    if (list.list.font) DeleteObject(list.list.font);
  }
}

TEST(SkinParsing, LayoutKeysReachTheEditsTheLayoutHasAndTheButtonsTheyName) {
  Module module;
  MsgDlgModule* m = g_dlg.module;
  tools::BtnLayoutText btn;
  btn.edits = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  btn.previous = {10, 20, 30, 40};
  btn.previousKey = 27;
  // Edit numbers in key names start at 1: Edit2 is edits[1], and Edit9 matches neither of the two
  // edits. The map buttons differ: GoMap without a number is goMap[0], and GoMap3 is goMap[3].
  btn.keys = {{"Edit9_BKG_Color", {"1", "2", "3"}},
              {"Edit2_TXT_Color", {"9", "8", "7"}},
              {"Edit1_NameOfKB", {"Pinyin_Keyboard_Long_Name"}},
              {"AllRect", {"10", "20", "300", "200"}},
              {"Show_Btn_GoMap3", {"-1"}},
              {"Show_Btn_GoMap", {"-1"}},
              {"Show_SelectPoi", {"2"}},
              {"First_ShowHideKB", {"0"}},
              {"wbtn_9", {"0", "0", "10", "10"}}};
  std::string text = tools::SkinBtnLayout(btn);
  DlgForm form{};
  EditDesc edits[kDlgEdits] = {};
  PageButton prev{}, next{};
  Layout_ParseBtnT(text.data(), nullptr, nullptr, kDlgEdits, edits, &prev, &next, &form, "Test",
                   Layout_OnDialogKey);
  EXPECT_EQ(edits[1].rect.right, 7);
  EXPECT_EQ(edits[1].textColour, static_cast<COLORREF>(0x00070809));
  EXPECT_EQ(std::string(edits[0].keyboard), "Pinyin_Keyboard");  // cut to its 16 bytes
  EXPECT_EQ(prev.button.rect.right, 30);
  EXPECT_EQ(prev.button.key, 27);
  EXPECT_EQ(next.button.key, -1);
  // AllRect gives a size after the corner, 10 + 300 = 310, whereas edits and buttons give their
  // right and bottom edges.
  EXPECT_EQ(g_dlg.handle->host->dialogRect.right, 310);
  EXPECT_EQ(m->skin.goMap[3].shown, -1);
  EXPECT_EQ(m->skin.goMap[0].shown, -1);
  EXPECT_EQ(m->skin.goMap[1].shown, 0);
  EXPECT_EQ(m->skin.selectPoi.shown, 2);
  EXPECT_EQ(form.keyboardMode, 0);
  for (const DlgCell& c : form.cells) EXPECT_EQ(c.kind, 0);
}

}  // namespace

TEST(SkinParsing, APackageWithAMemberTheFileLacksServesTheRestAndIsToldOnce) {
  test::DeviceRoot root;
  Module m;
  tools::PkgWriter pkg;
  pkg.SetHeaderText("dialog skin");
  pkg.Add("TxIndex.T", "1,\r\n\"a\",\"1\"\r\n");
  pkg.Add("Lost.T", "1,\r\n\"b\",\"2\"\r\n");
  pkg.Add("Other.T", "1,\r\n\"c\",\"3\"\r\n");
  tools::ByteWriter image = pkg.Build();
  // Moves the data offset of entry 1, Lost.T, to the end of the file, so its bytes would start
  // where none are left; the other entries stay valid.
  image.PatchU32(pkg.EntryAt(1) + tools::PkgWriter::kEntryOffsetField, static_cast<uint32_t>(image.size()));
  tools::SaveBytes(root.Host("ROAVEL_MSG_A.PKG"), image.bytes());
  std::strcpy(g_dlg.prefix, "\\");
  Platform_ClearMessageBoxes();
  TextTable table{};
  EXPECT_EQ(TextTable_Load("TxIndex", 64, &table), 1);
  EXPECT_STREQ(table.rows[0].name, "a");
  // Each load starts from the root prefix again and so does not depend on what the one before left
  // in it.
  std::strcpy(g_dlg.prefix, "\\");
  EXPECT_EQ(TextTable_Load("Lost", 64, &table), 0);
  std::strcpy(g_dlg.prefix, "\\");
  EXPECT_EQ(TextTable_Load("Other", 64, &table), 1);
  // Three loads give one box: the damage is told once for the package, not for each load. The
  // ASSERT stops the test before it reads a box that is not there.
  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  WCHAR text[160];
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 160, nullptr, 0, nullptr));
  EXPECT_EQ(std::u16string(text),
            u"\\ROAVEL_MSG_A.PKG is damaged: its damaged parts are left out and the rest of the dialogs' skin is shown");
  Platform_ClearMessageBoxes();
}
