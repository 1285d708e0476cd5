#include "shell/gps/gps_link.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "core/gps_tail.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/context/share_gps.h"
#include "shell/gps/gps_datum.h"
#include "shell/gps/gps_port.h"
#include "shell/gps/net_link.h"
#include "shell/gps/nmea_scanner.h"
#include "shell/links/plug_bus_host.h"
#include "shell/voice/voice.h"

namespace {

// Reads a poll makes at most: each takes what fits in the receive buffer
// and the scan empties it again, so a fast line is read whole.
constexpr int32_t kReadsPerPoll = 16;
constexpr DWORD kSimulationWaitMs = 100;
constexpr int32_t kSimulationWaits = 100;
constexpr char kNoSignalChinese[] = "\xCE\xDE\xD0\xC5\xBA\xC5";    // "无信号" in GBK
constexpr char kInvalidChinese[] = "\xCE\xB4\xB6\xA8\xCE\xBB";     // "未定位" in GBK
constexpr char kNoSignalSpeed[] = "xx";

bool Named(const char* field, const char* name, size_t size) { return std::strncmp(field, name, size) == 0; }

// The record's sky: the satellites in view and their table, which of them
// the fix uses (the label's tail) and how many are heard with a signal. A
// receiver sends an epoch's satellites after its position, and at a slow
// baud they often arrive in the next poll, one that brings no position.
struct Sky {
  int32_t inView;
  SatelliteInfo satellites[kGpsSatelliteSlots];
  char used[kGpsTailFixMode - kGpsTailUsed];
  int32_t withSignal;
};

Sky SkyOf(const GpsRecord& gps) {
  Sky sky{};
  sky.inView = gps.satellitesInView;
  std::memcpy(sky.satellites, gps.satellites, sizeof sky.satellites);
  std::memcpy(sky.used, gps.label + kGpsTailUsed, sizeof sky.used);
  sky.withSignal = gps.fixConfidence;
  return sky;
}

bool SameSky(const Sky& a, const Sky& b) {
  return a.inView == b.inView && a.withSignal == b.withSignal &&
         std::memcmp(a.satellites, b.satellites, sizeof a.satellites) == 0 &&
         std::memcmp(a.used, b.used, sizeof a.used) == 0;
}

void EmptyBuffer(GpsLinkState* link) {
  link->fill = 0;
  link->buffer[0] = '\0';
}

// Reads the serial source into the receive buffer and scans it; new data
// sets *fresh.
void ReadSerial(NavCoreContext* c, GpsLinkState* link, int32_t* fresh) {
  ShellSettings* s = c->settings;
  const bool scanned = Named(s->sourceName, kGpsSourceSerial, sizeof kGpsSourceSerial);
  for (int32_t i = 0; i < kReadsPerPoll; ++i) {
    // Bytes of a source that is never scanned only pass through.
    if (!scanned) EmptyBuffer(link);
    int32_t n = GpsLink_ReadPort(s, link->buffer + link->fill, kGpsBufferSize - link->fill, i == 0);
    if (n <= 0) break;
    link->fill += n;
    link->buffer[link->fill] = '\0';
    std::atomic_ref<int64_t>(link->bytesRead).fetch_add(n);
    if (scanned) GpsLink_ScanNmea(c, link, fresh);
  }
}

// The fix-gained and fix-lost clips: the counter starts at +-2 on a change
// and plays at +-6, the fifth poll in a row with the new state.
void FixChange(GpsLinkState* link, char status) {
  const bool valid = status == 'A', wasValid = link->lastStatus == 'A';
  int32_t& n = link->fixChange;
  if (valid != wasValid) n = valid ? 2 : -2;
  else if (n > 0) ++n;
  else if (n < 0) --n;
  if (n >= kGpsFixClipCount) {
    n = 0;
    Prompt_RequestSkinWave(nullptr, "Gps_A");
  } else if (n <= -kGpsFixClipCount) {
    n = 0;
    Prompt_RequestSkinWave(nullptr, "Gps_V");
  }
}

void NoSignal(NavCoreContext* c, GpsLinkState* link, GpsRecord* gps) {
  const BaseApiRecord* base = c->base;
  base->api->Api_ClearHeldMatch(base->nav);  // slot 122
  link->lastStatus = 'V';
  base->api->Api_SetNamePair(base->engine, NavCore_ChineseCodePage(c) ? kNoSignalChinese : "NO SIGNAL", "");  // slot 5
  std::memcpy(gps->label, kNoSignalSpeed, sizeof kNoSignalSpeed);
  gps->satellitesUsed = -1;
  base->api->MovingObject_Set(base->engine, gps);  // slot 63
  if (HWND map = base->shared->view->mapWindow) InvalidateRect(map, nullptr, FALSE);
}

// The car followed on the map, or the panel's start point kept in step.
void Follow(NavCoreContext* c, GpsRecord* gps, bool simulating) {
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  if (NavCore_Load(*shared->engineMode) != 1 &&
      (gps->carLon < -180.0f || gps->carLon > 180.0f || gps->carLat < -90.0f || gps->carLat > 90.0f)) {
    base->api->Api_SetNamePair(base->engine, NavCore_ChineseCodePage(c) ? kInvalidChinese : "GPS Invalid", "");
    return;
  }
  NavSettings* settings = shared->settings;
  if (c->panel) {
    const int32_t page = NavCore_Load(c->panel->shared->currentPage);
    if (page < 0) {
      NavCore_Store(settings->followFlag, 1);
    } else if (page >= 1 && (NavCore_Load(settings->followFlag) || NavCore_Load(settings->simulation) == kSimRunning)) {
      NavCore_Store(settings->followFlag, 0);
      for (int32_t i = 0; i < kSimulationWaits && NavCore_Load(settings->simulation) == kSimRunning; ++i) {
        NavCore_Store(settings->followFlag, 0);
        if (Platform_SleepUnlessSet(&c->state->stopFlag, kSimulationWaitMs)) return;
      }
      if (NavCore_Load(settings->simulation) == kSimHeld) {
        NavViewState* view = shared->view;
        base->api->Map_MapToLonLat(shared->catalog->currentMap, view->centreX, view->centreY,
                                   &view->centreLon, &view->centreLat);  // slot 39
      }
    }
  }
  if (!simulating && NavCore_Load(c->started)) base->api->Nav_FollowGps(base->nav);  // slot 67
}

}  // namespace

