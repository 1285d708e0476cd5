/*
 * Runs a panel command given as text and, before drawing, works out how the button for such a
 * command should look. A run splits the text and offers the name to one handler after another
 * until one returns non-zero, with the simulation mode choosing which handlers come last; the
 * enable list and the jump list are then passed on whether or not the name was taken. The refresh
 * walks a similar chain of state functions, which fill in type and checked. The two paths meet in
 * shared words such as keyMode and the route type, which a run sets and a refresh reads.
 */
#include "panel/commands/dispatcher.h"

#include <atomic>
#include <cstring>

#include "kit/list_ctl.h"
#include "panel/base/command_split.h"
#include "panel/base/gbk_names.h"
#include "panel/base/panel.h"
#include "panel/commands/alternative_roads.h"
#include "panel/commands/command_families.h"
#include "panel/commands/command_lists.h"
#include "panel/indicators/clock.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/indicators/volume_power.h"
#include "panel/pages/enable_list.h"
#include "panel/pages/page_change.h"
#include "panel/view/route_points.h"
#include "panel/view/route_summary.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kMoveMapPauseMs = 300;
constexpr int32_t kZoomInStep = 4;
constexpr int32_t kZoomOutStep = 5;
constexpr int32_t kKeyModeMap = 2;
constexpr int32_t kKeyModeCursor = 1;
constexpr int32_t kDragZoomArea = 2;

// The start-follows-car word of the navigator's settings.
std::atomic_ref<int32_t> FollowWord() {
  // Nothing is tested here: the present callers run only after p->core was found non-null, and a
  // new caller must make the same check.
  return std::atomic_ref<int32_t>(Panel()->core->settings->followFlag);
}

int32_t FixedCommand(const char* name) {
  PanelState* p = Panel();
  if (Command_Starts(name, "Repeat_Navi_Snd")) {
    // Without the voice function or a nav pointer nothing is announced, yet the command still
    // counts as handled.
    if (p->api->Voice_AnnounceNow && p->base->nav) p->api->Voice_AnnounceNow(p->base->nav);
    return 1;
  }
  if (Command_Starts(name, "Report_Dst_Dist")) {
    Oprt_SpeakRemainingDistance(nullptr);
    return 1;
  }
  if (Command_Starts(name, "Report_Dst_Time")) {
    Oprt_ToggleArrivalForm();
    Oprt_SpeakArrival(nullptr);
    return 1;
  }
  if (Command_Starts(name, "Repeat_ChangOnRoad")) return Oprt_AlternativeRoads();
  if (Oprt_ChangeOnRoad(name)) return 1;
  // Names compare over their own length, so "Zoom In Area" would zoom in:
  // it is left to the area drag below.
  if (Command_Is(name, gbk::kZoomIn, "Zoom In") && !Command_Is(name, gbk::kZoomInArea, "Zoom In Area")) {
    Oprt_ZoomStep(kZoomInStep);
    return 1;
  }
  if (Command_Is(name, gbk::kZoomOut, "Zoom Out")) {
    Oprt_ZoomStep(kZoomOutStep);
    return 1;
  }
  if (Command_Starts(name, "MoveMap_")) {
    // The prefix is eight characters long, so this is the character after it, or the terminator.
    // "MoveMap_7" sends view command 7 twice, with third argument 0 and then 1, and blocks the
    // calling thread for 300 ms in between; anything but 6 to 9 does nothing and is still handled.
    const char digit = name[8];
    if (digit >= '6' && digit <= '9') {
      Panel_ViewCommand(digit - '0', 0, 0, 0);
      Sleep(kMoveMapPauseMs);
      Panel_ViewCommand(digit - '0', 0, 1, 0);
    }
    return 1;
  }
  return 0;
}

// The families tried first: settings pages, sounds, warnings, car and route
// line; skin choice; voice and volume; brightness.
int32_t SettingsFamilies(const char* name, OprtButton* button) {
  // Evaluation stops at the first family that returns non-zero, so the order decides who gets a
  // name that two of them would accept.
  return Oprt_SettingsRun(name, button) || Oprt_SkinRun(name, button) || Oprt_SoundRun(name, button) ||
         Oprt_VolumeRun(name) || Oprt_BrightnessRun(name);
}

