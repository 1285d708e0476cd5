// The simulation, track-recording and GPS-view families: the simulated
// drive started and stopped (the page shown before it comes back), its
// speed step, track recording on and off, the shown track's buttons, and
// the map brought back to the car.
#include <cstdlib>
#include <cstring>

#include "panel/base/command_split.h"
#include "panel/base/gbk_names.h"
#include "panel/base/panel.h"
#include "panel/commands/command_families.h"
#include "panel/pages/page_change.h"

namespace {

// Highest step of the simulated drive's speed; the steps run from 1 to this value.
constexpr int32_t kSpeedSteps = 64;
constexpr int32_t kCursorPage = kOprtCursorPage;

constexpr char kStartTraceGbk[] = "\xBC\xC7\xC2\xBC\xB9\xEC\xBC\xA3";      // 记录轨迹
constexpr char kStopTraceGbk[] = "\xCD\xA3\xD6\xB9\xBC\xC7\xC2\xBC";       // 停止记录
constexpr char kReviewGbk[] = "\xB9\xEC\xBC\xA3\xBB\xD8\xCF\xD4";          // 轨迹回显
constexpr char kCancelReviewGbk[] = "\xBB\xD8\xCF\xD4\xC8\xA1\xCF\xFB";    // 回显取消
// The literal is split before the final 2 because a hex escape takes every hex digit that follows
// it, so the 2 would otherwise become part of the last byte.
constexpr char kWaitGpsGbk[] = "\xB5\xC8\xB4\xFDGps\xD0\xC5\xBA\xC5" "2";  // 等待Gps信号2
constexpr char kPosGpsGbk[] = "\xCF\xD6\xD4\xDA\xB5\xD8" "2";              // 现在地2
constexpr char kAdjustGpsGbk[] = "\xBE\xC0\xD5\xFD\xCE\xF3\xB2\xEE";     // 纠正误差
constexpr char kRealGpsGbk[] = "\xCA\xB5\xBC\xCA\xCE\xF3\xB2\xEE";       // 实际误差

// A command run by name has no button, and then the page stays as it is.
void GoToTarget(const OprtButton* button) {
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
}

// Renames a button to a new name followed by the tail after the old one.
void RenameKeepingTail(char* name, const char* oldName, const char* newName) {
  // The new text is built in a buffer of its own because the tail still lies inside name, where a
  // longer new name would overwrite it. The caller must have checked that name starts with
  // oldName, since the tail is found by length alone, and name must have room for kOprtCommandSize
  // bytes. A result that does not fit leaves the name unchanged.
  char text[kOprtCommandSize];
  const char* tail = name + std::strlen(oldName);
  const size_t n = std::strlen(newName), t = std::strlen(tail);
  if (n + t + 1 > sizeof text) return;
  std::memcpy(text, newName, n);
  std::memcpy(text + n, tail, t + 1);
  std::memcpy(name, text, n + t + 1);
}

int32_t Simulate(int32_t on) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  return view && p->api->Api_Simulate ? p->api->Api_Simulate(view, on) : 0;  // 143
}

// Needs a non-null core, which Oprt_SimulationRun checks first. The page and button are saved
// before the page change, as Oprt_SimulationRun goes back to them when the drive is stopped.
void StartSimulation(const OprtButton* button) {
  PanelState* p = Panel();
  OprtShared* s = p->shared;
  NavSettings* settings = p->core->settings;
  Simulate(1);
  std::atomic_ref<int32_t>(settings->followFlag).store(1);
  s->pageBeforeSimulation = s->currentPage;
  s->buttonBeforeSimulation = s->focusedButton;
  // Without a button, or when its target is the page already shown, the current page's number is
  // passed negated instead.
  if (button && button->targetPage != s->currentPage) Oprt_GoToPage(button->targetPage, button->targetButton);
  else Oprt_GoToPage(-s->currentPage, 0);
  if (settings->autoZoomWait > 0) settings->autoZoom = 1;
}

