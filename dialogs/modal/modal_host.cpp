#include "dialogs/modal/modal_host.h"

#include <atomic>
#include <cstring>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/switch/dialog_switch.h"
#include "dialogs/switch/skin_tabs.h"
#include "kit/code_page.h"
#include "kit/user_notice.h"
#include "programs/ime/ime_api.h"

namespace {

constexpr DWORD kLoopPauseMs = 10;
constexpr UINT kWindowPosChanged = 71;
constexpr UINT kImeClose = 40001;
constexpr int32_t kRepaintEvery = 30;  // ticks between repaints while the keyboard shows
constexpr WCHAR kDialogTitle[] = u"RoavelMsgDlg";

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
std::atomic_ref<int32_t> TimerPosted() { return std::atomic_ref<int32_t>(g_dlg.timerPosted); }
std::atomic_ref<HWND> TimerWindow() { return std::atomic_ref<HWND>(g_dlg.timerWindow); }
std::atomic_ref<DWORD> WindowThread() { return std::atomic_ref<DWORD>(g_dlg.windowThread); }
HWND MapWindow() { return g_dlg.shared ? g_dlg.shared->view->mapWindow : nullptr; }

// The first open dialog (in the order its handlers are asked), or kKindNone.
DlgKindId OpenKind() {
  for (int32_t k = 0; k < kDlgKinds; ++k)
    if (g_dlg.objects[k] && g_dlg.kinds[k]) return static_cast<DlgKindId>(k);
  return kKindNone;
}

bool IsEditWindow(HWND w) {
  MsgDlgModule* m = g_dlg.module;
  for (EditCtl* e : m->edits)
    if (e && e->window && e->window == w) return true;
  return false;
}

const EditDesc* EditDescOf(HWND w) {
  DlgForm* form = MsgDlg_ActiveForm();
  for (DlgForm* f : {form, &g_dlg.module->mainForm})
    if (f)
      for (const EditDesc& e : f->edits)
        if (e.edit && e.edit->window == w) return &e;
  return nullptr;
}

// A typed Chinese character is spoken (code page 936, with a speak callback).
void SpeakTyped(const MSG& m) {
  MsgDlgHostContext* host = Host();
  const WPARAM c = m.wParam;
  if (m.message != WM_CHAR || c == 0 || c == VK_BACK || c == VK_RETURN || !host->speak ||
      Dlg_CodePage() != kit::kCodePageGbk)
    return;
  const WCHAR wide[2] = {static_cast<WCHAR>(c), 0};
  char text[8] = {};
  Dlg_ToAnsi(wide, text, sizeof text);
  if (static_cast<uint8_t>(text[0]) & 0x80) host->speak(nullptr, 0, 1, text, -1);
}

// The dialog window without a dialog: the common skin painted (and the
// window validated), Esc or a tap on no button closes the run.
int32_t OnEmptyDialog(const MSG& m) {
  MsgDlgModule* mod = g_dlg.module;
  const bool keys = m.message == WM_KEYDOWN || m.message == WM_CHAR;
  if (m.hwnd != mod->dialogWindow && !keys) return 1;
  switch (m.message) {
    case WM_PAINT: {
      HDC dc = Dlg_BeginPaint(nullptr, &mod->mainForm, mod->dialogWindow, &mod->layout, &mod->prev,
                              &mod->next, nullptr);
      if (dc) CommonSkin_Draw(dc);
      Dlg_EndPaint(&mod->mainForm, mod->dialogWindow, &mod->layout);
      return 0;
    }
    case WM_KEYDOWN:
      if (m.wParam != VK_ESCAPE) return 1;
      MsgDlg_Close();
      return 0;
    case WM_CHAR:
      if (m.wParam != VK_ESCAPE) return 1;
      MsgDlg_Close();
      return 0;
    case WM_LBUTTONDOWN:
      MsgDlg_Close();
      return 0;
  }
  return 1;
}

// The keyboard follows the first edit: hidden while something covers it,
// shown again when it reappears. A keyboard hidden because the focus left
// the edit (the list was tapped) stays hidden: it would cover the list's
// lower rows and the OK button.
void TrackKeyboard(DlgForm* form) {
  MsgDlgModule* m = g_dlg.module;
  EditCtl* first = m->edits[0];
  if (!g_dlg.imeWindow || !first || !first->window) return;
  EditCtl* second = m->edits[1];
  const KeyboardCoverStep step = KeyboardCover_Step(&m->keyboardCover, first->window,
                                                    second ? second->window : nullptr, m->keyboardShown != 0);
  if (step == kKeyboardHide) Ime_Hide(form);
  else if (step == kKeyboardShow) Ime_Show(form, first->window);
}

void CreateEdits(HWND dialog) {
  MsgDlgModule* m = g_dlg.module;
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  if (Dlg_CodePage() == kit::kCodePageArabic) style |= ES_RIGHT | ES_MULTILINE;
  for (int32_t i = 0; i < kDlgEdits; ++i) {
    EditCtl* e = m->edits[i];
    if (!e) continue;
    e->rect = m->mainForm.edits[i].rect;
    const RECT& r = e->rect;
    e->window = CreateWindowExW(0, kEditClass, u"", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditFirstId + i)),
                                Host()->instance, nullptr);
    // The input method, a process of its own, types into the field.
    for (UINT message : ime::kMessagesToEdit) ChangeWindowMessageFilterEx(e->window, message, MSGFLT_ALLOW, nullptr);
  }
}