// What the page-shown families recognise (clock, junction view, route
// style, map mode, "StateBtn_", simulation).
int32_t ShownPageFamilies(const char* name, OprtButton* button) {
  if (Oprt_ClockRun(name, button) || Oprt_JunctionViewRun(name) || Oprt_WaypathTypeRun(name) ||
      Oprt_MapModeRun(name, button))
    return 1;
  if (Oprt_StateBtnRun(name, button)) return 1;
  return Oprt_SimulationRun(name, button);
}

// While a simulation runs, what no family took toggles the page.
void SimulationToggle(const CommandParts& parts) {
  PanelState* p = Panel();
  const int32_t mode = Panel_Simulation();
  // A command that carries an enable list changes neither the page nor the follow word;
  // Oprt_Dispatch still reports it handled and applies the list afterwards.
  if (parts.enable[0]) return;
  if (mode == kSimHeld) {
    Oprt_GoToPage(-p->shared->currentPage, 0);
    FollowWord().store(1);
    return;
  }
  FollowWord().store(0);
  // Only the running mode needs the 0 renewed by Oprt_SimulationTick; in another mode the single
  // store above is all that happens.
  p->holdFollowOff = mode == kSimRunning ? 1 : 0;
  Oprt_GoToPage(-p->shared->currentPage, 0);
  Panel_InvalidateMap();
}

int32_t WithoutSimulation(const char* name, OprtButton* button) {
  OprtShared* s = Panel()->shared;
  if (Command_Starts(name, "DoNothing")) return 1;
  if (Command_Is(name, gbk::kZoomInArea, "Zoom In Area")) {
    // This only arms the drag mode; no zoom step is made here.
    s->dragMode = kDragZoomArea;
    return 1;
  }
  if (Oprt_QueryRun(name, button) || Oprt_RouteRun(name, button) || Oprt_RouteTypeRun(name, button) ||
      Oprt_TraceRun(name, button))
    return 1;
  if (Command_Is(name, gbk::kKeyMoveMap, "Key Move Map")) {
    s->keyMode = kKeyModeMap;
    return 1;
  }
  if (Command_Is(name, gbk::kKeyMoveMouse, "Key Move Mouse")) {
    s->keyMode = kKeyModeCursor;
    return 1;
  }
  if (Oprt_LanguageRun(name, button)) return 1;
  if (Oprt_PowerRun(name)) return 1;
  // These names are accepted without any action, so that they do not come back as unmatched.
  return Command_Starts(name, "OffLine_") ? 1 : 0;
}

}  // namespace

void Oprt_SimulationTick() {
  PanelState* p = Panel();
  if (!p || !p->holdFollowOff || !p->core) return;
  if (Panel_Simulation() != kSimRunning) {
    // Once the mode has changed the request is dropped, and the follow word keeps whatever value
    // it has by then.
    p->holdFollowOff = 0;
    return;
  }
  FollowWord().store(0);
}

int32_t Oprt_Dispatch(const char* text, OprtButton* button) {
  PanelState* p = Panel();
  if (!p) return kDispatchNoMatch;
  CommandParts parts;
  Oprt_SplitCommand(text, &parts);
  // Read once before any handler runs, so a handler that changes the mode does not alter which
  // branch below is taken for this command.
  const int32_t simulation = Panel_Simulation();
  if (simulation == kSimRunning) parts.jump[0] = '\0';
  const char* name = parts.name;
  int32_t result = kDispatchHandled;
  if (!FixedCommand(name) && !SettingsFamilies(name, button)) {
    if (p->shared->currentPage == kOprtRoadsPage || Oprt_RoadListOpen()) {
      // the alternative-road page and list take every command
    } else if (ShownPageFamilies(name, button)) {
    } else if (simulation != 0 && p->core) {
      // With a simulation on but no core, neither this branch nor the next applies, and the
      // command ends as unmatched.
      SimulationToggle(parts);
    } else if (simulation == 0 && WithoutSimulation(name, button)) {
    } else {
      result = kDispatchNoMatch;
    }
  }
  // The page is read again here, after the handlers: if one of them changed currentPage, the list
  // is applied with the new page.
  Oprt_ApplyEnableList(parts.enable, p->shared->currentPage, 0);
  if (Oprt_JumpByCondition(parts.jump)) return kDispatchJumped;
  return result;
}

