// Page files and page records: what the skin writers' page files load as,
// shaped hit tests through the alpha plane, the kept-page slots of target
// codes, and stored page codes outside the table.
#include <gtest/gtest.h>

#include <cstring>

#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/module/hit_test.h"
#include "panel/module/press.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using tools::Field;
using tools::PageFile;
using tools::PageFileButton;

// One button line as written, and the button as it loads (page 5, button 0).
struct PageLineCase {
  // `what` names the case in failure messages, `line` goes into the page file, and the fields
  // after it are what the loaded button must hold.
  const char* what;
  PageFileButton line;
  // An empty string here stands for the cut command, 95 times 'x', which the test builds itself.
  const char* command;
  int32_t type, targetPage, targetButton, hotKey;
  const char* sound;
};

// All lines load as button 0 of page 5, so a target left empty falls back to the button's own
// place: page 5, button 0. A sound that is too long is dropped whole, while a command is cut. The
// hot key 256 + 13 = 269 keeps 269 & 255 = 13.
const PageLineCase kLines[] = {
    {"every field given", {"Zoom In", 1, 7, 3, 65, "beep"}, "Zoom In", 1, 7, 3, 65, "beep"},
    {"empty fields keep the defaults",
     {"Zoom In", 1, std::nullopt, std::nullopt, std::nullopt, "beep"}, "Zoom In", 1, 5, 0, 0,
     "beep"},
    {"an empty type keeps type 1", {"Menu", std::nullopt, 2, 0, 0, ""}, "Menu", 1, 2, 0, 0, ""},
    {"a sound of 7 characters is kept", {"A", 1, 1, 0, 0, "1234567"}, "A", 1, 1, 0, 0, "1234567"},
    {"a sound of 8 characters is dropped", {"A", 1, 1, 0, 0, "12345678"}, "A", 1, 1, 0, 0, ""},
    {"a hot key keeps its low 8 bits", {"A", 1, 1, 0, 256 + 13, ""}, "A", 1, 1, 0, 13, ""},
    {"a command is cut to 95 characters", {std::string(120, 'x'), 1, 1, 0, 0, ""},
     "", 1, 1, 0, 0, ""},
    {"stored page codes stay as they are", {"A", 1, 2999005, 0, 0, ""}, "A", 1, 2999005, 0, 0, ""},
};

// Each case goes the whole way: written as text, packed into a skin, loaded by the panel and read
// back through Panel_Button.
TEST(PanelPageFile, ButtonLinesLoadWithTheFieldsTheyWereWrittenWith) {
  for (const PageLineCase& c : kLines) {
    // A rig for each case, because only one panel can be loaded at a time; its destructor unloads
    // the panel before the next case starts.
    PanelRig rig;
    PageFile page;
    page.buttons.push_back(c.line);
    // The number in the entry name is the page the file loads into, 05 for page 5.
    rig.skin.Add("RoavelOprt05.T", tools::PageFileText(page));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load()) << c.what;
    const OprtButton* b = Panel_Button(5, 0);
    const std::string expected = c.command[0] ? c.command : std::string(95, 'x');
    EXPECT_EQ(std::string(b->command), expected) << c.what;
    EXPECT_EQ(b->type, c.type) << c.what;
    EXPECT_EQ(b->targetPage, c.targetPage) << c.what;
    EXPECT_EQ(b->targetButton, c.targetButton) << c.what;
    EXPECT_EQ(b->hotKey, c.hotKey) << c.what;
    EXPECT_STREQ(b->sound, c.sound) << c.what;
    // No field of the line sets this; a button that was loaded comes out enabled.
    EXPECT_EQ(b->enabled, 1) << c.what;
  }
}