// Puts the run in place: the window where the host record says, the lists
// drawn into it, the edit fields bound, the first dialog opened.
void SetModalState(MsgDlgHandle* handle) {
  MsgDlgModule* m = g_dlg.module;
  MsgDlgHostContext* host = handle->host;
  const RECT& r = host->dialogRect;
  MoveWindow(m->dialogWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&m->listTemplate.list, m->dialogWindow);
  // The shell's worker asks for it to know whether a dialog is open.
  std::atomic_ref<HWND>(host->dialogWindow).store(m->dialogWindow);
  for (int32_t i = 0; i < kDlgEdits; ++i) {
    EditDesc& desc = m->mainForm.edits[i];
    desc.edit = m->edits[i];
    if (!desc.edit || !desc.edit->window) continue;
    SendMessageW(desc.edit->window, WM_SETFONT, reinterpret_cast<WPARAM>(m->font), TRUE);
    MoveWindow(desc.edit->window, desc.rect.left, desc.rect.top, desc.rect.right - desc.rect.left,
               desc.rect.bottom - desc.rect.top, TRUE);
  }
  MsgDlg_OpenInitial(handle);
}

// The end of a run, whichever way it ended.
// A skin package refused whole is told once a run. Without it and without
// loose skin files a dialog would be a modal screen without a picture or a
// button to leave it by: the run ends at once and the map stays in use.
bool SkinRefused() {
  MsgDlgModule* m = g_dlg.module;
  if (!g_dlg.skinRefused[0]) return false;
  if (!g_dlg.skinDamageTold) {
    g_dlg.skinDamageTold = true;
    kit::Notice_DamagedFile(g_dlg.skinRefused, m->skinLayoutFound ? "the dialogs are shown from the skin's loose files"
                                                                  : "the dialogs cannot be shown without it");
  }
  return !m->skinLayoutFound;
}

int32_t Finish(bool ended) {
  MsgDlgModule* m = g_dlg.module;
  MsgDlgHostContext* host = Host();
  if (ended) {
    Ime_Hide(&m->mainForm);
    std::atomic_ref<HWND>(host->dialogWindow).store(nullptr);
    MsgDlg_CloseAll();
    for (EditCtl* e : m->edits)
      if (e && e->window) {
        DestroyWindow(e->window);
        e->window = nullptr;
      }
    if (m->dialogWindow) DestroyWindow(m->dialogWindow);
    m->dialogWindow = nullptr;
  }
  m->mainForm.repaint = nullptr;
  if (HWND map = MapWindow()) SetFocus(map);
  MsgDlg_FreeSkin();
  if (g_dlg.imeWindow) PostMessageW(g_dlg.imeWindow, WM_COMMAND, kImeClose, 0);
  g_dlg.imeWindow = nullptr;
  TimerWindow().store(nullptr);
  WindowThread().store(0);
  TimerPosted().store(0);
  const int32_t result = m->result;
  if (host->onDialogEnd) host->onDialogEnd(result, host->dialogCode);
  return result;
}

}  // namespace