int32_t Oprt_RefreshState(char* name, OprtButton* button, int32_t) {
  PanelState* p = Panel();
  if (!p || !name) return 1;
  OprtShared* s = p->shared;
  // Both values start from the button's present state, so whatever the chain leaves untouched is
  // written back unchanged.
  int32_t type = button ? button->type : 0;
  int32_t checked = button ? button->checked : 0;
  if (Oprt_RouteState(name, button, &type, &checked) || Oprt_StateBtnState(name, &type) ||
      Oprt_TraceState(name, button, &type, &checked) || Oprt_SettingsState(name, button, &type, &checked) ||
      Oprt_CarTypeState(name, &checked) || Oprt_RouteLineState(name, &checked) ||
      Oprt_NightState(name, &checked) || Oprt_SkinState(name, &checked) || Oprt_SoundState(name, &checked) ||
      Oprt_MapModeState(name, button, &type, &checked) || Oprt_ClockState(name, &checked) ||
      Oprt_JunctionViewState(name, &checked) ||
      Oprt_WaypathTypeState(name, &checked) || Oprt_QueryState(name, button, &type, &checked)) {
  } else if (Command_Is(name, gbk::kZoomIn, "Zoom In") || Command_Is(name, gbk::kZoomOut, "Zoom Out")) {
    // A running simulation gives the zoom buttons type -1, and Oprt_SelectButtonImage prefers the
    // disabled image for a type of 0 or less.
    type = Panel_Simulation() == kSimRunning ? -1 : 1;
  } else if (Command_Is(name, gbk::kKeyMoveMap, "Key Move Map") && s->keyMode == kKeyModeMap) {
    // The name is overwritten in place with the opposite command, so running the new name sets the
    // other key mode. The caller's buffer must be writable and hold 15 bytes here, terminator
    // included, however short the matched name was.
    std::memcpy(name, "Key Move Mouse", sizeof "Key Move Mouse");
    checked = 1;
  } else if (Command_Is(name, gbk::kKeyMoveMouse, "Key Move Mouse") && s->keyMode == kKeyModeCursor) {
    std::memcpy(name, "Key Move Map", sizeof "Key Move Map");
    checked = 0;
  } else {
    Oprt_RouteTypeState(name, &checked);
  }
  if (button) {
    button->type = type;
    button->checked = checked;
  }
  return 1;
}

int32_t Oprt_RouteTypeState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->pages) return 0;
  for (const RouteTypeEntry& e : p->pages->routeTypes) {
    // Names match as prefixes and the first hit wins, so an entry whose name begins another
    // entry's name must stand after it in the table.
    if (!Command_Starts(name, e.gbk) && !Command_Starts(name, e.english)) continue;
    if (p->core) *checked = p->core->route->routeType == e.type ? 1 : 0;
    return 1;
  }
  return 0;
}

int32_t Oprt_RouteTypeRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->pages) return 0;
  for (const RouteTypeEntry& e : p->pages->routeTypes) {
    size_t length = 0;
    if (Command_Starts(name, e.gbk))
      length = std::strlen(e.gbk);
    else if (Command_Starts(name, e.english))
      length = std::strlen(e.english);
    else
      continue;
    // What follows the matched name picks the action: nothing asks for a new plan, "_SetDest"
    // makes the cursor position the destination, and any other ending changes just the stored
    // route type.
    const char* rest = name + length;
    if (p->core) {
      p->core->route->routeType = e.type;
      if (!rest[0]) {
        Panel_InvalidateMap();
        if (p->api->Api_ReplanAll && Panel_MainView()) p->api->Api_ReplanAll(Panel_MainView());
      } else if (Command_Starts(rest, "_SetDest")) {
        const DisplayBlock* d = p->core->display;
        Oprt_SetDestName(d->cursorLon, d->cursorLat, reinterpret_cast<const char*>(d->selection));
      }
    }
    // The page change follows every match, even when there is no core and the route type could not
    // be stored.
    if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
    return 1;
  }
  return 0;
}
