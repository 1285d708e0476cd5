// The edit control and the form called directly: the own text buffer of
// code page 1256 with its placeholder and caret, the caret after a set text,
// the ring of 16 controls, the keys a focused text field sends to the input
// method, and the list-moving control cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "kit/code_page.h"
#include "platform/platform.h"

namespace {

// The library's state for one test: a draw state with the map code page.
class EditForm : public ::testing::Test {
 protected:
  // Points the library's globals at blocks owned by the fixture. A test that depends on the code
  // page calls this before it creates its control or form.
  void UseCodePage(int32_t codePage) {
    draw_.codePage = codePage;
    shared_.draw = &draw_;
    g_dlg.shared = &shared_;
  }
  // Copies the whole global state, so a test may change any field of it without restoring that
  // field itself.
  void SetUp() override { saved_ = new DlgGlobals(g_dlg); }
  // Runs after a failed ASSERT in the test body as well, so the next test does not inherit
  // pointers into this fixture's blocks.
  void TearDown() override {
    g_dlg = *saved_;
    delete saved_;
  }
  DrawState draw_{};
  SharedBlocks shared_{};
  DlgGlobals* saved_ = nullptr;
};

// Turns the buffer into a string object so that comparisons look at the characters up to the
// terminator, not at addresses.
std::u16string Wide(const WCHAR* text) { return std::u16string(text); }

// Typing "ab" and a backspace takes the buffer through "a ", "ab " and back to "a ". The wide read
// returns the placeholder and the 8-bit read leaves it out, which is why each case carries two
// expected texts.
TEST_F(EditForm, AtCodePage1256TypedCharactersGoBeforeThePlaceholderAndBackspaceTakesTheLastOne) {
  UseCodePage(kit::kCodePageArabic);
  struct Case {
    const char* what;
    std::u16string typed;
    std::u16string own;   // the buffer, placeholder last
    std::string text;     // read back as 8-bit text
  } const cases[] = {
      {"two characters and a backspace", u"ab\b", u"a ", "a"},
      {"three characters", u"xyz", u"xyz ", "xyz"},
      {"a backspace on the placeholder alone", u"\b", u" ", ""},
      {"more backspaces than characters", u"q\b\b\b", u" ", ""},
  };
  for (const Case& c : cases) {
    // A new control for each case, so no characters carry over from the one before.
    EditCtl* edit = EditCtl_Create(nullptr);
    ASSERT_NE(edit, nullptr);
    for (char16_t ch : c.typed) {
      const MSG m{nullptr, WM_CHAR, static_cast<WPARAM>(ch), 1, 0, {}};
      // The answer is 0 for each character, even for a backspace that finds nothing to delete.
      EXPECT_EQ(EditCtl_OnCharOwn(edit, &m), 0) << c.what;
    }
    WCHAR wide[kEditTextChars] = {};
    EditCtl_GetTextWide(edit, wide, kEditTextChars);
    EXPECT_EQ(Wide(wide), c.own) << c.what;
    char text[kEditTextChars] = {};
    EditCtl_GetTextAnsi(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), c.text) << c.what;
    EditCtl_Clear(edit);
    EXPECT_EQ(Wide(edit->own), u" ") << c.what << ": cleared to the placeholder";
    EditCtl_Free(edit);
  }
}

// The caret is counted in UTF-16 units: the last case has three of them, the third a space, so the
// caret is 2, although the two characters take four bytes in the code page.
TEST_F(EditForm, ASetTextPutsTheCaretAtItsEndBeforeATrailingSpace) {
  UseCodePage(kit::kCodePageGbk);
  HWND window = CreateWindowExW(0, u"Edit", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  EditCtl* edit = EditCtl_Create(nullptr);
  // The window is attached by hand and stays the test's own: the control is freed first, then the
  // window destroyed.
  edit->window = window;
  struct Case {
    const char16_t* text;
    DWORD caret;
  } const cases[] = {{u"abc", 3}, {u"abc ", 3}, {u"", 0}, {u" ", 0}, {u"中山 ", 2}};
  for (const Case& c : cases) {
    EditCtl_SetTextWide(edit, c.text);
    // No case expects 99, so a query that leaves the variables untouched fails. Equal start and
    // end also show that nothing is selected.
    DWORD start = 99, end = 99;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, c.caret) << Wide(c.text).size();
    EXPECT_EQ(end, c.caret);
    WCHAR back[kEditTextChars] = {};
    EditCtl_GetTextWide(edit, back, kEditTextChars);
    EXPECT_EQ(Wide(back), std::u16string(c.text)) << "the text itself keeps its space";
  }
  EditCtl_Free(edit);
  DestroyWindow(window);
}