// The car's position is valid.
bool Fix() { return Panel_FixValid(); }

}  // namespace

// Stopping and the speed step are answered whether or not a simulation runs; the start names count
// only while none does.
int32_t Oprt_SimulationRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  OprtShared* s = p->shared;
  NavSettings* settings = p->core->settings;
  if (Command_Is(name, gbk::kStopSimulation, "Stop Simulation")) {
    Simulate(0);
    // The button's own target wins if it leads to another page; otherwise the page and button
    // saved by StartSimulation come back.
    if (button && button->targetPage != s->currentPage)
      Oprt_GoToPage(button->targetPage, button->targetButton);
    else
      Oprt_GoToPage(s->pageBeforeSimulation, s->buttonBeforeSimulation);
    Panel_InvalidateMap();
    return 1;
  }
  if (Command_Starts(name, "MoniSpeed_")) {
    const char* rest = name + 10;
    // A reference, so the changes below go straight into the settings.
    int32_t& step = settings->simSpeedStep;
    if (Command_Starts(rest, "Increase")) {
      if (step < kSpeedSteps) ++step;
    } else if (Command_Starts(rest, "Decrease")) {
      if (step > 1) --step;
    } else {
      // Text without digits gives 0, which the range test drops like any other value outside 1 to
      // 64. "MoniSpeed_16" sets step 16, while "MoniSpeed_65" changes nothing but is still
      // answered with 1.
      const long n = std::strtol(rest, nullptr, 10);
      if (n >= 1 && n <= kSpeedSteps) step = static_cast<int32_t>(n);
    }
    if (Panel_Simulation() != 0) std::atomic_ref<int32_t>(settings->followFlag).store(1);
    if (s->currentPage > 0) Oprt_GoToPage(-s->currentPage, 0);
    return 1;
  }
  // While a simulation runs, a start name is reported as not handled, so a running drive is not
  // started again and its saved page is not overwritten.
  if (Panel_Simulation() != 0) return 0;
  if (Command_Starts(name, "Simulation3")) {
    // Planning comes before the start, and happens only while the re-plan request word is set.
    Oprt_ReplanFromRecords(true);
    StartSimulation(button);
    return 1;
  }
  if (Command_Is(name, gbk::kSimulation, "Simulation")) {
    StartSimulation(button);
    return 1;
  }
  return 0;
}

int32_t Oprt_TraceRun(const char* name, OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  OprtShared* s = p->shared;
  const BaseApiTable* api = p->api;
  if (Command_Is(name, kStopTraceGbk, "Stop Trace") || Command_Is(name, kStartTraceGbk, "Start Trace")) {
    const int32_t on = Command_Is(name, kStartTraceGbk, "Start Trace") ? 1 : 0;
    if (api->Track_Record && p->base->nav) api->Track_Record(p->base->nav, on);  // 117
    GoToTarget(button);
    return 1;
  }
  const bool adjust = Command_Is(name, kAdjustGpsGbk, "Adjust GPS");
  if (adjust || Command_Is(name, kRealGpsGbk, "Real GPS")) {
    // The route record's snap-to-route word: 1 shows the car on the route.
    std::atomic_ref<int32_t>(p->core->route->snapToRoute).store(adjust ? 0 : 1);
    // The button takes the opposite name, so the next press switches back. The new name stays in
    // the language of the old one: "Adjust GPS" becomes "Real GPS", and a GBK name becomes the
    // other GBK name. A button whose command starts with neither is left alone.
    if (button) {
      const bool gbk = Command_Starts(button->command, adjust ? kAdjustGpsGbk : kRealGpsGbk);
      const char* old = adjust ? (gbk ? kAdjustGpsGbk : "Adjust GPS") : (gbk ? kRealGpsGbk : "Real GPS");
      const char* renamed = adjust ? (gbk ? kRealGpsGbk : "Real GPS") : (gbk ? kAdjustGpsGbk : "Adjust GPS");
      if (Command_Starts(button->command, old)) RenameKeepingTail(button->command, old, renamed);
    }
    return 1;
  }
  // These two must be tested before the plain "Navigation" below, whose prefix test would match
  // them as well.
  if (Command_Starts(name, "Navigation2") || Command_Starts(name, "Navigation3")) {
    if (!Fix() && button) GoToTarget(button);
    else Oprt_GoToPage(-1, s->focusedButton);
    if (Command_Starts(name, "Navigation3")) Oprt_ReplanFromRecords(true);
    return 1;
  }
  if (Command_Starts(name, "Navigation")) {
    // Without a valid position a pressed button leads to its target page. Otherwise the cursor
    // page is left with code -1, and any other page passes its own number negated.
    if (!Fix() && button) GoToTarget(button);
    else if (s->currentPage == kCursorPage) Oprt_GoToPage(-1, s->focusedButton);
    else Oprt_GoToPage(-s->currentPage, s->focusedButton);
    return 1;
  }
  if (Command_Is(name, kPosGpsGbk, "PosGPS2")) {
    if (!Fix()) {
      GoToTarget(button);
      return 1;
    }
    // The view holds its centre twice, as longitude and latitude and as map coordinates, so both
    // are set from the same car position.
    NavViewState* view = p->core->view;
    const GpsRecord* gps = p->core->gps;
    view->centreLon = gps->carLon;
    view->centreLat = gps->carLat;
    MapHandle map = Panel_CurrentMap();
    if (map && api->Map_LonLatToMap) api->Map_LonLatToMap(map, &view->centreX, &view->centreY, gps->carLon, gps->carLat);
    Panel_SetRedraw();
    Panel_InvalidateMap();
    return 1;
  }
  return 0;
}

