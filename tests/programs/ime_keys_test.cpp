// The input method's keys, on a context of its own over a layout our
// writer makes: the focus moved with the arrow keys (left and right along
// the key indexes, up and down by place, wrapping round the rows), and a
// command key pressed, which sends its message with its two numbers to the
// program's own window and no character to the edit window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_block.h"
#include "programs/ime/ime_context.h"
#include "programs/ime/ime_keys.h"
#include "programs/ime/ime_layout.h"
#include "tools/lib/keyboard_layouts.h"

namespace {

// Three rows of 50 x 40 keys, 10 pixels apart: four, four and three keys
// (indexes 0-3, 4-7 and 8-10). Key 9 is a command key (1, 2).
tools::KeyboardLayout ThreeRows() {
  tools::KeyboardLayout l;
  l.name = "RoavelKBTest";
  const int perRow[] = {4, 4, 3};
  for (int row = 0; row < 3; ++row) {
    std::vector<tools::KeyboardKey> keys;
    for (int k = 0; k < perRow[row]; ++k) {
      tools::KeyboardKey key;
      key.code = static_cast<uint16_t>(u'a' + 4 * row + k);
      key.left = 50 * k;
      key.top = 50 * row;
      key.right = key.left + 50;
      key.bottom = key.top + 40;
      if (row == 2 && k == 1) {
        key.kind = tools::KeyboardKey::kCommand;
        key.first = 1;
        key.second = 2;
      }
      keys.push_back(key);
    }
    l.rows.push_back(keys);
  }
  return l;
}

std::vector<MSG> g_seen;

LRESULT Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == ime::kMessageCommandKey || m == WM_CHAR || m == WM_KEYDOWN) g_seen.push_back(MSG{w, m, wp, lp, 0, {0, 0}});
  return DefWindowProcW(w, m, wp, lp);
}

struct KeysRig {
  std::unique_ptr<ime::ImeContext> c = std::make_unique<ime::ImeContext>();
  std::vector<uint8_t> block = std::vector<uint8_t>(ime::kStateSize);
  HWND own = nullptr, edit = nullptr;

  KeysRig() {
    c->block = block.data();
    EXPECT_TRUE(ime::Ime_ParseLayout(tools::Keyboard_LayoutText(ThreeRows()), &c->layout));
    static const bool registered = [] {
      WNDCLASSW k{};
      k.lpfnWndProc = Recorder;
      k.lpszClassName = u"ImeKeysRecorder";
      return RegisterClassW(&k) != 0;
    }();
    EXPECT_TRUE(registered);
    own = CreateWindowExW(0, u"ImeKeysRecorder", u"own", WS_POPUP, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    edit = CreateWindowExW(0, u"ImeKeysRecorder", u"edit", WS_POPUP, 0, 0, 100, 30, nullptr, nullptr, nullptr, nullptr);
    c->window = own;
    c->target.store(edit);
    // The window has painted: characters may go to the edit window.
    ime::ImeBlock_Put32(c.get(), ime::BlockAt::kPenWindow, 1);
  }
  ~KeysRig() {
    DestroyWindow(own);
    DestroyWindow(edit);
  }
  // Posted messages delivered.
  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
};

TEST(ImeKeys, TheArrowKeysMoveTheFocusAlongTheKeysAndRoundTheRows) {
  struct Case {
    const char* what;
    int from;
    WPARAM key;
    int to;
  } const cases[] = {
      {"left at the first key goes to the last", 0, VK_LEFT, 10},
      {"left elsewhere goes to the key before", 5, VK_LEFT, 4},
      {"right at the last key stays there", 10, VK_RIGHT, 10},
      {"right goes to the next index, also into the next row", 3, VK_RIGHT, 4},
      {"up goes to the key above", 5, VK_UP, 1},
      {"down goes to the key below", 1, VK_DOWN, 5},
      {"up from the first row wraps to the last row", 1, VK_UP, 9},
      {"down from the last row wraps to the first row", 9, VK_DOWN, 1},
      {"down onto no key lands on the last key", 7, VK_DOWN, 10},
      {"up from the first row onto no key lands on the last key", 3, VK_UP, 10},
  };
  KeysRig rig;
  ASSERT_EQ(rig.c->layout.keys.size(), 11u);
  for (const Case& c : cases) {
    rig.c->focus = c.from;
    ime::ImeKeys_OnKey(rig.c.get(), c.key);
    EXPECT_EQ(rig.c->focus, c.to) << c.what;
    EXPECT_EQ(kit::LoadLeI32(rig.block.data() + ime::BlockAt::kFocus), c.to) << c.what << ": published";
  }
  rig.c->focus = 6;
  ime::ImeKeys_OnKey(rig.c.get(), 'A');
  EXPECT_EQ(rig.c->focus, 6) << "another key leaves the focus";
}

TEST(ImeKeys, ACommandKeySendsItsNumbersToTheProgramsOwnWindowAndNoCharacter) {
  struct Case {
    const char* what;
    bool byReturn;  // the focused key pressed with VK_RETURN, else pressed by index
  } const cases[] = {{"pressed", false}, {"focused and pressed with return", true}};
  for (const Case& c : cases) {
    KeysRig rig;
    g_seen.clear();
    if (c.byReturn) {
      rig.c->focus = 9;
      ime::ImeKeys_OnKey(rig.c.get(), VK_RETURN);
    } else {
      ime::ImeKeys_Press(rig.c.get(), 9);
    }
    KeysRig::Drain();
    ASSERT_EQ(g_seen.size(), 1u) << c.what;
    EXPECT_EQ(g_seen[0].hwnd, rig.own) << c.what;
    EXPECT_EQ(g_seen[0].message, ime::kMessageCommandKey) << c.what;
    EXPECT_EQ(g_seen[0].wParam, 1u) << c.what;
    EXPECT_EQ(g_seen[0].lParam, 2) << c.what;
  }
  // A plain key beside it sends its character to the edit window.
  KeysRig rig;
  g_seen.clear();
  ime::ImeKeys_Press(rig.c.get(), 8);
  KeysRig::Drain();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, rig.edit);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(u'i'));
}

}  // namespace
