/*
 * Runs the menu, form, delete and query dialogs over the shared favourites list with one object
 * type, whose kind picks the behaviour. Make builds the parts they share and a Create function per
 * kind adds controls and rows; after that OnMessage turns paints, keys, characters and taps into
 * Ok, CancelOf or QueryDelete. A row keeps its record's index in extra, so the rows must be
 * refilled after a deletion. Editing goes through the list's current and pending: the query sets
 * both before it opens the form, which prefills from pending and writes back to it.
 */
#include "dialogs/kinds/favourites.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/message_window.h"
#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/list_rules.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

// Fav_FillRows stops one row short of the room in the shared row table.
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
constexpr int32_t kNameBytes = 30;
constexpr int32_t kPhoneBytes = 17;
constexpr int32_t kNameTypedMax = 29;   // characters pass while the name is shorter
constexpr int32_t kPhoneTypedMax = 16;  // and the telephone at most this long
constexpr int32_t kFilterChars = 64;
constexpr int32_t kAnswerDelete = 1, kAnswerEdit = 2, kAnswerAll = 3, kConfirm = 1;
constexpr uint8_t kKindMapUnits = 1;
constexpr int32_t kCodeMenu = MSGDLG_FAVOURITE_MENU, kCodeAdd = MSGDLG_FAVOURITE_ADD, kCodeEdit = 303, kCodeEdit2 = 295, kCodeDeleteOne = 299,
                  kCodeDeleteAll = 300, kCodeQueryDelete = 298, kCodeQueryEdit = 302;
constexpr const char* kMenuLines[] = {"ADD FAVOURITES", "EDIT FAVOURITES", "ERASE FAVOURITES", "CLEAR ALL FAVOURITES"};
constexpr int32_t kMenuOpens[] = {MSGDLG_FAVOURITE_ADD_ALIAS, kCodeQueryDelete, kCodeDeleteOne, kCodeDeleteAll};

// The values index the repaints table in Make and are stored as an integer in the dialog's kind,
// so a new value needs its place in that table and in KindId.
enum class FavKind { kMenu, kEdit, kDelete, kQuery };

// Null while there is no shared block, so callers test the result before they touch a record.
kit::PointList* Favourites() { return g_dlg.shared ? g_dlg.shared->pointList : nullptr; }
FavDialog* Self(DlgKindId kind) { return static_cast<FavDialog*>(g_dlg.objects[kind]); }

DlgKindId KindId(FavKind k) {
  return k == FavKind::kMenu ? kKindFavMenu : k == FavKind::kEdit ? kKindFavEdit
                                          : k == FavKind::kDelete ? kKindFavDelete : kKindFavQuery;
}

// Blocks until the generic message window is answered and returns the answer, which QueryDelete
// compares with the kAnswer values and kConfirm.
int32_t Ask(const char* layout) {
  const std::string path = std::string(g_dlg.prefix) + layout;
  return GenMsgWnd_DoModal(g_dlg.handle->host->instance, g_dlg.module->dialogWindow, path.c_str(), 0);
}

// Without the core's functions this gives -1, the same as no selection, so the callers' sel < 0
// test covers both.
int32_t Selection(FavDialog* d) { return g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1; }
bool Focused(FavDialog* d, EditCtl* e) { return e && DlgForm_HasFocus(d->form, e) == 1; }

