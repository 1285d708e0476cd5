#include "tools/drive/drive_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/draw/text_out.h"
#include "core/gps/nmea_parser.h"
#include "core/guide/maneuver_phrase.h"
#include "core/guide/voice_clip.h"
#include "core/guide/voice_player.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/nav_worker.h"
#include "core/nav/nav_overlay.h"
#include "core/nav/route_draw.h"
#include "core/nav/simulation.h"
#include "core/route/route_engine.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "core/view/moving_objects.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "platform/screen_window.h"
#include "tools/guide/guide_drive.h"
#include "tools/route/route_planner.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/wave_file.h"

namespace drive {

namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "roavel_drive";
constexpr float kMinutesPerHour = 60.0f;
constexpr int32_t kOverlays = 4;
constexpr DWORD kIdlePollMs = 5;
constexpr int32_t kNoClock = 1 << 30;  // RMC sentences between clock settings: never
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kEventCodes = 32;
constexpr double kSinkSamplesPerSecond = 22050;  // the sound sink's stream
constexpr uint32_t kMillisecondsPerSecond = 1000;

std::atomic<int64_t> g_routeNs{0};

// The CPU time of the calling thread: the render thread's drawing of the
// route, whatever else the machine runs.
int64_t ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

float Metres(MapHandle map, float units) { return Geo_MapUnitsToMetres(map, units); }

// Metres along the leg from `at` (on segment `from`) to point `to`.
float Along(MapHandle map, const RouteResult& leg, int32_t from, MapPointF at, int32_t to) {
  double units = 0;
  MapPointF p = at;
  for (int32_t i = from + 1; i <= to && i < leg.pointCount; ++i) {
    units += std::hypot(static_cast<double>(leg.points[i].x) - p.x,
                        static_cast<double>(leg.points[i].y) - p.y);
    p = leg.points[i];
  }
  return Metres(map, static_cast<float>(units));
}

std::string DistanceText(float metres) {
  char text[32];
  if (metres >= 1000)
    std::snprintf(text, sizeof text, "%.1f km", metres / 1000);
  else
    std::snprintf(text, sizeof text, "%d m", static_cast<int>(metres / 10) * 10);
  return text;
}

// A maneuver onto a road without a name, in words.
std::string ManeuverWord(const ManeuverEntry& m) {
  constexpr int32_t kRoundabout = 9;
  if (m.roadKind == kRoundabout) return "roundabout";
  if (m.roadKind == -kRoundabout) return "roundabout exit";
  static const char* const kTurns[] = {"", "turn right", "straight on", "turn left", "turn back",
                                       "keep right", "keep left", "keep in the middle"};
  return m.turnClass >= 1 && m.turnClass <= 7 ? kTurns[m.turnClass] : "next turn";
}

struct FrameInfo {
  NavContext* nav;
  std::string line;
};

// The panel's line drawn over the map.
intptr_t DrawInfo(void* user, HDC dc, double) {
  auto* info = static_cast<FrameInfo*>(user);
  const std::string& line = info->line;
  HBRUSH back = CreateSolidBrush(RGB(32, 48, 80));
  RECT box{0, 0, 4096, 30};
  FillRect(dc, &box, back);
  DeleteObject(back);
  RECT text{8, 4, 4000, 28};
  TextOut_Draw(info->nav->engine->textOut, dc, line.c_str(), -1, &text, 0, 18, RGB(255, 255, 255),
               0);
  return 0;
}

// The shell's layer hook: the navigator's overlay (the route) is drawn into
// every frame after the map's layers.
intptr_t DrawLayers(void** context, MapView*, int32_t kind, int32_t, int32_t phase, HDC dc,
                    double) {
  if (kind != kOverlays || phase != 0) return 0;
  const int64_t start = ThreadCpuNanoseconds();
  CallbackPair pair{5002, context[0]};
  Nav_DrawRouteOverlay(&pair, dc, 1.0);
  g_routeNs += ThreadCpuNanoseconds() - start;
  return 0;
}

}  // namespace

std::string PanelLine(const Guide& g, int32_t speedKmh) {
  const bool short_ = g.arrived && g.shortMetres > routeplan::kStopToldMetres;
  std::string line = short_        ? "Arrived at the route's end, " + DistanceText(g.shortMetres) +
                                         " from the destination"
                     : g.arrived   ? std::string("Arrived at the destination")
                     : !g.followed ? std::string("Starting")
                                   : "In " + DistanceText(g.toTurn) + ": " +
                                         (g.road.empty() ? std::string("destination") : g.road);
  line += "    " + DistanceText(g.arrived ? 0 : g.left) + " to go";
  if (!g.arrived && g.hours > 0)
    line += ", " + std::to_string(static_cast<int>(std::ceil(g.hours * kMinutesPerHour))) + " min";
  // The car stands at the destination.
  line += "    " + std::to_string(g.arrived ? 0 : speedKmh) + " km/h";
  return line;
}

