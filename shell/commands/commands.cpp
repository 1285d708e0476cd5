/*
 * Decides whether a panel command is carried out by a plug-in, by the shell or by the panel
 * itself. Cmd_OnOperatorEvent announces the event on the plug bus, and for a press checks the
 * button, echoes it to the network link and offers it to the plug-ins before the shell.
 * Cmd_Dispatch then passes one CmdCall through the families and, once one takes it, applies the
 * command's enable list, jump and settings lines. Cmd_SecondAction does the follow-up work after a
 * command.
 */
#include "shell/commands/commands.h"

#include <cstdio>
#include <cstring>

#include "common/text_fields.h"
#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "shell/commands/command_run.h"
#include "shell/context/nav_core.h"
#include "shell/events/quit_request.h"
#include "shell/gps/net_link.h"
#include "shell/links/dialog_link.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/links/route_list.h"
#include "shell/places/homes.h"

namespace {

constexpr int32_t kDeclined = -1;
constexpr int32_t kHandled = 1;
constexpr int32_t kNoDialog = 277;         // opens nothing: every dialog closes

bool Simulating(const NavCoreContext* c) {
  return NavCore_Load(c->base->shared->settings->simulation) != kSimOff;
}

// "Del Stop" within one map: a two-leg route loses its stop and is planned
// again at once; any other leg count asks the dialog library to close.
bool DeleteStop(NavCoreContext* c) {
  RouteRecord* route = c->base->shared->route;
  // With the two ends in different maps the answer is false, and Cmd_Dispatch goes on to the trace
  // and speech families.
  if (route->planStartMapIndex != route->planDestMapIndex) return false;
  if (route->legCount == 2) {
    route->currentLeg = 0;
    // Points 0, 1, 2 are start, stop and destination. Moving entry 2 onto entry 1, in both arrays,
    // leaves start and destination as one leg; the record is complete before planning is asked
    // for.
    route->routePoints[1] = route->routePoints[2];
    route->routePointsMap[1] = route->routePointsMap[2];
    route->legCount = 1;
    c->base->api->Api_PlanLeg(c->base->nav);  // slot 58
  } else {
    Dialog_DoModal(c, kNoDialog);
  }
  // True for the dialog branch too: the command counts as taken even though the route is
  // unchanged.
  return true;
}

}  // namespace

// A partner on the network link hears of every press: the event type and
// the button's command text.
static void EchoButton(NavCoreContext* c, int32_t type, const OprtButton* button) {
  // The fixed text with a one-digit type and the final zero takes 24 bytes, so 32 beyond the
  // command size leaves room for the longest command.
  char line[kOprtCommandSize + 32];
  const int n = std::snprintf(line, sizeof line, "$GP_OPRT_BTN,%d,%.*s,,,*00\r\n", type,
                              static_cast<int>(strnlen(button->command, kOprtCommandSize - 1)), button->command);
  // snprintf returns the length it wanted, so a line that would have been cut is dropped, not sent
  // in part.
  if (n > 0 && static_cast<size_t>(n) < sizeof line) NetLink_Notify(c, line);
}

intptr_t Cmd_OnOperatorEvent(int32_t type, intptr_t a, intptr_t b, intptr_t d1, intptr_t d2) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return kDeclined;
  // Comes before the checks below, so plug-ins hear of events that are then declined.
  PlugBus_OperatorEvent(c, type, a, b, d1, d2);
  if (type == OPRTEV_PRESS || type == OPRTEV_AFTER_PRESS) {
    if (!c->panel) return kDeclined;
    const int32_t id = static_cast<int32_t>(a);
    // An id of 196613 (3 * 65536 + 5) is page 3, button 5. The shift keeps the sign, so page needs
    // a test below 0; the mask keeps number from being negative.
    const int32_t page = id >> 16;
    const int32_t number = id & 0xFFFF;
    if (page < 0 || page >= kOprtPages || number >= kOprtButtons) return kDeclined;
    OprtButton* button = c->panel->ops->Oprt_GetButton(page, number);  // slot 4
    // The targets are checked here because Cmd_GoToTarget later hands them to the panel unchecked.
    if (!button || button->targetPage >= kOprtPages || button->targetButton >= kOprtButtons)
      return kDeclined;
    EchoButton(c, type, button);
    if (type == OPRTEV_AFTER_PRESS) {
      // An answer of 0 also counts as taken; the panel is told 1 whatever the plug-in returned.
      if (PlugBus_ButtonRelease(c, id, 0, button->command, button) >= 0) return 1;
      return Cmd_SecondAction(c, id, button->command);
    }
    // A plug-in that takes the press answers for it.
    if (PlugBus_ButtonPress(c, id, 0, button->command, button) >= 0) return 1;
    return Cmd_Dispatch(c, id, button->command, button);
  }
  // The panel's hit test of a live button: a plug-in's answer, -1 without one.
  if (type == OPRTEV_HIT_TEST) return PlugBus_BusButton(c, reinterpret_cast<void*>(a), reinterpret_cast<void*>(b), d1, d2);
  if (type == OPRTEV_COMMAND || type == OPRTEV_AFTER_COMMAND) {
    const char* text = reinterpret_cast<const char*>(a);
    if (!text || !text[0]) return kDeclined;
    // A command run by name has no calling button: the page shown calls it.
    const int32_t page = c->panel ? NavCore_Load(c->panel->shared->currentPage) : 0;
    // Without a panel, or when the current page is not above 0, the id is built for page 0; the
    // button half is always 0.
    const int32_t id = static_cast<int32_t>(Oprt_EventWord(page > 0 ? page : 0, 0));
    if (type == OPRTEV_AFTER_COMMAND) return Cmd_SecondAction(c, id, text);
    return Cmd_Dispatch(c, id, text, nullptr);
  }
  return kDeclined;
}

