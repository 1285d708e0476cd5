#include "shell/events/guide_events.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/point_list.h"
#include "kit/search_key.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/map_base.h"
#include "shell/context/nav_core.h"
#include "shell/display/splash.h"
#include "shell/events/quit_request.h"
#include "shell/events/route_wait.h"
#include "shell/gps/net_link.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/links/route_list.h"
#include "shell/voice/speech_words.h"
#include "shell/voice/voice.h"

namespace {

constexpr char kOffRouteChinese[] = "GPS\xC6\xAB\xC0\xEB\xBA\xBD\xCF\xDF";          // "GPS偏离航线" in GBK
constexpr char kEnteringChinese[] = "\xC4\xFA\xD5\xFD\xD4\xDA\xBD\xF8\xC8\xEB";     // "您正在进入" in GBK
constexpr int32_t kSideRight = 1;
constexpr int32_t kSideLeft = 3;
constexpr int32_t kPromptDestinationNear = 0;
constexpr int32_t kPromptDestinationRight = 1;
constexpr int32_t kPromptDestinationLeft = 2;
constexpr int32_t kPromptSlowDown = 3;
constexpr int32_t kPromptSpeedCamera = 4;
constexpr int32_t kPromptOffRoute = 5;
constexpr int32_t kPromptViolationCamera = 7;
constexpr int32_t kOffRouteSpoken = 4;
constexpr int32_t kNaviMsgClearBelow = 100;
constexpr int32_t kRoadTypeHighway = 2;
constexpr int32_t kRoadTypeFast = 3;
constexpr int32_t kRoadTypeFastToo = 8;
constexpr int32_t kRoadTypeOther = 1;
constexpr int32_t kOverSpeedSpoken = 2;  // the alert's sub-kind that is said
constexpr int32_t kControlHeldRoad = 88;  // the held road match's names and class
constexpr int32_t kManeuverAhead = 1;
constexpr int32_t kMatchedWithoutRoute = 2;

// A user point's caller data: its name, then its type byte.
constexpr int32_t kUserPointNameAt = 8;
constexpr int32_t kUserPointTypeAt = 39;
constexpr uint8_t kUserPointWarn = 1;
constexpr uint8_t kUserPointWarnSpeed = 254;
constexpr int32_t kWarnZoneSpeedMin = 10;     // km/h; slower, no zone is looked for
constexpr float kWarnZoneSeconds = 5.0f;      // of driving ahead, beyond the zone's base
constexpr float kWarnZoneBase = 200.0f;       // map units
constexpr float kKmhPerMetreSecond = 3.6f;
constexpr int32_t kAlertWarnPoint = 201;

bool Simulating(const NavCoreContext* c) { return NavCore_Load(c->base->shared->settings->simulation) != kSimOff; }

void SaveSettings(const NavCoreContext* c) {
  MapHandle map = c->base->shared->catalog->currentMap;
  if (map && *map) c->base->api->Settings_Save(c->base->nav, 1);  // slot 78
}

// The route step the car is on (the one before the current), or null.
const RouteStep* PreviousStep(const NavCoreContext* c) {
  const RouteRecord* route = c->base->shared->route;
  const RouteResult* result = route->currentResult;
  const int32_t step = route->currentStep - 1;
  return result && result->steps && step >= 0 && step < result->stepCount ? &result->steps[step] : nullptr;
}

void SetLimit(OprtShared* panel, intptr_t value) {
  panel->alertLimit = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
}

// The held road match as the core tells it (names empty, class -1 without).
HeldRoadNames HeldRoad(const NavCoreContext* c) {
  HeldRoadNames held{};
  held.roadClass = -1;
  c->base->api->BaseApi_Control(kControlHeldRoad, c->base->nav, nullptr, &held, 0);  // slot 145
  held.name[sizeof held.name - 1] = 0;
  held.next[sizeof held.next - 1] = 0;
  return held;
}

// The limit of the road being driven: by its type, else the general one.
// The road is the route's step before the maneuver ahead or, without a
// route, the held road match.
int32_t SpeedLimit(const NavCoreContext* c) {
  const OprtShared* panel = c->panel->shared;
  const SharedBlocks* shared = c->base->shared;
  int32_t limit = 0;
  int32_t roadClass = -1;
  if (shared->maneuvers[0].valid == kManeuverAhead) {
    if (const RouteStep* step = PreviousStep(c)) roadClass = step->roadClass;
  } else if (shared->maneuvers[0].valid == kMatchedWithoutRoute) {
    roadClass = HeldRoad(c).roadClass;
  }
  if (roadClass >= 0 && shared->view->mainView) {
    const char* style = c->base->api->Api_ClassStyle(shared->view->mainView, roadClass);  // slot 71
    const int32_t type = style ? c->base->api->Api_RoadTypeOf(nullptr, style) : 0;  // slot 72
    if (type == kRoadTypeHighway) limit = panel->highWayWarnSpeed;
    else if (type == kRoadTypeFast || type == kRoadTypeFastToo) limit = panel->fastWayWarnSpeed;
    else if (type == kRoadTypeOther) limit = panel->otherWayWarnSpeed;
  }
  return limit >= kSpeedLimitMin ? limit : panel->userDefWarnSpeed;
}

void SpeedCheck(NavCoreContext* c) {
  const int32_t limit = SpeedLimit(c);
  if (limit <= kSpeedLimitMin) return;
  const int32_t speed = c->base->shared->gps->speed;
  std::atomic_ref<int32_t> overSpeedFixes(c->state->overSpeedFixes);
  if (speed < limit) {
    overSpeedFixes.store(0);
  } else if (speed > limit) {
    if ((overSpeedFixes.fetch_add(1) + 1) % kOverSpeedEvery == kOverSpeedFirst && !Simulating(c))
      Prompt_Request(c, 0, kVoiceCodeOrdinary, nullptr, kPromptSlowDown);
  }
}

}  // namespace