// The shell's voice thread: plays the clip lists queued by the drive, one
// after the other, from the voice package of a host folder (mounted for
// the device), on the platform's wave output, so the sound sink holds the
// drive's speech in order while the car drives on.
class VoiceQueue {
 public:
  explicit VoiceQueue(const std::string& hostFolder) : player_(guide::Voice_Create(nullptr)) {
    if (!player_) throw std::runtime_error("no memory for the voice");
    Platform_Mount(kVoiceMount, fs::absolute(hostFolder).c_str());
    thread_ = std::thread([this] { Run(); });
  }
  ~VoiceQueue() {
    Finish();
    guide::Voice_Destroy(player_);
    kit::Pkg_Close(package_);
  }
  VoiceQueue(const VoiceQueue&) = delete;
  VoiceQueue& operator=(const VoiceQueue&) = delete;
  void Say(const std::string& clips) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(clips);
    wake_.notify_one();
  }
  // Lets the voice say what is queued, then ends its thread.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }
  int32_t Played() const { return played_; }
  // How long a clip list lasts as the voice plays it: gathered the same way
  // on the caller's thread, through a package handle of the drive's own
  // (the voice's thread may be playing meanwhile). 0 when it plays nothing.
  double Seconds(const std::string& clips) {
    if (!probed_) {
      probed_ = true;
      hasFormat_ = guide::VoiceClip_ProbeFormat(&package_, kVoiceFolder, &format_);
    }
    if (!hasFormat_ || format_.rate == 0 || format_.FrameBytes() == 0) return 0;
    gathered_.resize(guide::kPlayBufferBytes);
    const guide::ClipGathering g = guide::VoiceClip_Gather(&package_, kVoiceFolder, clips.c_str(), format_,
                                                           gathered_.data(), guide::kPlayBufferBytes);
    return static_cast<double>(g.bytes) / format_.FrameBytes() / format_.rate;
  }
  // Each prompt's [first, end) samples in the sink, in the order said.
  const std::vector<std::pair<uint32_t, uint32_t>>& Spans() const { return spans_; }
  // The device folder the voice package is mounted at.
  static constexpr char kVoiceFolder[] = "\\RoavelVoice\\";

 private:
  static constexpr char16_t kVoiceMount[] = u"\\RoavelVoice";
  void Run() {
    for (;;) {
      std::string clips;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        clips = std::move(queue_.front());
        queue_.pop_front();
      }
      const uint32_t first = Platform_SoundSamples();
      if (guide::Voice_PlayClips(player_, kVoiceFolder, 1, clips.c_str())) ++played_;
      spans_.push_back({first, Platform_SoundSamples()});
    }
  }
  guide::VoicePlayer* player_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool done_ = false;
  std::atomic<int32_t> played_{0};
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // written by the voice's thread until Finish
  std::thread thread_;
  // The caller's own look at the clips (Seconds).
  kit::PkgArchive* package_ = nullptr;
  bool probed_ = false, hasFormat_ = false;
  guide::ClipFormat format_{};
  std::vector<uint8_t> gathered_;
};

int64_t Driver::RouteDrawNanoseconds() { return g_routeNs.load(); }

// The shell's NavEvent function: the drive counts what the navigator posts
// and queues the prompts on the voice as the shell says them.
intptr_t Driver::OnNavEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  auto* d = static_cast<Driver*>(pair->context);
  if (code >= 0 && code < static_cast<int32_t>(d->events_.size())) ++d->events_[code];
  if (code != NAVEV_ANNOUNCE && code != NAVEV_LEG_END_REACHED &&
      code != NAVEV_LEG_END_NEAR && code != NAVEV_ALERT)
    return 0;
  const NavContext* nav = d->nav_;
  const DrawState* draw = nav->engine->draw;
  const guide::DistanceVoice voice{nav->view->unitMode, draw ? draw->codePage : 0,
                                   draw ? draw->codePageVariant : 0};
  const std::string clips = guidedrive::PromptClips(voice, code, a, b, nav->route->maneuverPhrase);
  if (clips.empty()) return 0;
  Said said{code, d->frames_, clips};
  const ManeuverEntry* m = nav->maneuvers;
  said.metres = nav->route->nextManeuverDistance;
  said.step = m[0].routeStep;
  if (const auto* player = static_cast<const guide::VoicePlayer*>(nav->voice))
    said.stage = player->announceStage;
  if (said.stage >= 1 && said.stage <= 3) said.stageMetres = m[0].spokenDistances[3 - said.stage];
  if (code == NAVEV_ANNOUNCE && guide::Voice_PhraseTellsSecond(m)) {
    said.thenStep = m[1].routeStep;
    said.thenMetres = said.metres + m[1].maneuverDistance;
  }
  said.seconds = d->voice_ ? d->voice_->Seconds(clips) : 0.0;
  d->said_.push_back(said);
  if (!d->o_.quiet)
    std::printf("%s: prompt %zu at frame %d: %s\n", kProgram, d->said_.size(), d->frames_,
                clips.c_str());
  if (d->voice_) d->voice_->Say(clips);
  return 0;
}

