// The dialogs' link to the input method: a dialog with an edit field starts
// MyRoavelIM from the install folder when it is not running (a real child
// process in a session with this one), attaches and shows it, and ends it
// with 40001 when the dialog ends; without the program the system's input
// button is shown, and a program that ends at once ends the wait for its
// window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "programs/ime/ime_api.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/text_codes.h"

namespace fs = std::filesystem;

namespace {

using test::DialogHost;
using test::ModalDriver;

using Clock = std::chrono::steady_clock;

// Polls in real time: the program runs on the host's clock. A program
// started under the thread checker on a loaded machine took more than 10 s
// to show its window: the bound is what a failure waits, not what a pass
// takes.
constexpr int kProgramSeconds = 60;

template <class F>
bool Within(int seconds, F&& done) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The link tests' own namespace of shared-memory names, for their session
// and the program they start.
bool UseLinkNamespace() {
  return Platform_SetObjectNamespace(("link" + std::to_string(::getpid()) + ".").c_str()) != FALSE;
}

class ImeLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(UseLinkNamespace()); }
  void TearDown() override {
    if (Platform_InSession()) Platform_EndSession();
    test::UseOwnObjectNamespace();
  }
};

// After a link test this program's named objects are its own again, not
// those of the default namespace that the other programs running beside it
// share: there another program's input method block, marked "the user
// writes", would stop this program's searches (a road query then listed
// nothing and its Return chose nothing).
TEST(ImeLinkNamespace, AfterALinkTestANamedBlockIsThisProgramsOwnAgain) {
  const std::u16string probe = u"NamespaceProbe" + tools::Utf16Of(std::to_string(::getpid()));
  ASSERT_TRUE(UseLinkNamespace());
  test::UseOwnObjectNamespace();
  HANDLE own = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, probe.c_str());
  ASSERT_NE(own, nullptr);
  struct Case {
    const char* what;
    bool (*use)();
    bool found;
  } const cases[] = {
      {"the default namespace", [] { return Platform_SetObjectNamespace("") != FALSE; }, false},
      {"the link tests' namespace", UseLinkNamespace, false},
      {"this program's own", [] { return test::UseOwnObjectNamespace(), true; }, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.use()) << c.what;
    HANDLE seen = OpenFileMappingW(FILE_MAP_READ, FALSE, probe.c_str());
    EXPECT_EQ(seen != nullptr, c.found) << c.what;
    if (seen) CloseHandle(seen);
  }
  test::UseOwnObjectNamespace();
  CloseHandle(own);
}

TEST_F(ImeLink, TheDialogStartsTheInputMethodShowsItAndEndsItWithTheDialog) {
  ASSERT_TRUE(Platform_StartSession());
  DialogHost host;
  const std::string storage = host.root() + "/Storage";
  fs::copy_file(std::string(ROAVEL_BIN_DIR) + "/MyRoavelIM", storage + "/MyRoavelIM");
  fs::create_symlink(std::string(ROAVEL_BIN_DIR) + "/libroavel_platform.so", storage + "/libroavel_platform.so");
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  tools::PkgWriter package;
  for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("RoavelHwr.dic"))
    tools::Keyboard_AddLayout(l, face, &package);
  package.Save(storage + "/ROAVEL_LOAD_A.PKG");
  HWND ime = nullptr;
  bool shown = false;
  host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    shown = Within(kProgramSeconds, [&] {
      ime = FindWindowW(ime::kWindowClass, ime::kWindowTitle);
      return ime && IsWindowVisible(ime);
    });
#ifdef ROAVEL_TEST_OUTPUT_DIR
    // The device screen: the dialog, and the keyboard of the other process over it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::create_directories(ROAVEL_TEST_OUTPUT_DIR);
    HDC screen = GetDC(nullptr);
    Platform_SavePng(screen, ROAVEL_TEST_OUTPUT_DIR "/ime_over_select_map.png");
    ReleaseDC(nullptr, screen);
#endif
    d.Key(VK_ESCAPE);
  });
  EXPECT_TRUE(shown) << "started from the install folder, attached and shown";
  EXPECT_TRUE(Within(kProgramSeconds, [] { return FindWindowW(ime::kWindowClass, nullptr) == nullptr; }))
      << "40001 at the dialog's end ends the program";
}

TEST_F(ImeLink, WithoutTheProgramTheSystemInputButtonIsShown) {
  DialogHost host;
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"MS_SIPBUTTON";
  ASSERT_TRUE(RegisterClassW(&c));
  HWND sip = CreateWindowExW(0, u"MS_SIPBUTTON", u"MS_SIPBUTTON", WS_POPUP, 700, 440, 48, 40, nullptr, nullptr,
                             nullptr, nullptr);
  bool shown = false;
  host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    shown = IsWindowVisible(sip) != FALSE;
    d.Key(VK_ESCAPE);
  });
  EXPECT_TRUE(shown);
  DestroyWindow(sip);
  UnregisterClassW(u"MS_SIPBUTTON", nullptr);
}

TEST_F(ImeLink, AProgramThatEndsAtOnceEndsTheWaitForItsWindow) {
  DialogHost host;
  const std::string program = host.root() + "/Storage/MyRoavelIM";
  test::WriteHostFile(program, "#!/bin/sh\nexit 0\n");
  ::chmod(program.c_str(), 0755);
  // Measured on the virtual clock the driver runs the dialog on (switched
  // on here already, so that the start, made before the loop, counts):
  // real time depends on the machine's load, not on the polls.
  Platform_UseVirtualClock(TRUE);
  const DWORD start = GetTickCount();
  DWORD end = start;
  host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    d.Key(VK_ESCAPE);
    end = GetTickCount();
  });
  EXPECT_LT(end - start, 50u * 100u) << "not fifty polls of 100 ms";
}

}  // namespace
