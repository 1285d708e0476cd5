/*
 * Turns the display block's trip path into something on the map. The path's ending decides: a tour
 * is parsed into points, converted to map coordinates and handed to the route-along-points call,
 * while a track goes to the core's loader. The two Trip entries store the shown-trip flag first,
 * then open the path, then ask for a redraw. Opening only ever clears that flag, so a tour ends
 * with 0 although its route is shown; an emptied path is the sign that the file gave nothing.
 */
#include "shell/places/trips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dialogs/msgdlg_api.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/user_notice.h"
#include "shell/context/nav_core.h"
#include "shell/links/dialog_link.h"

namespace {

constexpr char kMidPoint[] = "MidP";
constexpr char kTourExtension[] = ".TUR";
constexpr char kTrackExtension[] = ".TCE";
constexpr int32_t kReadSlack = 10;  // zero bytes after the text
constexpr uint32_t kTrackRecordBytes = 12;  // a track file's records
constexpr int32_t kTrackMaxRecords = 24576;  // the core reads no more of a file

// Folds only a to z, so the result does not depend on the locale. "day1.tur" against ".TUR"
// compares from byte 8 - 4 = 4 and matches.
bool EndsWithIgnoringCase(const char* text, const char* ending) {
  const size_t n = std::strlen(text), m = std::strlen(ending);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char a = text[n - m + i], b = ending[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// One comma-ended decimal field of a line: true when the whole field is a
// number.
bool Field(const char*& at, const char* lineEnd, double* value) {
  // The search stops at the line's end, so the last field needs its comma too: "MidP,116.5,39.9"
  // without a final comma is not taken as a point.
  const char* comma = static_cast<const char*>(std::memchr(at, ',', static_cast<size_t>(lineEnd - at)));
  if (!comma || comma == at) return false;
  // strtod needs a terminated text, which the file's bytes do not give in mid-line; fields of 48
  // characters or more are refused.
  char field[48];
  const size_t n = static_cast<size_t>(comma - at);
  if (n >= sizeof field) return false;
  std::memcpy(field, at, n);
  field[n] = '\0';
  char* end = nullptr;
  *value = std::strtod(field, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // Blanks after the number were skipped above, so "12.5 " passes and "12.5x" stops at the x. The
  // caller's position moves only once the field is accepted.
  if (!end || *end) return false;
  at = comma + 1;
  return true;
}

void InvalidateMap(NavCoreContext* c) {
  NavViewState* view = c->base->shared->view;
  NavView_AskRedraw(view);
  if (view->mapWindow) InvalidateRect(view->mapWindow, nullptr, FALSE);
}

char* TripPath(NavCoreContext* c) { return c->base->shared->display->tripPath; }

// A record as the core's log writes it: a longitude and a latitude in
// their ranges, then a zero word.
bool LoggedRecord(const uint8_t* r) {
  const float lon = kit::LoadLeF32(r), lat = kit::LoadLeF32(r + 4);
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90 &&
         kit::LoadLeU32(r + 8) == 0;
}

// How a track file is damaged: no whole number of records (the core's log
// writes 12-byte records; the core loads nothing), or records the log never
// writes among whole ones (grown by bytes that are no track, however many;
// the core leaves them out and shows the rest).
enum class TrackDamage { kNone, kCut, kForeignRecords };

TrackDamage TrackDamageOf(const char* path) {
  kit::PkgArchive* file = kit::Pkg_Open(nullptr, path, "rb");
  // A file that does not open counts as undamaged here; the failed load is handled by
  // OpenByEnding, without a notice about damage.
  if (!file || file->current < 0 || file->current >= file->entryCount) {
    kit::Pkg_Close(file);
    return TrackDamage::kNone;
  }
  const uint32_t size = file->entries[file->current].size;
  // A 25-byte file leaves 25 % 12 = 1 and is cut; the record check below is then skipped.
  TrackDamage damage = size % kTrackRecordBytes != 0 ? TrackDamage::kCut : TrackDamage::kNone;
  // The records the core reads (at most its limit), a block at a time.
  constexpr uint32_t kBlockRecords = 1024;
  uint8_t block[kBlockRecords * kTrackRecordBytes];
  // Records past the core's limit are not looked at, since they could not change what is shown.
  uint32_t left = std::min<uint32_t>(size / kTrackRecordBytes, static_cast<uint32_t>(kTrackMaxRecords));
  while (damage == TrackDamage::kNone && left > 0) {
    const uint32_t n = std::min(left, kBlockRecords);
    const int32_t want = static_cast<int32_t>(n * kTrackRecordBytes);
    // A short read ends the check with no damage found, so a read failure is not reported as
    // foreign records.
    if (kit::Pkg_Read(file, nullptr, -1, block, want) != want) break;
    for (uint32_t i = 0; i < n && damage == TrackDamage::kNone; ++i)
      if (!LoggedRecord(block + i * kTrackRecordBytes)) damage = TrackDamage::kForeignRecords;
    left -= n;
  }
  kit::Pkg_Close(file);
  return damage;
}

// A damaged track file is told once, naming it: cut, it shows nothing; with
// records that hold no position, the positions it holds are shown.
void TellDamagedTrack(NavCoreContext* c, const char* path) {
  const TrackDamage damage = TrackDamageOf(path);
  // Holds the last path reported, so opening the same damaged file again stays silent until
  // another damaged file replaces it.
  char* told = c->state->trackDamageTold;
  if (damage == TrackDamage::kNone || std::strncmp(told, path, sizeof c->state->trackDamageTold) == 0) return;
  std::snprintf(told, sizeof c->state->trackDamageTold, "%s", path);
  kit::Notice_DamagedFile(path, damage == TrackDamage::kCut ? "no track is shown"
                                                             : "its records that hold no position are left out");
}

// Opens the trip path by its ending; the shown-trip flag afterwards.
int32_t OpenByEnding(NavCoreContext* c) {
  TrackState* track = c->base->shared->track;
  char* path = TripPath(c);
  // The field is filled elsewhere, and the length and ending checks below run to a zero byte, so
  // one is forced at its end.
  path[sizeof c->base->shared->display->tripPath - 1] = '\0';
  // The ending alone takes four characters, so five is the shortest path that also has a name.
  if (std::strlen(path) < static_cast<size_t>(kTripPathMinChars)) {
    path[0] = '\0';
    NavCore_Store(track->shown, 0);
  } else if (EndsWithIgnoringCase(path, kTourExtension)) {
    // The flag stands for a track only, so it is cleared whether or not the tour was read.
    if (Tour_Read(c, path) < 0) path[0] = '\0';
    NavCore_Store(track->shown, 0);
  } else if (EndsWithIgnoringCase(path, kTrackExtension)) {
    const bool loaded = c->base->api->Track_Load(c->base->nav, path) != 0;  // slot 69
    // Must come before the path is emptied below: `path` is the display block's own text, and the
    // notice names the file from it. It also runs after a successful load, because a file with
    // foreign records is still shown.
    TellDamagedTrack(c, path);
    if (!loaded) {
      path[0] = '\0';
      NavCore_Store(track->shown, 0);
    }
  } else {
    // Neither a tour nor a track: nothing is shown.
    path[0] = '\0';
    NavCore_Store(track->shown, 0);
  }
  return NavCore_Load(track->shown);
}

}  // namespace

int32_t Tour_ParsePoints(const char* text, int32_t size, float* lonLat, int32_t max) {
  int32_t count = 0;
  const char* at = text;
  // A negative size counts as an empty text.
  const char* end = text + (size > 0 ? size : 0);
  while (at < end && count < max) {
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    if (!lineEnd) lineEnd = end;
    const char* next = lineEnd < end ? lineEnd + 1 : end;
    const size_t tag = sizeof kMidPoint - 1;
    // The length test comes first, so at[tag] lies inside the line. The comma test refuses longer
    // words: "MidPoint,1,2," has an 'o' there.
    if (static_cast<size_t>(lineEnd - at) > tag && std::memcmp(at, kMidPoint, tag) == 0 && at[tag] == ',') {
      const char* field = at + tag + 1;
      double lon = 0, lat = 0;
      // strtod also accepts "inf" and "nan", hence the finite tests. Whatever follows the second
      // comma, a carriage return included, is ignored.
      if (Field(field, lineEnd, &lon) && Field(field, lineEnd, &lat) && std::isfinite(lon) &&
          std::isfinite(lat) && lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0) {
        lonLat[2 * count] = static_cast<float>(lon);
        lonLat[2 * count + 1] = static_cast<float>(lat);
        ++count;
      }
    }
    at = next;
  }
  return count;
}

int32_t Tour_Read(NavCoreContext* c, const char* path) {
  if (!c || !c->base || !path) return -1;
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, path, "rb");
  if (!archive) return -1;
  if (archive->current < 0 || archive->current >= archive->entryCount) {
    kit::Pkg_Close(archive);
    return -1;
  }
  const uint32_t size = archive->entries[archive->current].size;
  // Checked before the allocation, so the directory's size cannot ask for more than the tour
  // limit.
  if (size == 0 || size > static_cast<uint32_t>(kTourMaxBytes)) {
    kit::Pkg_Close(archive);
    return -1;
  }
  // The zeroed slack keeps the text terminated even when the file fills all `size` bytes.
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + kReadSlack]());
  std::unique_ptr<float[]> points(new (std::nothrow) float[2 * kTourMaxPoints]());
  // A failed text allocation becomes -1 here, so the archive is closed once, ahead of the returns
  // for either failure. A short read is accepted, and only the bytes read are parsed.
  const int32_t read = text ? kit::Pkg_Read(archive, nullptr, -1, text.get(), static_cast<int32_t>(size)) : -1;
  kit::Pkg_Close(archive);
  if (!points || read <= 0) return -1;
  const int32_t count = Tour_ParsePoints(text.get(), read, points.get(), kTourMaxPoints);
  if (count <= 0) return -1;

  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  NavViewState* view = shared->view;
  MapHandle map = shared->catalog->currentMap;
  // The view moves to the first point before the map is looked at, so the call returns 1 even when
  // no map is bound or no route comes out.
  view->centreLon = points[0];
  view->centreLat = points[1];
  if (map && *map) {
    base->api->Map_LonLatToMap(map, &view->centreX, &view->centreY, points[0], points[1]);  // slot 40
    // Converts in place: xy[i] lies over points[2 * i] and points[2 * i + 1]. The longitudes and
    // latitudes are gone afterwards, so the centre has to be taken first.
    auto* xy = reinterpret_cast<MapPointF*>(points.get());
    for (int32_t i = 0; i < count; ++i)
      base->api->Map_LonLatToMap(map, &xy[i].x, &xy[i].y, points[2 * i], points[2 * i + 1]);
    RouteRecord* route = shared->route;
    // Each leg is pointed at its own step and point arrays before the call below receives leg 0.
    for (int32_t leg = 0; leg < kRouteLegs; ++leg) {
      route->legs[leg].steps = route->steps[leg];
      route->legs[leg].points = route->points[leg];
    }
    // The leg count and current result change only on a positive answer; otherwise the record
    // keeps its earlier values.
    if (base->ext && base->ext->Route_AlongPoints &&
        base->ext->Route_AlongPoints(0, 0, map, count, xy, &route->legs[0]) > 0) {
      route->legCount = 1;
      route->currentLeg = 0;
      route->currentResult = &route->legs[0];
    }
  }
  InvalidateMap(c);
  return 1;
}