GpsLinkState* GpsLink_Create() {
  auto* link = static_cast<GpsLinkState*>(std::calloc(1, sizeof(GpsLinkState)));
  if (link) link->lastStatus = 'V';
  return link;
}

void GpsLink_Free(GpsLinkState* link) { std::free(link); }

int32_t GpsLink_Poll(NavCoreContext* c, int32_t* newData) {
  if (newData) *newData = 0;
  if (!NavCore_MapOpen(c) || !c->gpsLink) return 0;
  GpsLinkState* link = c->gpsLink;
  const BaseApiRecord* base = c->base;
  GpsRecord* gps = base->shared->gps;
  ShellSettings* s = c->settings;
  int32_t fresh = 0;
  const Sky skyBefore = SkyOf(*gps);
  if (HostGpsReaderFn reader = c->state->hostGpsReader) {
    // The host fills the floats alone: no fine part of an older fix stays.
    gps->lonFine = gps->latFine = 0;
    fresh = reader(gps, s->portName, s->baudRate) ? 1 : 0;
  } else if (!Named(s->sourceName, kGpsSourceNetwork, sizeof kGpsSourceNetwork)) {
    if (s->portHandle == -1) {
      if (GpsLink_PortKind(s->portName) != kPortBus) GpsLink_OpenPort(s);
    } else {
      ReadSerial(c, link, &fresh);
      if (fresh) link->emptyPolls = 0;
      else ++link->emptyPolls;
      if (link->emptyPolls > kGpsReopenPolls || NavCore_Load(s->portChanged)) {
        link->emptyPolls = 0;
        NavCore_Store(s->portChanged, 0);
        GpsLink_OpenPort(s);  // closes; the next poll opens again
        EmptyBuffer(link);
      }
    }
  } else {
    // The network link: opened again after 36 polls without a partner (a
    // connected partner may stay quiet: it is the one that ends the link).
    const int32_t got = GpsLink_LinkReceive(static_cast<FriendTable*>(c->friends), &fresh, link->buffer,
                                            &link->fill, kGpsBufferSize, &link->scratch);
    if (got < 0) EmptyBuffer(link);
    if (got > 0 || NetLink_PartnerConnected(c)) link->emptyPolls = 0;
    else ++link->emptyPolls;
    if (link->emptyPolls > kGpsReopenPolls) {
      link->emptyPolls = 0;
      GpsLink_OpenPort(s);
      EmptyBuffer(link);
    }
  }
  const bool simulating = NavCore_Load(base->shared->settings->simulation) != kSimOff;
  if (!simulating && fresh && gps->status == 'A' &&
      GpsLink_ConvertDatum(c, gps->lon, gps->lat, gps->altitude, &gps->carLon, &gps->carLat,
                           &gps->carAltitude)) {
    gps->carLon += c->state->testDx;
    gps->carLat += c->state->testDy;
  }
  // A plug-in may bring a fix of its own ("BusGPS").
  if (PlugBus_GpsHook(c, gps) > 0) fresh = 1;
  OprtShared* panel = c->panel ? c->panel->shared : nullptr;
  if (!simulating && fresh) {
    if (link->lastStatus != 'A' && gps->status == 'A' && (!panel || NavCore_Load(panel->currentPage) < 0))
      base->api->Follow_UpdateCarPosition(base->nav);  // slot 68
    if (panel && panel->gpsFixSound > 0) FixChange(link, gps->status);
    link->lastStatus = gps->status;
  }
  if (fresh) {
    std::memset(gps->label, 0, 4);
    if (panel && !panel->speedBarPresent) {
      char speed[8];
      std::snprintf(speed, sizeof speed, "%3d", static_cast<int>(gps->speed));
      std::memcpy(gps->label, speed, 3);
    }
  }
  if (!simulating && !fresh) {
    if (link->emptyPolls > kGpsNoSignalPolls && std::strncmp(gps->label, kNoSignalSpeed, sizeof kNoSignalSpeed) != 0)
      NoSignal(c, link, gps);
  } else {
    Follow(c, gps, simulating);
  }
  if (std::strncmp(gps->label, kNoSignalSpeed, sizeof kNoSignalSpeed) == 0) gps->fixConfidence = 0;
  if (fresh && panel) Time_UtcToLocal(gps->utcTime, Time_ZoneOrDevice(panel->timeZoneHours), &gps->localTime);
  // Other programs read the block: it follows every fix, and every change
  // of the sky too (a poll that brought only satellites is no new data).
  if (fresh || !SameSky(skyBefore, SkyOf(*gps))) ShareGps_Write(c->state, *gps);
  if (newData) *newData = fresh;
  return 1;
}