TEST_F(EditForm, TheRingHoldsSixteenControlsAndASeventeenthNeverGetsTheFocus) {
  DlgForm* form = DlgForm_Create(nullptr, nullptr);
  ASSERT_NE(form, nullptr);
  // Only the addresses matter, as identities of the controls. There is one more than the ring can
  // hold, for the refusal.
  int objects[kDlgRing + 1] = {};
  for (int i = 0; i < kDlgRing; ++i) EXPECT_EQ(DlgForm_AddControl(form, 0, nullptr, &objects[i]), 1) << i;
  EXPECT_EQ(DlgForm_AddControl(form, 0, nullptr, &objects[kDlgRing]), 0);
  int32_t index = -1;
  EXPECT_EQ(DlgForm_FindControl(form, &index, &objects[kDlgRing - 1]), 1);
  // Controls keep the order in which they were added, so the last one accepted has the highest
  // index.
  EXPECT_EQ(index, kDlgRing - 1);
  EXPECT_EQ(DlgForm_FindControl(form, &index, &objects[kDlgRing]), 0);
  DlgForm_SetFocus(form, nullptr, &objects[3]);
  EXPECT_EQ(DlgForm_HasFocus(form, &objects[3]), 1);
  DlgForm_SetFocus(form, nullptr, &objects[kDlgRing]);
  EXPECT_EQ(DlgForm_HasFocus(form, &objects[kDlgRing]), 0) << "refused, so never focused";
  EXPECT_EQ(DlgForm_HasFocus(form, &objects[3]), 1) << "the focus stays";
  DlgForm_Free(form);
}