Driver::Driver(const Options& o, render::MapSession& session, const std::string& out)
    : o_(o), session_(session), out_(out) {
  engine_ = session.Engine();
  nav_ = engine_->nav;
  view_ = session.View();
  map_ = view_->mapCell;
  reach_ = session.Reach(map_, o.widthMetres, o.perspective);
}

void Driver::Bind() {
  // Without its style a frame draws nothing a driver could read.
  if (view_->styleRefused)
    throw std::runtime_error("the map's style could not be read (its style member is damaged or "
                             "missing): no frame can be drawn");
  NavViewState* v = nav_->view;
  const ViewParams& r = view_->requested;
  v->centreX = *r.centreXVar;
  v->centreY = *r.centreYVar;
  v->visibleWidthUnits = *r.widthUnitsVar;
  v->coordMode = kCoordMapUnits;
  v->anchor = {o_.session.width / 2,
               o_.perspective ? o_.session.height * 3 / 4 : o_.session.height * 3 / 5};
  v->rotationCos = 1;
  v->redrawFlag = 1;
  MapView_BindParams(view_, &v->centreLon, &v->centreLat, &v->visibleHeight, &v->visibleWidthDeg,
                     &v->centreX, &v->centreY, &v->visibleHeightMetres, &v->visibleWidthUnits,
                     &v->coordMode, &v->anchor.x, &v->anchor.y, &v->redrawFlag, &v->rotationSin,
                     &v->rotationCos, &v->rotationValue, &v->rotationBase);
  view_->requested.perspective = o_.perspective ? 1 : 0;
  v->mainView = view_;
  v->mapWindow = view_->window;
  v->headingUp = o_.northUp ? 0 : 1;
  MapCatalog* catalog = engine_->catalog;
  catalog->currentMap = map_;
  catalog->currentIndex = std::max(0, Map_GetCatalogIndex(map_));
  catalog->ready = 1;
  nav_->settings->simSpeedStep = o_.speedStep;
  nav_->route->guideLineSwitch = -1;
  engine_->draw->drawLayerFn = DrawLayers;
  engine_->draw->drawLayerContext[0] = nav_;
  // The window is shown: the simulated drive pauses for hidden ones.
  if (view_->window) ShowWindow(view_->window, SW_SHOWNA);
  MakeFlags();
  events_.assign(kEventCodes, 0);
  nav_->route->eventFn = OnNavEvent;
  nav_->route->eventPair = {5003, this};
  if (!o_.voiceFolder.empty()) {
    voice_ = std::make_unique<VoiceQueue>(o_.voiceFolder);
    // The navigator's own voice folder, where the guidance looks for the
    // clips it may use (a roundabout's exit by its ordinal).
    std::snprintf(nav_->settings->voiceFolder, sizeof nav_->settings->voiceFolder, "%s",
                  VoiceQueue::kVoiceFolder);
  }
  GpsRecord* gps = nav_->gps;
  gps->label[0] = '\0';
  gps->objectId = 1;
  gps->trailCapacity = 1;
  gps->panelWord = 1;
  gps->markerColour[0] = 230;
  gps->markerColour[1] = 40;
  gps->markerColour[2] = 40;
  // The route line: blue ahead with arrows, grey behind.
  if (LayerStyleList* styles = MapView_GetStyleList(view_)) {
    RouteLineStyle& line = styles->routeLine;
    if (line.fill == 0 && line.fillPassed == 0) {
      line.fill = RGB(40, 90, 230);
      line.fillPassed = RGB(150, 150, 160);
    }
    if (line.arrowStyle == 0) {
      line.arrowStyle = 1;
      line.arrowFill = RGB(255, 255, 255);
      line.arrowOutline = RGB(20, 40, 120);
    }
  }
}

void Driver::Plan(float fromX, float fromY, float toX, float toY) {
  float fromLon, fromLat, toLon, toLat;
  if (!Map_MapToLonLat(map_, fromX, fromY, &fromLon, &fromLat) ||
      !Map_MapToLonLat(map_, toX, toY, &toLon, &toLat))
    throw std::runtime_error("the route's ends cannot be placed on the map");
  Plan(routeplan::LonLat{fromLon, fromLat}, routeplan::LonLat{toLon, toLat});
}

