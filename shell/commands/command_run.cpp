/*
 * Carries a command from its dialog to what follows: the query point filled from the selection and
 * a page change on the panel. Cmd_RunDialog waits for the modal loop and passes its result to
 * Cmd_FollowDialog, which reads the CmdDialog for the branch to take. The page comes from the
 * dialog host's result item, from the calling button or from NavCoreState, where Cmd_AfterDialogOk
 * leaves returnPage and returnButton for a later Cmd_AfterDialogCancel.
 */
#include "shell/commands/command_run.h"

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "shell/context/nav_core.h"
#include "shell/links/dialog_link.h"
#include "shell/places/query_points.h"

namespace {

constexpr int32_t kPageItemLimit = 1000;   // result items 1 to 999 are pages
constexpr int32_t kButtonItemBase = 10000; // go-to-map buttons: page + 10000
constexpr int32_t kMapPage = -1;

void FillAfterOk(CmdCall& call, CmdFill fill) {
  NavCoreContext* c = call.c;
  char name[kMsgDlgResultChars * 2];
  // Read before the switch, so kPointStreet sets the street from the selection as it stood before
  // the query point changed.
  QueryPoint_SelectionName(c, name, sizeof name);
  switch (fill) {
    case CmdFill::kNothing: break;
    case CmdFill::kPoint: QueryPoint_SetFromSelection(c); break;
    case CmdFill::kPointStreet:
      QueryPoint_SetFromSelection(c);
      QueryPoint_SetStreet(c, name);
      break;
    case CmdFill::kHouse: QueryPoint_SetHouse(c, name); break;
    case CmdFill::kArea: QueryPoint_SetArea(c); break;
    case CmdFill::kAreaPostcode: QueryPoint_SetAreaPostcode(c); break;
    case CmdFill::kAreaPoint:
      QueryPoint_SetArea(c);
      QueryPoint_SetFromSelection(c);
      break;
  }
}

}  // namespace

void Cmd_GoToPage(NavCoreContext* c, int32_t page, int32_t button) {
  if (c->panel) c->panel->ops->Oprt_GoToPage(page, button);  // slot 16
}

void Cmd_GoToTarget(const CmdCall& call) {
  if (call.button) Cmd_GoToPage(call.c, call.button->targetPage, call.button->targetButton);
}

bool Cmd_SpeechBound(const NavCoreContext* c) {
  if (!c->panel) return false;
  SpeechRecognizer** holder = c->panel->shared->speechRecognizer;
  return holder && *holder;
}

void Cmd_FollowDialog(CmdCall& call, const CmdDialog& d, int32_t result) {
  NavCoreContext* c = call.c;
  MsgDlgHostContext* host = Dialog_Host(c);
  if (!host || (result != kMsgDlgAccepted && result != kMsgDlgClosed)) return;
  if (result == kMsgDlgAccepted) {
    // Filling comes before the page change, so the query point is set by the time the panel is
    // sent on. kNearBy is left out because it fills only when there is a calling button.
    if (d.ok != CmdOk::kNearBy) FillAfterOk(call, d.fill);
    switch (d.ok) {
      case CmdOk::kNothing: break;
      case CmdOk::kTarget: Cmd_GoToTarget(call); break;
      case CmdOk::kPages: Cmd_AfterDialogOk(c, call.button); break;
      case CmdOk::kPagesWithButton:
        if (call.button) Cmd_AfterDialogOk(c, call.button);
        else Cmd_AfterDialogCancel(c);
        break;
      case CmdOk::kResume:
        // Going straight to the target leaves returnPage as it was; Cmd_AfterDialogOk would reset
        // it to -1 for the same item.
        if (host->resultItem == 0) Cmd_GoToTarget(call);
        else Cmd_AfterDialogOk(c, call.button);
        break;
      case CmdOk::kNearBy:
        if (call.button) {
          FillAfterOk(call, d.fill);
          Cmd_GoToTarget(call);
        }
        break;
    }
    return;
  }
  switch (d.cancel) {
    case CmdCancel::kNothing: break;
    case CmdCancel::kPages: Cmd_AfterDialogCancel(c); break;
    case CmdCancel::kTarget: Cmd_GoToTarget(call); break;
    case CmdCancel::kNearBy:
      // Item 10012 opens page 12. Below 1000 nothing happens, not even the return to a remembered
      // page that Cmd_AfterDialogCancel makes.
      if (host->resultItem >= kPageItemLimit)
        Cmd_GoToPage(c, host->resultItem - kButtonItemBase, host->resultData);
      break;
  }
}

int32_t Cmd_RunDialog(CmdCall& call, const CmdDialog& d) {
  if (d.code < 0 || !Dialog_Host(call.c)) return 0;
  const int32_t result = Dialog_DoModal(call.c, d.code);
  Cmd_FollowDialog(call, d, result);
  return result;
}

void Cmd_AfterDialogOk(NavCoreContext* c, const OprtButton* button) {
  MsgDlgHostContext* host = Dialog_Host(c);
  NavCoreState* state = c->state;
  // A missing host counts as item 0, so the branches that read resultData run only with a host.
  const int32_t item = host ? host->resultItem : 0;
  if (item == 0) {
    state->returnPage = -1;
    if (button) Cmd_GoToPage(c, button->targetPage, button->targetButton);
  } else if (item > 0 && item < kPageItemLimit) {
    if (c->panel) {
      // Item 45 opens page 45 and must first store where the panel stands, since the jump changes
      // that. Item 10045 also opens page 45 but stores nothing.
      state->returnPage = NavCore_Load(c->panel->shared->currentPage);
      state->returnButton = NavCore_Load(c->panel->shared->focusedButton);
    }
    Cmd_GoToPage(c, item, host->resultData);
  } else {
    Cmd_GoToPage(c, item - kButtonItemBase, host->resultData);
  }
}

void Cmd_AfterDialogCancel(NavCoreContext* c) {
  MsgDlgHostContext* host = Dialog_Host(c);
  NavCoreState* state = c->state;
  if (host && host->resultItem >= kPageItemLimit) {
    Cmd_GoToPage(c, host->resultItem - kButtonItemBase, host->resultData);
  } else if (state->returnPage > 0) {
    // Cleared before the jump, so one remembered place serves one cancel.
    state->returnPage = -1;
    Cmd_GoToPage(c, kMapPage, state->returnButton);
  }
}