int32_t Cmd_Dispatch(NavCoreContext* c, int32_t id, const char* text, OprtButton* button) {
  if (!c || !c->base || !text) return kDeclined;
  CommandParts parts{};
  if (c->panel) {
    c->panel->ops->Oprt_SplitCommand(text, &parts);  // slot 24
  } else {
    // Without a panel nothing splits the text: all of it, cut to the buffer, is the name.
    std::snprintf(parts.name, sizeof parts.name, "%s", text);
  }
  // Cmd_SecondAction has no such test, so the follow-up to a stopped simulation still runs.
  if (Simulating(c)) return kDeclined;
  CmdCall call{};
  call.c = c;
  call.id = id;
  call.button = button;
  // Points into the local parts, so a family must not keep it past this call.
  call.name = parts.name;
  const char* name = parts.name;
  // The first family to answer true ends the chain, so the order settles who gets a name that two
  // would accept. Those after it never see the call.
  bool taken = Cmd_Home(c, name, button) || Cmd_Favourite(call) || Cmd_WarnPoint(call) ||
               Cmd_ExecAndDevices(call) || Cmd_AddressBook(call) || Cmd_Street(call) ||
               Cmd_ZipHouse(call) || Cmd_SelectMap(call);
  if (!taken) {
    if (std::strcmp(name, "Exit") == 0 || std::strcmp(name, "\xCD\xCB\xB3\xF6") == 0) {  // 退出
      NavCore_RequestQuit();
      taken = true;
    } else if (NavCore_IsRouteListCommand(name)) {
      NavCore_OpenRouteList(c);
      Cmd_GoToPage(c, id >> 16, id & 0xFF);
      taken = true;
    } else if ((std::strcmp(name, "Del Stop") == 0 ||
                std::strcmp(name, "\xCD\xBE\xBE\xAD\xC9\xBE\xB3\xFD") == 0) &&  // 途经删除
               DeleteStop(c)) {
      taken = true;
    } else {
      taken = Cmd_TraceAndPoint(call) || Cmd_Tts(call);
    }
  }
  // Leaving here skips the enable list, the jump and the settings lines, which follow only a
  // command the shell took.
  if (!taken) return kDeclined;
  if (c->panel) {
    OprtOps* ops = c->panel->ops;
    ops->Oprt_ApplyEnableList(parts.enable, id >> 16, 0);  // slot 25
    ops->Oprt_JumpByCondition(parts.jump);                 // slot 26
    // Either write slot may be null, and the lines are then dropped. The call starts zeroed, so a
    // family that sets no lineCount writes nothing.
    if (call.lineCount == 1 && ops->Oprt_WriteCfgKey) {
      ops->Oprt_WriteCfgKey(call.keys[0], call.lines[0]);  // slot 21
    } else if (call.lineCount > 1 && ops->Oprt_WriteCfgKeys) {
      // Both arrays hold kCmdMaxLines entries, so a family must keep lineCount at 2 or below.
      const char* keys[kCmdMaxLines] = {call.keys[0], call.keys[1]};
      const char* lines[kCmdMaxLines] = {call.lines[0], call.lines[1]};
      ops->Oprt_WriteCfgKeys(call.lineCount, keys, lines);  // slot 22
    }
  }
  return kHandled;
}

int32_t Cmd_SecondAction(NavCoreContext* c, int32_t, const char* text) {
  if (!c || !c->base || !text) return kDeclined;
  CommandParts parts{};
  if (c->panel) c->panel->ops->Oprt_SplitCommand(text, &parts);
  else std::snprintf(parts.name, sizeof parts.name, "%s", text);
  const char* name = parts.name;
  const auto* sound = static_cast<const SoundCtlBinding*>(c->soundControl);
  if (Text_After(name, "Stop Simulation") || Text_After(name, "\xCD\xA3\xD6\xB9\xC4\xA3\xC4\xE2")) {  // 停止模拟
    SoundCtl_NaviMsg(sound, nullptr);
    // Declined although the message was cleared, so the panel still does its own part.
    return kDeclined;
  }
  if (Text_After(name, "Cancel Route") || Text_After(name, "Del Route") || Text_After(name, "Cancel_Cal_Route") ||
      Text_After(name, "\xC8\xA1\xCF\xFB\xC2\xB7\xCF\xDF")) {  // 取消路线, or the wait bar
    // Saved where the start reads the settings back (the start marker's
    // folder), as every other save is.
    MapHandle map = c->base->shared->catalog->currentMap;
    // Saving needs a current map; the maneuver message is cleared with or without one.
    if (map && *map) c->base->api->Settings_Save(c->base->nav, 1);  // slot 78
    SoundCtl_NaviMsg(sound, nullptr);
    return kHandled;
  }
  static const char* const kQuiet[] = {"Zoom In", "\xB7\xC5\xB4\xF3", "Zoom Out", "\xCB\xF5\xD0\xA1",
                                       "Destination", "\xC9\xE8\xCE\xAA\xC4\xBF\xB1\xEA"};
  // These names do nothing here, but answering 1 keeps the panel from running its own second
  // action for them.
  for (const char* q : kQuiet)
    if (std::strcmp(name, q) == 0) return kHandled;
  return kDeclined;
}
