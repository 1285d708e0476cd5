// The input method's handwriting pad, the program run in this process on a
// thread of its own: strokes written with the pen become a character sent
// to the edit window after the pen-up wait, the candidates fill the block,
// and tapping another candidate replaces the character sent. The program
// folder is a scratch install folder holding the demo layouts and a
// dictionary our trainer learns from our own drawings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_app.h"
#include "tests/programs/hwr_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/skin_maker.h"

namespace {

// The longest a layout load may take (real time: another program loads it).
constexpr int kLayoutLoadSeconds = 90;

std::vector<MSG> g_got;

LRESULT EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CHAR || m == WM_KEYDOWN) g_got.push_back(MSG{w, m, wp, lp, 0, {0, 0}});
  return DefWindowProcW(w, m, wp, lp);
}

DWORD RunIme(void*) { return static_cast<DWORD>(ime::ImeApp_Main(nullptr)); }

std::u16string Chars() {
  std::u16string s;
  for (const MSG& m : g_got)
    if (m.message == WM_CHAR) s += static_cast<char16_t>(m.wParam);
  return s;
}

// The program started on a thread of its own over a scratch install folder
// with the demo layouts and the dictionary `dictionary`, attached to an
// edit window of ours and shown; its shared block mapped.
struct PadRun {
  test::DeviceRoot root;
  HWND edit = nullptr;
  HANDLE thread = nullptr;
  HWND window = nullptr;
  HANDLE mapping = nullptr;
  const uint8_t* state = nullptr;

  // Writes the install folder and starts the program; `tag` keeps the
  // run's objects and edit class apart from another run's in the process.
  // An empty `dictionary` writes no dictionary file.
  void Start(const std::string& tag, const std::string& dictionary,
             tools::KeyboardHandwriting handwriting = tools::KeyboardHandwriting::kChinese) {
    ASSERT_TRUE(Platform_SetObjectNamespace((tag + std::to_string(::getpid()) + ".").c_str()));
    const std::string install = root.Host("Roavel");
    std::filesystem::create_directories(install);
    ASSERT_TRUE(Platform_SetInstallFolder(install.c_str()));
    tools::LabelFace face;
    ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
    tools::PkgWriter package;
    for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("RoavelHwr.dic", handwriting))
      tools::Keyboard_AddLayout(l, face, &package);
    package.Save(install + "/ROAVEL_LOAD_A.PKG");
    if (!dictionary.empty()) test::WriteHostFile(install + "/RoavelHwr.dic", dictionary);
    test::WriteHostFile(install + "/Roavel.cfg", "// Roavel \r\nNameOfKB,RoavelKBHw,\r\n");
    g_got.clear();
    const std::u16string editClass = u"HwTestEdit" + std::u16string(tag.begin(), tag.end());
    WNDCLASSW c{};
    c.lpfnWndProc = EditProc;
    c.lpszClassName = editClass.c_str();
    ASSERT_TRUE(RegisterClassW(&c));
    edit = CreateWindowExW(0, editClass.c_str(), u"", WS_POPUP, 0, 0, 100, 30, nullptr, nullptr, nullptr, nullptr);
    thread = CreateThread(nullptr, 0, RunIme, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return (window = FindWindowW(ime::kWindowClass, ime::kWindowTitle)) != nullptr; }));
    SendMessageW(window, WM_COMMAND, ime::kCommandAttach, reinterpret_cast<LPARAM>(edit));
    ShowWindow(window, SW_SHOW);
    mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, ime::StateName().c_str());
    ASSERT_NE(mapping, nullptr);
    state = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, ime::kStateSize));
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return kit::LoadLeU32(state + 3508) != 0; })) << "painted";
  }

  // A stroke on the pad (the window at 482, 148, right of the dialogs'
  // list; the pad at 6, 6 in it, 236 x 206).
  void Stroke(LONG x0, LONG y0, LONG x1, LONG y1) const {
    const LONG top = 148 + 6, left = 482 + 6;
    ASSERT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, left + x0, top + y0));
    for (int k = 1; k <= 10; ++k)
      Platform_InjectPen(WM_MOUSEMOVE, left + x0 + (x1 - x0) * k / 10, top + y0 + (y1 - y0) * k / 10);
    Platform_InjectPen(WM_LBUTTONUP, left + x1, top + y1);
  }

  // Asks for layout `name` through the block, as the dialog library does,
  // and waits until the program has loaded it: a handwriting layout learns
  // its dictionary first, which under the thread checker on a loaded
  // machine took longer than the usual 15 s (the wait ends once loaded).
  void Request(const char* name) const {
    HANDLE writable = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, ime::StateName().c_str());
    ASSERT_NE(writable, nullptr);
    auto* block = static_cast<uint8_t*>(MapViewOfFile(writable, FILE_MAP_ALL_ACCESS, 0, 0, ime::kStateSize));
    ASSERT_NE(block, nullptr);
    std::memset(block + ime::kRequestedLayoutAt, 0, ime::kLayoutNameSize);
    std::memcpy(block + ime::kRequestedLayoutAt, name, std::strlen(name));
    UnmapViewOfFile(block);
    CloseHandle(writable);
    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(test::PumpMessagesUntil(
        [&] { return std::strcmp(reinterpret_cast<const char*>(state + 19456), name) == 0; }, kLayoutLoadSeconds))
        << name;
  }

  // Ends the program; its exit code.
  DWORD End() {
    PostMessageW(window, WM_COMMAND, ime::kCommandEnd, 0);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    UnmapViewOfFile(state);
    CloseHandle(mapping);
    DestroyWindow(edit);
    Platform_SetObjectNamespace("");
    return code;
  }
};