void Driver::Plan(routeplan::LonLat from, routeplan::LonLat to) {
  const float fromLon = static_cast<float>(from.lon), fromLat = static_cast<float>(from.lat);
  const float toLon = static_cast<float>(to.lon), toLat = static_cast<float>(to.lat);
  // Each end goes on the road of the region map the route command chooses
  // (across a border when a neighbouring map's road is nearer), so that the
  // drive, roavel_route and roavel_guide plan the same route.
  const routeplan::MapOpener open = [this](const std::string& name) {
    return name == session_.MapName() ? map_ : session_.OpenMap(name);
  };
  const std::string startName = routeplan::MapOfEnd(session_, open, from, o_.routeType);
  const std::string endName = routeplan::MapOfEnd(session_, open, to, o_.routeType);
  if (startName.empty() || endName.empty())
    throw std::runtime_error("a route end lies in no region map of the package");
  RouteRecord* route = nav_->route;
  RouteResult& leg = route->legs[0];
  leg.points = route->points[0];
  leg.steps = route->steps[0];
  leg.length = -1.0f;
  RoutePlanRequest q{};
  q.startMap = open(startName);
  q.endMap = open(endName);
  q.startLon = fromLon;
  q.startLat = fromLat;
  q.endLon = toLon;
  q.endLat = toLat;
  q.routeType = o_.routeType;
  q.leg = &leg;
  // As the navigator plans: a route within the map may leave it and come
  // back (the maps it passes detailed at once).
  routeplan::PrepareCrossMap(engine_, o_.routeType);
  if (!Route_PlanBetweenMaps(engine_, 0, nullptr, view_, &q) || leg.pointCount < 2) {
    const char* why = RoutePlan_Failure(engine_);
    throw std::runtime_error(std::string("no route: ") + (why ? why : "nothing found"));
  }
  routeplan::ExpandLegs(session_, engine_);
  route->legCount = 1;
  route->currentLeg = 0;
  route->currentResult = &leg;
  route->startMapIndex = route->legMapIndex[0] = engine_->catalog->currentIndex;
  route->routePoints[0] = {fromLon, fromLat};
  route->routePoints[1] = {toLon, toLat};
  route->routePointsMap[0] = leg.points[0];
  route->routePointsMap[1] = leg.points[leg.pointCount - 1];
  if (!o_.quiet)
    std::printf("%s: a route of %.0f m in %d steps and %d points, about %.1f minutes\n", kProgram,
                leg.length, leg.stepCount, leg.pointCount, leg.time * 60);
  // An end no route joins on its nearest road went on the nearest one that
  // does: how far the route's ends lie from the points given is told.
  const MapContext* startMap = MapHandle_Context(q.startMap);
  float fx = 0, fy = 0, tx = 0, ty = 0;
  if (Map_LonLatToMap(q.startMap, &fx, &fy, fromLon, fromLat) && Map_LonLatToMap(q.startMap, &tx, &ty, toLon, toLat)) {
    const MapPointF first = leg.points[0], last = leg.points[leg.pointCount - 1];
    const float begins = Geo_UnitsToMetres(startMap, std::hypot(first.x - fx, first.y - fy));
    const float ends = Geo_UnitsToMetres(startMap, std::hypot(last.x - tx, last.y - ty));
    const int32_t moved = engine_->routeEngine->result->movedEnds;
    if (begins > routeplan::kStopToldMetres)
      std::printf("%s: note: the route begins %.0f m from the start given (%s)\n", kProgram, begins,
                  moved & kMovedStart ? "no route to the destination leaves its nearest road" : "its nearest road");
    if (ends > routeplan::kStopToldMetres)
      std::printf("%s: note: the route ends %.0f m from the destination given (%s)\n", kProgram, ends,
                  moved & kMovedDestination ? "no route from the start reaches its nearest road"
                                            : "its nearest road");
    // A route to the destination's nearest road arrives there (an address
    // beside its street); one that ends on another road, since no route
    // reaches that one, does not, and the arrival says how far it is.
    shortMetres_ = moved & kMovedDestination ? ends : 0;
  }
}

Guide Driver::Follow(int32_t pointIndex, MapPointF car) {
  Guide g;
  const RouteResult& leg = nav_->route->legs[0];
  if (leg.stepCount <= 0) return g;
  int32_t step = 0;
  for (int32_t s = 0; s < leg.stepCount; ++s)
    if (leg.steps[s].firstPoint <= pointIndex) step = s;
  const int32_t next = std::min(step + 1, leg.stepCount - 1);
  const int32_t end = next > step ? leg.steps[next].firstPoint : leg.pointCount - 1;
  g.followed = true;
  g.toTurn = Along(map_, leg, pointIndex, car, end);
  g.left = Along(map_, leg, pointIndex, car, leg.pointCount - 1);
  g.road = std::string(leg.steps[next].roadName, strnlen(leg.steps[next].roadName, 32));
  return g;
}

