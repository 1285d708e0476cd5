/*
 * Drives the platform layer's window calls and checks both their return values and the messages
 * the windows receive. Many tests build windows with Make, whose class records messages into the
 * process-wide Log, then compare a filtered list of that log with the expected one, order
 * included. SetUp clears the log, and a test clears it again when it wants the messages of one
 * step alone. Behaviours are attached as raw pointers, so each must outlive its window. The last
 * test uses no windows and instead reads back the file written by CeRunAppAtEvent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"
#include "tests/support/test_support.h"

namespace {

using wintest::Behaviour;
using wintest::Log;
using wintest::Make;
using wintest::Seen;

class Windows : public wintest::WindowTest {};

TEST_F(Windows, ATreeIsCreatedInOrderAndDestroyedFromTheTopDownThenTheLeavesUp) {
  HWND root = Make(nullptr, WS_POPUP, RECT{0, 0, 200, 100});
  HWND c1 = Make(root, WS_CHILD, RECT{0, 0, 50, 50});
  HWND g1 = Make(c1, WS_CHILD, RECT{0, 0, 10, 10});
  HWND c2 = Make(root, WS_CHILD, RECT{60, 0, 110, 50});
  HWND popup = Make(root, WS_POPUP, RECT{0, 0, 20, 20});  // owned by root
  ASSERT_TRUE(root && c1 && g1 && c2 && popup);
  std::vector<HWND> created;
  for (const Seen& s : Log::Get().Of({WM_CREATE})) created.push_back(s.window);
  // WM_CREATE is logged while CreateWindowExW is still running, so the list is complete here
  // without draining the queue.
  EXPECT_EQ(created, (std::vector<HWND>{root, c1, g1, c2, popup}));

  // While the root hears WM_DESTROY its children are still there; by its
  // WM_NCDESTROY they are gone.
  std::vector<BOOL> childAlive;
  // The lambda captures locals by reference and the window keeps only a pointer to it, so root has
  // to be destroyed before this test returns. Clearing `handled` sends the message on to
  // DefWindowProcW and discards the 0.
  Behaviour watch = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    // g1 is the deepest window, so its state shows how far the teardown has come when the root
    // hears each message.
    if (m == WM_DESTROY || m == WM_NCDESTROY) childAlive.push_back(IsWindow(g1));
    *handled = false;
    return 0;
  };
  wintest::Behave(root, &watch);
  // Drops the creation messages, leaving just those of the destruction.
  Log::Get().Clear();
  ASSERT_TRUE(DestroyWindow(root));
  std::vector<Seen> expected = {
      {popup, WM_DESTROY, 0, 0}, {popup, WM_NCDESTROY, 0, 0},  // owned windows go first
      {root, WM_DESTROY, 0, 0},  {c2, WM_DESTROY, 0, 0},       // then down the tree, topmost first
      {c1, WM_DESTROY, 0, 0},    {g1, WM_DESTROY, 0, 0},
      {g1, WM_NCDESTROY, 0, 0},  {c1, WM_NCDESTROY, 0, 0},    // and up again
      {c2, WM_NCDESTROY, 0, 0},  {root, WM_NCDESTROY, 0, 0},
  };
  EXPECT_EQ(Log::Get().Of({WM_DESTROY, WM_NCDESTROY}), expected);
  EXPECT_EQ(childAlive, (std::vector<BOOL>{TRUE, FALSE}));
  for (HWND h : {root, c1, g1, c2, popup}) EXPECT_FALSE(IsWindow(h));
  // A second destroy on the stale handle has to fail with an error and not touch anything else.
  EXPECT_FALSE(DestroyWindow(root));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, ACreateAnsweredWithMinusOneLeavesNoWindow) {
  // The -1 counts only for WM_CREATE; for other messages `handled` is false and RecordingProc
  // ignores it.
  Behaviour refuse = [](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    *handled = m == WM_CREATE;
    return -1;
  };
  // The behaviour is set through the creation parameter, before WM_CREATE.
  static Behaviour* pending = nullptr;
  // A window procedure is a plain function pointer, so its lambda cannot capture; the static
  // pointer is how it reaches `refuse`.
  pending = &refuse;
  WNDCLASSW c{};
  c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Attaching comes before the call to RecordingProc, so this same WM_CREATE already finds the
    // behaviour and is refused.
    if (m == WM_CREATE) wintest::Behave(w, pending);
    return wintest::RecordingProc(w, m, wp, lp);
  };
  c.lpszClassName = u"Refusing";
  ASSERT_NE(RegisterClassW(&c), 0);
  // The class was registered as "Refusing"; the lower-case name also checks that the lookup
  // ignores case.
  EXPECT_EQ(CreateWindowExW(0, u"refusing", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  // The creation failed, so no handle came back; the log is the one place to learn which window it
  // was. The size assertion also guards the seen[0] below.
  auto seen = Log::Get().Of({WM_CREATE, WM_DESTROY, WM_NCDESTROY});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(IsWindow(seen[0].window));
  // A class with live windows cannot be unregistered, so success here is further proof that
  // nothing was left behind.
  EXPECT_TRUE(UnregisterClassW(u"Refusing", nullptr));
}

TEST_F(Windows, ClassesAreNamedOnceAndFoundWithoutCaseOrByAtom) {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"Plain";
  ATOM atom = RegisterClassW(&c);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassW(&c), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // MAKEINTATOM packs the atom into the name pointer, so the class is found by number and no
  // string is read.
  HWND byAtom = CreateWindowExW(0, MAKEINTATOM(atom), u"a", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, nullptr, nullptr);
  HWND byName = CreateWindowExW(0, u"PLAIN", u"b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_TRUE(byAtom && byName);
  EXPECT_EQ(CreateWindowExW(0, u"Missing", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // The class exists this time, so the failure comes from WS_CHILD without a parent, as the error
  // code confirms.
  EXPECT_EQ(CreateWindowExW(0, u"Plain", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr)
      << "a child needs a parent";
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
  // Both windows above still hold the class; after they are destroyed the same call succeeds, with
  // the name in another case.
  EXPECT_FALSE(UnregisterClassW(u"Plain", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(byAtom);
  DestroyWindow(byName);
  EXPECT_TRUE(UnregisterClassW(u"plain", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"Plain", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Windows, ChildrenLieInTheirParentsClientArea) {
  HWND top = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{10, 20, 210, 120});
  HWND child = Make(top, WS_CHILD | WS_VISIBLE, RECT{5, 6, 45, 36});
  RECT r;
  ASSERT_TRUE(GetClientRect(child, &r));
  // The rectangle given to Make is in the parent's coordinates, but the client rectangle starts at
  // 0,0: 45 - 5 = 40 wide and 36 - 6 = 30 high.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 40, 30}));
  ASSERT_TRUE(GetWindowRect(child, &r));
  // Screen position is the parent's origin plus the child's offset: 10 + 5 = 15 and 20 + 6 = 26,
  // then 40 and 30 more for the far corner.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
            (std::vector<LONG>{15, 26, 55, 56}));
  // The point goes out through the child and back through the parent: 1 + 15 = 16 and 2 + 26 = 28
  // on the screen, then 16 - 10 = 6 and 28 - 20 = 8 in the parent.
  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(p.x, 16);
  EXPECT_EQ(p.y, 28);
  ASSERT_TRUE(ScreenToClient(top, &p));
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 8);

  Log::Get().Clear();
  // MoveWindow takes a width and height, not a far corner. Position and size both change, so both
  // messages come, and the child hears neither, since its place in the parent is the same.
  ASSERT_TRUE(MoveWindow(top, 30, 40, 100, 50, TRUE));
  std::vector<Seen> expected = {{top, WM_MOVE, 0, MAKELPARAM(30, 40)},
                                {top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 50)}};
  EXPECT_EQ(Log::Get().Of({WM_MOVE, WM_SIZE}), expected);
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 35) << "the child moves with its parent";
  Log::Get().Clear();
  // SWP_NOMOVE makes the two zeros ignored, so WM_SIZE comes without a WM_MOVE.
  ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 7, 8, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_EQ(Log::Get().Of({WM_MOVE, WM_SIZE}),
            (std::vector<Seen>{{child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(7, 8)}}));
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(top), nullptr);
  DestroyWindow(top);
}

TEST_F(Windows, ZOrderPutsNewWindowsOnTopAndSetWindowPosRestacks) {
  HWND parent = Make(nullptr, WS_POPUP, RECT{0, 0, 100, 100});
  HWND a = Make(parent, WS_CHILD, RECT{0, 0, 10, 10});
  HWND b = Make(parent, WS_CHILD, RECT{0, 0, 10, 10});
  HWND c = Make(parent, WS_CHILD, RECT{0, 0, 10, 10});
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list runs from top
  // to bottom.
  auto order = [&] {
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  // The cases build on each other: each starts from the order the one before it left, beginning
  // with c, b, a. Moving c to the bottom gives b, a, c, and the next case lifts it again.
  // Reordering or removing a row changes the expectations after it.
  struct Case {
    HWND window, after;
    std::vector<HWND> order;
  } cases[] = {
      {c, HWND_BOTTOM, {b, a, c}},
      {c, HWND_TOP, {c, b, a}},
      {c, a, {b, a, c}},          // just below a
      {a, HWND_TOPMOST, {a, b, c}},
      {b, c, {a, c, b}},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(SetWindowPos(k.window, k.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(order(), k.order);
  }
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  // The insert-after window must share the same parent; the refused call leaves the order
  // untouched.
  EXPECT_FALSE(SetWindowPos(a, parent, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) << "not a sibling";
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  DestroyWindow(parent);
}

TEST_F(Windows, ShowAndEnableStatesFollowTheParents) {
  HWND top = Make(nullptr, WS_POPUP, RECT{0, 0, 50, 50});
  HWND child = Make(top, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10});
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  // ShowWindow returns whether the window was visible before, not whether the call worked, hence
  // FALSE for the first show and TRUE for the second.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_TRUE(IsWindowVisible(top));
  // Three calls on top and child gave two messages: showing a visible window again sends none, and
  // the child is not told when its parent appears.
  EXPECT_EQ(Log::Get().Of({WM_SHOWWINDOW}),
            (std::vector<Seen>{{top, WM_SHOWWINDOW, TRUE, 0}, {child, WM_SHOWWINDOW, FALSE, 0}}));

  EXPECT_TRUE(IsWindowEnabled(child));
  // SetFocus returns the window that had the focus before, here none.
  ASSERT_EQ(SetFocus(child), nullptr);
  EXPECT_FALSE(EnableWindow(child, FALSE)) << "was enabled";
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_TRUE(EnableWindow(child, TRUE)) << "was disabled";
  EXPECT_EQ(Log::Get().Of({WM_ENABLE}),
            (std::vector<Seen>{{child, WM_ENABLE, FALSE, 0}, {child, WM_ENABLE, TRUE, 0}}));
  DestroyWindow(top);
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_FALSE(IsWindowEnabled(top));
}

TEST_F(Windows, ShowingWithoutWaitingHappensWhenTheOwningThreadTakesItsMessages) {
  HWND top = Make(nullptr, WS_POPUP, RECT{0, 0, 50, 50});
  // Both start at the opposite of the expected value, so a result that was not written fails the
  // test.
  BOOL fromOther = FALSE, bad = TRUE;
  std::thread other([&] {
    fromOther = ShowWindowAsync(top, SW_SHOW);  // never waits for this thread
    bad = ShowWindowAsync(reinterpret_cast<HWND>(intptr_t{0x7777}), SW_SHOW);
  });
  // This thread takes no messages until the join returns, so a ShowWindowAsync that waited for the
  // owner would hang here.
  other.join();
  // Unlike ShowWindow, the result is not the earlier visibility: the window was hidden and the
  // answer is still TRUE.
  EXPECT_TRUE(fromOther);
  EXPECT_FALSE(bad) << "no such window";
  EXPECT_FALSE(IsWindowVisible(top)) << "queued for the owning thread";
  EXPECT_TRUE(Log::Get().Of({WM_SHOWWINDOW}).empty());
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_TRUE(ShowWindowAsync(top, SW_HIDE)) << "on its own thread: at once";
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_EQ(Log::Get().Of({WM_SHOWWINDOW}),
            (std::vector<Seen>{{top, WM_SHOWWINDOW, TRUE, 0}, {top, WM_SHOWWINDOW, FALSE, 0}}));
  DestroyWindow(top);
}

TEST_F(Windows, LongsHoldPointersAndTheClassBytes) {
  HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 5, 5});
  // A full-width pointer value, to show that no cell cuts it down to 32 bits.
  auto pointer = reinterpret_cast<LONG_PTR>(&w);
  // The recorder class asks for 8 extra bytes, giving cells at 0 and 4 that each hold a whole
  // pointer. Offset 8 is past the end, 2 falls inside a cell and -99 is no known index.
  struct Case {
    int index;
    bool ok;
  } cases[] = {{GWL_USERDATA, true}, {0, true}, {4, true}, {8, false}, {2, false},
               {GWL_ID, true},       {-99, false}};
  for (const Case& c : cases) {
    // The old value is 0 for a fresh cell, but a failure returns 0 too, so the read-back and the
    // last error tell them apart. Cell 4 still being 0 after cell 0 was filled shows that they do
    // not overlap.
    EXPECT_EQ(SetWindowLongW(w, c.index, pointer), 0) << c.index;
    EXPECT_EQ(GetWindowLongW(w, c.index), c.ok ? pointer : 0) << c.index;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), 1413u) << c.index;
    }
  }
  // This must come before the WM_USER below, or RecordingProc would call the address of `w` as a
  // Behaviour.
  EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, 0), pointer);  // the recorder reads it as a behaviour
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP));
  // Subclassing: the new procedure sees the message and passes it on.
  static WNDPROC previous = nullptr;
  static int subclassed = 0;
  // The unary plus turns the captureless lambda into a function pointer that can be cast.
  // `previous` is set only once SetWindowLongW returns, so no message may arrive in between.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongW(
      w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_USER) ++subclassed;
        return CallWindowProcW(previous, h, m, wp, lp);
      })));
  EXPECT_EQ(previous, wintest::RecordingProc);
  SendMessageW(w, WM_USER, 1, 2);
  EXPECT_EQ(subclassed, 1);
  // The recorder logging the message once shows that CallWindowProcW reached the old procedure
  // with the parameters intact.
  EXPECT_EQ(Log::Get().Of({WM_USER}), (std::vector<Seen>{{w, WM_USER, 1, 2}}));
  DestroyWindow(w);
  EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, TextIsKeptPerWindowAndReachedThroughTheDefaultProcedure) {
  HWND a = Make(nullptr, WS_POPUP, RECT{0, 0, 5, 5}, u"North \u5317");
  HWND b = Make(nullptr, WS_POPUP, RECT{0, 0, 5, 5});
  WCHAR text[16];
  // Five letters, a space and one Chinese character make 7; lengths count UTF-16 units without the
  // terminator.
  EXPECT_EQ(GetWindowTextW(a, text, 16), 7);
  EXPECT_EQ(std::u16string(text), u"North \u5317");
  // The size includes the terminator, so a buffer of 4 holds 3 characters.
  EXPECT_EQ(GetWindowTextW(a, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"Nor");
  EXPECT_EQ(GetWindowTextW(b, text, 16), 0);
  // The recorder has no behaviour here, so the text messages fall through to DefWindowProcW, which
  // keeps the text.
  EXPECT_TRUE(SendMessageW(b, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"bee")));
  EXPECT_EQ(SendMessageW(b, WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(SendMessageW(b, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), 2);
  EXPECT_EQ(std::u16string(text), u"be");
  ASSERT_TRUE(SetWindowTextW(a, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(a), 0);
  // The text is still "bee", but a buffer of size 0 has room for nothing, not even the terminator.
  EXPECT_EQ(GetWindowTextW(b, text, 0), 0);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_FALSE(SetWindowTextW(a, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(SetWindowTextW(nullptr, u"x"));
}

}  // namespace

namespace {

class FoundWindows : public wintest::WindowTest {};

TEST_F(FoundWindows, ByClassAndTitleTopmostFirstAndBroughtToTheForeground) {
  // The class is registered once per process and stays, so running the test again in the same
  // process does not fail on a duplicate name.
  static const ATOM other = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"DesktopExplorerWindow";
    return RegisterClassW(&c);
  }();
  ASSERT_NE(other, 0);
  HWND desk1 = CreateWindowExW(0, u"DesktopExplorerWindow", u"桌面", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  HWND desk2 = CreateWindowExW(0, u"DesktopExplorerWindow", u"DeskTop", WS_POPUP, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
  // New windows go on top, so the order from the top is plain, desk2, desk1; the lookups below
  // depend on it.
  HWND plain = Make(nullptr, WS_POPUP, RECT{0, 0, 20, 20});
  SetWindowTextW(plain, u"DeskTop");
  HWND child = Make(plain, WS_CHILD, RECT{0, 0, 5, 5});
  SetWindowTextW(child, u"Child");
  // A null class or title matches anything. Both are compared without case, and among several
  // matches the topmost wins.
  struct Case {
    const char16_t* cls;
    const char16_t* title;
    HWND want;
  } cases[] = {
      {u"DesktopExplorerWindow", u"桌面", desk1},
      {u"desktopexplorerwindow", u"DESKTOP", desk2},
      {nullptr, u"DeskTop", plain},  // the topmost of the two with that title
      {u"DesktopExplorerWindow", nullptr, desk2},
      {u"HHTaskBar", nullptr, nullptr},
      {nullptr, u"Child", nullptr},  // top-level windows only
  };
  for (const Case& c : cases) EXPECT_EQ(FindWindowW(c.cls, c.title), c.want);
  EXPECT_TRUE(SetForegroundWindow(desk1));
  EXPECT_EQ(GetForegroundWindow(), desk1);
  EXPECT_EQ(GetWindow(plain, GW_HWNDFIRST), desk1);
  // The same lookup gave desk2 before; raising desk1 changed the answer.
  EXPECT_EQ(FindWindowW(u"DesktopExplorerWindow", nullptr), desk1);
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_EQ(GetForegroundWindow(), plain) << "a child brings its top-level window";
  DestroyWindow(plain);
  // The foreground does not pass to the remaining desk windows when its holder is destroyed.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  DestroyWindow(desk1);
  DestroyWindow(desk2);
  EXPECT_FALSE(SetForegroundWindow(desk1));
}

TEST_F(FoundWindows, SystemMetricsAreTheScreensSize) {
  // SetUp chose 320 by 240, so these numbers can only come from this call.
  ASSERT_TRUE(Platform_SetScreenSize(800, 480));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(42), 0);
}

TEST(RunAppAtEvent, RegistrationsAreKeptOnceEachInTheirFile) {
  test::DeviceRoot root;
  EXPECT_TRUE(CeRunAppAtEvent(u"\\Windows\\RoavelWakeUp.exe", NOTIFICATION_EVENT_WAKEUP));
  // The same program and event again must not add a second line.
  EXPECT_TRUE(CeRunAppAtEvent(u"\\Windows\\RoavelWakeUp.exe", NOTIFICATION_EVENT_WAKEUP));
  EXPECT_TRUE(CeRunAppAtEvent(u"\\Windows\\Other.exe", 5));
  // Each line is the event number, a comma and the program, in the order first registered.
  EXPECT_EQ(test::ReadHostFile(root.Host("Windows/RunAppAtEvent.txt")),
            "11,\\Windows\\RoavelWakeUp.exe\n5,\\Windows\\Other.exe\n");
  // The NONE event removes the program's line and leaves the others alone.
  EXPECT_TRUE(CeRunAppAtEvent(u"\\Windows\\RoavelWakeUp.exe", NOTIFICATION_EVENT_NONE));
  EXPECT_EQ(test::ReadHostFile(root.Host("Windows/RunAppAtEvent.txt")), "5,\\Windows\\Other.exe\n");
  // A line break in the name would split one registration into two lines of the file, so it is
  // refused.
  EXPECT_FALSE(CeRunAppAtEvent(u"\\a\nb", 11));
  EXPECT_FALSE(CeRunAppAtEvent(nullptr, 11));
}

}  // namespace