// Page 7 gets more button lines than a page has slots, page 8 a single line and no auto-press
// values.
TEST(PanelPageFile, AutoPressFieldsAndButtonsBeyondTheCountKeepTheirDefaults) {
  PanelRig rig;
  PageFile page;
  page.autoPeriod = 20;
  page.autoPage = 3;
  page.autoButton = 1;
  // The lines run from B0 to B49, so B48 and B49 find no slot.
  for (int i = 0; i < 50; ++i) page.buttons.push_back({"B" + std::to_string(i), 1, 9, i, 0, ""});
  rig.skin.Add("RoavelOprt07.T", tools::PageFileText(page));
  PageFile plain;
  plain.buttons.push_back({"Only", 1, 1, 0, 0, ""});
  rig.skin.Add("RoavelOprt08.T", tools::PageFileText(plain));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  const OprtPage* p7 = Panel_Page(7);
  EXPECT_EQ(p7->autoPeriod, 20);
  EXPECT_EQ(p7->autoPage, 3);
  EXPECT_EQ(p7->autoButton, 1);
  EXPECT_STREQ(p7->buttons[47].command, "B47");  // 48 lines are read, the rest ignored
  EXPECT_EQ(Panel_Page(8)->autoPeriod, -1);
  EXPECT_STREQ(Panel_Page(8)->buttons[1].command, "");
  // A button without a line targets itself, here page 8, button 1, and not page 0, button 0.
  EXPECT_EQ(Panel_Page(8)->buttons[1].targetPage, 8);
  EXPECT_EQ(Panel_Page(8)->buttons[1].targetButton, 1);
}

// Files cut anywhere, and lines without their commas, load what is whole
// and stop; nothing is read past the text.
TEST(PanelPageFile, TruncatedPageFilesAndDescriptionsLoadWhatIsWholeAndStop) {
  PageFile page;
  for (int i = 0; i < 6; ++i) page.buttons.push_back({"Cmd" + std::to_string(i), 1, 2, 0, 0, "s"});
  const std::string text = tools::PageFileText(page);
  tools::ImageDescription d;
  d.size = 20;
  d.command = "Desc";
  d.rects.push_back({10, 20, {1, 2, 3, 4}});
  const std::string description = tools::ImageDescriptionText(d);
  // The cut moves on 3 bytes at a time, starting from an empty file, so it falls inside lines as
  // well as between them.
  for (size_t cut = 0; cut <= text.size(); cut += 3) {
    PanelRig rig;
    rig.skin.Add("RoavelOprt05.T", text.substr(0, cut));
    // The remainder can be anything from 0 to the full size, so the descriptions are cut at
    // lengths of their own once the page text is the longer one.
    rig.skin.Add("RoavelBtn_05_00_U.R", description.substr(0, cut % (description.size() + 1)));
    rig.skin.Add("RoavelBtn_05_U.R", description.substr(0, cut % (description.size() + 1)));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    // This call is here for the cut descriptions: it has to come back whatever their length, and
    // its result is not checked.
    Oprt_LoadPageImages(5);
    int loaded = 0;
    for (int j = 0; j < 6; ++j) loaded += Panel_Button(5, j)->command[0] ? 1 : 0;
    // A button loads only when its whole line (with its CR LF) was there.
    size_t wholeLines = 0;
    // A line counts only when both CR and LF lie before the cut: with the CR at 10, a cut of 11
    // leaves the line out and a cut of 12 counts it.
    for (size_t at = text.find("\r\n"); at != std::string::npos && at + 2 <= cut;
         at = text.find("\r\n", at + 2))
      ++wholeLines;
    // The first two lines hold no button, so 5 whole lines mean 3 buttons. Below 2 the unsigned
    // subtraction would wrap round, hence the condition.
    EXPECT_EQ(loaded, wholeLines >= 2 ? static_cast<int>(wholeLines - 2) : 0) << cut;
  }
}