TEST(ImeHandwriting, AWrittenCharacterIsSentAndAnotherCandidateReplacesIt) {
  PadRun run;
  run.Start("hw", test::DrawnDictionary(6));
  if (HasFatalFailure()) return;
  const uint8_t* state = run.state;
  EXPECT_STREQ(reinterpret_cast<const char*>(state + 19456), "RoavelKBHw");

  // 十 on the pad: a stroke across, one down.
  run.Stroke(30, 100, 206, 100);
  run.Stroke(118, 20, 118, 190);
  ASSERT_TRUE(test::PumpMessagesUntil([] { return g_got.size() >= 2; })) << "recognised after the pen-up wait";
  EXPECT_EQ(Chars(), u"十");
  EXPECT_EQ(g_got[1].message, WM_KEYDOWN);
  EXPECT_EQ(kit::LoadLeI32(state + ime::kPointCountAt), 0) << "the strokes are spent before it arrives";
  const int32_t candidates = kit::LoadLeI32(state + 19152);
  ASSERT_GE(candidates, 2);
  const char16_t second = kit::LoadLeU16(state + 19156 + 2);
#ifdef ROAVEL_TEST_OUTPUT_DIR
  // The pad with its candidates, as the user sees it.
  test::PumpMessagesUntil([] { return false; }, 1);
  // A message sent to the pad returns once its thread has handled everything
  // before it, so the screen is read after the pad's last drawing.
  SendMessageW(run.window, WM_NULL, 0, 0);
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  HDC screen = GetDC(nullptr);
  Platform_SavePng(screen, ROAVEL_TEST_OUTPUT_DIR "/ime_handwriting.png");
  ReleaseDC(nullptr, screen);
#endif

  // The second candidate's cell (5 columns of 61 x 56 from 6, 216 in the
  // window).
  const LONG cx = 482 + 6 + 61 + 30, cy = 148 + 216 + 28;
  ASSERT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, cx, cy));
  Platform_InjectPen(WM_LBUTTONUP, cx, cy);
  ASSERT_TRUE(test::PumpMessagesUntil([] { return g_got.size() >= 6; }));
  EXPECT_EQ(Chars(), std::u16string(u"十") + u'\b' + second) << "a backspace, then the candidate";
  EXPECT_EQ(kit::LoadLeI32(state + 19188), 1) << "the current candidate";
  // The same cell again sends nothing.
  Platform_InjectPen(WM_LBUTTONDOWN, cx, cy);
  Platform_InjectPen(WM_LBUTTONUP, cx, cy);
  test::PumpMessagesUntil([] { return false; }, 1);
  EXPECT_EQ(g_got.size(), 6u);

  EXPECT_EQ(run.End(), 0u);
}

