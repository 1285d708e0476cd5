/*
 * Answers the panel's button presses and named commands by opening dialogs. Cmd_OnOperatorEvent
 * checks the event and finds its button, Cmd_Dispatch splits the command text and looks the name
 * up in a table, and RunDialog runs the dialog modally and picks the panel's next page from its
 * result. The dialog leaves its choice in the host's resultItem and resultData, while returnPage
 * and returnButton in the core state carry a jump from an accepted dialog to a later cancel.
 */
#include "shell/commands.h"

#include <cstring>

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "shell/dialog_link.h"
#include "shell/nav_core.h"
#include "shell/plug_bus_host.h"

namespace {

constexpr int32_t kEventPress = OPRTEV_PRESS;
constexpr int32_t kEventCommand = OPRTEV_COMMAND;
constexpr int32_t kDeclined = -1;
constexpr int32_t kHandled = 1;
constexpr int32_t kPageItemLimit = 1000;   // result items 1 to 999 are pages
constexpr int32_t kButtonItemBase = 10000; // go-to-map buttons: page + 10000
constexpr int32_t kMapPage = -1;
constexpr int32_t kResumeCode = 0;         // with the resume flag: the last dialog again

enum class Match { kEqual, kPrefix, kContains };

bool Matches(const char* name, const char* word, Match how) {
  switch (how) {
    case Match::kEqual: return std::strcmp(name, word) == 0;
    case Match::kPrefix: return std::strncmp(name, word, std::strlen(word)) == 0;
    case Match::kContains: return std::strstr(name, word) != nullptr;
  }
  return false;
}

// What the panel does once the dialog ended.
enum class After {
  kTarget,      // OK: the calling button's target; cancel: nothing
  kPages,       // OK: Cmd_AfterDialogOk; cancel: Cmd_AfterDialogCancel
  kTargetBack,  // OK: the calling button's target; cancel: Cmd_AfterDialogCancel
  kNearBy,      // OK: the calling button's target; cancel: a go-to-map page only
  kResume,      // OK: as kPages, an item of 0 the calling button's target;
                // cancel: the calling button's target
};

// One command that opens a dialog: its English name, its GBK synonym (or
// none), how it matches, the dialog code and what follows.
struct DialogCommand {
  const char* english;
  const char* gbk;
  Match match;
  int32_t code;
  After after;
};

// In the order they are tried. "地名查询", "附近设施", "查询常用",
// "查询历史", "上一步", "地图选择" in GBK.
constexpr DialogCommand kDialogCommands[] = {
    {"Query Favourite", "\xB2\xE9\xD1\xAF\xB3\xA3\xD3\xC3", Match::kEqual, MSGDLG_FAVOURITES_TAB, After::kPages},
    {"Address Book", "\xB5\xD8\xC3\xFB\xB2\xE9\xD1\xAF", Match::kEqual, MSGDLG_ADDRESS_INDEX, After::kPages},
    {"Near By", "\xB8\xBD\xBD\xFC\xC9\xE8\xCA\xA9", Match::kEqual, MSGDLG_NEARBY_INDEX, After::kNearBy},
    {"Address Road", "QStreet", Match::kContains, MSGDLG_ROAD, After::kPages},
    {"Road_Cross", nullptr, Match::kContains, MSGDLG_ROAD_CROSS, After::kPages},
    {"QHouseN", nullptr, Match::kEqual, MSGDLG_HOUSE_NUMBER, After::kPages},
    {"QZipCode", nullptr, Match::kEqual, MSGDLG_POST_MAP, After::kPages},
    {"Query RNT", "\xB2\xE9\xD1\xAF\xC0\xFA\xCA\xB7", Match::kEqual, MSGDLG_RECENT, After::kTargetBack},
    {"Last Step", "\xC9\xCF\xD2\xBB\xB2\xBD", Match::kEqual, kResumeCode, After::kResume},
    {"Select_Map_Road_Hosn", nullptr, Match::kEqual, 284, After::kPages},
    {"Select Map", "\xB5\xD8\xCD\xBC\xD1\xA1\xD4\xF1", Match::kContains, 281, After::kPages},
    {"QCity", nullptr, Match::kContains, 281, After::kPages},
    {"Select PRV", nullptr, Match::kContains, 279, After::kPages},
};

// The first matching row wins, so a name that contains the words of two kContains rows takes the
// earlier one. The synonym is tested for null here because Matches hands it straight to the string
// functions.
const DialogCommand* FindDialogCommand(const char* name) {
  for (const DialogCommand& d : kDialogCommands)
    if (Matches(name, d.english, d.match) || (d.gbk && Matches(name, d.gbk, d.match))) return &d;
  return nullptr;
}

void GoToPage(NavCoreContext* c, int32_t page, int32_t button) {
  if (c->panel) c->panel->ops->Oprt_GoToPage(page, button);  // slot 16
}

void GoToTarget(NavCoreContext* c, const OprtButton* button) {
  if (button) GoToPage(c, button->targetPage, button->targetButton);
}

void RunDialog(NavCoreContext* c, const DialogCommand& d, const OprtButton* button) {
  MsgDlgHostContext* host = Dialog_Host(c);
  if (!host) return;
  // Set before the modal run: this row's code 0 names no dialog of its own, and the flag asks for
  // the last one.
  if (d.after == After::kResume) host->resumeFlag = 1;
  const int32_t result = Dialog_DoModal(c, d.code);
  const bool ok = result == kMsgDlgAccepted;
  switch (d.after) {
    case After::kTarget:
      if (ok) GoToTarget(c, button);
      break;
    case After::kPages:
      if (ok) Cmd_AfterDialogOk(c, button);
      else Cmd_AfterDialogCancel(c);
      break;
    case After::kTargetBack:
      if (ok) GoToTarget(c, button);
      else Cmd_AfterDialogCancel(c);
      break;
    // A cancel moves the panel only for a go-to-map choice: item 10012 gives page 12, while items
    // below 1000 leave the page alone.
    case After::kNearBy:
      if (ok) GoToTarget(c, button);
      else if (host->resultItem >= kPageItemLimit)
        GoToPage(c, host->resultItem - kButtonItemBase, host->resultData);
      break;
    case After::kResume:
      // Cmd_AfterDialogOk would also reset returnPage to -1; going to the target directly keeps
      // it.
      if (ok && host->resultItem == 0) GoToTarget(c, button);
      else if (ok) Cmd_AfterDialogOk(c, button);
      else GoToTarget(c, button);
      break;
  }
}

bool Simulating(const NavCoreContext* c) {
  return NavCore_Load(c->base->shared->settings->simulation) != kSimOff;
}

}  // namespace