Guide Driver::Guided() const {
  Guide g;
  // Once arrived, the simulation stops and route following is reset: the
  // line keeps the arrival.
  if (Events(NAVEV_SIM_ARRIVED) > 0) {
    g.arrived = true;
    g.shortMetres = shortMetres_;
    return g;
  }
  const RouteRecord* route = nav_->route;
  const RouteResult* leg = route->currentResult;
  const FollowState* f = Follow_Of(nav_);
  // The arrival told, the car drives on to the destination: route following
  // is done and the simulation counts the way left down.
  const auto* sim = static_cast<const SimState*>(nav_->simulation);
  if (leg && sim && sim->arriving) {
    g.followed = true;
    g.toTurn = g.left = route->remainingLength;
    g.hours = route->remainingTime;
    return g;
  }
  if (!leg || !f || f->lastStep < 0) {
    // Following starts afresh when the navigator switches its region map:
    // the line keeps what it said until the next fix is followed.
    if (guide_.followed) return guide_;
    g.left = route->legs[0].length;
    return g;
  }
  g.followed = true;
  g.toTurn = route->nextManeuverDistance;
  g.left = route->remainingLength;
  g.hours = route->remainingTime;
  if (f->nextManeuverStep >= leg->stepCount - 1) return g;  // the destination
  g.road = std::string(route->nextRoadName, strnlen(route->nextRoadName, sizeof route->nextRoadName));
  if (g.road.empty()) g.road = ManeuverWord(nav_->maneuvers[0]);
  return g;
}

void Driver::WaitIdle() {
  while (std::atomic_ref<int32_t>(view_->render.requestPending).load() != 0) Sleep(kIdlePollMs);
}

void Driver::Settle() {
  WaitIdle();
  while (std::atomic_ref<int32_t>(engine_->busy).load() > 0) Sleep(kIdlePollMs);
}

void Driver::RenderFirst() {
  nav_->view->redrawFlag = 1;
  MapView_RequestRender(view_, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, -1);
  WaitIdle();
}

bool Driver::Cover() {
  WaitIdle();
  // After the navigator switched its region map its areas and points are
  // loaded again, as its worker does.
  const bool refreshed = Nav_RefreshMap(nav_) != 0;
  map_ = view_->mapCell;
  const NavViewState* v = nav_->view;
  const RouteRecord* route = nav_->route;
  const std::vector<MapHandle> keep = {engine_->catalog->currentMap, static_cast<MapHandle>(route->planStartMap),
                                       static_cast<MapHandle>(route->planDestMap),
                                       static_cast<MapHandle>(route->firstOpenedMap)};
  const int32_t opened = session_.OpenCovering(v->centreX, v->centreY, reach_, keep);
  return refreshed || opened > 0;
}

void Driver::RotateTo(float course) {
  NavViewState* v = nav_->view;
  v->rotationValue = course;
  v->rotationSin = std::sin(static_cast<float>(kTwoPi) - course);
  v->rotationCos = std::cos(static_cast<float>(kTwoPi) - course);
}

std::string Driver::Line() const { return PanelLine(guide_, nav_->gps->speed); }

void Driver::Frame() {
  WaitIdle();
  ViewParams a;
  ViewParams_Copy(&a, MapView_GetAppliedParams(view_));
  MapView_Present(view_, a.presentDest.x, a.presentDest.y, a.viewWidth, a.viewHeight,
                  a.presentSource.x, a.presentSource.y, view_->presentDC);
  FrameInfo info{nav_, Line()};
  MapView_PaintToTarget(view_, 0, DrawInfo, &info, NavOverlay_Draw);
  if (Platform_ScreenWindowOpen()) {
    HDC screen = GetDC(nullptr);
    BitBlt(screen, 0, 0, a.viewWidth, a.viewHeight, view_->screenDC, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    Platform_PumpScreenWindow();
  }
  if (o_.savePictures) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", frames_);
    const std::string path = (fs::path(out_) / name).string();
    if (!session_.SavePng(path)) throw std::runtime_error("cannot write " + path);
  }
  ++frames_;
}

void Driver::MakeFlags() {
  // The panel's route-flag strip stands in: a green start, a blue waypoint
  // and a red destination flag on the key colour, 24 pixels each.
  constexpr int32_t kSize = 24;
  tools::BmpPicture p;
  p.width = 3 * kSize;
  p.height = kSize;
  p.palette = {kFlagKey, RGB(20, 160, 40), RGB(30, 80, 220), RGB(220, 30, 30), RGB(40, 40, 40)};
  p.indexes.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (int32_t icon = 0; icon < 3; ++icon)
    for (int32_t y = 2; y < kSize - 1; ++y) {
      const int32_t base = icon * kSize;
      p.indexes[static_cast<size_t>(y) * p.width + base + 6] = 4;  // the pole
      p.indexes[static_cast<size_t>(y) * p.width + base + 7] = 4;
      if (y < 12)
        for (int32_t x = 8; x < 8 + (12 - y / 2) + 4; ++x)
          p.indexes[static_cast<size_t>(y) * p.width + base + x] = static_cast<uint8_t>(1 + icon);
    }
  const std::string bmp = tools::Bmp_Write8(p);
  RouteRecord* route = nav_->route;
  kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                      static_cast<int32_t>(bmp.size()), nullptr, &route->flagDib,
                      &route->flagBitmap, nullptr, nullptr);
}

