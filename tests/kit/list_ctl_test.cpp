/*
 * Drives a paged list control through its functions and its message handler, without a dialog
 * around it. Items go into a fixed-size record; the anchor's page decides which items the row
 * slots show, and paging, taps and painting all work from that page. Clicks and flashes sleep, so
 * the tests read elapsed time from a virtual clock and sounds from the platform's log. Painting is
 * checked through recording hooks, and at the end through real bitmaps and a hash of the finished
 * picture.
 */
#include "kit/list_ctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/kit/bitmap_support.h"
#include "tests/kit/code_page_support.h"
#include "tests/kit/draw_support.h"
#include "tests/support/test_support.h"

namespace {

using kit::ListCtl;
using kit::ListCtlButton;
using kit::MsgRecord;

constexpr int32_t kOn = 1;
constexpr int32_t kMuted = -1;

// A list in a zeroed heap record (as big as the device's dialogs hold), laid
// out as a column of rows 20 pixels high and 100 wide from (10, 10), with
// its page buttons to the right.
struct List {
  std::unique_ptr<ListCtl> rec = std::make_unique<ListCtl>();
  ListCtl* operator->() { return rec.get(); }
  ListCtl* get() { return rec.get(); }

  List(int32_t items, int32_t rows) {
    // The record is zeroed before ListCtl_Init, as its owners keep it, so fields that Init leaves
    // alone start at 0.
    std::memset(rec.get(), 0, sizeof(ListCtl));
    kit::ListCtl_Init(rec.get());
    for (int32_t i = 0; i < items; ++i) kit::ListCtl_Add(rec.get(), ("item " + std::to_string(i)).c_str());
    rec->rowsPerPage = rows;
    // All the row slots get a rectangle, not just those of one page, so tests with more rows than
    // slots have somewhere to draw.
    for (int32_t k = 0; k < kit::kListRows; ++k) rec->rows[k].rect = RECT{10, 10 + 20 * k, 110, 30 + 20 * k};
    // The list's rectangle is one row taller than its rows. With 4 rows they end at y = 90 and the
    // list at 110, which leaves a strip that belongs to the list but to no row.
    rec->listRect = RECT{10, 10, 110, 10 + 20 * std::max(rows, 1) + 20};
    rec->pageUp.rect = RECT{120, 10, 140, 30};
    rec->pageDown.rect = RECT{120, 40, 140, 60};
    rec->keyLineUp = VK_UP;
    rec->keyLineDown = VK_DOWN;
    rec->pageUp.key = VK_PRIOR;
    rec->pageDown.key = VK_NEXT;
  }
  // Writes both fields directly and so avoids what ListCtl_SetSel does besides: zeroing the state
  // words and invalidating the window.
  void SelectAt(int32_t index) {
    rec->selected = rec->anchor = index;
  }
};

MsgRecord Message(UINT message, WPARAM wParam, LPARAM lParam = 0) {
  return MsgRecord{nullptr, message, wParam, lParam};
}

MsgRecord Tap(UINT message, int x, int y) { return MsgRecord{nullptr, message, 0, MAKELPARAM(x, y)}; }

// The sleeps of clicks and flashes pass at once, and show on the clock.
class ListControl : public testing::Test {
 protected:
  void SetUp() override {
    // On the virtual clock a sleep moves the time on at once, so an exact difference of 100 can be
    // expected. TearDown must bring the real clock back for other tests.
    Platform_UseVirtualClock(TRUE);
    Platform_ClearSounds();
  }
  void TearDown() override {
    Platform_UseRealClock();
    Platform_ClearSounds();
  }
  test::DeviceRoot root_;
};

TEST_F(ListControl, ItemsKeepToTheirLimits) {
  List list(0, 4);
  // Add answers the new count, and the item after the 258th is refused with -1, leaving the count
  // as it was.
  for (int32_t i = 1; i <= 258; ++i) ASSERT_EQ(kit::ListCtl_Add(list.get(), "x"), i);
  EXPECT_EQ(kit::ListCtl_Add(list.get(), "one too many"), -1);
  EXPECT_EQ(list->count, 258);

  List small(0, 4);
  std::string longText(200, 'w');
  EXPECT_EQ(kit::ListCtl_Add(small.get(), longText.c_str()), 1);
  // An item holds 127 characters and its terminator, so a text of 200 is cut and not refused.
  EXPECT_EQ(std::string(kit::ListCtl_GetItem(small.get(), 0)), longText.substr(0, 127));
  // The first item added becomes the selection, and clearing takes it back to -1. An index outside
  // the items gives a null text.
  EXPECT_EQ(kit::ListCtl_GetSel(small.get()), 0);
  EXPECT_EQ(kit::ListCtl_GetItem(small.get(), 1), nullptr);
  EXPECT_EQ(kit::ListCtl_GetItem(small.get(), -1), nullptr);
  kit::ListCtl_Clear(small.get());
  EXPECT_EQ(kit::ListCtl_GetSel(small.get()), -1);
  EXPECT_EQ(kit::ListCtl_GetCount(small.get()), 0);
}

TEST_F(ListControl, InsertShiftsLaterItemsAndAFullListLosesItsLast) {
  struct Case {
    const char* what;
    // The index limit is fixed and does not follow the count: with 3 items 200 appends, while 258
    // is refused. A full list keeps its count of 258, so inserting at the front pushes out "item
    // 257" and "item 256" becomes the last.
    int32_t items, index, result;
    std::vector<std::string> head;  // the first items after the insert
    std::string last;
  } cases[] = {
      {"at the front", 3, 0, 4, {"new", "item 0", "item 1", "item 2"}, "item 2"},
      {"in the middle", 3, 1, 4, {"item 0", "new", "item 1", "item 2"}, "item 2"},
      {"past the end appends", 3, 200, 4, {"item 0", "item 1", "item 2", "new"}, "new"},
      {"a negative index counts as 0", 3, -4, 4, {"new", "item 0", "item 1", "item 2"}, "item 2"},
      {"above 257 is refused", 3, 258, -1, {"item 0", "item 1", "item 2"}, "item 2"},
      {"into a full list", 258, 0, 258, {"new", "item 0"}, "item 256"},
      {"at the end of a full list", 258, 257, 258, {"item 0"}, "new"},
  };
  for (const Case& c : cases) {
    List list(c.items, 4);
    EXPECT_EQ(kit::ListCtl_Insert(list.get(), c.index, "new"), c.result) << c.what;
    for (size_t i = 0; i < c.head.size(); ++i)
      EXPECT_STREQ(kit::ListCtl_GetItem(list.get(), static_cast<int32_t>(i)), c.head[i].c_str()) << c.what;
    EXPECT_STREQ(kit::ListCtl_GetItem(list.get(), list->count - 1), c.last.c_str()) << c.what;
  }
}

TEST_F(ListControl, SelectionIsClampedAndShowsItsPage) {
  struct Case {
    // A negative index becomes 0 without a look at the count, and one past the end becomes count -
    // 1. An empty list therefore ends up at 0 for -5 but at -1 for 5.
    int32_t items, index, selected;
  } cases[] = {{10, 99, 9}, {10, -5, 0}, {10, 3, 3}, {0, 5, -1}, {0, -5, 0}};
  for (const Case& c : cases) {
    test::Window window;
    List list(c.items, 4);
    kit::ListCtl_SetWindow(list.get(), window.get());
    list->rowStates[3] = 7;
    EXPECT_EQ(kit::ListCtl_SetSel(list.get(), c.index), c.selected) << c.items << "," << c.index;
    EXPECT_EQ(list->selected, c.selected);
    EXPECT_EQ(list->anchor, c.selected);
    EXPECT_EQ(list->rowStates[3], 0) << "state words are zeroed";
    RECT update;
    EXPECT_TRUE(GetUpdateRect(window.get(), &update, FALSE)) << "the window is invalidated";
  }
}

// Pages start at multiples of the row count: 10 items in rows of 4 make pages at 0, 4 and 8. A
// move selects the first item of the new page, so paging down from 5 gives 8. Where there is no
// page to go to the selection stays and the answer is 0, yet the click still sounds. A row count
// of 100 is held to the 64 slots.
TEST_F(ListControl, PagingMovesByWholePagesAfterTheClickAndTheFlash) {
  struct Case {
    const char* what;
    int32_t items, rows, anchor;
    bool down;
    int32_t result, selected;
  } cases[] = {
      {"from page 0 to the second page", 10, 4, 0, true, 1, 4},
      {"from the second page to the last", 10, 4, 5, true, 1, 8},
      {"on the last page", 10, 4, 8, true, 0, 8},
      {"back from the last page", 10, 4, 9, false, 1, 4},
      {"on the first page", 10, 4, 2, false, 0, 2},
      {"an empty list", 0, 4, 0, true, 0, 0},
      {"not laid out", 10, 0, 0, true, 0, 0},
      {"more rows than slots page by 64", 200, 100, 0, true, 1, 64},
      {"and back", 200, 100, 70, false, 1, 0},
  };
  int32_t sounds = kOn;
  for (const Case& c : cases) {
    test::Window window(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
    List list(c.items, c.rows);
    kit::ListCtl_SetWindow(list.get(), window.get());
    list.SelectAt(c.anchor);
    std::strcpy(list->soundDir, "\\Sounds\\");
    std::strcpy(list->pageDown.clickSound, "down.wav");
    std::strcpy(list->pageUp.clickSound, "up.wav");
    list->soundSwitch = &sounds;
    Platform_ClearSounds();
    const DWORD start = GetTickCount();
    int32_t result = c.down ? kit::ListCtl_PageDown(list.get()) : kit::ListCtl_PageUp(list.get());
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(list->selected, c.selected) << c.what;
    EXPECT_EQ(list->anchor, c.selected) << c.what;
    EXPECT_EQ(Platform_SoundCount(), 1) << c.what << ": the click plays either way";
    WCHAR name[64];
    Platform_GetSound(0, nullptr, name, 64, nullptr, nullptr);
    // The directory and the button's sound name are joined as they are, so the directory must
    // bring its own closing backslash.
    EXPECT_EQ(std::u16string(name), c.down ? u"\\Sounds\\down.wav" : u"\\Sounds\\up.wav");
    EXPECT_EQ(GetTickCount() - start, 100u) << c.what << ": the click's pause; a button without "
                                                        "bitmaps flashes without one";
  }
}

// A click needs a directory, a name and a switch pointing at a value that is on; a null switch
// counts as off. The long case joins 112 and 63 characters, 175 in all, without a cut. In the last
// case each two-byte GBK pair becomes one UTF-16 unit.
TEST_F(ListControl, TheClickPlaysTheWholePathOnlyWhenSoundsAreOn) {
  int32_t on = kOn, muted = kMuted;
  const std::string longDir = "\\" + std::string(110, 'd') + "\\";  // 112 characters
  struct Case {
    const char* what;
    std::string dir, name;
    int32_t* soundSwitch;
    std::u16string played;  // empty: nothing
  } cases[] = {
      {"a long directory and name", longDir, std::string(63, 'n'), &on,
       std::u16string(longDir.begin(), longDir.end()) + std::u16string(63, u'n')},
      {"muted", "\\S\\", "a.wav", &muted, u""},
      {"no switch", "\\S\\", "a.wav", nullptr, u""},
      {"no directory", "", "a.wav", &on, u""},
      {"no name", "\\S\\", "", &on, u""},
      {"GBK names", "\\\xC9\xF9\\", "\xB1\xB1.wav", &on, u"\\\u58F0\\\u5317.wav"},
  };
  for (const Case& c : cases) {
    List list(3, 4);
    std::strcpy(list->soundDir, c.dir.c_str());
    list->soundSwitch = c.soundSwitch;
    Platform_ClearSounds();
    const DWORD start = GetTickCount();
    kit::ListCtl_PlayClick(list.get(), c.name.c_str());
    if (c.played.empty()) {
      // A click that plays nothing must not pause either, so the clock has to stand still.
      EXPECT_EQ(Platform_SoundCount(), 0) << c.what;
      EXPECT_EQ(GetTickCount(), start) << c.what;
      continue;
    }
    ASSERT_EQ(Platform_SoundCount(), 1) << c.what;
    WCHAR name[256];
    DWORD flags = 0;
    Platform_GetSound(0, nullptr, name, 256, &flags, nullptr);
    EXPECT_EQ(std::u16string(name), c.played) << c.what;
    EXPECT_EQ(flags, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
    EXPECT_EQ(GetTickCount() - start, 100u);
  }
}

uint16_t ScreenAt(int x, int y) {
  LONG stride = 0;
  return Platform_ScreenPixels(&stride)[y * (stride / 2) + x];
}

// A button with a pressed bitmap shows it and waits 100 ms; one without has its pixels inverted
// and returns at once. The button's rectangle is in window coordinates, and the window starts at
// (20, 10).
TEST_F(ListControl, AFlashDrawsThePressedBitmapOrInvertsTheButton) {
  Platform_SetScreenSize(200, 100);
  test::Window window(RECT{20, 10, 180, 90}, WS_POPUP | WS_VISIBLE);
  HDC screen = GetDC(nullptr);
  PatBlt(screen, 0, 0, 200, 100, BLACKNESS);
  ReleaseDC(nullptr, screen);
  tools::BmpPicture red;
  red.width = red.height = 2;
  // Top row first: the second colour, white, is the top right pixel. Stretched from 2 x 2 to 4 x 4
  // it covers screen columns 122..123 and rows 30..31, which keep the black beneath.
  red.colours = {RGB(255, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(255, 0, 0)};
  test::LoadedBitmap pressed;
  ASSERT_EQ(pressed.FromBytes(tools::Bmp_WriteRgb(red, 24)), 1);

  List list(10, 4);
  kit::ListCtl_SetWindow(list.get(), window.get());
  list->pageDown.rect = RECT{100, 20, 104, 24};  // the 2 x 2 bitmap is stretched over it
  // Index 1 is the image of state 2, the pressed one.
  list->pageDown.bitmaps[1] = pressed.bitmap;
  list->pageUp.rect = RECT{100, 40, 103, 42};
  DWORD start = GetTickCount();
  kit::ListCtl_FlashButton(list.get(), &list->pageDown);
  EXPECT_EQ(GetTickCount() - start, 100u);
  EXPECT_EQ(ScreenAt(120, 30), 0xF800) << "window (100, 20) is screen (120, 30)";
  EXPECT_EQ(ScreenAt(122, 30), 0) << "white is transparent";
  EXPECT_EQ(ScreenAt(123, 33), 0xF800);
  EXPECT_EQ(ScreenAt(124, 30), 0);
  start = GetTickCount();
  kit::ListCtl_FlashButton(list.get(), &list->pageUp);
  EXPECT_EQ(GetTickCount(), start) << "no pause for an inverted button";
  EXPECT_EQ(ScreenAt(120, 50), 0xFFFF);
  EXPECT_EQ(ScreenAt(122, 51), 0xFFFF);
  EXPECT_EQ(ScreenAt(123, 50), 0);
  // Later tests would otherwise inherit this test's 200 x 100 screen.
  Platform_SetScreenSize(800, 480);
}

// A tap is matched to a slot and the slot to an item of the anchor's page: y = 55 is slot 2, so
// with the anchor at 4 it selects item 6. With the anchor at 8 the same slot would be item 10 of
// 10, and the selection stays. A single tap still counts as handled there and in the strip below
// the rows, whereas a double tap answers 1 only on a real item or a button.
TEST_F(ListControl, KeysAndTapsSelectAndPage) {
  struct Case {
    const char* what;
    MsgRecord message;
    int32_t anchor;  // before
    int32_t result, selected;
  } cases[] = {
      {"line down", Message(WM_KEYDOWN, VK_DOWN), 2, 1, 3},
      {"line up", Message(WM_KEYDOWN, VK_UP), 2, 1, 1},
      {"line up stays at 0", Message(WM_KEYDOWN, VK_UP), 0, 1, 0},
      {"line down stays at the last", Message(WM_KEYDOWN, VK_DOWN), 9, 1, 9},
      {"page down key", Message(WM_KEYDOWN, VK_NEXT), 1, 1, 4},
      {"page up key", Message(WM_KEYDOWN, VK_PRIOR), 5, 1, 0},
      {"another key", Message(WM_KEYDOWN, 'A'), 5, 0, 5},
      {"a tap on the page-down button", Tap(WM_LBUTTONDOWN, 125, 45), 0, 1, 4},
      {"a tap on the page-up button", Tap(WM_LBUTTONDOWN, 125, 15), 6, 1, 0},
      {"a tap on a row of the page", Tap(WM_LBUTTONDOWN, 50, 55), 4, 1, 6},
      {"a tap on a row past the last item", Tap(WM_LBUTTONDOWN, 50, 55), 8, 1, 8},
      {"a tap in the list below the rows", Tap(WM_LBUTTONDOWN, 50, 95), 1, 1, 1},
      {"a tap outside", Tap(WM_LBUTTONDOWN, 300, 300), 1, 0, 1},
      {"a double tap on an item", Tap(WM_LBUTTONDBLCLK, 50, 15), 5, 1, 4},
      {"a double tap past the last item", Tap(WM_LBUTTONDBLCLK, 50, 55), 8, 0, 8},
      {"a double tap on a button", Tap(WM_LBUTTONDBLCLK, 125, 45), 0, 1, 4},
      {"a double tap in the list below the rows", Tap(WM_LBUTTONDBLCLK, 50, 95), 1, 0, 1},
      {"another message", Message(WM_MOUSEMOVE, 0), 1, 0, 1},
  };
  for (const Case& c : cases) {
    List list(10, 4);
    list.SelectAt(c.anchor);
    EXPECT_EQ(kit::ListCtl_OnMessage(list.get(), &c.message), c.result) << c.what;
    EXPECT_EQ(list->selected, c.selected) << c.what;
  }
  List unlaid(10, 0);
  MsgRecord tap = Tap(WM_LBUTTONDOWN, 50, 15);
  EXPECT_EQ(kit::ListCtl_OnMessage(unlaid.get(), &tap), 1) << "no rows: the list's rectangle";
  EXPECT_EQ(kit::ListCtl_OnMessage(unlaid.get(), nullptr), 0);
}

// Records the paint hook's events and the text hook's calls.
struct Hooks {
  // The control calls plain function pointers, so the static hooks find their recorder through
  // this pointer. The constructor sets it and the destructor clears it, which allows one recorder
  // at a time.
  static Hooks* current;
  std::vector<std::pair<int32_t, int32_t>> events;  // event, row
  struct Text {
    std::string text;
    bool hasState;
    COLORREF colour;
    RECT rect;
  };
  std::vector<Text> texts;
  Hooks() { current = this; }
  ~Hooks() { current = nullptr; }
  static int32_t Paint(int32_t event, ListCtl*, HDC, int32_t row, intptr_t zero) {
    EXPECT_EQ(zero, 0);
    current->events.emplace_back(event, row);
    return 0;
  }
  static int32_t DrawText(kit::CodePageTable*, HDC, uint16_t* state, const char* text,
                          int32_t length, RECT* rect, UINT flags, int32_t ownerValue,
                          COLORREF colour) {
    EXPECT_EQ(static_cast<int32_t>(std::strlen(text)), length);
    EXPECT_EQ(flags, kit::kListDrawFlags);
    EXPECT_EQ(ownerValue, 77);
    // Text and rectangle are copied here, because the pointers need not stay valid after the call.
    // For the state word only its presence is recorded.
    current->texts.push_back(Text{text, state != nullptr, colour, *rect});
    return 0;
  }
};
Hooks* Hooks::current = nullptr;

// A surface selected into its own memory DC. The destructor's body runs before the members are
// destroyed, so the bitmap is out of the DC by the time the surface goes.
struct Canvas {
  drawtest::Surface surface;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old;
  Canvas(int32_t w, int32_t h) : surface(w, h) { old = SelectObject(dc, surface.bitmap()); }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

// A paint sends event 0, then 7 and 8 for each slot, then 1, 2 and 3. Slots past the last item
// still get their pair but no text: 6 items with the anchor at 5 show items 4 and 5 and leave
// slots 6 and 7 bare. The mode decides which texts receive a state word.
TEST_F(ListControl, PaintingCallsTheHooksRowByRowAndDrawsOnlyItems) {
  cptest::Table table;
  ASSERT_EQ(cptest::LoadEmptyMap(root_, table.t, 936), 936);
  Canvas canvas(160, 120);
  struct Case {
    const char* what;
    int32_t items, rows, anchor, mode;
    std::vector<std::pair<int32_t, int32_t>> rowEvents;  // 7 and 8 of each slot
    std::vector<std::string> texts;
    std::vector<bool> states;
  } cases[] = {
      {"mode 0: the selected row alone gets its state word", 6, 4, 5, 0,
       {{7, 4}, {8, 4}, {7, 5}, {8, 5}, {7, 6}, {8, 6}, {7, 7}, {8, 7}},
       {"item 4", "item 5"}, {false, true}},
      {"mode 1: every row", 3, 2, 0, 1, {{7, 0}, {8, 0}, {7, 1}, {8, 1}}, {"item 0", "item 1"},
       {true, true}},
      {"mode 2: no row", 3, 2, 1, 2, {{7, 0}, {8, 0}, {7, 1}, {8, 1}}, {"item 0", "item 1"},
       {false, false}},
      {"an empty list whose selection is -1", 0, 1, -1, 0, {{7, 0}, {8, 0}}, {}, {}},
      {"more rows than slots", 70, 90, 0, 2, {}, {}, {}},
  };
  for (const Case& c : cases) {
    Hooks hooks;
    List list(c.items, c.rows);
    list.SelectAt(c.anchor);
    list->paintHook = Hooks::Paint;
    list->textHook = Hooks::DrawText;
    list->ownerValue = 77;
    list->ownerDrawMode = c.mode;
    list->textNormal = RGB(1, 2, 3);
    list->textSelected = RGB(4, 5, 6);
    list->textX0 = 6;
    list->textX1 = 94;
    list->textY1 = 20;
    // The value 9 marks the words, so one zeroed by the paint differs from one left alone.
    for (uint16_t& s : list->rowStates) s = 9;
    ASSERT_EQ(kit::ListCtl_Paint(table.t, list.get(), canvas.dc), 0) << c.what;
    // One opening and three closing events are the least a paint sends; with fewer, the iterators
    // below would leave the vector.
    ASSERT_GE(hooks.events.size(), 4u);
    EXPECT_EQ(hooks.events.front(), std::make_pair(0, 0)) << c.what;
    std::vector<std::pair<int32_t, int32_t>> tail(hooks.events.end() - 3, hooks.events.end());
    EXPECT_EQ(tail, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {3, 0}})) << c.what;
    std::vector<std::pair<int32_t, int32_t>> rows(hooks.events.begin() + 1, hooks.events.end() - 3);
    // 90 rows are held to the 64 slots, which makes 128 row events, and the 70 items fill them all
    // with text.
    if (c.rows > kit::kListRows) {
      EXPECT_EQ(rows.size(), 2u * kit::kListRows) << c.what << ": 64 slots at most";
      EXPECT_EQ(hooks.texts.size(), 64u);
      continue;
    }
    EXPECT_EQ(rows, c.rowEvents) << c.what;
    ASSERT_EQ(hooks.texts.size(), c.texts.size()) << c.what;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(hooks.texts[i].text, c.texts[i]) << c.what;
      EXPECT_EQ(hooks.texts[i].hasState, c.states[i]) << c.what;
      const bool selected = hooks.texts[i].text == "item " + std::to_string(c.anchor);
      EXPECT_EQ(hooks.texts[i].colour, selected ? RGB(4, 5, 6) : RGB(1, 2, 3)) << c.what;
      // The text bounds are relative to the row, whose left side is 10: 10 + 6 = 16 and 10 + 94 =
      // 104.
      EXPECT_EQ(hooks.texts[i].rect.left, 16) << c.what;
      EXPECT_EQ(hooks.texts[i].rect.right, 104) << c.what;
    }
    // A row drawn without its state word has it zeroed; the others keep theirs.
    const int32_t first = std::max(c.anchor, 0) / c.rows * c.rows;
    for (int32_t k = 0; k < c.rows; ++k) {
      const int32_t i = first + k;
      const bool drawnWithout = i < c.items && !(c.mode == 1 || (c.mode == 0 && i == c.anchor));
      EXPECT_EQ(list->rowStates[k], drawnWithout ? 0 : 9) << c.what << " row " << k;
    }
  }
}

// A list without rows per page is refused with -1. The outer list's hook then tries to paint the
// second list in the middle of the outer paint; that is refused as well, because the busy flag is
// shared, and it works once the outer paint has returned.
TEST_F(ListControl, APaintIsRefusedBeforeLayoutAndWhileAnotherListPaints) {
  Canvas canvas(40, 40);
  List unlaid(3, 0);
  EXPECT_EQ(kit::ListCtl_Paint(nullptr, unlaid.get(), canvas.dc), -1);
  // Static, because a lambda that captures nothing is what converts to the hook's plain function
  // pointer.
  static List* inner = nullptr;
  static int32_t innerResult = 0;
  List outer(3, 2), second(3, 2);
  inner = &second;
  outer->paintHook = [](int32_t event, ListCtl*, HDC dc, int32_t, intptr_t) -> int32_t {
    if (event == kit::kListBeforeRows) innerResult = kit::ListCtl_Paint(nullptr, inner->get(), dc);
    return 0;
  };
  second->textHook = [](kit::CodePageTable*, HDC, uint16_t*, const char*, int32_t, RECT*, UINT,
                        int32_t, COLORREF) -> int32_t { return 0; };
  outer->textHook = second->textHook;
  EXPECT_EQ(kit::ListCtl_Paint(nullptr, outer.get(), canvas.dc), 0);
  EXPECT_EQ(innerResult, -1) << "one flag for all lists";
  EXPECT_EQ(kit::ListCtl_Paint(nullptr, second.get(), canvas.dc), 0) << "the flag is free again";
}

// State 1 draws bitmap 0, state 2 bitmap 1, and state 0 bitmap 2 or, if that is missing, bitmap 0.
// A state beyond 2 draws like 1 but is returned unchanged, and -1 draws nothing. Both drawing
// functions must agree on this.
TEST_F(ListControl, ButtonStatesPickTheirBitmaps) {
  auto solid = [](COLORREF colour) {
    tools::BmpPicture p;
    p.width = p.height = 2;
    p.colours.assign(4, colour);
    return tools::Bmp_WriteRgb(p, 24);
  };
  test::LoadedBitmap normal, pressed, other;
  ASSERT_EQ(normal.FromBytes(solid(RGB(255, 0, 0))), 1);
  ASSERT_EQ(pressed.FromBytes(solid(RGB(0, 255, 0))), 1);
  ASSERT_EQ(other.FromBytes(solid(RGB(0, 0, 255))), 1);
  struct Case {
    int32_t state;
    bool withOther;
    int32_t result;
    uint16_t pixel;  // 0: nothing drawn
  } cases[] = {
      {1, true, 1, 0xF800},  {2, true, 2, 0x07E0},  {0, true, 0, 0x001F},
      {0, false, 0, 0xF800},  // no bitmap for state 0: state 1's
      {7, true, 7, 0xF800},   // a state past 2 counts as 1
      {-1, true, -1, 0},      // hidden
  };
  for (const Case& c : cases) {
    for (bool blit : {false, true}) {
      Canvas canvas(8, 8);
      ListCtlButton button{};
      kit::ListBtn_Reset(&button);
      EXPECT_EQ(button.state, 1);
      EXPECT_EQ(button.key, -1);
      button.rect = RECT{3, 3, 5, 5};
      button.bitmaps[0] = normal.bitmap;
      button.bitmaps[1] = pressed.bitmap;
      button.bitmaps[2] = c.withOther ? other.bitmap : nullptr;
      button.state = c.state;
      int32_t result = blit ? kit::ListBtn_Blit(&button, canvas.dc, 2) : kit::ListBtn_Draw(&button, canvas.dc);
      EXPECT_EQ(result, c.result) << c.state;
      EXPECT_EQ(canvas.surface.At(3, 3), c.pixel) << c.state << (blit ? " blit" : " draw");
      // The right and bottom sides of the rectangle are exclusive, so (5, 5) is already outside.
      EXPECT_EQ(canvas.surface.At(5, 5), 0);
    }
  }
  ListCtlButton bare{};
  kit::ListBtn_Reset(&bare);
  Canvas canvas(8, 8);
  // The state is still 1 here, so the -1 comes from the missing bitmaps and not from a hidden
  // button.
  EXPECT_EQ(kit::ListBtn_Blit(&bare, canvas.dc, 2), -1) << "no bitmap at all";
}

}  // namespace

namespace {

// A 24-bit picture of `w` x `h` from a colour function (white is the key).
template <class F>
std::string Picture(int32_t w, int32_t h, F colourAt) {
  tools::BmpPicture p;
  p.width = w;
  p.height = h;
  // Rows go in from the top with x running fastest, the order in which the colours are kept.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.colours.push_back(colourAt(x, y));
  return tools::Bmp_WriteRgb(p, 24);
}

// A round button with an arrow up or down, white around the disc.
std::string ArrowButton(COLORREF disc, COLORREF arrow, bool up) {
  return Picture(32, 32, [=](int32_t x, int32_t y) -> COLORREF {
    const int32_t dx = x - 16, dy = y - 16;
    // 210 is the squared radius, so the disc reaches about 14.5 pixels from the centre (16, 16).
    if (dx * dx + dy * dy > 210) return RGB(255, 255, 255);
    // The tip is at y = 8 for an up arrow and at y = 24 for a down arrow. The half width row / 2 +
    // 1 grows from 1 at the tip to 7 on row 13, so the arrow widens from 3 to 15 pixels.
    const int32_t row = up ? y - 8 : 24 - y;  // 0 at the arrow's tip
    if (row >= 0 && row < 14 && std::abs(dx) <= row / 2 + 1) return arrow;
    return disc;
  });
}

TEST_F(ListControl, APaintedListWithItsButtonsAndTheSelectedRow) {
  cptest::Table table;
  ASSERT_EQ(cptest::LoadEmptyMap(root_, table.t, 936), 936);
  test::LoadedBitmap rowNormal, rowSelected, rowOwn, up, down, alternative;
  // Light rows with a keyed notch at the left, a rounded orange bar for the
  // selected row, and one slot with its own green stripes.
  ASSERT_EQ(rowNormal.FromBytes(Picture(140, 24, [](int32_t x, int32_t y) -> COLORREF {
              if (x < 3 && y > 6 && y < 18) return RGB(255, 255, 255);
              return y == 23 ? RGB(150, 150, 160) : RGB(228 - y, 232 - y, 240 - y);
            })),
            1);
  ASSERT_EQ(rowSelected.FromBytes(Picture(140, 24, [](int32_t x, int32_t y) -> COLORREF {
              const bool corner = (x < 3 || x > 136) && (y < 3 || y > 20);
              return corner ? RGB(255, 255, 255) : RGB(240, 130 + y * 2, 20);
            })),
            1);
  ASSERT_EQ(rowOwn.FromBytes(Picture(140, 24, [](int32_t x, int32_t) -> COLORREF {
              return (x / 10) % 2 ? RGB(170, 220, 170) : RGB(200, 240, 200);
            })),
            1);
  ASSERT_EQ(up.FromBytes(ArrowButton(RGB(40, 90, 200), RGB(255, 255, 0), true)), 1);
  ASSERT_EQ(down.FromBytes(ArrowButton(RGB(20, 50, 120), RGB(255, 200, 0), false)), 1);
  ASSERT_EQ(alternative.FromBytes(ArrowButton(RGB(128, 128, 128), RGB(200, 200, 200), false)), 1);

  List list(0, 5);
  // The names are GBK bytes, which the code page 936 table loaded above is there to read.
  for (const char* name : {"\xB1\xB1\xBE\xA9 Beijing", "\xC9\xCF\xBA\xA3 Shanghai",
                           "\xB9\xE3\xD6\xDD Guangzhou", "\xC9\xEE\xDB\xDA Shenzhen",
                           "\xCC\xEC\xBD\xF2 Tianjin", "\xD6\xD8\xC7\xEC Chongqing",
                           "\xC4\xCF\xBE\xA9 Nanjing"})
    kit::ListCtl_Add(list.get(), name);
  for (int32_t k = 0; k < 5; ++k) list->rows[k].rect = RECT{8, 8 + 26 * k, 148, 32 + 26 * k};
  list->bitmapNormal = rowNormal.bitmap;
  list->headerNormal = rowNormal.header;
  list->bitmapSelected = rowSelected.bitmap;
  list->headerSelected = rowSelected.header;
  // A bitmap set on the slot itself takes the place of the list's normal one, here on the last row
  // shown.
  list->rows[4].bitmapNormal = rowOwn.bitmap;
  list->rows[4].headerNormal = rowOwn.header;
  list->rowBlitMode = 1;  // white stays out
  list->buttonBlitMode = 1;
  list->textX0 = 8;
  list->textX1 = 136;
  list->textY1 = 24;
  list->textNormal = RGB(20, 20, 20);
  list->textSelected = RGB(255, 255, 255);
  // A negative height asks for the size of the characters themselves, without the internal
  // leading.
  LOGFONTW face{};
  face.lfHeight = -14;
  HFONT font = CreateFontIndirectW(&face);
  list->font = font;
  list->pageUp.rect = RECT{158, 8, 190, 40};
  list->pageUp.bitmaps[0] = up.bitmap;
  list->pageUp.headers[0] = up.header;
  list->pageDown.rect = RECT{158, 52, 190, 84};
  list->pageDown.bitmaps[0] = down.bitmap;  // pressed, shown as state 2
  list->pageDown.headers[0] = down.header;
  list->pageDown.bitmaps[1] = down.bitmap;
  list->pageDown.headers[1] = down.header;
  list->pageDown.state = 2;
  kit::ListCtl_SetSel(list.get(), 2);

  Canvas canvas(200, 144);
  canvas.surface.Fill(RGB(30, 40, 70));
  // In opaque mode each text would fill its box with the background colour and cover the row
  // bitmap.
  SetBkMode(canvas.dc, TRANSPARENT);  // as the dialogs draw their lists
  ASSERT_EQ(kit::ListCtl_Paint(table.t, list.get(), canvas.dc), 0);
  // Works on a copy, so moving it, giving it a third image and setting state 0 leave the list's
  // own button as it was painted.
  ListCtlButton third = list->pageDown;  // the alternative image, drawn as the owner would
  third.rect = RECT{158, 96, 190, 128};
  third.bitmaps[2] = alternative.bitmap;
  third.state = 0;
  EXPECT_EQ(kit::ListBtn_Draw(&third, canvas.dc), 0);

  const std::filesystem::path dir = ROAVEL_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "list_control.png").string();
  // The picture is saved before the pixel checks, so it is there to look at when one of them or
  // the hash differs.
  ASSERT_TRUE(Platform_SavePng(canvas.surface.bitmap(), path.c_str())) << path;
  using drawtest::Px;
  // Row 0 starts at (8, 8), so this is (1, 12) in its bitmap, inside the white notch, and the
  // canvas colour shows through.
  EXPECT_EQ(canvas.surface.At(9, 8 + 12), Px(RGB(30, 40, 70))) << "a normal row's keyed notch";
  EXPECT_EQ(canvas.surface.At(8, 8 + 52), Px(RGB(30, 40, 70))) << "the selected row's corner";
  EXPECT_EQ(canvas.surface.At(20, 8 + 52 + 1), Px(RGB(240, 132, 20))) << "the selected row's bar";
  EXPECT_EQ(canvas.surface.At(158, 8), Px(RGB(30, 40, 70))) << "around a button's disc";
  // Row 28 of the button lies below the arrow, which ends at row 21, but still inside the disc.
  EXPECT_EQ(canvas.surface.At(174, 8 + 28), Px(RGB(40, 90, 200))) << "the page-up disc";
  // The hash covers the whole canvas, the text included, so a change in glyph drawing, blending or
  // layout shows here even if the sampled pixels agree.
  EXPECT_EQ(canvas.surface.Hash(), 0x6a32d594b2f7df4cull) << "written to " << path;
  DeleteObject(font);
}

}  // namespace
