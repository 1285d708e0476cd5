// The stop-list editor: up to five stops (start, vias, destination) kept in
// Waypath's two lists, taken from the navigator's route or picked in the
// search dialogs, reordered and deleted on panel buttons, and committed to
// the navigator, which plans the route. Rows are panel buttons "BusWP_E_Lnn"
// drawn with their stop's icon and name; a row menu of edit buttons slides
// along the selected row.
//
// Every edit checks the selection against the count; names are copied into
// their fields cut and terminated. Saving and importing lists are in
// stop_list_dialogs.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/blit.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/screen_effects.h"
#include "plugins/waypath/waypath.h"

namespace {

// These lengths exclude the terminator: ToRouteStop passes kRowNameChars + 1, so 32 bytes of a
// record's field are available, 31 of them text.
constexpr int32_t kRowNameChars = 31;  // a route-stop record keeps 31 characters and its zero
constexpr int32_t kViaRecords = 10;
// Records run start, destination, then vias, so a via number i from 0 to 9 sits in record 2 + i,
// from 2 to 11. The destination comes before the vias here but last in a StopList, and both
// directions of copying must reorder.
constexpr int32_t kStartRecord = 0, kDestinationRecord = 1, kFirstViaRecord = 2;
// One start, three vias and one destination fill the editor's five rows; further vias of the route
// are not taken.
constexpr int32_t kMaxTakenVias = 3;
constexpr COLORREF kIconKey = 0x808000;
// The values equal the Win32 text flags DT_SINGLELINE (32) and DT_VCENTER (4), with DT_CENTER (1)
// or DT_RIGHT (2) added for the last two.
constexpr UINT kTextLeft = 36, kTextCentre = 37, kTextRight = 38;
constexpr int32_t kDefaultTextSize = 16;
// The place-name lookup of the GPS position: mode and record.
constexpr int32_t kPlaceNameMode = -200;
constexpr int32_t kPlaceRecordBytes = 84;
// The name runs from byte 4 to the record's end; with byte 83 forced to zero by
// StopList_TakeRoute, at most 79 characters remain.
constexpr int32_t kPlaceRecordName = 4;
// The selection record's name field.
constexpr size_t kSelectionName = 128;
// Dialog codes after which a picked place is appended.
struct CodeRange {
  // Both ends belong to the range, so a single code is written as a pair of equal numbers.
  int32_t first, last;
};
constexpr CodeRange kPickDialogs[] = {
    {4, 4},         {7, 135},       {138, 138},     {146, 275},     {286, 286},     {288, 288},
    {290, 290},     {10006, 10134}, {10139, 10139}, {10145, 10274}, {10285, 10285}, {10287, 10287},
    {10289, 10289},
};

WaypathState* State() { return Waypath_State(); }

// Copies at most size - 1 characters of text (and at most textMax of it),
// then a terminator.
void CopyText(char* field, size_t size, const char* text, size_t textMax = SIZE_MAX) {
  // No field or no room means nothing is written. A null text leaves the field empty, and the copy
  // is then skipped so that null never reaches memcpy. textMax is for sources that may fill their
  // array without a terminator: it stops strnlen at the array's end.
  if (!field || size == 0) return;
  size_t n = text ? strnlen(text, std::min(size - 1, textMax)) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

// The panel's route-stop records: start, destination, ten vias.
RoutePointRecord* RouteStops() {
  // The pointer leads into the panel's own page table, so whatever is written through it changes
  // the navigator's records at once. Null when the panel or its table is absent.
  OprtShared* panel = Waypath_Panel();
  return panel && panel->pageTable ? panel->pageTable->tail.routePoints : nullptr;
}

const BaseApiRecord* Base() { return reinterpret_cast<const BaseApiRecord*>(Waypath_Query(SVC_BASE_RECORD)); }

// An empty name is what marks a via record as free; StopList_CommitRoute frees all ten by emptying
// their names before it writes new ones.
bool ViaInUse(const RoutePointRecord& r) { return r.name[0] != '\0'; }

// The grid position and map index go along with the coordinates, so that FromRouteStop can later
// take the record back without another map lookup.
void ToRouteStop(const StopEntry& e, RoutePointRecord* r) {
  CopyText(r->region, kRowNameChars + 1, e.region);
  CopyText(r->name, kRowNameChars + 1, e.name);
  r->lon = e.lon;
  r->lat = e.lat;
  r->x = e.gridX;
  r->y = e.gridY;
  r->mapIndex = e.mapIndex;
}

void FromRouteStop(RoutePointRecord* r, StopEntry* e) {
  // A negative map index means the record's region and grid are not worked out yet. They are
  // looked up from its position and written back to the panel's record, so a later read finds them
  // there. The lookup goes through a separate probe because StopEntry_SetPosition empties the
  // name, which must survive in the record.
  if (r->mapIndex < 0) {
    StopEntry probe{};
    StopEntry_SetPosition(r->lon, r->lat, &probe);
    r->mapIndex = probe.mapIndex;
    CopyText(r->region, sizeof r->region, probe.region);
    r->x = probe.gridX;
    r->y = probe.gridY;
  }
  *e = StopEntry{};
  e->lon = r->lon;
  e->lat = r->lat;
  e->gridX = r->x;
  e->gridY = r->y;
  CopyText(e->name, sizeof e->name, r->name, sizeof r->name);
  CopyText(e->region, sizeof e->region, r->region, sizeof r->region);
  e->mapIndex = r->mapIndex;
}

void SetType(OprtButton* b, bool live) { b->type = live ? 1 : -1; }

// A row number "nn" after "E_L", or -1.
int32_t RowNumber(const char* suffix) {
  // "E_L02_L40" gives 2. Names such as "E_LineUp" or "E_LJ_Save" share the prefix but have no
  // digit in fourth place, so they give -1 and are never taken for rows.
  if (std::strncmp(suffix, "E_L", 3) != 0) return -1;
  const char a = suffix[3], b = suffix[4];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

bool Is(const char* suffix, const char* name) { return std::strcmp(suffix, name) == 0; }

// Whole names are compared, so "E_LineMenuHide2" and "E_LineMenuShow2" stay outside this group and
// are not moved with the band.
bool IsRowMenuItem(const char* suffix) {
  return Is(suffix, "E_LineSetDest") || Is(suffix, "E_LineUp") || Is(suffix, "E_LineDown") ||
         Is(suffix, "E_LineDel") || Is(suffix, "E_LineMenuHide") || Is(suffix, "E_LineBK");
}

// A row-menu button centred on the selected row's band while the menu shows.
void PlaceOnBand(const WaypathState* s, OprtButton* b) {
  // The button is switched off while the menu is hidden, and its rectangle is then left as it was.
  b->enabled = s->rowMenuState == kRowMenuShown ? 1 : -1;
  if (s->rowMenuState != kRowMenuShown) return;
  // Sums are made in 64 bits and checked before narrowing back to LONG. A band from 100 to 160 and
  // a button 40 high give a top of 100 + (60 - 40) / 2 = 110 and a bottom of 150; a button taller
  // than the band overhangs it equally on both sides.
  const int64_t rowTop = s->rowMenuRect.top, rowBottom = s->rowMenuRect.bottom;
  const int64_t height = static_cast<int64_t>(b->rect.bottom) - b->rect.top;
  const int64_t top = rowTop + ((rowBottom - rowTop) - height) / 2;
  if (top < INT32_MIN || top + height > INT32_MAX) return;
  b->rect.top = static_cast<LONG>(top);
  b->rect.bottom = static_cast<LONG>(top + height);
}

void HideRowMenu(WaypathState* s) { s->rowMenuState = kRowMenuHidden; }

// The row-menu slide after a release: the band moves in steps of a third
// of a row, one frame each: the whole window (map and panel) painted
// offscreen, then copied to the window in one block.
void RowMenu_Slide(WaypathState* s, OprtButton* pressed) {
  // Only s->rowMenuRect is moved here; PlaceOnBand positions the menu's buttons from it. slideCode
  // has to stay set until the loop ends, because StopList_ButtonState would otherwise snap the
  // band to the selected row in the middle of the slide.
  const int32_t code = s->slideCode;
  const int64_t d = static_cast<int64_t>(s->rowMenuRect.bottom) - s->rowMenuRect.top;
  // Up and down travel one band height; a pressed row gives the distance between the two centres.
  // For a band from 100 to 160 and a row from 220 to 280 that is 250 - 130 = 120. The two "stay"
  // codes leave the distance at 0 and draw no frame.
  int64_t distance = 0;
  if (code == kSlideDown) distance = d;
  else if (code == kSlideUp) distance = -d;
  else if (code == kSlideToRow && pressed)
    distance = (static_cast<int64_t>(pressed->rect.top) + pressed->rect.bottom) / 2 -
               (static_cast<int64_t>(s->rowMenuRect.top) + s->rowMenuRect.bottom) / 2;
  const int64_t step = d / 3;
  // A band less than 3 high gives a step of 0, with which the loop below would never end.
  if (distance != 0 && step > 0 && s->rowMenuState == kRowMenuShown) {
    OffscreenCtx* ctx = OffscreenCtx_Create(0, 1);
    if (ctx) {
      // The limit also bounds the number of frames: a window 480 high and a band of 60 allow 540,
      // which is 27 steps of 20.
      const int64_t limit = ctx->client.bottom - ctx->client.top + d;  // a slide never leaves the window far
      if (distance > limit) distance = limit;
      if (distance < -limit) distance = -limit;
      const int64_t top0 = s->rowMenuRect.top;
      uint32_t start = 0;
      Fx_WaitFrame(&start, -1);
      Fx_SetBusy(1);
      const int64_t sign = distance > 0 ? 1 : -1;
      // Tops are computed from top0 each time, so nothing accumulates. With a height of 61 the
      // step is 20 and the slide ends at 60, one short; the selected row's own rectangle settles
      // the band once slideCode is cleared.
      for (int64_t moved = step; moved <= sign * distance; moved += step) {
        s->rowMenuRect.top = static_cast<LONG>(top0 + sign * moved);
        s->rowMenuRect.bottom = static_cast<LONG>(top0 + sign * moved + d);
        // Painting comes before the wait and the copy after it, so the time spent painting does
        // not fall between the wait and the frame's appearance.
        OffscreenCtx_PaintWindow(ctx);
        Fx_WaitFrame(&start, 10);
        OffscreenCtx_Present(ctx);
        Fx_CountFrame();
      }
      Fx_SetBusy(0);
    }
    OffscreenCtx_Free(ctx);
  }
  // Cleared on every path, even when nothing moved, since the band follows the selected row only
  // while no slide is set.
  s->slideCode = kSlideNone;
}

bool InPickList(int32_t code) {
  // Code 135 is accepted as the end of a range, while 136 and 137 fall between two ranges and are
  // refused.
  for (const CodeRange& r : kPickDialogs)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

}  // namespace

// Switches to the first list and replaces its stops. Without the navigator's shared data the list
// is left empty and the result is still 1; 0 means only that there is no state record.
int32_t StopList_TakeRoute() {
  WaypathState* s = State();
  if (!s) return 0;
  s->current = &s->lists[0];
  s->listSelector = 0;
  StopList* list = s->current;
  list->count = 0;
  const BaseApiRecord* base = Base();
  RoutePointRecord* stops = RouteStops();
  if (!base || !base->shared) return 1;
  const RouteRecord* route = base->shared->route;
  const GpsRecord* gps = base->shared->gps;
  // A route without legs, or one whose stop records cannot be reached, falls through to the GPS
  // position.
  if (route && route->legCount > 0 && stops) {
    FromRouteStop(&stops[kStartRecord], &list->entries[list->count++]);
    // The start already counts as one, so the limit of four entries keeps the fifth for the
    // destination. If vias 0, 2, 5 and 7 are in use, the first three are taken and 7 is left out.
    for (int32_t i = 0; i < kViaRecords && list->count < kMaxTakenVias + 1; ++i)
      if (ViaInUse(stops[kFirstViaRecord + i]))
        FromRouteStop(&stops[kFirstViaRecord + i], &list->entries[list->count++]);
    FromRouteStop(&stops[kDestinationRecord], &list->entries[list->count++]);
  } else if (gps && gps->status == 'A') {
    // The list then holds a single stop, the present position, ready to have others added after
    // it.
    StopEntry& e = list->entries[list->count++];
    e = StopEntry{};
    // This has to precede the naming below: it empties the name and supplies the map index that
    // the lookup's condition needs.
    StopEntry_SetPosition(gps->lon, gps->lat, &e);
    const MapCatalog* catalog = base->shared->catalog;
    auto placeName = reinterpret_cast<SvcPlaceNameAtFn>(Waypath_Query(SVC_PLACE_NAME_AT));
    uint8_t record[kPlaceRecordBytes] = {};
    if (placeName && catalog && e.mapIndex >= 0 && e.mapIndex == catalog->currentIndex &&
        placeName(kPlaceNameMode, gps->lon, gps->lat, 1, record) > 0) {
      // The last byte is forced to zero so that the text ends inside the record whatever the
      // service wrote.
      record[kPlaceRecordBytes - 1] = 0;
      CopyText(e.name, sizeof e.name, reinterpret_cast<const char*>(record + kPlaceRecordName));
    }
    // The stop must not stay nameless: if it is later moved between two others, its via record
    // would count as free.
    if (!e.name[0]) CopyText(e.name, sizeof e.name, "GPS");
  }
  // The selection survives from the earlier list and may now lie past the end: 4 with two stops
  // left becomes 1.
  if (list->selected >= list->count) list->selected = list->count > 0 ? list->count - 1 : 0;
  return 1;
}

// Only the first list can be committed. Everything needed is checked before the first write, so a
// refusal leaves the navigator's records untouched. A list of fewer than two stops is no route and
// returns 1 without any change.
int32_t StopList_CommitRoute() {
  WaypathState* s = State();
  StopList* list = s ? s->current : nullptr;
  if (!list || s->listSelector == 1) return 0;
  if (list->count <= 1 || list->count > kWaypathStops) return 1;
  RoutePointRecord* stops = RouteStops();
  const BaseApiRecord* base = Base();
  if (!stops || !base || !base->api || !base->shared || !base->shared->view) return 0;
  MapView* view = base->shared->view->mainView;
  if (!view) return 0;
  // All ten vias are freed first; otherwise vias of a longer earlier route would remain after the
  // new ones and be sent below.
  for (int32_t i = 0; i < kViaRecords; ++i) {
    stops[kFirstViaRecord + i].name[0] = '\0';
    stops[kFirstViaRecord + i].mapIndex = -1;
  }
  ToRouteStop(list->entries[0], &stops[kStartRecord]);
  ToRouteStop(list->entries[list->count - 1], &stops[kDestinationRecord]);
  // Entry k goes to record 2 + k - 1. With four stops, entries 1 and 2 fill records 2 and 3, while
  // entry 3 has gone to record 1 as the destination.
  for (int32_t k = 1; k < list->count - 1; ++k) ToRouteStop(list->entries[k], &stops[kFirstViaRecord + k - 1]);
  const BaseApiTable* api = base->api;
  // The old route is cleared before the new points are given. They are sent from the records just
  // written, the vias in list order.
  api->Api_ClearRoute(view);                                                            // slot 142
  api->Api_SetStart(view, stops[kStartRecord].lon, stops[kStartRecord].lat);            // slot 137
  api->Api_SetDestination(view, stops[kDestinationRecord].lon, stops[kDestinationRecord].lat);  // 136
  for (int32_t i = 0; i < kViaRecords; ++i) {
    const RoutePointRecord& via = stops[kFirstViaRecord + i];
    if (ViaInUse(via)) api->Api_SetWaypoint(view, via.lon, via.lat);  // slot 138
  }
  return 1;
}

// Direction is -1 for up and 1 for down. The selection follows the moved stop: from row 2, -1
// exchanges rows 1 and 2 and selects 1. A move past either end changes nothing but still returns
// 1, as 0 is kept for a missing list.
int32_t StopList_Swap(int32_t direction) {
  WaypathState* s = State();
  StopList* list = s ? s->current : nullptr;
  if (!list) return 0;
  const int32_t i = list->selected, j = i + direction;
  if (i < 0 || i >= list->count || j < 0 || j >= list->count || (direction != 1 && direction != -1)) return 1;
  const StopEntry t = list->entries[i];
  list->entries[i] = list->entries[j];
  list->entries[j] = t;
  list->selected = j;
  return 1;
}

int32_t StopList_Delete() {
  WaypathState* s = State();
  StopList* list = s ? s->current : nullptr;
  if (!list) return 0;
  const int32_t i = list->selected;
  if (i < 0 || i >= list->count) return 1;
  // Later stops move up one place and the freed last slot is blanked. The selection keeps its
  // number and so passes to the next stop, unless the last row went: deleting row 2 of three
  // selects row 1. An emptied list also hides the row menu, which has no row left to lie on.
  for (int32_t k = i; k + 1 < list->count; ++k) list->entries[k] = list->entries[k + 1];
  list->entries[--list->count] = StopEntry{};
  if (list->count == 0) {
    list->selected = 0;
    HideRowMenu(s);
  } else if (list->selected >= list->count) {
    list->selected = list->count - 1;
  }
  return 1;
}

int32_t StopList_SetDestination() {
  WaypathState* s = State();
  StopList* list = s ? s->current : nullptr;
  if (!list) return 0;
  const int32_t i = list->selected;
  if (i < 0 || i >= list->count) return 1;
  // The stop is taken out and put back at the end, the others keeping their order: A B C D with B
  // selected becomes A C D B, and the old destination D turns into a via.
  const StopEntry moved = list->entries[i];
  for (int32_t k = i; k + 1 < list->count; ++k) list->entries[k] = list->entries[k + 1];
  list->entries[list->count - 1] = moved;
  list->selected = list->count - 1;
  return 1;
}

int32_t StopList_Select(int32_t row) {
  WaypathState* s = State();
  StopList* list = s ? s->current : nullptr;
  if (!list) return 0;
  // A row number outside the list keeps the old selection; the menu is shown in either case.
  if (row >= 0 && row < list->count) list->selected = row;
  s->rowMenuState = kRowMenuShown;
  return 1;
}

// Returns 1 for each name the editor knows, even where the button is left as it is, and 0 for a
// name that is not the editor's.
int32_t StopList_ButtonState(OprtButton* b, const char* suffix) {
  WaypathState* s = State();
  StopList* list = StopList_Current();
  if (!s || !list || !b || !suffix) return 0;
  const int32_t count = list->count;
  if (Is(suffix, "E_PrevPage") || Is(suffix, "E_NextPage")) {
    SetType(b, false);
  } else if (Is(suffix, "E_LJ_Save")) {
    // Saving takes the navigator's route: live once it has a destination.
    const RoutePointRecord* stops = RouteStops();
    SetType(b, stops && stops[kDestinationRecord].name[0] != '\0');
  } else if (Is(suffix, "E_LJ_Import")) {
  } else if (Is(suffix, "E_Add")) {
    SetType(b, count < kWaypathStops);
  } else if (Is(suffix, "E_OK")) {
    // The same bound as in StopList_CommitRoute: a start and a destination at least.
    SetType(b, count >= 2);
  } else if (Is(suffix, "E_Ret") || Is(suffix, "E_Edit_LJ") || Is(suffix, "E_Edit_XC") ||
             Is(suffix, "E_LineMenuHide2")) {
  } else if (Is(suffix, "E_LineMenuShow2")) {
    SetType(b, s->rowMenuState == kRowMenuHidden && count > 0);
  } else if (IsRowMenuItem(suffix)) {
    // Placing comes first because "E_LineBK" then hands its placed rectangle back as the band, on
    // which the row menu's buttons asked about afterwards are centred.
    PlaceOnBand(s, b);
    if (Is(suffix, "E_LineSetDest")) SetType(b, count > 0);
    else if (Is(suffix, "E_LineUp")) SetType(b, list->selected >= 1 && list->selected < count);
    else if (Is(suffix, "E_LineDown")) SetType(b, list->selected >= 0 && list->selected < count - 1);
    else if (Is(suffix, "E_LineDel")) SetType(b, count >= 1);
    else if (Is(suffix, "E_LineBK")) s->rowMenuRect = b->rect;
  } else if (const int32_t row = RowNumber(suffix); row >= 0) {
    SetType(b, row < count);
    if (row == list->selected && row < count) {
      b->checked = 1;
      // Only top and bottom are taken from the row; the band's left and right come from
      // "E_LineBK". During a slide the band belongs to RowMenu_Slide.
      if (s->rowMenuState == kRowMenuShown && s->slideCode == kSlideNone) {
        s->rowMenuRect.top = b->rect.top;
        s->rowMenuRect.bottom = b->rect.bottom;
      }
    } else {
      b->checked = -1;
    }
  } else {
    return 0;
  }
  return 1;
}

// Returns 1 once the name is recognised, whatever the action's own result. The adding flag links
// "E_Add" to Waypath_OnDialogClosed, which appends nothing unless it is set; "E_OK" and "E_Ret"
// both drop it.
int32_t StopList_OnButton(const char* suffix, OprtButton* button) {
  WaypathState* s = State();
  if (!s || !suffix) return 0;
  if (Is(suffix, "E_Edit_LJ")) {
    StopList_TakeRoute();
  } else if (Is(suffix, "E_Edit_XC")) {
    // While the second list is current, listSelector 1 makes StopList_CommitRoute refuse, so
    // "E_OK" does not plan a route from it.
    s->current = &s->lists[1];
    s->listSelector = 1;
  } else if (Is(suffix, "E_LJ_Save")) {
    // The navigator's route is what is saved: taken into the first list.
    StopList_TakeRoute();
    StopList_OpenSave(button);
  } else if (Is(suffix, "E_LJ_Import")) {
    StopList_OpenImport(button);
  } else if (Is(suffix, "E_Add")) {
    StopList* list = StopList_Current();
    if (list && list->count < kWaypathStops) s->adding = 1;
  } else if (Is(suffix, "E_OK")) {
    s->adding = 0;
    HideRowMenu(s);
    StopList_CommitRoute();
  } else if (Is(suffix, "E_Ret")) {
    s->adding = 0;
    HideRowMenu(s);
  } else if (Is(suffix, "E_PrevPage") || Is(suffix, "E_NextPage") || Is(suffix, "E_LineBK")) {
  } else if (Is(suffix, "E_LineSetDest")) {
    StopList_SetDestination();
  } else if (Is(suffix, "E_LineUp")) {
    StopList_Swap(-1);
  } else if (Is(suffix, "E_LineDown")) {
    StopList_Swap(1);
  } else if (Is(suffix, "E_LineDel")) {
    StopList_Delete();
  } else if (Is(suffix, "E_LineMenuShow2")) {
    const StopList* list = StopList_Current();
    if (list && list->count > 0) s->rowMenuState = kRowMenuShown;
  } else if (Is(suffix, "E_LineMenuHide2") || Is(suffix, "E_LineMenuHide")) {
    HideRowMenu(s);
  } else if (const int32_t row = RowNumber(suffix); row >= 0) {
    // Called for its effect: it sets the current list if there is none yet, without which
    // StopList_Select would do nothing.
    StopList_Current();
    StopList_Select(row);
  } else {
    return 0;
  }
  return 1;
}

int32_t StopList_OnRelease(const char* suffix, OprtButton* button) {
  WaypathState* s = State();
  if (!s || !suffix) return 0;
  int32_t code;
  if (Is(suffix, "E_LineSetDest")) code = kSlideStayDest;
  else if (Is(suffix, "E_LineUp")) code = kSlideUp;
  else if (Is(suffix, "E_LineDown")) code = kSlideDown;
  else if (Is(suffix, "E_LineDel")) code = kSlideStayDelete;
  else if (RowNumber(suffix) >= 0) code = kSlideToRow;
  else if (Is(suffix, "E_Ret") || Is(suffix, "E_PrevPage") || Is(suffix, "E_NextPage")) return 1;
  else return 0;
  // The code is stored before the slide starts and RowMenu_Slide clears it at its end, so it is
  // set only while frames are being drawn.
  s->slideCode = code;
  RowMenu_Slide(s, button);
  return 1;
}

// True means that the name is a row's, even if nothing was drawn because the row lies past the
// last stop; false means that it is not a row.
bool StopList_DrawRowIfRow(HDC dc, OprtButton* b, const char* suffix) {
  WaypathState* s = State();
  const int32_t row = suffix ? RowNumber(suffix) : -1;
  if (row < 0) return false;
  const StopList* list = StopList_Current();
  if (!s || !list || !b || row >= list->count) return true;
  RECT text = b->rect;
  UINT format = kTextLeft;
  // Layout: position 6 the letter, from 7 the icon column's width.
  const size_t length = std::strlen(suffix);
  const char letter = length > 6 ? suffix[6] : '\0';
  const int32_t h = length > 7 ? std::atoi(suffix + 7) : 0;
  const int32_t width = static_cast<int32_t>(b->rect.right - b->rect.left);
  const int32_t column = h > 0 && h < width ? h : 0;
  int32_t iconLeft = 0, iconWidth = width;  // relative to the button
  // For "E_L02_L40" on a button 300 wide, the icon gets the left 40 and the text the other 260. R
  // mirrors this, M keeps the icon left and centres the text in the rest, and any other letter
  // centres the icon across the whole button. A width of 0, or one not smaller than the button,
  // gives no column.
  if (letter == 'L' || letter == 'M') {
    iconWidth = column;
    text.left += column;
    if (letter == 'M') format = kTextCentre;
  } else if (letter == 'R') {
    iconLeft = width - column;
    iconWidth = column;
    text.right -= column;
    format = kTextRight;
  }
  // The icon: a square of the strip's height, centred in its column.
  const int32_t side = s->stripHeight;
  if (s->stripHeader && side > 0 && s->stripWidth >= side) {
    // The strip holds square icons side by side. The last stop takes the strip's last icon
    // whatever its row; a lone stop takes the first. With icons of 32 in a strip of 160, three
    // stops use offsets 0, 32 and 128.
    const int32_t offset = row == list->count - 1 && list->count > 1 ? s->stripWidth - side : side * row;
    if (offset >= 0 && offset + side <= s->stripWidth) {
      const int32_t x = b->rect.left + iconLeft + (iconWidth - side) / 2;
      const int32_t y = b->rect.top + (static_cast<int32_t>(b->rect.bottom - b->rect.top) - side) / 2;
      kit::Gfx_BlitToDC(dc, x, y, side, side, s->stripHeader, s->stripBitmap, offset, 0, SRCCOPY, 1, kIconKey);
    }
  }
  text.top += 2;
  text.right -= 4;
  text.bottom -= 4;
  const StopEntry& e = list->entries[row];
  // The four extra bytes are for the space, the two brackets and the terminator.
  char line[kStopPlaceName + kStopRegionName + 4];
  std::snprintf(line, sizeof line, "%s [%s]", e.name, e.region);
  auto draw = reinterpret_cast<SvcDrawTextFn>(Waypath_Query(SVC_DRAW_TEXT));
  int32_t page = 0;
  auto current = reinterpret_cast<SvcGetCurrentButtonFn>(Waypath_Query(SVC_GET_CURRENT_BUTTON));
  if (current) current(&page, nullptr);
  const OprtPage* record = Waypath_PageRecord(page);
  // Without a page record the row is still drawn, in size 16 and black.
  const int32_t size = record ? record->captionSize : kDefaultTextSize;
  const COLORREF colour = record ? (row == list->selected ? record->focusCaptionColour : record->captionColour) : 0;
  if (draw && text.right > text.left && text.bottom > text.top)
    draw(dc, line, static_cast<int32_t>(std::strlen(line)), &text, format, size, colour, 0);
  return true;
}

// Returns -1 when the dialog is not the editor's concern: no add is pending or the code is not a
// picking dialog's. A dialog closed without a choice returns 1 and keeps the add pending, so a
// later pick is still appended.
int32_t Waypath_OnDialogClosed(intptr_t result, int32_t code) {
  WaypathState* s = State();
  if (!s || !s->adding) return -1;
  if (!InPickList(code)) return -1;
  if (result != 1) return 1;
  StopList* list = s->current;
  const BaseApiRecord* base = Base();
  const char* selection = reinterpret_cast<const char*>(Waypath_Query(SVC_SELECTION_RECORD));
  if (list && base && base->shared && base->shared->display && selection && list->count < kWaypathStops) {
    const DisplayBlock* display = base->shared->display;
    const float lon = display->cursorLon, lat = display->cursorLat;
    // Only the last stop is compared, and exactly. Picking B again after A, B adds nothing, but
    // picking A again does, so a route may return to an earlier place.
    const bool repeat = list->count > 0 && list->entries[list->count - 1].lon == lon &&
                        list->entries[list->count - 1].lat == lat;
    if (!repeat) {
      StopEntry& e = list->entries[list->count];
      e = StopEntry{};
      // The name is copied after this call, which empties it.
      StopEntry_SetPosition(lon, lat, &e);
      CopyText(e.name, sizeof e.name, selection, kSelectionName);
      // The new entry's index is the old count: with two stops it is 2, which becomes the
      // selection as the count goes to 3.
      list->selected = list->count++;
    }
  }
  // One press of "E_Add" covers one pick, even when the place was a repeat or the list was full.
  s->adding = 0;
  return 1;
}