intptr_t Cmd_OnOperatorEvent(int32_t type, intptr_t a, intptr_t b, intptr_t d1, intptr_t d2) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return kDeclined;
  // Plug-ins get the event before the shell decides, so they also hear of the ones it declines.
  PlugBus_OperatorEvent(c, type, a, b, d1, d2);
  if (type == kEventPress) {
    if (!c->panel) return kDeclined;
    const int32_t id = static_cast<int32_t>(a);
    // An id of 0x00030005 is page 3, button 5; a negative id gives a negative page and is
    // declined.
    const int32_t page = id >> 16;
    const int32_t number = id & 0xFFFF;
    if (page < 0 || page >= kOprtPages || number >= kOprtButtons) return kDeclined;
    OprtButton* button = c->panel->ops->Oprt_GetButton(page, number);  // slot 4
    if (!button || button->targetPage >= kOprtPages || button->targetButton >= kOprtButtons)
      return kDeclined;
    // A plug-in that takes the press answers for it.
    if (PlugBus_ButtonPress(c, id, 0, button->command, button) >= 0) return 1;
    return Cmd_Dispatch(c, id, button->command, button);
  }
  if (type == kEventCommand) {
    const char* text = reinterpret_cast<const char*>(a);
    if (!text || !text[0]) return kDeclined;
    // A command run by name has no calling button: the page shown calls it.
    const int32_t page = c->panel ? NavCore_Load(c->panel->shared->currentPage) : 0;
    // With a null button, the follow-ups that would go to the calling button's target do nothing.
    return Cmd_Dispatch(c, static_cast<int32_t>(Oprt_EventWord(page > 0 ? page : 0, 0)), text, nullptr);
  }
  return kDeclined;
}

int32_t Cmd_Dispatch(NavCoreContext* c, int32_t id, const char* text, OprtButton* button) {
  CommandParts parts{};
  if (c->panel) {
    c->panel->ops->Oprt_SplitCommand(text, &parts);  // slot 24
  } else {
    // Without a panel to split it, the whole text is the name. parts starts zeroed, so the
    // shortened copy stays terminated and the enable and jump parts stay empty.
    std::strncpy(parts.name, text, sizeof parts.name - 1);
  }
  if (Simulating(c)) return kDeclined;
  const DialogCommand* d = FindDialogCommand(parts.name);
  // RunDialog returns silently without a host; testing here declines the command, where it would
  // otherwise be reported as handled.
  if (!d || !Dialog_Host(c)) return kDeclined;
  RunDialog(c, *d, button);
  if (c->panel) {
    // Runs after the dialog has ended, with the calling page taken from id, since the follow-up
    // may have moved the panel to another page.
    c->panel->ops->Oprt_ApplyEnableList(parts.enable, id >> 16, 0);  // slot 25
    c->panel->ops->Oprt_JumpByCondition(parts.jump);                 // slot 26
  }
  return kHandled;
}

void Cmd_AfterDialogOk(NavCoreContext* c, const OprtButton* button) {
  MsgDlgHostContext* host = Dialog_Host(c);
  NavCoreState* state = c->state;
  // No host counts as item 0, so the branches below that use host do not run without one.
  const int32_t item = host ? host->resultItem : 0;
  if (item == 0) {
    state->returnPage = -1;
    GoToTarget(c, button);
  } else if (item > 0 && item < kPageItemLimit) {
    if (c->panel) {
      // Read before GoToPage changes them. A later cancel takes a returnPage above 0 as the sign
      // that there is a jump to come back from.
      state->returnPage = NavCore_Load(c->panel->shared->currentPage);
      state->returnButton = NavCore_Load(c->panel->shared->focusedButton);
    }
    GoToPage(c, item, host->resultData);
  } else {
    // Item 9999 gives page -1, the map page, and 10005 gives page 5.
    GoToPage(c, item - kButtonItemBase, host->resultData);
  }
}

void Cmd_AfterDialogCancel(NavCoreContext* c) {
  MsgDlgHostContext* host = Dialog_Host(c);
  NavCoreState* state = c->state;
  if (host && host->resultItem >= kPageItemLimit) {
    GoToPage(c, host->resultItem - kButtonItemBase, host->resultData);
  } else if (state->returnPage > 0) {
    // Cleared so that one jump is answered once. returnPage only opens this branch; the call
    // itself passes kMapPage and the remembered button.
    state->returnPage = -1;
    GoToPage(c, kMapPage, state->returnButton);
  }
}