// Shared by the window procedure and the test, which empties it before each key it sends.
std::vector<WPARAM> g_imeKeys;
LRESULT ImeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The test runs no message loop, so a key counts only if it has arrived by the time the form's
  // key handler returns.
  if (message == WM_KEYDOWN) g_imeKeys.push_back(wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

// The cases fall into three groups: keys consumed and forwarded, keys and characters consumed
// without being forwarded, and input passed on with answer 1.
TEST_F(EditForm, AFocusedTextFieldSendsItsArrowsAndEnterToTheInputMethod) {
  UseCodePage(kit::kCodePageGbk);
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = ImeProc;
    c.lpszClassName = u"EditFormIme";
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
  HWND ime = CreateWindowExW(0, u"EditFormIme", u"ime", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND field = CreateWindowExW(0, u"Edit", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(ime, nullptr);
  ASSERT_NE(field, nullptr);
  g_dlg.imeWindow = ime;
  DlgForm* form = DlgForm_Create(nullptr, nullptr);
  int edit = 0;
  DlgForm_AddControl(form, 1, field, &edit);
  // The focus is set on the window itself, not through the form, and moving it away below is
  // enough to make the same field's keys pass on.
  SetFocus(field);
  struct Case {
    const char* what;
    UINT message;
    WPARAM value;
    int32_t result;  // 0 consumed, 1 passed on
    bool toIme;
  } const cases[] = {
      {"left", WM_KEYDOWN, VK_LEFT, 0, true},       {"up", WM_KEYDOWN, VK_UP, 0, true},
      {"right", WM_KEYDOWN, VK_RIGHT, 0, true},     {"down", WM_KEYDOWN, VK_DOWN, 0, true},
      {"Enter", WM_KEYDOWN, VK_RETURN, 0, true},    {"key 92", WM_KEYDOWN, 92, 0, false},
      {"a letter key", WM_KEYDOWN, 'A', 1, false},  {"a backslash", WM_CHAR, '\\', 0, false},
      {"an apostrophe", WM_CHAR, '\'', 0, false},   {"a grave accent", WM_CHAR, '`', 0, false},
      {"a letter", WM_CHAR, 'a', 1, false},
  };
  for (const Case& c : cases) {
    g_imeKeys.clear();
    const MSG m{field, c.message, c.value, 1, 0, {}};
    EXPECT_EQ(DlgForm_OnKey(form, &m), c.result) << c.what;
    // Compares the whole list, so a key forwarded twice fails as well as one not forwarded.
    EXPECT_EQ(g_imeKeys, c.toIme ? std::vector<WPARAM>{c.value} : std::vector<WPARAM>{}) << c.what;
  }
  // Without the focus the field's keys pass on untouched.
  SetFocus(ime);
  g_imeKeys.clear();
  const MSG up{field, WM_KEYDOWN, VK_UP, 1, 0, {}};
  EXPECT_EQ(DlgForm_OnKey(form, &up), 1);
  EXPECT_TRUE(g_imeKeys.empty());
  g_dlg.imeWindow = nullptr;
  DlgForm_Free(form);
  DestroyWindow(field);
  DestroyWindow(ime);
}

// The keyboard over a form without a list: put away by a tap elsewhere
// (it lay over OK and Cancel), the focus staying in the field; a tap on
// the focused field brings it back, a tap on a field without the focus
// or on a field whose keyboard shows changes nothing.
TEST_F(EditForm, AKeyboardPutAwayComesBackOnlyAtATapOnTheFocusedField) {
  UseCodePage(kit::kCodePageGbk);
  // Created without WS_VISIBLE, so its being visible after the focus call is the form's doing.
  HWND ime = CreateWindowExW(0, u"Edit", u"ime", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND name = CreateWindowExW(0, u"Edit", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr, nullptr, nullptr,
                              nullptr);
  HWND phone = CreateWindowExW(0, u"Edit", u"", WS_POPUP | WS_VISIBLE, 0, 40, 200, 30, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(ime && name && phone);
  DlgForm* form = DlgForm_Create(nullptr, nullptr);
  int nameField = 0, phoneField = 0;
  DlgForm_AddControl(form, 1, name, &nameField);
  DlgForm_AddControl(form, 1, phone, &phoneField);
  EXPECT_EQ(DlgForm_PutKeyboardAway(form), 0) << "no input method known: nothing to put away";
  g_dlg.imeWindow = ime;
  DlgForm_SetFocus(form, name, &nameField);
  ASSERT_TRUE(IsWindowVisible(ime)) << "focusing the field shows the keyboard";
  struct Case {
    const char* what;
    bool putAwayFirst;
    HWND tapped;
    int32_t answer;
    bool keyboardAfter;
  } const cases[] = {
      {"a tap on the focused field while the keyboard shows", false, name, 0, true},
      {"a tap on the focused field after the keyboard was put away", true, name, 1, true},
      {"a tap on the field without the focus", true, phone, 0, false},
      {"a tap on no field", true, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    // Brings the keyboard back before each case. The third case leaves it hidden, and without this
    // the fourth would find nothing to put away and get 0 instead of 1.
    DlgForm_SetFocus(form, name, &nameField);
    if (c.putAwayFirst) {
      EXPECT_EQ(DlgForm_PutKeyboardAway(form), 1) << c.what;
      EXPECT_FALSE(IsWindowVisible(ime)) << c.what;
      EXPECT_EQ(DlgForm_HasFocus(form, &nameField), 1) << c.what << ": the focus stays in the field";
      EXPECT_EQ(DlgForm_PutKeyboardAway(form), 0) << c.what << ": already away";
    }
    EXPECT_EQ(DlgForm_TapOnField(form, c.tapped), c.answer) << c.what;
    EXPECT_EQ(IsWindowVisible(ime) != FALSE, c.keyboardAfter) << c.what;
    // A tap on the other field does not move the focus either; TapOnField only decides about the
    // keyboard.
    EXPECT_EQ(DlgForm_HasFocus(form, &nameField), 1) << c.what;
  }
  g_dlg.imeWindow = nullptr;
  DlgForm_Free(form);
  DestroyWindow(phone);
  DestroyWindow(name);
  DestroyWindow(ime);
}

TEST_F(EditForm, TheListMovingCellsMoveTheSelectionWithinTheRows) {
  DlgForm* form = DlgForm_Create(nullptr, nullptr);
  kit::ListCtl list{};
  list.count = 3;
  // The form only points at this local list, which outlives it because the form is freed before
  // the test returns.
  form->currentList = &list;
  DlgCell& cell = form->cells[0];
  cell.kind = kCellControl;
  cell.display = 1;
  cell.press = 1;
  cell.key = 3;
  cell.rect = RECT{10, 10, 50, 50};
  struct Case {
    const char* variable;
    int32_t from;
    // With three rows the selection stays within 0 and 2: down from 2 remains 2, and up from 0
    // remains 0.
    int32_t to;
  } const cases[] = {{"Lst_Sel_Down", 0, 1}, {"Lst_Sel_Down", 2, 2}, {"Lst_Sel_Up", 2, 1}, {"Lst_Sel_Up", 0, 0}};
  for (const Case& c : cases) {
    std::snprintf(cell.variable, sizeof cell.variable, "%s", c.variable);
    list.selected = c.from;
    list.anchor = c.from;
    // Any nonzero mark would do; it shows that the marks are cleared even when the selection is
    // already at the end and does not move.
    list.rowStates[0] = 7;
    const MSG tap{nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20), 0, {}};
    EXPECT_EQ(DlgForm_OnCtrlCellMessage(form, &tap), 1) << c.variable << " from " << c.from;
    EXPECT_EQ(list.selected, c.to) << c.variable << " from " << c.from;
    EXPECT_EQ(list.anchor, c.to) << "the new row is the first shown";
    EXPECT_EQ(list.rowStates[0], 0) << "the row marks are cleared";
  }
  // The point (80, 80) lies outside the cell's rectangle of 10 to 50, so the message is answered
  // with 0 as not handled.
  const MSG miss{nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(80, 80), 0, {}};
  EXPECT_EQ(DlgForm_OnCtrlCellMessage(form, &miss), 0);
  DlgForm_Free(form);
}

}  // namespace