Driver::~Driver() {
  kit::Bitmap_Free(&nav_->route->flagDib, &nav_->route->flagBitmap);
  // The view is the session's and goes with it: the navigator must not
  // destroy it a second time when the core closes.
  if (nav_->view->mainView == view_) nav_->view->mainView = nullptr;
}

void Driver::Start() {
  Sim_Start(nav_);
  Sim_SetCar(nav_, nav_->view->carPoint.x, nav_->view->carPoint.y);
  guide_ = Guided();
  Cover();
  RenderFirst();
  Frame();
}

bool Driver::Step() {
  std::atomic_ref<int32_t> simulation(nav_->settings->simulation);
  if (simulation.load() != kSimRunning) return false;
  Sim_Step(nav_);
  ++steps_;
  // The step drew its frame; drawn again when the maps around the car
  // changed under it.
  if (Cover()) RenderFirst();
  guide_ = Guided();
  // The step that arrives ends the simulation and resets route following:
  // it draws no frame of its own (the route and its flags gone); the
  // arrival's frame follows.
  return simulation.load() == kSimRunning;
}

void Driver::Arrive() {
  Cover();
  RenderFirst();
  Frame();
}

bool Driver::Speaking() const {
  std::vector<int32_t> asked;
  std::vector<uint64_t> lengths;
  for (const Said& s : said_) {
    asked.push_back(s.frame);
    lengths.push_back(static_cast<uint64_t>(std::lround(s.seconds * kMillisecondsPerSecond)));
  }
  if (asked.empty() || frames_ <= 0) return false;
  const TimeLine line = MakeTimeLine(frames_, asked, lengths, o_.fps, kMillisecondsPerSecond);
  return line.shows.back() > 1;
}

void Driver::Simulate() {
  Start();
  while (frames_ < o_.maxFrames && Step()) {
    if (steps_ % o_.every == 0) {
      Frame();
    } else if (Speaking()) {
      Frame();
      ++spokenFrames_;
    }
  }
  Arrive();
  std::printf("%s: %d steps, %d frames (%d of them extra while a prompt spoke), the car at %.0f,%.0f\n",
              kProgram, steps_, frames_, spokenFrames_, nav_->view->carPoint.x, nav_->view->carPoint.y);
}

void Driver::Replay(const std::vector<tools::TrackPoint>& fixes) {
  Cover();
  RenderFirst();
  MapPointF last{};
  bool have = false;
  int32_t index = 0;
  const RouteResult& leg = nav_->route->legs[0];
  for (const tools::TrackPoint& p : fixes) {
    if (frames_ >= o_.maxFrames) break;
    float x, y;
    if (!Map_LonLatToMap(map_, &x, &y, static_cast<float>(p.lon), static_cast<float>(p.lat)))
      continue;
    GpsRecord* gps = nav_->gps;
    if (have && (x != last.x || y != last.y)) {
      const double a = std::atan2(static_cast<double>(x) - last.x, static_cast<double>(y) - last.y);
      gps->course = static_cast<float>(a < 0 ? a + kTwoPi : a);
    }
    gps->carLon = static_cast<float>(p.lon);
    gps->carLat = static_cast<float>(p.lat);
    gps->carX = x;
    gps->carY = y;
    gps->status = 'A';
    nav_->view->carPoint = {x, y};
    MovingObject_Set(engine_, gps);
    NavViewState* v = nav_->view;
    v->centreX = x;
    v->centreY = y;
    if (v->headingUp) RotateTo(gps->course);
    Cover();
    v->redrawFlag = 1;
    MapView_RequestRender(view_, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, -1);
    // The nearest point of the route ahead stands in for route following.
    float best = 1e30f;
    for (int32_t i = index; i < leg.pointCount; ++i) {
      const float d = std::hypot(leg.points[i].x - x, leg.points[i].y - y);
      if (d < best) {
        best = d;
        index = i;
      }
    }
    guide_ = Follow(std::min(index, std::max(leg.pointCount - 2, 0)), {x, y});
    ++steps_;
    if (steps_ % o_.every == 0) Frame();
    last = {x, y};
    have = true;
  }
  std::printf("%s: %zu fixes, %d frames\n", kProgram, fixes.size(), frames_);
}

