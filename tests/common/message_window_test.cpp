/*
 * Opens the modal message window from a skin package and checks the id it returns, its place and
 * size, and what it leaves behind. MessageWindowFixture writes the package into a scratch device
 * root, and MakeParent puts a window behind it whose procedure records pen presses in the fixture.
 * Where a window is to open, GenMsgWnd_DoModal runs as the first callback of ModalDriver::Run, and
 * the second sends keys, taps or a quit while it is open. The package must be written before the
 * window opens, and the fixture must outlive the parent, which holds a plain pointer to it.
 */
#include "common/message_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/dialog_skin_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

// The package's path, a comma and the name of the layout inside it without the ".T" under which
// Write adds it.
constexpr char kLayout[] = "\\skin\\ROAVEL_MSG_A.PKG,RoavelDeleteMsgDlg";

std::string Picture(int w, int h, uint32_t colour) {
  tools::BmpPicture p;
  p.width = w;
  p.height = h;
  // The cast comes before the product, so the pixel count is worked out in size_t and not in int.
  p.colours.assign(static_cast<size_t>(w) * h, colour);
  return tools::Bmp_WriteRgb(p, 24);
}

struct MessageWindowFixture {
  test::DeviceRoot root;
  HWND parent = nullptr;
  // Filled by RecordPen; still empty after a test means that no pen press got through to the
  // parent.
  std::vector<UINT> parentPen;

  // A package with the layout (as given) and its pictures: a 300 x 160
  // background, an OK and a No button of 80 x 40.
  void Write(const tools::MessageWindowText& layout, bool withBackground = true) {
    std::filesystem::create_directories(root.Host("skin"));
    tools::PkgWriter pkg;
    pkg.SetHeaderText("dialog skin");
    pkg.Add("RoavelDeleteMsgDlg.T", tools::SkinMessageWindow(layout));
    // The picture can be left out while the layout still names it, which gives the case of a
    // missing background.
    if (withBackground) pkg.Add("MsgBack.B", Picture(300, 160, 0x00C08040));
    pkg.Add("BtnOk.B", Picture(80, 40, 0x0000FF00));
    pkg.Add("BtnOk_D.B", Picture(80, 40, 0x00008000));
    pkg.Add("BtnNo.B", Picture(80, 40, 0x000000FF));
    pkg.Save(root.Host("skin/ROAVEL_MSG_A.PKG"));
  }
  static tools::MessageWindowText Layout() {
    tools::MessageWindowText t;
    t.x = 100;
    t.y = 50;
    t.width = 999;  // the background's size wins
    t.height = 999;
    // After the picture come id, key, left, top, width and height. The 0 by 0 given here does not
    // make a button of no size: a tap 10 pixels inside the corner of BtnNo still hits it.
    t.buttons = {{"BtnOk", 1, VK_RETURN, 20, 100, 0, 0}, {"BtnNo", 2, VK_ESCAPE, 200, 100, 0, 0}};
    t.background = "MsgBack.B";
    return t;
  }
};

LRESULT RecordPen(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) {
    auto* f = reinterpret_cast<MessageWindowFixture*>(GetWindowLongW(w, GWL_USERDATA));
    // The pointer is null for messages that arrive while CreateWindowExW is still running, before
    // MakeParent has stored the fixture.
    if (f) f->parentPen.push_back(m);
  }
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeParent(MessageWindowFixture* f) {
  // The static runs the registration once for the whole process, as a second one under the same
  // name would fail.
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = RecordPen;
    c.lpszClassName = u"MsgWndParent";
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
  HWND w = CreateWindowExW(0, u"MsgWndParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr,
                           nullptr, nullptr, nullptr);
  SetWindowLongW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(f));
  return w;
}

class MessageWindow : public testing::Test {
 protected:
  void SetUp() override { Platform_SetScreenSize(800, 480); }
};

TEST_F(MessageWindow, ReturnsTheIdOfTheButtonWhoseKeyIsPressed) {
  MessageWindowFixture f;
  f.Write(MessageWindowFixture::Layout());
  f.parent = MakeParent(&f);
  test::ModalDriver driver;
  RECT placed{};
  const int32_t id = driver.Run([&] { return GenMsgWnd_DoModal(nullptr, f.parent, kLayout, 0); },
                                [&] {
                                  // Read before the key is sent, because the key closes the window
                                  // and its rectangle goes with it.
                                  GetWindowRect(GetFocus(), &placed);
                                  driver.Key(VK_RETURN);
                                });
  EXPECT_EQ(id, 1);
  // The window's size follows its background, not the layout's width and height.
  EXPECT_EQ(placed.left, 100);
  EXPECT_EQ(placed.top, 50);
  EXPECT_EQ(placed.right - placed.left, 300);
  EXPECT_EQ(placed.bottom - placed.top, 160);
  DestroyWindow(f.parent);
}