int32_t MsgDlg_OpenInitial(MsgDlgHandle* handle) {
  MsgDlgModule* m = g_dlg.module;
  MsgDlgHostContext* host = handle->host;
  NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  if (view && view->mainView && view->mapWindow && g_dlg.api) {
    RECT client;
    GetClientRect(view->mapWindow, &client);
    g_dlg.api->MapView_ScreenToMapPt(view->mainView, client.right / 2, client.bottom / 2,
                                     &host->viewPointX, &host->viewPointY);
  }
  if (host->resumeFlag >= 1) {
    MsgDlg_OpenByCode(handle, -1, host->lastDialogCode);
    EditCtl* first = m->edits[0];
    if (first) {
      std::memcpy(first->own, host->resultText, sizeof host->resultText);
      first->own[kMsgDlgResultChars - 1] = 0;
      EditCtl_SetTextWide(first, host->resultText);
    }
    // The tab that led to the dialog runs again, so that the dialog opens
    // as the tab opens it (the favourites tab's 138 as 5).
    const int32_t code = host->dialogCode;
    if (code == MSGDLG_RECENT) SkinTabs_Run(kTabSelectRnt);
    else if (code == MSGDLG_FAVOURITES_TAB) SkinTabs_Run(kTabSelectFav);
    else if (code == MSGDLG_SELECT_MAP) SkinTabs_Run(kTabSelectMap);
    // Code 3 opens no dialog: the place tab runs (it opens the address
    // index, or ends with its page), and the road list takes the focus and
    // its row when a road or name query is open after it.
    const bool placeTab = code == kDlgCodeRoadList;
    if (placeTab) {
      SkinTabs_Run(kTabSelectPoi);
      m->skin.roadListFocus = 1;
    }
    // Only these lists get their row back.
    const DlgKindId kind = OpenKind();
    const bool rowKept = placeTab ? kind == kKindRoadName
                                  : kind == kKindRecent || kind == kKindFavQuery || kind == kKindSelectMap ||
                                        kind == kKindDealerList;
    if (rowKept && g_dlg.kinds[kind]->list && g_dlg.kinds[kind]->form) {
      DlgList* list = g_dlg.kinds[kind]->list(g_dlg.objects[kind]);
      DlgForm* form = g_dlg.kinds[kind]->form(g_dlg.objects[kind]);
      if (list && form) {
        DlgForm_SetFocus(form, list->list.window, list);
        if (g_dlg.api) g_dlg.api->ListCtl_SetSel(&list->list, host->resultRow);
      }
    }
    return 1;
  }
  g_dlg.search = DlgSearchState{};
  g_dlg.search.word0 = g_dlg.search.word1 = -1;
  if (MsgDlg_IsShellCode(host->dialogCode)) host->openedByShell = 1;
  if (m->edits[0]) {
    m->edits[0]->own[0] = u' ';
    m->edits[0]->own[1] = 0;
  }
  int32_t code = host->dialogCode;
  const bool placeTab = m->skin.selectPoi.up.bitmap != nullptr;
  if (code == MSGDLG_ADDRESS_INDEX && placeTab) {
    m->skin.nameCategory = 0;
    code = MSGDLG_NAME_FIRST;
  } else if (code == MSGDLG_FAVOURITE_MENU && placeTab) {
    code = MSGDLG_FAVOURITE_ADD;
  }
  MsgDlg_OpenByCode(handle, -1, code);
  return 1;
}

