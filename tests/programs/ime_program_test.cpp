// MyRoavelIM as the dialog library meets it: a real child process in a
// session with this one, started from a folder holding the layouts our skin
// maker draws. It is found by class and title, attached to an edit window
// with 40003, types into it when its keys are tapped with the pen, loads the
// layout a peer writes into "RoavelImeState", runs once (a second start
// leaves the block as it was) and ends with 40001. Real processes run on the
// real clock: waits are bounded polls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "platform/session_tag.h"
#include "programs/ime/ime_api.h"
#include "tests/support/test_support.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/skin_maker.h"

namespace fs = std::filesystem;

namespace {

std::vector<MSG> g_edit;  // what the edit window received

LRESULT EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CHAR || m == WM_KEYDOWN) g_edit.push_back(MSG{w, m, wp, lp, 0, {0, 0}});
  return DefWindowProcW(w, m, wp, lp);
}


// The centre of a demo layout's key, on the screen.
POINT KeyCentre(const char* layout, char16_t code) {
  for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("RoavelHwr.dic")) {
    if (l.name != layout) continue;
    for (const auto& row : l.rows)
      for (const tools::KeyboardKey& k : row)
        if (k.code == code && k.kind == tools::KeyboardKey::kPlain)
          return POINT{l.x + (k.left + k.right) / 2, l.y + (k.top + k.bottom) / 2};
  }
  ADD_FAILURE() << "no key " << static_cast<int>(code) << " in " << layout;
  return POINT{0, 0};
}

class ImeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform_SetObjectNamespace(("ime" + std::to_string(::getpid()) + ".").c_str()));
    ASSERT_TRUE(Platform_SetScreenSize(800, 480));
    ASSERT_TRUE(Platform_StartSession());
    // The program's folder: the program (its libraries beside it), its layouts and configuration.
    folder_ = root_.Host("ime");
    fs::create_directories(folder_);
    fs::copy_file(std::string(ROAVEL_BIN_DIR) + "/MyRoavelIM", folder_ + "/MyRoavelIM");
    fs::create_symlink(std::string(ROAVEL_BIN_DIR) + "/libroavel_platform.so", folder_ + "/libroavel_platform.so");
    tools::LabelFace face;
    ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
    tools::PkgWriter package;
    for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("RoavelHwr.dic"))
      tools::Keyboard_AddLayout(l, face, &package);
    package.Save(folder_ + "/ROAVEL_LOAD_A.PKG");
    test::WriteHostFile(folder_ + "/Roavel.cfg", "// Roavel \r\nNameOfKB,RoavelKB,\r\n");
    WNDCLASSW c{};
    c.lpfnWndProc = EditProc;
    c.lpszClassName = u"ImeTestEdit";
    ASSERT_TRUE(RegisterClassW(&c));
    edit_ = CreateWindowExW(0, u"ImeTestEdit", u"", WS_POPUP, 0, 0, 100, 30, nullptr, nullptr, nullptr, nullptr);
    // The edit window takes these two, and nothing else, from the program.
    for (UINT m : ime::kMessagesToEdit) ChangeWindowMessageFilterEx(edit_, m, MSGFLT_ALLOW, nullptr);
    g_edit.clear();
  }
  void TearDown() override {
    if (state_) UnmapViewOfFile(state_);
    if (block_) CloseHandle(block_);
    for (HANDLE p : started_) {
      DWORD code = 0;
      if (GetExitCodeProcess(p, &code) && code == STILL_ACTIVE) TerminateProcess(p, 1);
      CloseHandle(p);
    }
    DestroyWindow(edit_);
    UnregisterClassW(u"ImeTestEdit", nullptr);
    Platform_EndSession();
    Platform_SetObjectNamespace("");
  }
  HANDLE Start() {
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(u"\\ime\\MyRoavelIM.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &info));
    if (info.hProcess) started_.push_back(info.hProcess);
    return info.hProcess;
  }
  DWORD ExitCode(HANDLE p) {
    EXPECT_EQ(WaitForSingleObject(p, 15000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(p, &code);
    return code;
  }
  HWND FindIme() {
    HWND found = nullptr;
    test::PumpMessagesUntil([&] { return (found = FindWindowW(ime::kWindowClass, ime::kWindowTitle)) != nullptr; });
    return found;
  }
  void Tap(POINT p) {
    ASSERT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, p.x, p.y));
    ASSERT_TRUE(Platform_InjectPen(WM_LBUTTONUP, p.x, p.y));
  }
  // This session's shared block as the program made it, mapped for
  // writing until the test ends; null when there is none.
  uint8_t* OwnBlock() {
    block_ = OpenFileMappingW(FILE_MAP_WRITE, FALSE, ime::StateName().c_str());
    if (block_) state_ = static_cast<uint8_t*>(MapViewOfFile(block_, FILE_MAP_WRITE, 0, 0, ime::kStateSize));
    return state_;
  }
  // The block says the configured layout is loaded and painted.
  bool ConfiguredLayoutShown(const uint8_t* state) {
    return test::PumpMessagesUntil([&] {
      return std::strcmp(reinterpret_cast<const char*>(state + 19456), "RoavelKB") == 0 &&
             kit::LoadLeU32(state + 3508) != 0;
    });
  }
  // The characters typed so far, each a WM_CHAR followed by WM_KEYDOWN 0.
  std::u16string Typed() {
    std::u16string s;
    for (size_t i = 0; i + 1 < g_edit.size(); i += 2) {
      EXPECT_EQ(g_edit[i].message, WM_CHAR);
      EXPECT_EQ(g_edit[i].lParam, 1);
      EXPECT_EQ(g_edit[i + 1].message, WM_KEYDOWN);
      EXPECT_EQ(g_edit[i + 1].wParam, 0u);
      s += static_cast<char16_t>(g_edit[i].wParam);
    }
    return s;
  }

  test::DeviceRoot root_;
  std::string folder_;
  HWND edit_ = nullptr;
  std::vector<HANDLE> started_;
  HANDLE block_ = nullptr;
  uint8_t* state_ = nullptr;
};