// A shaped button (type 101) takes a tap only where its image's alpha is
// not zero; without an alpha plane it is rectangular.
TEST(PanelHitTest, ShapedButtonsTakeTapsWhereTheirAlphaIsNotZero) {
  // Every pixel has the same colour, so only the alpha, 255 in columns 0 to 4 and 0 in columns 5
  // to 9, tells the halves apart.
  tools::BmpPicture picture;
  picture.width = 10;
  picture.height = 10;
  picture.indexes.assign(100, 1);
  picture.palette = {0x000000, 0x0000FF};
  picture.palette.resize(256);
  picture.alpha.assign(100, 255);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (x >= 5) picture.alpha[y * 10 + x] = 0;  // right half clear
  tools::BmpPicture flat = picture;
  flat.alpha.clear();
  // `hit` is the button's index, or -1 for none. The button's corner is at 100, 200, so a tap at
  // 107, 205 falls on column 7, row 5 of the image, which is clear, and one at 102, 205 on column
  // 2, which is opaque. The image is 10 wide, so 109 is the last column inside.
  struct Case {
    const char* what;
    bool alpha;
    int32_t type;
    int32_t x, y;
    int32_t hit;
  } cases[] = {
      {"shaped, opaque half", true, 101, 102, 205, 0},
      {"shaped, clear half", true, 101, 107, 205, -1},
      {"plain type ignores the alpha", true, 1, 107, 205, 0},
      {"shaped without alpha plane is rectangular", false, 101, 107, 205, 0},
      {"outside the rectangle", true, 101, 110, 205, -1},
      {"left edge is inside", true, 101, 100, 200, 0},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    PageFile page;
    page.buttons.push_back({"Tap", c.type, 32, 0, 0, ""});
    rig.skin.Add("RoavelOprt06.T", tools::PageFileText(page));
    rig.skin.Add("RoavelBtn_06_00_U.B", tools::Bmp_Write8(c.alpha ? picture : flat));
    tools::ImageDescription d;
    d.rects.push_back({100, 200, {}});
    rig.skin.Add("RoavelBtn_06_00_U.R", tools::ImageDescriptionText(d));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    EXPECT_EQ(Oprt_HitTest(c.x, c.y, 6), c.hit) << c.what;
  }
}

// The plane is 3 wide and 2 high, row by row: the point 1, 0 is entry 1 with value 10, and 2, 1 is
// entry 1 * 3 + 2 = 5 with value 50.
TEST(PanelHitTest, TheAlphaLookupNeverReadsPastItsPlane) {
  PanelRig rig;
  tools::BmpPicture picture;
  picture.width = 3;
  picture.height = 2;
  picture.indexes.assign(6, 0);
  picture.palette.resize(256);
  picture.alpha = {0, 10, 20, 30, 40, 50};
  rig.skin.Add("Shape.B", tools::Bmp_Write8(picture));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  // The name goes in without the ".B" of its package entry. The caller holds the header and bitmap
  // afterwards and gives both back with Skin_FreeImage.
  ASSERT_EQ(Skin_LoadImage("Shape", &header, &bitmap, nullptr, nullptr), 1);
  EXPECT_EQ(Bitmap_AlphaAt(header, bitmap, 1, 0), 10);
  EXPECT_EQ(Bitmap_AlphaAt(header, bitmap, 2, 1), 50);
  // Each coordinate needs its own check: counted by width alone, 3, 0 is entry 3, the start of the
  // next row and still inside the plane. Outside points answer 255, which is opaque.
  for (POINT outside : {POINT{3, 0}, POINT{0, 2}, POINT{-1, 0}, POINT{0, -1}, POINT{1 << 20, 1 << 20}})
    EXPECT_EQ(Bitmap_AlphaAt(header, bitmap, outside.x, outside.y), 255);
  Skin_FreeImage(&header, &bitmap);
}

// A slot code is slot * 1,000,000 + page to keep * 1,000 + page to go to, with 999 in the middle
// to recall instead of keep. So 2,012,005 keeps 12 in slot 2 and goes to page 5.
struct KeptCase {
  int32_t code;
  int32_t keptBefore;  // in slot 2
  int32_t page;        // resolved
  int32_t keptAfter;
};

