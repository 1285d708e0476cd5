/*
 * Decides whether a map point belongs to a chosen place by asking if that place is the nearest of
 * its rank. PlaceRegion_Begin enumerates the host's places once and stores the positions of those
 * with the same rank; PlaceRegion_Takes then works on the stored positions alone. If the chosen
 * place is not found, the region stays empty and takes every point.
 */
#include "dialogs/kinds/place_region.h"

#include <cstring>

#include "dialogs/records/dlg_records.h"

namespace {

struct Collect {
  PlaceRegion* region;
  MapHandle map;
  uint8_t rank;
  uint16_t order;
};

int32_t OnPlace(QueryCursor* c, void* user) {
  auto* k = static_cast<Collect*>(user);
  PlaceRegion* r = k->region;
  if (c->key.rank != k->rank || c->lon == kQueryNoPosition) return 0;
  const bool chosen = c->key.order == k->order;
  // A full list still takes the chosen place, in its last slot.
  if (r->count >= kPlaceRegionPlaces && (!chosen || r->chosen >= 0)) return 0;
  const int32_t at = r->count < kPlaceRegionPlaces ? r->count++ : kPlaceRegionPlaces - 1;
  MapPointF p{};
  // Converted once here, so that PlaceRegion_Takes can compare with its x and y directly.
  g_dlg.api->Map_LonLatToMap(k->map, &p.x, &p.y, c->lon, c->lat);
  r->places[at] = p;
  if (chosen) r->chosen = at;
  return 0;
}

}  // namespace

QueryKey PlaceRegion_CurrentKey() {
  QueryKey key{};
  QueryKey_Reset(&key);
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (host && host->currentMap) key = host->currentMap->key;
  return key;
}

// The low byte is the rank and the next two bytes are the order: 0x012305 gives rank 0x05 and
// order 0x0123. The other fields come from the current map's key.
QueryKey PlaceRegion_KeyOfCode(int32_t code) {
  QueryKey key = PlaceRegion_CurrentKey();
  key.rank = static_cast<uint8_t>(code & 0xFF);
  key.order = static_cast<uint16_t>((code >> 8) & 0xFFFF);
  return key;
}

void PlaceRegion_Begin(PlaceRegion* r, MapHandle map, const QueryKey& place) {
  std::memset(r->code, 0xFF, sizeof r->code);
  // Set before the early returns below, each of which thus leaves a region that takes everything.
  r->chosen = -1;
  r->count = 0;
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (place.rank == kQueryNoByte && place.order == kQueryNoWord) return;
  if (!host || !map || !g_dlg.api || !host->mapListOpen || !host->mapListEnumerate || !host->mapListClose) return;
  QueryCursor* cursor = nullptr;
  int32_t entries = 0;
  if (host->mapListOpen(&entries, &cursor) < 0 || !cursor) return;
  QueryKey key{};
  key.kind = kQueryKindList;
  QueryKey_Reset(&key);
  key.mapId = place.mapId;
  Collect collect{r, map, place.rank, place.order};
  host->mapListEnumerate(&key, cursor, "", OnPlace, &collect);
  host->mapListClose(&cursor);
  if (r->chosen < 0) {
    r->count = 0;
    return;
  }
  r->code[0] = place.rank;
  r->code[1] = static_cast<uint8_t>(place.order & 0xFF);
  r->code[2] = static_cast<uint8_t>(place.order >> 8);
}

// Squared distances are enough for comparing. With the chosen place at (0,0) and another at
// (10,0), x = 4 is taken (16 against 36) and x = 6 refused; a tie at x = 5 is taken.
bool PlaceRegion_Takes(const PlaceRegion* r, float x, float y) {
  if (r->chosen < 0) return true;
  auto squared = [&](const MapPointF& p) {
    const float dx = p.x - x, dy = p.y - y;
    return dx * dx + dy * dy;
  };
  const float mine = squared(r->places[r->chosen]);
  for (int32_t i = 0; i < r->count; ++i)
    if (i != r->chosen && squared(r->places[i]) < mine) return false;
  return true;
}

const uint8_t* PlaceRegion_Code(const PlaceRegion* r) { return r->chosen >= 0 ? r->code : nullptr; }