TEST_F(ImeProgram, AttachedToAnEditWindowItTypesTheKeysTappedAndEndsWith40001) {
  HANDLE ime = Start();
  ASSERT_NE(ime, nullptr);
  HWND window = FindIme();
  ASSERT_NE(window, nullptr) << "found by class and title";
  EXPECT_FALSE(IsWindowVisible(window)) << "it starts hidden";
  SendMessageW(window, WM_COMMAND, ime::kCommandAttach, reinterpret_cast<LPARAM>(edit_));
  ShowWindow(window, SW_SHOW);
  InvalidateRect(window, nullptr, FALSE);
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return IsWindowVisible(window) != FALSE; }));
  uint8_t* state = OwnBlock();
  ASSERT_NE(state, nullptr) << "the program made the shared block";
  ASSERT_TRUE(ConfiguredLayoutShown(state))
      << "the configured layout is loaded and painted: loaded \"" << reinterpret_cast<char*>(state + 19456)
      << "\", window at " << kit::LoadLeU32(state + 3508) << ", keys " << static_cast<int>(state[36]);
  Tap(KeyCentre("RoavelKB", u'q'));
  ASSERT_TRUE(test::PumpMessagesUntil([] { return g_edit.size() >= 2; }));
  EXPECT_EQ(Typed(), u"q");

  // A peer asks for the number pad; the next paint loads it.
  std::strcpy(reinterpret_cast<char*>(state + ime::kRequestedLayoutAt), "RoavelKBNum");
  InvalidateRect(window, nullptr, FALSE);
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return std::strcmp(reinterpret_cast<char*>(state + 19456), "RoavelKBNum") == 0; }));
  Tap(KeyCentre("RoavelKBNum", u'7'));
  ASSERT_TRUE(test::PumpMessagesUntil([] { return g_edit.size() >= 4; }));
  EXPECT_EQ(Typed(), u"q7");

  // A name that is no layout name (a path, no terminator) loads the default.
  std::memset(state + ime::kRequestedLayoutAt, '.', ime::kLayoutNameSize);
  InvalidateRect(window, nullptr, FALSE);
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return std::strcmp(reinterpret_cast<char*>(state + 19456), "RoavelKB") == 0; }));

  // A second start finds the first and ends at once with 0, the block untouched.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::vector<uint8_t> before(state, state + ime::kStateSize);
  HANDLE second = Start();
  EXPECT_EQ(ExitCode(second), 0u);
  EXPECT_EQ(std::memcmp(before.data(), state, ime::kStateSize), 0) << "the running instance's block";
  EXPECT_EQ(FindWindowW(ime::kWindowClass, nullptr), window);

  // Hidden, it forgets the edit window: taps type nothing.
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, SW_SHOW);
  InvalidateRect(window, nullptr, FALSE);
  Tap(KeyCentre("RoavelKB", u'w'));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::PumpMessagesUntil([] { return false; }, 0);
  EXPECT_EQ(Typed(), u"q7");

  EXPECT_TRUE(PostMessageW(window, WM_COMMAND, ime::kCommandEnd, 0));
  EXPECT_EQ(ExitCode(ime), 0u) << "40001 ends the program with 0";
}