int32_t Guide_PlanProgress(const NavCoreContext* c) { return NavCore_Load(c->state->planProgress); }

// The destination's prompts are queued behind what the voice is saying, the
// side after the distance: the core's navigation thread that posts the event
// goes on at once (waiting here for the voice held a simulated drive still
// for seconds, and a real one's fixes with it).
void Guide_AnnounceLegEnd(NavCoreContext* c, int32_t side, int32_t distance) {
  RouteRecord* route = c->base->shared->route;
  route->maneuverPhrase[0] = 0;
  if (distance == 0 && !Simulating(c)) {
    // Arrived: the route is done.
    route->legCount = 0;
    route->currentLeg = 0;
    route->currentResult = nullptr;
    SaveSettings(c);
  }
  const bool tts = Voice_UsesTts(c);
  std::string phrase;
  if (distance != 0) {
    if (tts) {
      char words[kSpeechDistanceSize];
      (Voice_English(c) ? Speech_DistanceEn : Speech_DistanceCn)(distance, words, sizeof words);
      phrase = words;
    } else if (const char* keys = c->base->api->Voice_SpokenDistance(c->base->nav, distance)) {  // slot 84
      phrase = keys;
    }
  }
  phrase += tts ? Voice_PromptText(c, kPromptDestinationNear) : Voice_PromptClips(kPromptDestinationNear);
  Prompt_Queue(c, kVoiceCodeOrdinary, phrase.c_str(), -1, nullptr);
  if (side == kSideRight || side == kSideLeft) {
    const int32_t prompt = side == kSideRight ? kPromptDestinationRight : kPromptDestinationLeft;
    Prompt_Queue(c, kVoiceCodeOrdinary, tts ? Voice_PromptText(c, prompt) : Voice_PromptClips(prompt), -1, nullptr);
  }
}

void Guide_OnAlert(NavCoreContext* c, int32_t kind, intptr_t value) {
  OprtShared* panel = c->panel->shared;
  const int32_t limit = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
  switch (kind) {
    case kAlertOverSpeed:
      if (panel->userDefWarnSpeed >= 1) return;  // the user's own limit rules
      SetLimit(panel, value);
      if (limit == 0) {
        panel->alertKind = 0;
        return;
      }
      panel->alertKind = kAlertOverSpeed;
      if ((value & 0xFF) == kOverSpeedSpoken && !Simulating(c) && panel->onOverSpeed > 0)
        Prompt_RequestAfterWave(c, 0, kVoiceCodeOrdinary, nullptr, kPromptSlowDown, "Warn1");
      return;
    case kAlertSpeedCamera:
    case kAlertViolationCamera: {
      SetLimit(panel, value);
      if (limit == 0) {
        panel->alertKind = 0;
        return;
      }
      const bool speed = kind == kAlertSpeedCamera;
      if ((speed ? panel->onCameraSpeed : panel->onCameraPeccancy) <= 0) return;
      panel->alertKind = kind;
      // Queued behind what is being said, as the destination's prompts are.
      Prompt_Queue(c, kVoiceCodeOrdinary, nullptr, speed ? kPromptSpeedCamera : kPromptViolationCamera,
                   speed ? "Warn101" : "Warn102");
      return;
    }
    case kAlertSpeedCheck: SpeedCheck(c); return;
    default: return;
  }
}