int32_t MsgDlgA_DoModal(MsgDlgHandle* handle, int32_t code) {
  MsgDlgModule* m = g_dlg.module;
  if (!m || !handle || m->dialogWindow) return kMsgDlgClosed;  // one run at a time
  MsgDlgHostContext* host = handle->host;
  m->result = kMsgDlgClosed;
  g_dlg.search.word0 = g_dlg.search.word1 = -1;
  if (MsgDlg_IsShellCode(code)) host->openedByShell = 1;
  host->dialogCode = code;
  WindowThread().store(GetCurrentThreadId());
  HWND map = MapWindow();
  m->dialogWindow = map ? CreateWindowExW(0, kDialogClass, kDialogTitle,
                                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                          CW_USEDEFAULT, CW_USEDEFAULT, map, nullptr,
                                          host->instance, nullptr)
                        : nullptr;
  if (!m->dialogWindow) return Finish(false);
  TimerWindow().store(m->dialogWindow);
  if (host->dialogRect.left == 0 && host->dialogRect.right == 0) GetWindowRect(map, &host->dialogRect);
  host->resultItem = 0;
  host->resultData = 0;
  if (m->skinReload != 1) MsgDlg_LoadSkin();
  if (SkinRefused()) return Finish(true);
  CreateEdits(m->dialogWindow);
  SetModalState(handle);
  ShowWindow(m->dialogWindow, SW_SHOWNORMAL);
  UpdateWindow(m->dialogWindow);

  bool quit = false;
  int quitCode = 0;
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (msg.message == WM_DESTROY && msg.hwnd == m->dialogWindow) break;
    if (msg.message == kMsgDlgTimerStep && msg.hwnd == m->dialogWindow) {
      TimerPosted().store(0);
      MsgDlg_TimerStep(static_cast<intptr_t>(msg.wParam), msg.lParam);
      continue;
    }
    MsgDlg_IsInputBusy();
    SpeakTyped(msg);
    int32_t dispatch = 1;
    const bool pen = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP ||
                     msg.message == WM_LBUTTONDBLCLK;
    const bool swallowed =
        (msg.message == WM_LBUTTONDOWN && IsEditWindow(msg.hwnd)) || (pen && msg.hwnd != m->dialogWindow);
    if (swallowed) {
      dispatch = 0;
      // A tap on the focused field brings back a keyboard put away.
      if (msg.message == WM_LBUTTONDOWN && IsEditWindow(msg.hwnd)) DlgForm_TapOnField(MsgDlg_ActiveForm(), msg.hwnd);
    } else if (MsgDlg_OnSkinMessage(&msg) > 0) {
      dispatch = 0;
    } else if (const DlgKindId kind = OpenKind(); kind != kKindNone) {
      dispatch = g_dlg.kinds[kind]->onMessage(g_dlg.objects[kind], &msg);
    } else {
      dispatch = OnEmptyDialog(msg);
    }
    TrackKeyboard(MsgDlg_ActiveForm());
    if (dispatch != 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (msg.message == kWindowPosChanged && msg.hwnd == m->dialogWindow) Ime_Hide(MsgDlg_ActiveForm());
    Sleep(kLoopPauseMs);
  }
  const int32_t result = Finish(true);
  // A quit belongs to the loop around this one too: the windows are closed
  // above, and the quit goes on.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

LRESULT MsgDlgA_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_PAINT:
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
      return 0;
    case kMsgDlgTimerStep:
      TimerPosted().store(0);
      MsgDlg_TimerStep(static_cast<intptr_t>(wParam), lParam);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_DESTROY:
      if (g_dlg.module && IsEditWindow(reinterpret_cast<HWND>(lParam))) {
        const EditDesc* desc = EditDescOf(reinterpret_cast<HWND>(lParam));
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (desc) SetTextColor(dc, desc->textColour);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(desc ? desc->brush : nullptr);
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int32_t MsgDlgA_OnTimer(intptr_t, intptr_t, intptr_t c, intptr_t d) {
  const HWND window = TimerWindow().load();
  if (!window) return -1;
  if (GetCurrentThreadId() != WindowThread().load()) {
    if (TimerPosted().exchange(1) == 0 && !PostMessageW(window, kMsgDlgTimerStep, static_cast<WPARAM>(c), d))
      TimerPosted().store(0);
    return -1;
  }
  MsgDlg_TimerStep(c, d);
  return -1;
}

void MsgDlg_TimerStep(intptr_t, intptr_t) {
  MsgDlgModule* m = g_dlg.module;
  if (!m || !m->dialogWindow || !MapWindow() || g_dlg.timerBusy) return;
  g_dlg.timerBusy = 1;
  bool ran = false;
  for (DlgKindId kind : {kKindRoadName, kKindHouseNumber, kKindPlugSearch, kKindSelectMap}) {
    void* object = g_dlg.objects[kind];
    const DlgKindOps* ops = g_dlg.kinds[kind];
    if (object && ops && ops->onTimer && ops->onTimer(object) > 0) {
      ran = true;
      break;
    }
  }
  (void)ran;
  if (!MsgDlg_IsInputBusy() && m->dialogWindow) {
    if (++g_dlg.timerTicks > kRepaintEvery) {
      g_dlg.timerTicks = 0;
      InvalidateRect(m->dialogWindow, nullptr, FALSE);
    } else if (!m->keyboardShown) {
      InvalidateRect(m->dialogWindow, nullptr, FALSE);
    }
  }
  g_dlg.timerBusy = 0;
}