void Driver::Voice() {
  if (!voice_) {
    std::printf("%s: %zu prompts, no voice folder: silent\n", kProgram, said_.size());
    return;
  }
  voice_->Finish();
  if (Platform_SoundSamples() == 0) {
    std::printf("%s: %zu prompts, none played (no clips in %s)\n", kProgram, said_.size(),
                o_.voiceFolder.c_str());
    return;
  }
  const std::string wav = (fs::path(out_) / "voice.wav").string();
  if (!Platform_WriteSoundWav(wav.c_str())) throw std::runtime_error("cannot write " + wav);
  std::printf("%s: %d of %zu prompts played, %.1f s of speech: %s\n", kProgram, voice_->Played(),
              said_.size(), Platform_SoundSamples() / kSinkSamplesPerSecond,
              fs::absolute(wav).c_str());
}

int64_t TimeLine::FirstFrame(int32_t picture) const {
  int64_t frame = 0;
  for (int32_t k = 0; k < picture && k < static_cast<int32_t>(shows.size()); ++k) frame += shows[k];
  return frame;
}

TimeLine MakeTimeLine(int32_t pictures, const std::vector<int32_t>& asked, const std::vector<uint64_t>& lengths,
                      int32_t fps, uint32_t rate) {
  TimeLine line;
  const uint64_t perSecond = static_cast<uint64_t>(std::max(fps, 1));
  // Samples to video frames, rounded up; and a video frame's first sample.
  const auto framesFor = [&](uint64_t samples) { return (samples * perSecond + rate - 1) / std::max(rate, 1u); };
  const auto sampleAt = [&](int64_t frame) { return static_cast<uint64_t>(frame) * rate / perSecond; };
  const size_t prompts = std::min(asked.size(), lengths.size());
  line.starts.assign(prompts, 0);
  line.shows.assign(static_cast<size_t>(std::max(pictures, 0)), 1);
  uint64_t voiceEnd = 0;  // where the prompt said last ends
  size_t next = 0;        // the next prompt to begin
  int64_t frame = 0;      // the video frame the picture shows from
  for (int32_t k = 0; k < pictures; ++k) {
    const uint64_t at = sampleAt(frame);
    uint64_t lastStart = at;
    // The prompts asked at this picture (or, out of order, before it).
    for (; next < prompts && asked[next] <= k; ++next) {
      lastStart = line.starts[next] = std::max(at, voiceEnd);
      voiceEnd = lastStart + lengths[next];
    }
    // The last of them begins while the picture shows.
    uint64_t shows = 1 + (lastStart - at) * perSecond / std::max(rate, 1u);
    // What is still said is shared by the pictures up to the next prompt's
    // (the last ones, when none follows).
    if (voiceEnd > at) {
      const int32_t until = next < prompts ? std::clamp(asked[next], k + 1, pictures) : pictures;
      const uint64_t share = until > k ? static_cast<uint64_t>(until - k) : 1;
      shows = std::max(shows, (framesFor(voiceEnd - at) + share - 1) / share);
    }
    line.shows[static_cast<size_t>(k)] = static_cast<int32_t>(std::min<uint64_t>(shows, INT32_MAX));
    frame += line.shows[static_cast<size_t>(k)];
  }
  // Prompts asked past the last picture (none is) begin where the voice is free.
  for (; next < prompts; ++next) {
    line.starts[next] = std::max(sampleAt(frame), voiceEnd);
    voiceEnd = line.starts[next] + lengths[next];
  }
  line.videoFrames = frame;
  line.samples = std::max(sampleAt(frame), voiceEnd);
  return line;
}

std::vector<int16_t> PromptTrack(const std::vector<int16_t>& spoken,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& spans, const TimeLine& line) {
  std::vector<int16_t> track(line.samples, 0);
  for (size_t i = 0; i < spans.size() && i < line.starts.size(); ++i) {
    const size_t first = std::min<size_t>(spans[i].first, spoken.size());
    const size_t end = std::min<size_t>(std::max(spans[i].second, spans[i].first), spoken.size());
    const size_t start = line.starts[i];
    if (track.size() < start + (end - first)) track.resize(start + (end - first), 0);
    std::copy(spoken.begin() + static_cast<std::ptrdiff_t>(first), spoken.begin() + static_cast<std::ptrdiff_t>(end),
              track.begin() + static_cast<std::ptrdiff_t>(start));
  }
  return track;
}

namespace {

// Samples as seconds, to the hundredth.
std::string Seconds(uint64_t samples, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(samples) / std::max(rate, 1u));
  return text;
}

// A 16-bit mono PCM wave file of the samples.
bool WriteMonoWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
  tools::ByteWriter w;
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  w.Bytes("RIFF");
  w.U32(36 + bytes);
  w.Bytes("WAVE");
  tools::Wave_PutFormatChunk(w, 1, rate, 16);
  w.Bytes("data");
  w.U32(bytes);
  for (int16_t v : samples) w.U16(static_cast<uint16_t>(v));
  std::ofstream out(path, std::ios::binary);
  out.write(w.bytes().data(), static_cast<std::streamsize>(w.size()));
  return static_cast<bool>(out);
}

}  // namespace