// The zone of a user warning point around the view centre: the first point
// within five seconds' drive and 200 map units is said once as the car
// enters it; the panel shows it until the car leaves.
static void WarnPoints(NavCoreContext* c) {
  const SharedBlocks* shared = c->base->shared;
  const kit::PointList* list = shared->pointList;
  const int32_t speed = shared->gps->speed;
  if (!list || speed <= kWarnZoneSpeedMin) return;
  const float r = static_cast<float>(speed) * kWarnZoneSeconds / kKmhPerMetreSecond + kWarnZoneBase;
  const NavViewState* view = shared->view;
  int32_t found = -1;
  for (int32_t i = 0; i < list->count && list->records; ++i) {
    const kit::PointRecord& p = list->records[i];
    const uint8_t type = p.data[kUserPointTypeAt];
    if (type != kUserPointWarn && type != kUserPointWarnSpeed) continue;
    if (std::fabs(view->centreX - p.x) <= r && std::fabs(view->centreY - p.y) <= r) {
      found = i;
      break;
    }
  }
  OprtShared* panel = c->panel->shared;
  int32_t& warnPoint = c->state->warnPoint;
  if (found >= 0 && NavCore_Load(warnPoint) < 0) {
    NavCore_Store(warnPoint, found);
    const kit::PointRecord& p = list->records[found];
    // "JSD_SD_" and the point's name as a search key, or "JSD01": a wave of
    // the skin's voice folder, as long as the name keeps it there.
    std::string wave = "JSD01";
    if (p.data[kUserPointTypeAt] == kUserPointWarnSpeed) {
      char name[kUserPointTypeAt - kUserPointNameAt + 1] = {};
      std::memcpy(name, p.data + kUserPointNameAt, sizeof name - 1);
      char key[kit::kCodePageKey] = {};
      const DrawState* draw = shared->draw;
      kit::CodePage_NormalizeKeyInto(draw->codePage, draw->codePageVariant, name, -1, key);
      wave = std::strpbrk(key, "\\/:") || std::strstr(key, "..") ? "" : std::string("JSD_SD_") + key;
    }
    if (!wave.empty()) Prompt_RequestSkinWave(c, wave.c_str());
    panel->alertKind = kAlertWarnPoint;
  } else if (found < 0 && NavCore_Load(warnPoint) >= 0) {
    NavCore_Store(warnPoint, -1);
    panel->alertKind = 0;
  }
}

void Guide_OnRoadMatch(NavCoreContext* c) {
  const BaseApiRecord* base = c->base;
  const SharedBlocks* shared = base->shared;
  std::string current, next;
  if (shared->maneuvers[0].valid == kManeuverAhead) {
    if (const RouteStep* step = PreviousStep(c))
      current.assign(step->roadName, strnlen(step->roadName, sizeof step->roadName));
    const RouteRecord* route = shared->route;
    next.assign(route->nextRoadName, strnlen(route->nextRoadName, sizeof route->nextRoadName));
  } else if (shared->heldMatch && *shared->heldMatch) {
    const HeldRoadNames held = HeldRoad(c);
    current = held.name;
    next = held.next;
  }
  base->api->Api_SetNamePair(base->engine, current.c_str(), next.c_str());  // slot 5
  WarnPoints(c);
}