// Keeps a selection that is already there and takes row 0 if there is none. FavDelete_Cancel
// relies on this: it selects the record first and moves the focus afterwards.
void FocusList(FavDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  if (g_dlg.api && d->rowCount > 0 && Selection(d) < 0) g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// The text up to its trailing spaces.
void TrimRight(char* text) {
  // A text of nothing but spaces ends up empty; n > 0 stops the walk at the start of the buffer.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

void ReadEdit(EditCtl* e, char* out, size_t size) {
  char text[kEditTextChars] = {};
  EditCtl_GetTextAnsi(e, text, sizeof text);
  Dlg_CopyText(out, size, text, sizeof text);
}

// Puts a stored text into an edit with one space after it, which TrimRight takes off again in
// FavEdit_Ok. The copy is given one byte less than the buffer so that strcat has room for that
// space.
void Prefill(EditCtl* e, const char* text, size_t size) {
  char field[kEditTextChars] = {};
  Dlg_CopyText(field, sizeof field - 1, text, size);
  std::strcat(field, " ");
  WCHAR wide[kEditTextChars] = {};
  Dlg_ToWide(field, -1, wide, kEditTextChars);
  EditCtl_SetTextWide(e, wide);
}

// Goes back to the dialog named at creation, or finishes with MsgDlg_Accept when there is none
// (-1). Cancel makes the same choice but ends with MsgDlg_Close.
void Reopen(FavDialog* d) {
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Accept();
}

// The list's lines as rows of text (the menu and the warnings).
void SetLines(FavDialog* d, std::initializer_list<const char*> lines, bool showSelection) {
  if (!g_dlg.api) return;
  ListDialog_ClearRows(d);
  for (const char* line : lines) g_dlg.api->ListCtl_Add(&d->list.list, line);
  d->rowCount = static_cast<int32_t>(lines.size());
  // These lines stand for no favourite; -1 keeps SelectRecord from taking a row's old index for a
  // match.
  for (int32_t i = 0; i < d->rowCount; ++i) g_dlg.rows[i].extra = -1;
  d->list.list.selected = showSelection ? 0 : -1;
  g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// Searches by record index because a refill with another filter can move a favourite to another
// row. The selection stays as it was if the record is not listed.
void SelectRecord(FavDialog* d, int32_t record) {
  for (int32_t i = 0; i < d->rowCount; ++i)
    if (g_dlg.rows[i].extra == record && g_dlg.api) g_dlg.api->ListCtl_SetSel(&d->list.list, i);
}

void UpdateCount(FavDialog* d) { CommonSkin_UpdateCount(0, Selection(d), d->rowCount); }

int32_t Repaint(FavDialog* d) {
  if (!d) return 0;
  return ListDialog_Paint(d, &d->deleteButton);
}
int32_t RepaintMenu(int32_t) { return Repaint(Self(kKindFavMenu)); }
int32_t RepaintEdit(int32_t) { return Repaint(Self(kKindFavEdit)); }
int32_t RepaintDelete(int32_t) { return Repaint(Self(kKindFavDelete)); }
int32_t RepaintQuery(int32_t) { return Repaint(Self(kKindFavQuery)); }

// The telephone cells of the page: a favourite's telephone in each row
// that holds one (the selected row's cell pressed), an empty cell in the
// rows past the last favourite.
int32_t OnQueryListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  FavDialog* d = Self(kKindFavQuery);
  const kit::PointList* favourites = Favourites();
  if (d && favourites && event == kit::kListAfterRows)
    SkinButton_DrawColumn(
        d->phoneColumn, *list, dc, d->rowCount, kDlgFormatCentre, true,
        [favourites](int32_t i, SkinButton* cell) {
          // The cell's index is also the index in g_dlg.rows, and extra leads from there to the
          // record. An index outside the list leaves the caption as it is.
          const int32_t record = g_dlg.rows[i].extra;
          if (record >= 0 && record < favourites->count)
            Fav_Telephone(favourites->records[record], cell->caption, sizeof cell->caption);
        },
        true);
  // The button is drawn in a later event than the telephone cells. Both cases then fall through to
  // the shared hook, whose result is returned.
  if (d && event == kit::kListAfterButtons && dc) SkinButton_DrawIfShown(&d->deleteButton, dc);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

// Builds what the four kinds have in common and returns null when the object or its form can't be
// made; the Create functions pass that null on. The controls are left to them, since their set and
// order differ by kind.
FavDialog* Make(MsgDlgHandle* handle, int32_t code, const char* layoutName, int32_t returnValue, FavKind kind) {
  auto* d = kit::Zeroed<FavDialog>();
  if (!d) return nullptr;
  static const DlgRepaintFn repaints[] = {RepaintMenu, RepaintEdit, RepaintDelete, RepaintQuery};
  d->form = DlgForm_Create(handle, repaints[static_cast<int>(kind)]);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // From here on Self finds the object, and with it the form's repaint callback, which returns 0
  // for a null object.
  g_dlg.objects[KindId(kind)] = d;
  d->code = code;
  d->kind = static_cast<int32_t>(kind);
  d->returnValue = returnValue;
  // The zeroed object would otherwise hold 0 here, which is a valid record index and would read as
  // a deletion waiting for its second OK.
  d->pending = -1;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  // The edit is borrowed from the module rather than created here, so its text can outlive a
  // dialog; FavEdit_Ok and CancelOf clear it before they leave the form.
  d->nameEdit = m->edits[0];
  d->form->primaryEdit = d->nameEdit;
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  return d;
}

// The form is freed after the layout, because Layout_FreeBtnT is still handed the form's edits.
void Destroy(void* object) {
  auto* d = static_cast<FavDialog*>(object);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->phoneColumn);
  SkinButton_Free(&d->deleteButton);
  DlgForm_Free(d->form);
  std::free(d);
}

void* CreateMenu(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  FavDialog* d = Make(h, code, layout, back, FavKind::kMenu);
  if (!d) return nullptr;
  if (g_dlg.api) {
    g_dlg.api->ListCtl_Clear(&d->list.list);
    for (const char* line : kMenuLines) g_dlg.api->ListCtl_Add(&d->list.list, line);
  }
  // Must agree with the number of entries in kMenuLines and kMenuOpens and with the upper limit
  // tested in MenuOk.
  d->rowCount = 4;
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  FocusList(d);
  Repaint(d);
  return d;
}

void* CreateEdit(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  FavDialog* d = Make(h, code, layout, back, FavKind::kEdit);
  if (!d) return nullptr;
  EditCtl* second = g_dlg.module->edits[1];
  const RECT& r = g_dlg.module->mainForm.edits[1].rect;
  // The second edit is used just when it has a window and the skin gave it a rectangle with an
  // area. Otherwise phoneEdit stays null, the form has one step, and OK in the name saves at once.
  if (second && second->window && r.right > r.left && r.bottom > r.top) d->phoneEdit = second;
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->nameEdit ? d->nameEdit->window : nullptr, d->nameEdit);
  if (d->phoneEdit) DlgForm_AddControl(d->form, 1, d->phoneEdit->window, d->phoneEdit);
  EditCtl_Clear(d->nameEdit);
  if (const kit::PointList* favourites = Favourites()) {
    // The form shows pending, not a record of the list, so whoever opens it for editing must have
    // copied the record there first, as QueryDelete and FavQuery_Choose do.
    Prefill(d->nameEdit, reinterpret_cast<const char*>(favourites->pending.data + kFavNameAt), kFavNameSize);
    if (d->phoneEdit)
      Prefill(d->phoneEdit, reinterpret_cast<const char*>(favourites->pending.data + kFavTelAt), kFavTelSize);
  }
  if (d->nameEdit && d->nameEdit->window) {
    EditCtl_Show(d->nameEdit);
    DlgForm_SetFocus(d->form, d->nameEdit->window, d->nameEdit);
  }
  if (d->phoneEdit) EditCtl_Show(d->phoneEdit);
  Repaint(d);
  return d;
}

void* CreateDelete(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  FavDialog* d = Make(h, code, layout, back, FavKind::kDelete);
  if (!d) return nullptr;
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->nameEdit ? d->nameEdit->window : nullptr, d->nameEdit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  // Code 299 starts with the full list and the focus in the name filter. The other branch shows
  // the warning for deleting everything and leaves the edit unshown, so the next OK carries the
  // deletion out.
  if (code == kCodeDeleteOne) {
    Fav_FillRows(d, "");
    if (d->nameEdit && d->nameEdit->window) {
      EditCtl_Show(d->nameEdit);
      DlgForm_SetFocus(d->form, d->nameEdit->window, d->nameEdit);
    }
  } else {
    SetLines(d, {"WARNING:", "  All Favourites will be clear"}, true);
    FocusList(d);
  }
  Repaint(d);
  return d;
}

void* CreateQuery(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  FavDialog* d = Make(h, code, layout, back, FavKind::kQuery);
  if (!d) return nullptr;
  SkinButton_Load("RoavelQueryFavLst_Tel", &d->phoneColumn, nullptr);
  SkinButton_Load("RoavelQueryFav_DelBtn", &d->deleteButton, nullptr);
  Fav_FillRows(d, "");
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->nameEdit ? d->nameEdit->window : nullptr, d->nameEdit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  // Set after the first fill; from then on the list's paint events come to OnQueryListEvent, which
  // needs the two skin buttons loaded above.
  d->list.list.paintHook = OnQueryListEvent;
  UpdateCount(d);
  if (d->nameEdit && d->nameEdit->window) EditCtl_Show(d->nameEdit);
  // The focus starts in the name filter when the list does not fit on one page, the dialog is not
  // being resumed and the form is in keyboard mode 1. With 6 rows per page, 7 favourites can start
  // in the filter, while 6 start in the list.
  const bool many = d->rowCount > d->list.list.rowsPerPage;
  if (many && g_dlg.handle->host->resumeFlag < 1 && d->form->keyboardMode == 1 && d->nameEdit && d->nameEdit->window)
    DlgForm_SetFocus(d->form, d->nameEdit->window, d->nameEdit);
  else
    FocusList(d);
  Repaint(d);
  return d;
}

void Cancel(FavDialog* d) {
  PageButton_Press(&d->cancel, d->form);
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Close();
}

void MenuOk(FavDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
  // The four lines give 0 to 3; -1, no selection, opens nothing.
  if (d->code != kCodeMenu || sel < 0 || sel > 3) return;
  MsgDlg_OpenByCode(g_dlg.handle, kCodeMenu, kMenuOpens[sel]);
}

// Asks what to do with the selected favourite: delete it, edit it or delete them all. It is
// reached from the delete button, from its key and from a row held down, so it checks the
// selection itself.
void QueryDelete(FavDialog* d) {
  const int32_t sel = Selection(d);
  kit::PointList* favourites = Favourites();
  if (sel < 0 || sel >= d->rowCount || !favourites || !g_dlg.api) return;
  SkinButton_Press(&d->deleteButton, d->form);
  EditCtl_Hide(d->nameEdit);
  const int32_t answer = Ask("RoavelDeleteEditMsgDlg");
  EditCtl_Show(d->nameEdit);
  // The index is taken before any refill, since Fav_FillRows rebuilds the rows it is read from.
  const int32_t record = g_dlg.rows[sel].extra;
  if (answer == kAnswerDelete) {
    g_dlg.api->PointList_Delete(favourites, record);
    Fav_FillRows(d, "");
    // The row above the deleted one is selected: deleting row 4 selects row 3, and deleting row 0
    // selects the new row 0. The refill used an empty text, so a filter applied before is gone.
    if (d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, sel > 0 ? sel - 1 : 0);
  } else if (answer == kAnswerEdit) {
    if (record >= 0 && record < favourites->count) {
      // The form gets the favourite in two parts: current says which record it is and pending
      // holds the copy to edit. Both must be set before the form opens, and the function returns
      // without using the dialog again.
      favourites->current = record;
      favourites->pending = favourites->records[record];
      MsgDlg_OpenByCode(g_dlg.handle, d->code, d->code == kFavSecondQuery ? kCodeEdit2 : kCodeEdit);
      return;
    }
  } else if (answer == kAnswerAll) {
    EditCtl_Hide(d->nameEdit);
    const int32_t sure = Ask("RoavelMsgDlgDelAllFav_OK");
    EditCtl_Show(d->nameEdit);
    // Deleting everything needs this second answer; any other answer leaves the list and the rows
    // alone.
    if (sure == kConfirm) {
      g_dlg.api->PointList_Delete(favourites, -1);
      Fav_FillRows(d, "");
    }
  }
  UpdateCount(d);
  InvalidateRect(d->window, nullptr, FALSE);
}

void Ok(FavDialog* d, FavKind kind) {
  switch (kind) {
    case FavKind::kMenu: MenuOk(d); return;
    case FavKind::kEdit: FavEdit_Ok(d); return;
    case FavKind::kDelete: FavDelete_Ok(d); return;
    case FavKind::kQuery:
      PageButton_Press(&d->ok, d->form);
      FavQuery_Choose(d);
      return;
  }
}

// Cancel by kind: the delete dialog may just step back from its warning, the form may step back
// from the telephone to the name, and the menu and query leave directly.
void CancelOf(FavDialog* d, FavKind kind) {
  if (kind == FavKind::kDelete) {
    FavDelete_Cancel(d);
    return;
  }
  if (kind == FavKind::kEdit) {
    // Mirrors the OK path, which goes from the name to the telephone: the first cancel returns to
    // the name and the next one leaves the form.
    if (d->phoneEdit && Focused(d, d->phoneEdit)) {
      DlgForm_SetFocus(d->form, d->nameEdit->window, d->nameEdit);
      return;
    }
    EditCtl_Clear(d->nameEdit);
    if (d->phoneEdit) EditCtl_Clear(d->phoneEdit);
  }
  Cancel(d);
}

FavKind KindOf(const FavDialog* d) { return static_cast<FavKind>(d->kind); }

// Returns 0 for a key that was used and 1 for one the focused edit should get. OK, cancel and
// delete are tested first, so they work while an edit has the focus; what remains goes to the
// list.
int32_t OnKeyDown(FavDialog* d, const MSG* m) {
  const FavKind kind = KindOf(d);
  const int32_t key = static_cast<int32_t>(m->wParam);
  // A key below 0 means the skin gave the button none, so Return and Escape are then the only ways
  // in from the keyboard.
  if (key == VK_RETURN || (d->ok.button.key >= 0 && key == d->ok.button.key)) {
    Ok(d, kind);
    return 0;
  }
  if (key == VK_ESCAPE || (d->cancel.button.key >= 0 && key == d->cancel.button.key)) {
    CancelOf(d, kind);
    return 0;
  }
  if (kind == FavKind::kQuery && d->deleteButton.keyCode > 0 && key == d->deleteButton.keyCode) {
    QueryDelete(d);
    return 0;
  }
  if (Focused(d, d->nameEdit) || Focused(d, d->phoneEdit)) return 1;
  DlgForm_OnListKey(d->form, d->nameEdit, &d->list, m);
  UpdateCount(d);
  InvalidateRect(d->window, nullptr, FALSE);
  return 0;
}

int32_t OnChar(FavDialog* d, const MSG* m) {
  const FavKind kind = KindOf(d);
  const WPARAM c = m->wParam;
  if (kind == FavKind::kEdit) {
    const bool phone = Focused(d, d->phoneEdit);
    if (c == VK_RETURN) {
      // Return takes the same two steps as OK: from the name to the telephone if there is one,
      // then save.
      if (!phone && d->phoneEdit) DlgForm_SetFocus(d->form, d->phoneEdit->window, d->phoneEdit);
      else FavEdit_Ok(d);
      return 0;
    }
    if (c == VK_ESCAPE) {
      CancelOf(d, kind);
      return 0;
    }
    // Under the Arabic code page the edit's own character handling takes over, so the length
    // limits below are not applied here.
    if (Dlg_CodePage() == kit::kCodePageArabic) return EditCtl_OnCharOwn(phone ? d->phoneEdit : d->nameEdit, m);
    // Backspace passes before the length is checked; otherwise a full edit could not be shortened.
    if (c == VK_BACK) return 1;
    char text[kEditTextChars];
    const int32_t n = EditCtl_GetTextAnsi(phone ? d->phoneEdit : d->nameEdit, text, sizeof text);
    // The length is the one before this character. A name of 28 takes one more and one of 29
    // refuses it; a telephone of 16 still takes one, which makes the 17 of kPhoneBytes.
    return phone ? (n <= kPhoneTypedMax ? 1 : 0) : (n < kNameTypedMax ? 1 : 0);
  }
  // Return in the query's filter goes to FavQuery_Choose, which applies the filter because the
  // edit has the focus.
  if (kind == FavKind::kQuery && (c == VK_RETURN || c == VK_ESCAPE) && Focused(d, d->nameEdit)) {
    if (c == VK_RETURN) Ok(d, kind);
    else CancelOf(d, kind);
    return 0;
  }
  if (Dlg_CodePage() == kit::kCodePageArabic && Focused(d, d->nameEdit)) return EditCtl_OnCharOwn(d->nameEdit, m);
  return 1;
}

// Fills in the steps of the shared tap handling by kind. The form takes no list taps, and a double
// tap counts as OK just in the query, where it chooses a favourite.
int32_t OnTap(FavDialog* d, const MSG* m) {
  const FavKind kind = KindOf(d);
  ListDialogSteps<FavDialog> steps;
  steps.ok = [](FavDialog* d) { Ok(d, KindOf(d)); };
  steps.cancel = [](FavDialog* d) { CancelOf(d, KindOf(d)); };
  steps.count = UpdateCount;
  if (kind == FavKind::kQuery) {
    steps.ownButtons = [](FavDialog* d, POINT p) {
      // 1 lets the shared handling go on with the tap, 0 says the button took it.
      if (d->deleteButton.shown < 0 || !SkinButton_Hit(d->deleteButton, p)) return 1;
      QueryDelete(d);
      return 0;
    };
    // Starts the hold that WM_TIMER follows in OnMessage, with QueryDelete as the action; letting
    // go of the button sets it back to 0.
    steps.rowTapped = [](FavDialog* d) { d->hold = 1; };
  }
  steps.listTaps = kind != FavKind::kEdit;
  steps.doubleTapOk = kind == FavKind::kQuery;
  return ListDialog_Tap(d, m, steps);
}

int32_t OnMessage(void* object, const MSG* m) {
  auto* d = static_cast<FavDialog*>(object);
  if (m->message == WM_LBUTTONUP) {
    d->hold = 0;
    return 1;
  }
  // The other kinds return 1 and leave the timer message untouched.
  if (m->message == WM_TIMER) return KindOf(d) == FavKind::kQuery ? ListDialog_HoldTick(d, QueryDelete) : 1;
  ListDialogHandlers<FavDialog> handlers;
  handlers.paint = [](FavDialog* d) { Repaint(d); };
  handlers.keyDown = OnKeyDown;
  handlers.character = OnChar;
  handlers.tap = OnTap;
  return ListDialog_OnMessage(d, m, handlers);
}

DlgForm* FormOf(void* object) { return static_cast<FavDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<FavDialog*>(object)->list; }

}  // namespace