void Driver::Video() {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    std::printf("%s: ffmpeg is not installed; no video\n", kProgram);
    return;
  }
  const fs::path folder(out_);
  const std::string video = (folder / "drive.mp4").string();
  // What the voice played, each prompt's part of it and where it goes on
  // the video's time line.
  const std::string wav = (folder / "voice.wav").string();
  const std::string track = (folder / "drive-sound.wav").string();
  tools::PcmSamples spoken;
  std::string error;
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool heard = voice_ && in && tools::Wave_Read(bytes, &spoken, &error) && spoken.channels == 1 &&
                     spoken.bits == 16 && spoken.rate > 0;
  std::vector<int32_t> asked;
  std::vector<uint64_t> lengths;
  if (heard)
    for (size_t k = 0; k < said_.size() && k < voice_->Spans().size(); ++k) {
      const auto [first, end] = voice_->Spans()[k];
      asked.push_back(said_[k].frame);
      lengths.push_back(end > first ? end - first : 0);
    }
  const uint32_t rate = heard ? spoken.rate : 1;
  const TimeLine line = MakeTimeLine(frames_, asked, lengths, o_.fps, rate);
  bool sound = false;
  if (heard) {
    std::vector<int16_t> samples(spoken.Frames());
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(kit::LoadLeU16(reinterpret_cast<const uint8_t*>(spoken.data.data()) + 2 * i));
    sound = WriteMonoWav(track, PromptTrack(samples, voice_->Spans(), line), rate);
  }
  // The pictures in the order and for as long as the video shows them,
  // linked (or copied) into a folder of their own for ffmpeg.
  const fs::path sequence = folder / "video-frames";
  std::error_code ignored;
  fs::remove_all(sequence, ignored);
  fs::create_directories(sequence);
  int64_t n = 0;
  for (int32_t k = 0; k < frames_; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", k);
    const fs::path picture = fs::absolute(folder / name);
    for (int32_t r = 0; r < line.shows[static_cast<size_t>(k)]; ++r, ++n) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%07lld.png", static_cast<long long>(n));
      std::error_code failed;
      fs::create_symlink(picture, sequence / shown, failed);
      if (failed) fs::copy_file(picture, sequence / shown);
    }
  }
  const std::string command = "ffmpeg -nostdin -loglevel error -y -framerate " + std::to_string(o_.fps) +
                              " -i '" + (sequence / "%07d.png").string() + "'" +
                              (sound ? " -i '" + track + "' -c:a aac" : std::string()) +
                              " -pix_fmt yuv420p -vf 'scale=trunc(iw/2)*2:trunc(ih/2)*2' '" + video + "'";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove_all(sequence, ignored);
  if (sound) fs::remove(track);
  if (!made) {
    std::printf("%s: ffmpeg failed; the frames are there\n", kProgram);
    return;
  }
  std::printf("%s: video %s: the %d frames shown in %lld video frames, %.1f s%s\n", kProgram,
              fs::absolute(video).c_str(), frames_, static_cast<long long>(line.videoFrames),
              static_cast<double>(line.videoFrames) / o_.fps,
              sound ? ("; the prompts' sound " + Seconds(line.samples, rate) + " s").c_str() : "");
  if (!sound || o_.quiet) return;
  const auto at = [&](int64_t frame) {
    return Seconds(static_cast<uint64_t>(frame) * rate / static_cast<uint32_t>(o_.fps), rate);
  };
  for (size_t k = 0; k < asked.size(); ++k) {
    if (asked[k] < 0 || asked[k] >= frames_) continue;
    const int64_t first = line.FirstFrame(asked[k]);
    const int64_t last = first + line.shows[static_cast<size_t>(asked[k])];
    std::printf("%s: prompt %zu begins at %s s, while frame %d shows (%s to %s s)\n", kProgram, k + 1,
                Seconds(line.starts[k], rate).c_str(), asked[k], at(first).c_str(), at(last).c_str());
  }
}

std::vector<tools::TrackPoint> ReadFixes(const Options& o, NavContext* nav) {
  const std::string file = o.gpx.empty() ? o.nmea : o.gpx;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<tools::TrackPoint> points;
  if (!o.gpx.empty()) {
    if (!tools::Track_ReadGpx(text.str(), &points) || points.empty())
      throw std::runtime_error(file + " holds no track points");
    return points;
  }
  // RMC sentences through the navigator's own parser.
  GpsRecord gps{};
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    gps.status = 'V';
    Nmea_ParseRmc(nav->nmea, line.c_str(), static_cast<int32_t>(line.size()), &gps, kNoClock);
    if (gps.status == 'A') points.push_back({gps.lon, gps.lat});
  }
  if (points.empty()) throw std::runtime_error(file + " holds no valid RMC fix");
  return points;
}

}  // namespace drive
