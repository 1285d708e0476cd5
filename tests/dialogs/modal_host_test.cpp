// The dialog library loaded by file name into a host that stands where the
// shell will, run modally on the host's window thread and driven from
// another thread as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "shell/query/query_engine.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogEnd;
using test::DialogHost;
using test::ModalDriver;
namespace at = test::skin_at;

LONG g_stride = 0;
uint16_t Pixel(int x, int y) {
  const uint16_t* screen = Platform_ScreenPixels(&g_stride);
  return screen[y * (g_stride / 2) + x];
}
uint16_t Rgb565(uint32_t bgr) {
  const uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

test::SkinOptions Maker() {
  test::SkinOptions o;
  o.fromMaker = true;
  return o;
}

TEST(ModalHost, DoModal136WithAPlaceTabEndsWith146AsTheShellsEndRecorderSeesIt) {
  {
  DialogHost host(Maker());
  const int32_t result = host.DoModal(MSGDLG_ADDRESS_INDEX, [&](ModalDriver& d) { d.Key(VK_ESCAPE); });
  EXPECT_EQ(result, kMsgDlgClosed);
  ASSERT_EQ(host.ends.size(), 1u);
  EXPECT_EQ(host.ends[0].code, MSGDLG_NAME_FIRST);
  EXPECT_EQ(host.ends[0].result, kMsgDlgClosed);
  EXPECT_EQ(host.host()->lastDialogCode, MSGDLG_NAME_FIRST);
  EXPECT_EQ(host.host()->dialogWindow, nullptr);
  }
  test::SkinOptions withoutTab;
  withoutTab.placeTab = false;
  DialogHost noTab(withoutTab);
  noTab.DoModal(MSGDLG_ADDRESS_INDEX, [&](ModalDriver& d) { d.Key(VK_ESCAPE); });
  ASSERT_EQ(noTab.ends.size(), 1u);
  EXPECT_EQ(noTab.ends[0].code, MSGDLG_ADDRESS_INDEX);
}

// Dialog codes without a dialog show the common skin: painted (the window
// validated, so the loop goes idle), closed by Esc or a tap on no button.
TEST(ModalHost, ACodeWithoutADialogPaintsTheCommonSkinAndClosesOnEscOrABlankTap) {
  DialogHost host;
  struct Case {
    const char* what;
    bool tap;
  } cases[] = {{"Esc", false}, {"a tap on no button", true}};
  for (const Case& c : cases) {
    uint16_t okPixel = 0, background = 0;
    const int32_t result = host.DoModal(3, [&](ModalDriver& d) {
      okPixel = Pixel(at::kOkX, at::kOkY);
      background = Pixel(at::kBlankX, 20);
      if (c.tap) d.Tap(at::kBlankX, at::kBlankY);
      else d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(result, kMsgDlgClosed) << c.what;
    EXPECT_EQ(okPixel, Rgb565(0x0040C040)) << c.what << ": the OK picture is drawn";
    EXPECT_EQ(background, Rgb565(0x00F0E8E1)) << c.what << ": the layout's background colour";
    EXPECT_EQ(host.ends.back().code, 3) << c.what;
  }
  EXPECT_GT(host.drawHooks, 0);
}

TEST(ModalHost, DialogCodesAreShownAndMarkedAsTheTableSays) {
  DialogHost host(Maker());
  int32_t shown = 0;
  host.DoModal(MSGDLG_FAVOURITE_ADD_ALIAS, [&](ModalDriver& d) {
    shown = host.host()->dialogCode;
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(shown, MSGDLG_FAVOURITE_ADD);
  EXPECT_EQ(host.ends.back().code, MSGDLG_FAVOURITE_ADD);

  host.host()->openedByShell = 0;
  host.DoModal(MSGDLG_PLUGIN_SEARCH, [&](ModalDriver& d) { d.Key(VK_ESCAPE); });
  EXPECT_EQ(host.host()->openedByShell, 0) << "a plug-in's search list leaves the flag alone";
  host.DoModal(MSGDLG_ROAD, [&](ModalDriver& d) { d.Key(VK_ESCAPE); });
  EXPECT_EQ(host.host()->openedByShell, 1);
  EXPECT_EQ(host.DoModal(3, [&](ModalDriver& d) { d.Key(VK_ESCAPE); }), kMsgDlgClosed);
  EXPECT_EQ(host.ends.back().code, 3);
  EXPECT_EQ(host.ends.back().result, kMsgDlgClosed);
}

TEST(ModalHost, AChineseCharacterTypedIsSpokenOnceAndOtherCharactersAreNot) {
  DialogHost host(Maker());
  host.DoModal(3, [&](ModalDriver& d) {
    d.Char(u'中');
    d.Char(u'a');
    d.Char(0x08);
    d.Char(0x0D);
    d.Key(VK_ESCAPE);
  });
  ASSERT_EQ(host.spoken.size(), 1u);
  EXPECT_EQ(host.spoken[0], tools::GbkOf(u"中"));
}

TEST(ModalHost, TheGoToMapButtonEndsWithItsPageAndTheTabsSwitchDialogs) {
  DialogHost host;
  const int32_t result = host.DoModal(3, [&](ModalDriver& d) { d.Tap(at::kGoMapX, at::kGoMapY); });
  EXPECT_EQ(result, kMsgDlgClosed);
  EXPECT_EQ(host.host()->resultItem, 10005);
  EXPECT_EQ(host.host()->resultData, 7);
  EXPECT_EQ(host.host()->lastDialogCode, 3);

  // In the name query the SelectPoi tab is pressed; its tab link to the
  // right reaches SelectMap, which opens the select-map dialog.
  int32_t afterKey = 0;
  host.DoModal(MSGDLG_NAME_FIRST, [&](ModalDriver& d) {
    d.Key(VK_RIGHT);
    afterKey = host.host()->dialogCode;
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(afterKey, MSGDLG_SELECT_MAP);
}

// "Last Step" after code 3, which has no dialog: the place tab runs again
// and opens the address index, as a tap on it does.
TEST(ModalHost, LastStepAfterCode3RunsThePlaceTab) {
  DialogHost host;
  ASSERT_EQ(host.DoModal(3, [&](ModalDriver& d) { d.Key(VK_ESCAPE); }), kMsgDlgClosed);
  ASSERT_EQ(host.host()->lastDialogCode, 3);
  host.host()->resumeFlag = 1;
  int32_t shown = 0;
  host.DoModal(0, [&](ModalDriver& d) {
    shown = host.host()->dialogCode;
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(shown, MSGDLG_ADDRESS_INDEX);
  EXPECT_EQ(host.host()->resumeFlag, 0);
}

TEST(ModalHost, AQuitClosesTheDialogsWindowsAndIsPassedOnToTheHostsLoop) {
  DialogHost host(Maker());
  const DWORD me = GetCurrentThreadId();
  HWND dialog = nullptr;
  const int32_t result = host.DoModal(3, [&](ModalDriver&) {
    dialog = host.host()->dialogWindow;
    PostThreadMessageW(me, WM_QUIT, 9, 0);
  });
  EXPECT_EQ(result, kMsgDlgClosed);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(host.host()->dialogWindow, nullptr);
  ASSERT_EQ(host.ends.size(), 1u);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 9u);
  // Nothing of the run is left: the classes unregister at exit.
}

// The shell's worker calls the timer from its own thread: the step runs on
// the window thread (the place search it starts reports there).
std::atomic<DWORD> g_windowThread{0};
std::atomic<int> g_searches{0};
std::atomic<bool> g_offThread{false};
int32_t RecordingRun(const QueryKey* key, QueryCursor* cursor, const char* text, QueryMatchFn fn,
                     void* user) {
  if (text) ++g_searches;
  if (GetCurrentThreadId() != g_windowThread) g_offThread = true;
  return Query_Run(key, cursor, text, fn, user);
}

TEST(ModalHost, ATimerCallFromAnotherThreadRunsItsStepOnTheWindowThread) {
  DialogHost host(Maker());
  host.host()->mapListEnumerate = RecordingRun;
  g_windowThread = GetCurrentThreadId();
  g_searches = 0;
  g_offThread = false;
  int32_t returned = 0;
  int searchesBefore = -1;
  host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    searchesBefore = g_searches;
    std::thread worker([&] {
      for (int i = 0; i < 5; ++i) returned += host.handle()->ops->MsgDlgA_OnTimer(0, 0, 0, 0);
    });
    worker.join();
    d.Settle();
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(returned, -5);
  EXPECT_EQ(searchesBefore, 0) << "no step runs until the timer is called";
  EXPECT_EQ(g_searches.load(), 1) << "the five calls posted one step, and it searched";
  EXPECT_FALSE(g_offThread.load());
}

}  // namespace