// The recording and review buttons are renamed to the action a press would now perform, always
// with the English name, and checked is written only when a rename is due.
int32_t Oprt_TraceState(char* name, const OprtButton* button, int32_t* type, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  const TrackState* track = p->core->track;
  // The cast is there because atomic_ref is given a non-const object; the words are only read.
  const bool recording = std::atomic_ref<int32_t>(const_cast<int32_t&>(track->recording)).load() != 0;
  const bool shown = std::atomic_ref<int32_t>(const_cast<int32_t&>(track->shown)).load() != 0;
  if (Command_Is(name, kStopTraceGbk, "Stop Trace")) {
    if (!recording) {
      RenameKeepingTail(name, Command_Starts(name, kStopTraceGbk) ? kStopTraceGbk : "Stop Trace", "Start Trace");
      *checked = 0;
    }
    return 1;
  }
  if (Command_Is(name, kStartTraceGbk, "Start Trace")) {
    if (recording) {
      RenameKeepingTail(name, Command_Starts(name, kStartTraceGbk) ? kStartTraceGbk : "Start Trace", "Stop Trace");
      *checked = 1;
    }
    return 1;
  }
  const bool review = Command_Is(name, kReviewGbk, "Review Trace");
  const bool cancel = Command_Is(name, kCancelReviewGbk, "Cancel Review Trace");
  if (review || cancel) {
    if (review && shown) {
      RenameKeepingTail(name, Command_Starts(name, kReviewGbk) ? kReviewGbk : "Review Trace", "Cancel Review Trace");
      *checked = 1;
    } else if (cancel && !shown) {
      RenameKeepingTail(name, Command_Starts(name, kCancelReviewGbk) ? kCancelReviewGbk : "Cancel Review Trace",
                        "Review Trace");
      *checked = 0;
    }
    // The button is switched off during recording only if it has a usable disabled image; without
    // one it stays pressable.
    const bool disabledImage = button && Image_Usable(button->disabledImage, button->disabledBitmap);
    *type = recording && disabledImage ? -1 : 1;
    return 1;
  }
  // Pressable only while there is neither a simulation nor a valid position to show.
  if (Command_Is(name, kWaitGpsGbk, "WaitGPS2")) {
    *type = Panel_Simulation() != 0 || Fix() ? -1 : 1;
    return 1;
  }
  return 0;
}