// The one-instance lock and the shared block belong to the session: an
// input method left running by another navigator (its lock and block named
// after its own session) and the machine-wide ones of an older program do
// not keep this session's input method from starting, are not zeroed when
// it starts, and the layout asked for in them is not the one it loads.
TEST_F(ImeProgram, AnInputMethodOfAnotherSessionNeitherKeepsThisSessionsFromStartingNorSharesItsBlock) {
  WCHAR tag[64] = {};
  ASSERT_GT(Platform_SessionTag(tag, 64), 0);
  const std::u16string ours = u"MyRoavelIM.Instance." + std::u16string(tag);
  EXPECT_EQ(ime::StateName(), u"RoavelImeState." + std::u16string(tag));
  std::vector<HANDLE> held;
  for (const std::u16string& name : {std::u16string(u"MyRoavelIM.Instance"), ours + u"0"}) {
    HANDLE lock = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(lock, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "nothing held it before";
    held.push_back(lock);
  }
  // The other navigators' blocks, each asking for the number pad.
  std::vector<uint8_t*> others;
  for (const std::u16string& name : {std::u16string(ime::kStateName), ime::StateName() + u"0"}) {
    HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(ime::kStateSize), name.c_str());
    ASSERT_NE(block, nullptr);
    held.push_back(block);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, ime::kStateSize));
    ASSERT_NE(view, nullptr);
    std::memset(view, 0x5A, ime::kStateSize);
    std::strcpy(reinterpret_cast<char*>(view + ime::kRequestedLayoutAt), "RoavelKBNum");
    others.push_back(view);
  }
  HANDLE ime = Start();
  ASSERT_NE(ime, nullptr);
  HWND window = FindIme();
  ASSERT_NE(window, nullptr) << "this session's input method runs";
  // Its own lock is taken: a lock of that name exists while it runs.
  HANDLE same = CreateMutexW(nullptr, FALSE, ours.c_str());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(same);
  // Shown, it paints the configured layout from its own block.
  ShowWindow(window, SW_SHOW);
  InvalidateRect(window, nullptr, FALSE);
  const uint8_t* state = OwnBlock();
  ASSERT_NE(state, nullptr) << "the program made this session's block";
  EXPECT_TRUE(ConfiguredLayoutShown(state)) << "loaded \"" << reinterpret_cast<const char*>(state + 19456) << "\"";
  for (uint8_t* view : others) {
    EXPECT_EQ(view[0], 0x5A) << "another navigator's block is left as it was";
    EXPECT_STREQ(reinterpret_cast<char*>(view + ime::kRequestedLayoutAt), "RoavelKBNum");
    UnmapViewOfFile(view);
  }
  EXPECT_TRUE(PostMessageW(window, WM_COMMAND, ime::kCommandEnd, 0));
  EXPECT_EQ(ExitCode(ime), 0u);
  for (HANDLE h : held) CloseHandle(h);
}

TEST_F(ImeProgram, OnlyCommandsAndKeysCrossIntoTheProgram) {
  Start();
  HWND window = FindIme();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(PostMessageW(window, ime::kMessageCommandKey, 1, 2)) << "a command key's message is its own";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(PostMessageW(window, WM_LBUTTONDOWN, 0, 0)) << "the pen comes from the device";
  EXPECT_TRUE(PostMessageW(window, WM_KEYDOWN, VK_RIGHT, 0));
  EXPECT_TRUE(PostMessageW(window, WM_COMMAND, ime::kCommandEnd, 0));
  EXPECT_EQ(ExitCode(started_[0]), 0u);
}

// The program by hand: --help tells what it is and ends; outside a
// navigator's session it says so and ends with 2 instead of waiting for
// a navigator that never comes.
TEST_F(ImeProgram, ByHandItHelpsOrSaysItWantsANavigatorAndEnds) {
  const std::string program = folder_ + "/MyRoavelIM";
  const std::string out = root_.Host("by-hand.txt");
  auto run = [&](const std::string& arguments) {
    const int status = std::system(("env -u ROAVEL_SESSION timeout 20 '" + program + "' " + arguments + " > '" +
                                    out + "' 2>&1")
                                       .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(test::ReadHostFile(out).find("usage: MyRoavelIM"), std::string::npos) << test::ReadHostFile(out);
  EXPECT_EQ(run(""), 2);
  EXPECT_NE(test::ReadHostFile(out).find("not started by a navigator"), std::string::npos)
      << test::ReadHostFile(out);
  EXPECT_EQ(run("--bogus"), 1);
}

}  // namespace