int32_t Trip_OpenPath(NavCoreContext* c) {
  if (!c || !c->base) return 0;
  // Noted before opening, because a refused tour has its path emptied and could no longer be told
  // by its ending.
  const bool tour = EndsWithIgnoringCase(TripPath(c), kTourExtension);
  // OpenByEnding does not set the flag, so a loaded track counts as shown only through this store.
  NavCore_Store(c->base->shared->track->shown, 1);
  const int32_t shown = OpenByEnding(c);
  InvalidateMap(c);
  return shown || (tour && TripPath(c)[0]) ? 1 : 0;
}

int32_t Trip_Open(NavCoreContext* c, int32_t show, int32_t* dialogResult) {
  if (!c || !c->base) return 0;
  TrackState* track = c->base->shared->track;
  NavCore_Store(track->shown, show ? 1 : 0);
  if (show) {
    // Emptied before the dialog, so a dialog that picks nothing leaves a path too short to open
    // and the flag is cleared.
    TripPath(c)[0] = '\0';
    if (Dialog_Host(c)) {
      const int32_t result = Dialog_DoModal(c, MSGDLG_TRACKS);
      if (dialogResult) *dialogResult = result;
    }
    OpenByEnding(c);
  }
  InvalidateMap(c);
  return NavCore_Load(track->shown);
}