const DlgKindOps kFavMenuOps = {CreateMenu, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};
// The form gives no list accessor, although Make loads a list for it as for the other kinds.
const DlgKindOps kFavEditOps = {CreateEdit, Destroy, OnMessage, nullptr, FormOf, nullptr, nullptr};
const DlgKindOps kFavDeleteOps = {CreateDelete, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kFavQueryOps = {CreateQuery, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};

void Fav_FillRows(FavDialog* d, const char* text) {
  ListDialog_ClearRows(d);
  const kit::PointList* favourites = Favourites();
  const bool doubleByte = Dlg_PinyinCodePage();
  bool narrow = text && text[0];
  // One byte of 0x80 or more ends the test, so a text with a double-byte character is compared as
  // typed rather than as a pinyin key. An empty or null text is not narrow either.
  for (const char* c = text; narrow && *c; ++c) narrow = static_cast<uint8_t>(*c) < 0x80;
  // The key is shared state: cleared here, one left by an earlier fill can't steer the matching
  // below.
  g_dlg.search.pinyinKey[0] = '\0';
  if (doubleByte && narrow) {
    char key[kit::kCodePageKey] = {};
    Text_Normalize(text, key);
    Dlg_CopyText(g_dlg.search.pinyinKey, sizeof g_dlg.search.pinyinKey, key, sizeof key);
  }
  for (int32_t i = 0; favourites && i < favourites->count && d->rowCount < kRowsHeld; ++i) {
    const kit::PointRecord& r = favourites->records[i];
    if (!Fav_Listed(r, d->code)) continue;
    char name[kFavNameSize + 1], phone[kFavTelSize + 1];
    Fav_Name(r, name, sizeof name);
    Fav_Telephone(r, phone, sizeof phone);
    bool match;
    if (g_dlg.search.pinyinKey[0]) {
      // Plain letters and digits are looked for in the telephone as well as in the pinyin of the
      // name, so typed digits can find a number. The other two branches look at the name alone.
      match = std::strstr(phone, g_dlg.search.pinyinKey) != nullptr ||
              Text_MatchIndex(name, g_dlg.search.pinyinKey, nullptr) >= 0;
    } else if (doubleByte) {
      // An empty string is found in any name, so an empty filter lists every favourite the code
      // admits, as far as the rows reach.
      match = std::strstr(name, text ? text : "") != nullptr;
    } else {
      char upper[kFavNameSize + 1];
      // Name and typed text go through the same normalisation, so they are compared in one form.
      Text_Normalize(name, upper);
      char key[kit::kCodePageKey] = {};
      Text_Normalize(text, key);
      match = std::strstr(upper, key) != nullptr;
    }
    if (!match) continue;
    // The record index i becomes the row's extra; the second loop, the telephone column and the
    // deletions find the record through it.
    ResultRow& row = ListDialog_NewRow(d, i, r.x, r.y);
    Dlg_CopyText(row.text, sizeof row.text, name, sizeof name);
  }
  if (!g_dlg.api || d->rowCount == 0) return;
  // The lines are added in row order, so that a selected line's number is also its row's index in
  // g_dlg.rows.
  for (int32_t i = 0; i < d->rowCount; ++i) {
    char line[kit::kListItemSize];
    Fav_Line(favourites->records[g_dlg.rows[i].extra], line, sizeof line);
    g_dlg.api->ListCtl_Add(&d->list.list, line);
  }
  g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// Saves in two steps when there is a telephone edit: OK in the name moves on to the telephone, and
// OK there stores both in pending and hands them to the list.
void FavEdit_Ok(FavDialog* d) {
  PageButton_Press(&d->ok, d->form);
  kit::PointList* favourites = Favourites();
  if (!favourites || !g_dlg.api) return;
  if (d->phoneEdit && Focused(d, d->nameEdit)) {
    DlgForm_SetFocus(d->form, d->phoneEdit->window, d->phoneEdit);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  char name[kNameBytes + 1] = {}, phone[kPhoneBytes + 1] = {};
  ReadEdit(d->nameEdit, name, sizeof name);
  if (d->phoneEdit) ReadEdit(d->phoneEdit, phone, sizeof phone);
  TrimRight(name);
  TrimRight(phone);
  // The trailing spaces are gone by now, so an empty name was left blank. One that begins with a
  // space, such as " Home", is refused too, and the form stays open with the focus in the name.
  if (!name[0] || name[0] == ' ') {
    DlgForm_SetFocus(d->form, d->nameEdit->window, d->nameEdit);
    return;
  }
  kit::PointRecord& pending = favourites->pending;
  // The field is cleared first because the copy brings no terminator: "Home" over "Grandmother"
  // would otherwise read "Homedmother". Readers use a buffer one byte longer than the field.
  std::memset(pending.data + kFavNameAt, 0, kFavNameSize);
  std::memcpy(pending.data + kFavNameAt, name, std::strlen(name));
  std::memset(pending.data + kFavTelAt, 0, kFavTelSize);
  std::memcpy(pending.data + kFavTelAt, phone, std::strlen(phone));
  EditCtl_Clear(d->nameEdit);
  if (d->phoneEdit) EditCtl_Clear(d->phoneEdit);
  if (d->code == kCodeAdd) {
    const DisplayBlock* display = g_dlg.shared->display;
    // A new favourite lies at the map cursor. The position is kept in longitude and latitude
    // unless the record's kind byte asks for map units and a map is open.
    float x = display->cursorLon, y = display->cursorLat;
    const MapCatalog* catalog = g_dlg.shared->catalog;
    if (pending.data[kFavKindAt] == kKindMapUnits && catalog->currentMap && *catalog->currentMap)
      g_dlg.api->Map_LonLatToMap(catalog->currentMap, &x, &y, display->cursorLon, display->cursorLat);
    g_dlg.api->PointList_Append(favourites, x, y, 0);
  } else {
    // Replacing takes no position: the list works from pending, so the form changes the name and
    // telephone and leaves the coordinates in it alone.
    g_dlg.api->PointList_Replace(favourites);
  }
  Reopen(d);
}

// Has three stages for code 299: OK in the edit applies the filter, OK on a row shows the warning,
// and OK on the warning deletes. Code 300 already opened with its warning, so one OK is enough.
void FavDelete_Ok(FavDialog* d) {
  PageButton_Press(&d->ok, d->form);
  kit::PointList* favourites = Favourites();
  if (!favourites || !g_dlg.api) return;
  if (d->code == kCodeDeleteAll) {
    g_dlg.api->PointList_Delete(favourites, -1);
    MsgDlg_Accept();
    return;
  }
  if (Focused(d, d->nameEdit)) {
    // Filtering withdraws a deletion that was waiting, since the warning lines are about to be
    // replaced by favourites.
    d->pending = -1;
    char text[kFilterChars] = {};
    ReadEdit(d->nameEdit, text, sizeof text);
    Fav_FillRows(d, text);
    FocusList(d);
    return;
  }
  if (d->pending >= 0) {  // the second OK
    g_dlg.api->PointList_Delete(favourites, d->pending);
    d->pending = -1;
    MsgDlg_Accept();
    return;
  }
  const int32_t sel = Selection(d);
  if (sel < 0 || sel >= d->rowCount) return;
  // The record index is kept rather than the row, because SetLines replaces the rows with the
  // warning and sets their extra to -1.
  d->pending = g_dlg.rows[sel].extra;
  char name[kFavNameSize + 1];
  Fav_Name(favourites->records[d->pending], name, sizeof name);
  SetLines(d, {"WARNING:", name, " WILL BE ERASED!"}, false);
  InvalidateRect(d->window, nullptr, FALSE);
}

// With a warning up, cancel returns to the list as it was filtered, with the same favourite
// selected; without one it leaves the dialog.
void FavDelete_Cancel(FavDialog* d) {
  PageButton_Press(&d->cancel, d->form);
  if (d->code == kCodeDeleteOne && d->pending >= 0) {
    char text[kFilterChars] = {};
    ReadEdit(d->nameEdit, text, sizeof text);
    Fav_FillRows(d, text);
    SelectRecord(d, d->pending);
    FocusList(d);
    // Reset after SelectRecord, which still needs the index. The next OK then shows the warning
    // again instead of deleting.
    d->pending = -1;
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
}

// OK in the query: in the edit it applies the filter and goes to the list; on a row it opens the
// form for code 302 or moves the map to the favourite.
void FavQuery_Choose(FavDialog* d) {
  kit::PointList* favourites = Favourites();
  if (!favourites || !g_dlg.api) return;
  if (Focused(d, d->nameEdit)) {
    char text[kFilterChars] = {};
    ReadEdit(d->nameEdit, text, sizeof text);
    // Spaces are left out of the filter, so "12 34" searches as "1234". The zeroed buffer is as
    // long as the source and so stays terminated.
    char compact[kFilterChars] = {};
    for (size_t i = 0, n = 0; text[i]; ++i)
      if (text[i] != ' ') compact[n++] = text[i];
    Fav_FillRows(d, compact);
    FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  const int32_t sel = Selection(d);
  if (sel < 0 || sel >= d->rowCount || d->code == kCodeQueryDelete) return;
  const int32_t record = g_dlg.rows[sel].extra;
  // The index is checked against the list itself, because rows that stand for no favourite carry
  // -1.
  if (record < 0 || record >= favourites->count) return;
  const kit::PointRecord& r = favourites->records[record];
  if (d->code == kCodeQueryEdit) {
    favourites->current = record;
    favourites->pending = r;
    MsgDlg_OpenByCode(g_dlg.handle, kCodeQueryEdit, kCodeEdit);
    return;
  }
  // The stored pair is used as it is unless the kind byte marks map units, which need the open map
  // to turn them back into longitude and latitude.
  float lon = r.x, lat = r.y;
  const uint8_t kind = r.data[kFavKindAt];
  const MapCatalog* catalog = g_dlg.shared->catalog;
  if ((kind == kKindMapUnits || kind == kFavKindSecond) && catalog->currentMap && *catalog->currentMap)
    g_dlg.api->Map_MapToLonLat(catalog->currentMap, r.x, r.y, &lon, &lat);
  char name[kFavNameSize + 1];
  Fav_Name(r, name, sizeof name);
  MsgDlg_GoToMap(lon, lat, name, 0, 0);
  MsgDlg_Accept();
}