// The pad of an install of Latin names writes letters: an L on it (a
// stroke down, one across) is sent as a Latin letter and every candidate
// is a letter or a digit; the same strokes on the Chinese pad offer no
// Latin letter. One dictionary serves both: it holds both scripts.
TEST(ImeHandwriting, ThePadOfALatinInstallWritesLettersAndTheChinesePadNone) {
  const std::string dictionary =
      test::DrawnDictionary(6);
  const auto latinLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  struct Case {
    const char* tag;
    tools::KeyboardHandwriting handwriting;
    bool letters;
  } const cases[] = {{"hl", tools::KeyboardHandwriting::kLatin, true},
                     {"hc", tools::KeyboardHandwriting::kChinese, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PadRun run;
    run.Start(c.tag, dictionary, c.handwriting);
    if (HasFatalFailure()) return;
    run.Stroke(80, 30, 80, 180);
    run.Stroke(80, 180, 180, 180);
    ASSERT_TRUE(test::PumpMessagesUntil([] { return g_got.size() >= 2; })) << "recognised after the pen-up wait";
    const int32_t count = kit::LoadLeI32(run.state + 19152);
    ASSERT_GE(count, 1);
    std::u16string candidates;
    for (int32_t i = 0; i < count && i < 10; ++i) candidates += kit::LoadLeU16(run.state + 19156 + 2 * i);
    int letters = 0;
    for (char16_t ch : candidates) {
      letters += latinLetter(ch);
      if (c.letters) {
        EXPECT_TRUE(latinLetter(ch) || (ch >= u'0' && ch <= u'9')) << static_cast<int>(ch);
      }
    }
    if (c.letters) {
      EXPECT_TRUE(latinLetter(Chars()[0])) << "sent: " << static_cast<int>(Chars()[0]);
      EXPECT_NE(candidates.find(u'L'), std::u16string::npos) << "the L written is offered";
    } else {
      EXPECT_EQ(letters, 0) << "the Chinese pad offers no Latin letter";
    }
    EXPECT_EQ(run.End(), 0u);
  }
}

// The dictionary appears after the program started without one: the next
// layout that names it turns handwriting on (the pad took no stroke before).
TEST(ImeHandwriting, ADictionaryFoundAtALaterLayoutLoadTurnsHandwritingOn) {
  PadRun run;
  run.Start("hn", std::string());
  if (HasFatalFailure()) return;
  run.Stroke(30, 100, 206, 100);
  run.Stroke(118, 20, 118, 190);
  test::PumpMessagesUntil([] { return false; }, 2);
  SendMessageW(run.window, WM_NULL, 0, 0);
  EXPECT_TRUE(g_got.empty()) << "no dictionary: nothing written";
  test::WriteHostFile(run.root.Host("Roavel") + "/RoavelHwr.dic",
                      test::DrawnDictionary(2));
  run.Request("RoavelKBNum");
  run.Request("RoavelKBHw");
  if (HasFatalFailure()) return;
  run.Stroke(30, 100, 206, 100);
  run.Stroke(118, 20, 118, 190);
  ASSERT_TRUE(test::PumpMessagesUntil([] { return g_got.size() >= 2; })) << "recognised after the pen-up wait";
  EXPECT_EQ(Chars(), u"十");
  EXPECT_EQ(run.End(), 0u);
}

// A dictionary one byte short (our trainer's, cut): the pad takes no
// strokes and offers nothing, the user is told once in a message window
// naming the file, and the pad says that handwriting is off.
TEST(ImeHandwriting, ADamagedDictionaryIsToldOnceAndThePadSaysSo) {
  std::string dictionary =
      test::DrawnDictionary(2);
  dictionary.pop_back();
  Platform_ClearMessageBoxes();
  Platform_ClearDrawText();
  PadRun run;
  run.Start("hd", dictionary);
  if (HasFatalFailure()) return;
  const uint8_t* state = run.state;
  HWND window = run.window;
  // 十 on the pad, as the sound dictionary recognises it.
  run.Stroke(30, 100, 206, 100);
  run.Stroke(118, 20, 118, 190);
  InvalidateRect(window, nullptr, FALSE);
  test::PumpMessagesUntil([] { return false; }, 2);
  SendMessageW(window, WM_NULL, 0, 0);
  EXPECT_TRUE(g_got.empty()) << "nothing is sent";
  EXPECT_EQ(kit::LoadLeI32(state + ime::kPointCountAt), 0) << "no stroke is taken";
  EXPECT_EQ(kit::LoadLeI32(state + 19152), 0) << "no candidate";

  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  WCHAR text[200] = {};
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 200, nullptr, 0, nullptr));
  const std::u16string told(text);
  const std::u16string tail = u"RoavelHwr.dic is damaged: handwriting is off";
  ASSERT_GE(told.size(), tail.size());
  EXPECT_EQ(told.substr(told.size() - tail.size()), tail) << "the file is named";
  bool said = false;
  for (int i = 0; i < Platform_DrawTextCount(); ++i) {
    WCHAR drawn[100] = {};
    Platform_GetDrawText(i, nullptr, drawn, 100, nullptr, nullptr);
    said = said || std::u16string(drawn) == u"Handwriting is off: its dictionary is damaged";
  }
  EXPECT_TRUE(said) << "the pad says so";
#ifdef ROAVEL_TEST_OUTPUT_DIR
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  HDC screen = GetDC(nullptr);
  Platform_SavePng(screen, ROAVEL_TEST_OUTPUT_DIR "/ime_handwriting_damaged.png");
  ReleaseDC(nullptr, screen);
#endif

  run.End();
}

}  // namespace