TEST_F(MessageWindow, StaysOpenOnTapsBesideItsButtonsAndHoldsBackTapsOfOtherWindows) {
  MessageWindowFixture f;
  f.Write(MessageWindowFixture::Layout());
  f.parent = MakeParent(&f);
  test::ModalDriver driver;
  bool openAfterTaps = false;
  const int32_t id = driver.Run([&] { return GenMsgWnd_DoModal(nullptr, f.parent, kLayout, 0); },
                                [&] {
                                  HWND window = GetFocus();
                                  // Offsets are added to the window's corner at (100, 50), so this
                                  // is (250, 70), above both buttons, whose tops lie 100 pixels
                                  // down.
                                  driver.Tap(100 + 150, 50 + 20);  // inside, on no button
                                  driver.Tap(700, 400);            // on the map behind it
                                  // Taken before the last tap, which is meant to close the window.
                                  openAfterTaps = IsWindow(window) && IsWindowVisible(window);
                                  driver.Tap(100 + 200 + 10, 50 + 100 + 10);  // the No button
                                });
  EXPECT_TRUE(openAfterTaps);
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(f.parentPen.empty());
  DestroyWindow(f.parent);
}

TEST_F(MessageWindow, UsesSixteenOfTwentyButtons) {
  tools::MessageWindowText t = MessageWindowFixture::Layout();
  t.buttons.clear();
  // Ids run from 10 to 29, keys from 'A' to 'T' and left edges from 0 to 190. The last button
  // kept, index 15, thus has id 25 and its right edge at 150 + 10 = 160.
  for (int i = 0; i < 20; ++i) t.buttons.push_back({"", 10 + i, 'A' + i, 10 * i, 0, 10, 10});
  std::string text = tools::SkinMessageWindow(t);
  MsgWndLayoutEntries entries{};
  GenMsgWnd_ParseLayout(text.data(), &entries);
  ASSERT_EQ(entries.buttonCount, 16);
  EXPECT_EQ(entries.buttons[15].id, 25);
  EXPECT_EQ(entries.buttons[15].rect.right, 160);
  EXPECT_STREQ(entries.background, "MsgBack.B");

  MessageWindowFixture f;
  f.Write(t);
  f.parent = MakeParent(&f);
  test::ModalDriver driver;
  const int32_t id = driver.Run([&] { return GenMsgWnd_DoModal(nullptr, f.parent, kLayout, 0); },
                                [&] {
                                  // If this button were kept, its key would end the window with id
                                  // 27 instead of 25.
                                  driver.Key('A' + 17);  // the 18th button's key: not kept
                                  driver.Key('A' + 15);
                                });
  EXPECT_EQ(id, 25);
  DestroyWindow(f.parent);
}

TEST_F(MessageWindow, ReturnsMinusOneAtOnceWithoutItsLayoutOrPictures) {
  struct Case {
    const char* what;
    bool background;
    // False clears the background's name in the layout, while its picture stays in the package.
    bool bmpLine;
    const char* layout;
  } cases[] = {
      {"the background picture missing", false, true, kLayout},
      {"no Bmp_File line", true, false, kLayout},
      {"no layout file", true, true, "\\skin\\ROAVEL_MSG_A.PKG,NoSuchLayout"},
      {"no package", true, true, "\\nowhere\\NoSuchLayout"},
  };
  for (const Case& c : cases) {
    MessageWindowFixture f;
    tools::MessageWindowText t = MessageWindowFixture::Layout();
    if (!c.bmpLine) t.background.clear();
    f.Write(t, c.background);
    // Called without a driver, as nothing would close a window that did open: the call has to
    // return by itself.
    EXPECT_EQ(GenMsgWnd_DoModal(nullptr, nullptr, c.layout, 0), -1) << c.what;
    WNDCLASSW info{};
    EXPECT_FALSE(GetClassInfoW(nullptr, kMsgWndClass, &info)) << c.what << ": the class stays registered";
  }
}

TEST_F(MessageWindow, AQuitClosesTheWindowAndIsPassedOn) {
  MessageWindowFixture f;
  f.Write(MessageWindowFixture::Layout());
  f.parent = MakeParent(&f);
  // The quit goes to the thread that runs the modal loop, the same one that calls GetMessageW
  // below.
  const DWORD me = GetCurrentThreadId();
  test::ModalDriver driver;
  HWND window = nullptr;
  const int32_t id = driver.Run([&] { return GenMsgWnd_DoModal(nullptr, f.parent, kLayout, 0); },
                                [&] {
                                  window = GetFocus();
                                  PostThreadMessageW(me, WM_QUIT, 5, 0);
                                });
  // A quit chooses no button, so the result is the same -1 as for a window that could not open.
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(IsWindow(window));
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);  // the loop around it sees the quit
  EXPECT_EQ(m.wParam, 5u);
  DestroyWindow(f.parent);
}

}  // namespace
