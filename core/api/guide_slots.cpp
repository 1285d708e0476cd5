/*
 * Turns calls on a navigation context into clip playback, distance texts, maneuver lookups, volume
 * changes and speed-camera checks. The voice player and the camera state hang off the context as
 * untyped pointers and are cast here. Both distance texts are written into buffers of the player,
 * so a returned pointer shows the new text after the next call of the same kind. The camera check
 * compares the loaded region with the catalogue's current one and reloads on a difference before
 * it checks.
 */
#include "core/api/guide_slots.h"

#include <cstring>
#include <string>

#include "core/guide/maneuver.h"
#include "core/guide/speed_camera.h"
#include "core/guide/spoken_distance.h"
#include "core/guide/voice_clip.h"
#include "core/guide/voice_player.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/style_block.h"
#include "core/nav/route_guidance.h"
#include "core/nav/simulation.h"
#include "platform/win_wave.h"

namespace {

constexpr uint32_t kVolumeWord = 0xFFFF;

guide::VoicePlayer* Player(NavContext* nav) {
  return nav ? static_cast<guide::VoicePlayer*>(nav->voice) : nullptr;
}

const MapContext* CurrentMap(const NavContext* nav) {
  const MapCatalog* c = nav->engine ? nav->engine->catalog : nullptr;
  return c && c->currentMap ? MapHandle_Context(c->currentMap) : nullptr;
}

// The fields are filled by position, so their order must follow DistanceVoice. Without a view the
// unit mode is 0; without a draw state the code page is 936, variant 0.
guide::DistanceVoice VoiceOf(const NavContext* nav) {
  const DrawState* d = nav->engine ? nav->engine->draw : nullptr;
  return {nav->view ? nav->view->unitMode : 0, d ? d->codePage : 936, d ? d->codePageVariant : 0};
}

// On failure x and y stay unwritten, so the result must be tested before they are used.
bool ToMap(void* user, float lon, float lat, float* x, float* y) {
  kit::PointF p{};
  if (!Geo_LonLatToMap(&p, static_cast<const MapContext*>(user), lon, lat)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}

}  // namespace

int32_t Guide_VoicePlay(NavContext* nav, int32_t mode, const char* clips) {
  guide::VoicePlayer* p = Player(nav);
  const char* folder = guide::Voice_NavFolder(nav);
  if (!p || !folder) return 0;
  return guide::Voice_PlayClips(p, folder, mode, clips);
}

int32_t Guide_GetManeuverSlot(NavContext* nav, int32_t step, int32_t* nextStep) {
  if (!nav || !nav->route || !nav->maneuvers) {
    if (nextStep) *nextStep = -1;
    return -1;
  }
  return Guidance_ManeuversAt(nav, step, nextStep);
}

const char* Guide_FormatDistanceSlot(NavContext* nav, float metres) {
  guide::VoicePlayer* p = Player(nav);
  if (!p) return "";
  guide::Voice_DistanceText(metres, p->distanceText, sizeof p->distanceText);
  return p->distanceText;
}

const char* Guide_SpokenDistanceSlot(NavContext* nav, int32_t metres) {
  guide::VoicePlayer* p = Player(nav);
  if (!p) return "";
  guide::Voice_DistancePhrase(VoiceOf(nav), metres, p->distancePhrase, sizeof p->distancePhrase);
  return p->distancePhrase;
}

int32_t Guide_VolumeGet(NavContext*, int32_t* left, int32_t* right) {
  DWORD v = 0;
  waveOutGetVolume(nullptr, &v);
  if (left) *left = static_cast<int32_t>(v & kVolumeWord);
  if (right) *right = static_cast<int32_t>(v >> 16);
  return 1;
}

// Each level is cut to 16 bits so that the left cannot spill into the right: 0x8000 and 0x4000
// pack to 0x40008000, and 0x10000 becomes 0. A null pointer sets its side to 0 instead of keeping
// the old level.
int32_t Guide_VolumeSet(NavContext*, const int32_t* left, const int32_t* right) {
  const uint32_t l = left ? static_cast<uint32_t>(*left) & kVolumeWord : 0;
  const uint32_t r = right ? static_cast<uint32_t>(*right) & kVolumeWord : 0;
  waveOutSetVolume(nullptr, l + (r << 16));
  return 1;
}

int32_t Guide_CameraCheck(NavContext* nav, float x, float y, float speedKmh, int32_t course) {
  auto* s = nav ? static_cast<guide::CameraState*>(nav->camera) : nullptr;
  const MapCatalog* c = nav && nav->engine ? nav->engine->catalog : nullptr;
  if (!s || !c) return -1;
  const MapContext* map = CurrentMap(nav);
  const guide::CameraMap cameraMap{ToMap, const_cast<MapContext*>(map),
                                   map ? Geo_UnitsToMetres(map, 1.0f) : 1.0f};
  const int32_t region = c->currentIndex;
  if (s->loadedRegion != region) {
    if (map && region >= 0 && region < kCatalogEntries) {
      // One byte longer than the catalogue field, so a name that fills the whole field still ends
      // in a zero.
      char name[sizeof c->entries[0].name + 1] = {};
      std::memcpy(name, c->entries[region].name, sizeof c->entries[0].name);
      guide::Camera_Load(s, region, c->mapDir, name, cameraMap);
    } else {
      guide::Camera_Load(s, region, nullptr, nullptr, cameraMap);
    }
  }
  const bool simulation = nav->settings && nav->settings->simulation == 1;
  // The form behind tableA takes neither course nor simulation state.
  if (s->tableA) return guide::Camera_CheckA(s, nav->route, cameraMap, x, y, speedKmh);
  return guide::Camera_Check(s, nav->route, cameraMap, x, y, speedKmh, course, simulation,
                             simulation ? Sim_DemoAlertValue(nav) : 0);
}