int32_t Guide_OnNaviEvent(NavCoreContext* c, int32_t code, intptr_t a, intptr_t b) {
  if (!c || !c->panel || !c->base) return 0;
  const BaseApiRecord* base = c->base;
  OprtShared* panel = c->panel->shared;
  auto* sound = static_cast<SoundCtlBinding*>(c->soundControl);
  switch (code) {
    case NAVEV_REGION_SWITCHED:
    case kNaviEventRouteList: NavCore_RouteListEvent(c, code, a, b); break;
    case NAVEV_REGION_OPEN_FAILED: NavCore_RequestQuit(); break;
    case NAVEV_SIM_ARRIVED: c->panel->ops->Oprt_GoToPage(panel->pageBeforeSimulation, panel->buttonBeforeSimulation); break;
    case NAVEV_PANEL_SHOWN: {
      const int32_t page = NavCore_Load(panel->currentPage);
      if (page > 0) c->panel->ops->Oprt_GoToPage(-page, NavCore_Load(panel->focusedButton));  // slot 16
      break;
    }
    case NAVEV_PLAN_BEGIN:
      NavCore_Store(c->state->planProgress, 0);
      RouteWait_OnPlanBegin(c);
      break;
    case NAVEV_PLAN_END:
      if (panel->pageTable) panel->pageTable->tail.replanRequest = 0;
      RouteWait_Show(c, kRouteWaitRemove);
      Splash_TakeDown(c);  // a route planned at start ends the loading splash
      SaveSettings(c);
      NavCore_Store(c->state->planProgress, 0);
      break;
    case NAVEV_LEG_END_REACHED:
    case NAVEV_LEG_END_NEAR:
      Guide_AnnounceLegEnd(c, static_cast<int32_t>(a), static_cast<int32_t>(b));
      {
        char notice[48];
        std::snprintf(notice, sizeof notice, "$GP_N_DEST,%d,,,*00\r\n", static_cast<int32_t>(b));
        NetLink_Notify(c, notice);
      }
      if (b < kNaviMsgClearBelow) SoundCtl_NaviMsg(sound, nullptr);
      break;
    case NAVEV_ANNOUNCE: {
      const ManeuverEntry& m = base->shared->maneuvers[0];
      if (m.valid != 1) break;
      char phrase[sizeof base->shared->route->maneuverPhrase + 1] = {};
      std::memcpy(phrase, base->shared->route->maneuverPhrase, sizeof base->shared->route->maneuverPhrase);
      Prompt_RequestAfterWave(c, 0, kVoiceCodeManeuver, phrase, -1, m.announcing ? "WarnZW" : nullptr);
      break;
    }
    case NAVEV_ALERT: Guide_OnAlert(c, static_cast<int32_t>(a), b); break;
    case NAVEV_OFF_ROUTE:
      base->api->Api_SetNamePair(base->engine, NavCore_ChineseCodePage(c) ? kOffRouteChinese : "", "");  // slot 5
      if (b == kOffRouteSpoken) Prompt_Queue(c, kVoiceCodeOrdinary, nullptr, kPromptOffRoute, nullptr);
      break;
    case NAVEV_GUIDE_REFRESH:
      Guide_OnAlert(c, kAlertSpeedCheck, 0);
      Guide_OnRoadMatch(c);
      SoundCtl_NaviMsg(sound, base->shared->route->legCount > 0 ? base->shared->maneuvers : nullptr);
      break;
    case NAVEV_TRACK_LOAD_BEGIN: RouteWait_Show(c, kRouteWaitPictureOnly); break;
    case NAVEV_TRACK_LOAD_END:
      RouteWait_Show(c, kRouteWaitRemove);
      if (HWND map = base->shared->view->mapWindow) InvalidateRect(map, nullptr, FALSE);
      break;
    case NAVEV_PLAN_PROGRESS: {
      const int32_t progress = std::clamp<int32_t>(static_cast<int32_t>(a), 0, 100);
      NavCore_Store(c->state->planProgress, progress);
      RouteWait_Draw(c);
      break;
    }
    case NAVEV_MAP_RESELECT_BEGIN: {
      // The navigator names the new map by its index before it loads it: the
      // open map is still the one being left, so the name comes from the
      // catalogue's record at that index.
      GisBase record{};
      if (MapBase_ReadOne(&record, NavCore_Load(base->shared->catalog->currentIndex)) == 1) {
        const std::string text = kEnteringChinese + NavCore_MapSpokenName(&record);
        Prompt_Request(c, 0, kVoiceCodeOrdinary, text.c_str(), -1);
      }
      break;
    }
    case NAVEV_SIM_DRAW_BEGIN: PlugBus_PrePaint(c, reinterpret_cast<HDC>(a)); break;
    case NAVEV_SIM_DRAW_END: PlugBus_PostPaint(c, reinterpret_cast<HDC>(a)); break;
    default: break;
  }
  return 1;
}