TEST(PanelKeptPages, SlotCodesKeepOrRecallAPage) {
  const KeptCase cases[] = {
      {2000000 + 999 * 1000 + 5, 9, 9, 9},    // recall the page kept in slot 2
      {2000000 + 12 * 1000 + 5, 9, 5, 12},    // keep 12 in slot 2, go to page 5
      {12, 9, 12, 9},                         // a plain page
      {9000000 + 999 * 1000 + 5, 9, 9000000 + 999 * 1000 + 5, 9},  // slot 9 is none
  };
  for (const KeptCase& c : cases) {
    PanelRig rig;
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    // Slots count from 1 and the array from 0, so slot 2 is keptPages[1]. It is set after Load, as
    // the rig has no shared record before.
    rig.shared()->keptPages[1] = c.keptBefore;
    EXPECT_EQ(Oprt_ResolveKeptSlot(c.code), c.page) << c.code;
    EXPECT_EQ(rig.shared()->keptPages[1], c.keptAfter) << c.code;
  }
}

// The code is resolved at the press, not when the file loads. If the button's target were
// overwritten with 5, a second press would no longer keep page 12.
TEST(PanelKeptPages, APressGoesToTheResolvedPageAndTheButtonKeepsItsCode) {
  PanelRig rig;
  PageFile page;
  page.buttons.push_back({"Nothing known", 1, 2000000 + 12 * 1000 + 5, 0, 0, ""});
  rig.skin.Add("RoavelOprt03.T", tools::PageFileText(page));
  PageFile five;
  five.buttons.push_back({"Here", 1, 1, 0, 0, ""});
  rig.skin.Add("RoavelOprt05.T", tools::PageFileText(five));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_GoToPage(3, 0);
  ASSERT_EQ(Oprt_PressButton(3, 0, 0, nullptr), 1);
  EXPECT_EQ(rig.shared()->currentPage, 5);
  EXPECT_EQ(rig.shared()->keptPages[1], 12);
  EXPECT_EQ(Panel_Button(3, 0)->targetPage, 2000000 + 12 * 1000 + 5);
}

// Stored codes of 128 and more (from a jump list, a slot or a page file)
// are never used as indexes: the page check shows page 1 instead. The kept
// slot code 2,999,005 recalls slot 2, here still empty: the map page.
TEST(PanelPageCodes, CodesOutsideTheTableAreStoredAndTheCheckShowsPageOne) {
  // `stored` is the current page right after the press, `checked` what Oprt_CheckPage answers
  // after that.
  struct Case {
    int32_t code;
    int32_t stored;
    int32_t checked;
  } cases[] = {{200, 200, 1}, {128, 128, 1}, {100000, 100000, 1}, {2999005, 0, -1}};
  for (const Case& c : cases) {
    PanelRig rig;
    PageFile one;
    one.buttons.push_back({"Home", 1, 1, 0, 0, ""});
    rig.skin.Add("RoavelOprt01.T", tools::PageFileText(one));
    PageFile page;
    page.buttons.push_back({"Jump", 1, c.code, 47, 0, ""});
    rig.skin.Add("RoavelOprt04.T", tools::PageFileText(page));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    Oprt_GoToPage(4, 0);
    ASSERT_EQ(Oprt_PressButton(4, 0, 0, nullptr), 1) << c.code;
    const int32_t current = rig.shared()->currentPage;
    EXPECT_EQ(current, c.stored) << c.code;
    // While such a code is current, these calls must refuse it: -1 from the hit test, the first
    // button and the images, 0 from the press. They run before the page check, which settles on
    // another page.
    if (current >= kOprtPages) {
      EXPECT_EQ(Oprt_HitTest(5, 5, current), -1);
      EXPECT_EQ(Oprt_FirstButton(current), -1);
      EXPECT_EQ(Oprt_PressButton(current, 0, 1, nullptr), 0);
      EXPECT_EQ(Oprt_LoadPageImages(current), -1);
    }
    EXPECT_EQ(Oprt_CheckPage(), c.checked) << c.code;
  }
}

// Page 0 ends as -1, the map page, just as recalling an empty slot does.
TEST(PanelPageCodes, PageZeroShowsTheMapPageAtTheNextCheck) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_GoToPage(0, 0);
  EXPECT_EQ(Oprt_CheckPage(), -1);
}

}  // namespace
