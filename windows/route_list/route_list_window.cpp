/*
 * Runs the route list as a modal window over the map. RouteList_DoModal makes the window,
 * RouteList_Open loads layout, images and rows, and the message loop then hands paints, taps and
 * drags to AfterDispatch, because the window procedure answers them with 0. Presses find their
 * work in kActions. The rows and the layout live in RouteListState under its busy flag. Button
 * actions run with that flag already held, so they rebuild through FillHeld; RouteList_Fill would
 * wait for a flag its own thread holds.
 */
#include "windows/route_list/route_list_window.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/skin_source.h"
#include "common/skin_window.h"
#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/pkg.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kCoreStripKey = 0x00808000;  // the core's route-point strip
constexpr int32_t kCopyAll = 2;    // blit mode: every pixel
constexpr int32_t kKeyedCopy = 1;  // blit mode: all but the key colour
constexpr DWORD kInvert = 0x005A0049;  // PATINVERT: a press without a pressed picture
constexpr UINT kDistanceFlags = 36;    // DT_SINGLELINE | DT_VCENTER
constexpr UINT kRightToLeftFlags = 38;  // and DT_RIGHT, for code page 1256
constexpr int32_t kArabicCodePage = 1256;
constexpr char kEmptyRoad[] = "--";
constexpr char kStartEnd[] = "RouteList_P_StartEnd";

// std::atomic_ref needs a non-const word; the cast only lets words of const records be read, and
// nothing is written through it.
int32_t Load(const int32_t& word) { return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(); }
void Store(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value); }

// Clearing the whole record leaves a null bitmap, which the drawing code tests before it uses an
// image.
void FreeImage(RouteListState* s, RouteListImage* image) {
  Skin_FreeImage(s->api, &image->header, &image->bitmap);
  *image = RouteListImage{};
}

// Reads through the open package and the chosen skin folder, so it must run after
// Skin_ChooseFolder and before RouteList_Open closes the package.
bool LoadImage(RouteListState* s, const char* name, const char* suffix, RouteListImage* image) {
  const SkinSource source{s->api, &s->package, s->imageDc, s->skinFolder};
  return Skin_LoadImage(source, name, suffix, &image->header, &image->bitmap, &image->width, &image->height);
}

HWND MapWindow(const RouteListState* s) { return s->shared->view->mapWindow; }

int32_t ViewCommand(RouteListState* s, int32_t command, int32_t phase, int32_t x, int32_t y) {
  const RouteListWindow* w = s->handle->window;
  return s->api->Api_ViewCommand(s->shared->view->mainView, command, phase, x, y, w->drawMap,
                                 w->paintOverlay, w->hookUser);  // slot 34
}

// The step a row names, or null when the route no longer holds it.
const RouteStep* StepOf(const RouteListState* s, const RouteListRow& row) {
  // The live route may have changed since the rows were built, so leg and step are checked against
  // both its counts and its array sizes on every use. A row with step -1 also ends in null.
  const RouteRecord* route = s->shared->route;
  if (row.leg < 0 || row.leg >= kRouteLegs || row.leg >= route->legCount) return nullptr;
  const RouteResult& leg = route->legs[row.leg];
  if (!leg.steps || row.step < 0 || row.step >= leg.stepCount || row.step >= kLegSteps) return nullptr;
  return &leg.steps[row.step];
}

// With 6 rows per page, slot 3 of page 2 is row 15. The result may lie past the last row, so
// callers compare it with rowCount.
int32_t RowIndex(const RouteListState* s, int32_t k) {
  return s->layout.page * s->layout.rowsPerPage + k;
}

// The source y is fixed at 0: strips hold their cells side by side, and sx picks the cell.
void Blit(HDC dc, const RECT& at, const RouteListImage& image, int32_t sx, int32_t w, int32_t h,
          int32_t mode, COLORREF key) {
  kit::Gfx_BlitToDC(dc, at.left, at.top, w, h, image.header, image.bitmap, sx, 0, SRCCOPY, mode, key);
}

// The turn icon of a row at its rectangle.
void DrawIcon(RouteListState* s, HDC dc, const RouteListSlot& slot, RouteListRow& row) {
  // The leg is not checked here: DrawRows calls this only after StepOf has found the row's step.
  const RouteRecord* route = s->shared->route;
  const RouteResult& leg = route->legs[row.leg];
  const bool first = row.step == 0;
  const bool last = row.step == leg.stepCount - 1;
  if (first || last) {
    // A local copy, so the core's strip taken below never enters the layout and RouteList_Close
    // cannot free a bitmap the route record owns.
    RouteListImage strip = s->layout.startEnd;
    COLORREF key = kWhite;
    if (!strip.bitmap && route->flagBitmap && route->flagDib) {
      strip = RouteListImage{route->flagDib, route->flagBitmap, s->api->Bitmap_Width(route->flagDib),
                             s->api->Bitmap_Height(route->flagDib)};  // slots 61, 62
      key = kCoreStripKey;
    }
    // Cells are squares as wide as the strip is high. In a strip of 96 by 24, the first step of
    // leg 0 takes x 0, that of leg 2 takes x 48, and a leg's last step takes the rightmost cell at
    // 72.
    const int32_t h = strip.height;
    if (!strip.bitmap || h <= 0) return;
    int32_t sx = 0;
    if (last) sx = strip.width - h;
    else if (row.leg > 0) sx = h * row.leg;
    // A leg with no cell of its own in the strip gets no icon, rather than pixels from beyond its
    // edge.
    if (sx < 0 || sx + h > strip.width) return;
    Blit(dc, slot.icon, strip, sx, h, h, kKeyedCopy, key);
    return;
  }
  const RouteListImage& strip = s->layout.strips[row.strip & 1];
  // The icon is computed when the row is first painted and kept in the row. When the navigator is
  // held elsewhere it stays unknown, and the next paint tries again.
  if (row.icon == kRouteListIconUnknown && !RouteList_TurnIcon(s->handle->base, &row)) return;
  const int32_t h = strip.height;
  if (!strip.bitmap || h <= 0 || row.icon < 0 || row.icon >= kRouteListIcons) return;
  // The whole cell must fit: icon 9 in a strip 24 high needs a width of at least 240.
  if ((row.icon + 1) * h > strip.width) return;
  Blit(dc, slot.icon, strip, row.icon * h, h, h, kKeyedCopy, kWhite);
}

void DrawRows(RouteListState* s, HDC dc) {
  RouteListLayout& l = s->layout;
  const BaseApiRecord* base = s->handle->base;
  for (int32_t k = 0; k < l.rowsPerPage; ++k) {
    const int32_t index = RowIndex(s, k);
    // Indexes rise with k, so the first one past the end finishes a partly filled last page.
    if (index < 0 || index >= s->rowCount) break;
    RouteListRow& row = s->rows[index];
    const RouteListSlot& slot = l.slots[k];
    const COLORREF colour = k == l.selected ? l.selectedColour : l.roadColour;
    const RouteStep* step = StepOf(s, row);
    if (step) {
      // One byte more than the field, zeroed beforehand, so a road name that fills its whole array
      // still ends in a zero.
      char name[sizeof step->roadName + 1] = {};
      std::memcpy(name, step->roadName, sizeof step->roadName);
      RECT r = slot.road;
      s->api->TextOut_DrawAnsi(base->engine, dc, name[0] ? name : kEmptyRoad, -1, &r, l.textFlags,
                               l.textHeight, colour, 0);  // slot 11
      if (row.length >= kRouteListShortestStep) {
        const char* distance = s->api->Guide_FormatDistance(base->nav, row.length);  // slot 8
        RECT d = slot.distance;
        if (distance)
          s->api->TextOut_DrawAnsi(base->engine, dc, distance, -1, &d, kDistanceFlags, l.textHeight,
                                   l.distanceColour, 0);
      }
    }
    // The mark is drawn even for a row without a step, which gets no name, distance or icon.
    const RouteListImage& mark = l.marks[row.avoid ? 1 : 0];
    if (mark.bitmap) Blit(dc, slot.mark, mark, 0, mark.width, mark.height, kKeyedCopy, kWhite);
    if (step) DrawIcon(s, dc, slot, row);
  }
}

void DrawButton(HDC dc, const RouteListButton& b) {
  if (!b.normal.bitmap) return;
  // Only drawMode 1 leaves white pixels out; any other value copies the full picture.
  const int32_t mode = b.drawMode == 1 ? kKeyedCopy : kCopyAll;
  Blit(dc, b.rect, b.normal, 0, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top, mode, kWhite);
}

// The rows rebuilt; the caller holds the busy flag.
void FillHeld(RouteListState* s) {
  RouteListWindow* w = s->handle->window;
  Store(w->refilling, 1);
  // Avoid marks, strip choices and computed icons go with the old rows, which is why ReRoute saves
  // the marks before it calls this.
  std::memset(s->rows, 0, sizeof s->rows);
  s->rowCount = RouteList_FillRows(*s->shared->route, s->rows, kRouteListRows);
  Store(w->refilling, 0);
}

// Button actions.
void ZoomIn(RouteListState* s, int32_t) { ViewCommand(s, kViewZoomIn, kPhaseStart, 0, 0); }
void ZoomOut(RouteListState* s, int32_t) { ViewCommand(s, kViewZoomOut, kPhaseStart, 0, 0); }
// Not the same as a null action: the button still takes its taps and shows its press, and on the
// map it keeps the tap from starting a drag.
void Nothing(RouteListState*, int32_t) {}

void LastPage(RouteListState* s, int32_t) {
  if (s->layout.page <= 0) return;
  // The page changes before the selection, because RouteList_SelectRow works out the row from the
  // current page. Going back selects the bottom slot, going forward the top one.
  --s->layout.page;
  RouteList_SelectRow(s, s->layout.rowsPerPage - 1);
}

void NextPage(RouteListState* s, int32_t) {
  if (!RouteList_HasNextPage(s->rowCount, s->layout.rowsPerPage, s->layout.page)) return;
  ++s->layout.page;
  RouteList_SelectRow(s, 0);
}

// Every marked row unmarked, its road's class factor given back.
void Default(RouteListState* s, int32_t) {
  // The flag stops a second run from starting inside the first. RouteList_ToggleAvoid flips the
  // mark, so only marked rows may be passed to it, or unmarked roads would become avoided.
  if (!kit::Busy_TryEnter(&s->defaultRunning)) return;
  for (int32_t i = 0; i < s->rowCount; ++i)
    if (s->rows[i].avoid) RouteList_ToggleAvoid(s, i);
  kit::Busy_Leave(&s->defaultRunning);
}

// The route planned again around the marked roads, and its rows.
void ReRoute(RouteListState* s, int32_t) {
  if (!kit::Busy_TryEnter(&s->rerouteRunning)) return;
  // The marks belong to roads: they stay with the rows of the roads kept.
  struct Mark {
    kit::ObjId road;
  };
  // As large as the row table, so one entry for each row always fits.
  Mark marks[kRouteListRows];
  int32_t count = 0;
  // Road ids are read before the replan, while the rows still match the route's steps. A marked
  // row whose step is gone drops out here.
  for (int32_t i = 0; i < s->rowCount; ++i)
    if (const RouteStep* step = StepOf(s, s->rows[i]); step && s->rows[i].avoid) marks[count++] = {step->roadId1};
  s->api->Api_ReplanAll(s->shared->view->mainView);  // slot 115
  FillHeld(s);
  // One road can return in several rows, and each of them gets the mark. The core is not told
  // again: only the list's own marks were lost in the rebuild.
  for (int32_t i = 0; i < s->rowCount; ++i)
    if (const RouteStep* step = StepOf(s, s->rows[i]))
      for (int32_t m = 0; m < count; ++m)
        if (marks[m].road == step->roadId1) s->rows[i].avoid = 1;
  // The new route may have fewer rows, so the old page might no longer exist.
  s->layout.page = 0;
  s->layout.selected = 0;
  InvalidateRect(MapWindow(s), nullptr, FALSE);
  kit::Busy_Leave(&s->rerouteRunning);
}

// Posting the message does not destroy the window: AfterDispatch sees it and ends the loop, and
// RouteList_DoModal destroys the window itself. It also lets the current press finish and release
// the busy flag first.
void Ok(RouteListState* s, int32_t) { PostMessageW(s->window, WM_DESTROY, 0, 0); }

// Indexed by the button's place in the layout: 0 and 1 zoom, 6 and 7 turn pages, 10 to 12 are
// unmark all, plan again and close. Reordering either side alone would swap the actions.
constexpr RouteListAction kActions[kRouteListButtons] = {
    ZoomIn, ZoomOut, Nothing, Nothing, Nothing, Nothing, LastPage, NextPage, Nothing, Nothing,
    Default, ReRoute, Ok};

void Paint(RouteListState* s) {
  // Validated even when the paint is then skipped; an invalid region would keep producing WM_PAINT
  // while the flag is held.
  Window_Validate(s->window);
  if (!kit::Busy_TryEnter(&s->busy)) return;  // a rebuild or a click paints again after
  RouteList_Draw(s);
  WindowSurface_Show(s->surface, s->window);
  kit::Busy_Leave(&s->busy);
}

// The sign must survive: during a captured drag the pointer can leave the window, and a low word
// of 0xFFFB means -5, not 65531.
int32_t PointX(LPARAM l) { return static_cast<int16_t>(LOWORD(l)); }
int32_t PointY(LPARAM l) { return static_cast<int16_t>(HIWORD(l)); }

void RestoreView(NavViewState* view, int32_t perspective) {
  NavView_AskRedraw(view);
  // The value is kept in two places, the shared word, which may be absent, and the view's own
  // copy; both are set so they agree.
  if (view->perspective) Store(*view->perspective, perspective);
  Store(view->perspectiveValue, perspective);
}

// The loop's look at each message before it is dispatched: a key may press
// a button.
bool BeforeDispatch(void* user, const MSG& msg) {
  if (msg.message == WM_KEYDOWN) RouteList_OnKey(static_cast<RouteListState*>(user), static_cast<int32_t>(msg.wParam));
  return true;
}

// And after: taps and drags on the map window go to the map-side buttons
// and the map; the list's own paints and taps to the list, whose
// destruction ends the loop.
bool AfterDispatch(void* user, const MSG& msg) {
  auto* s = static_cast<RouteListState*>(user);
  const HWND map = MapWindow(s);
  // Only the mouse branches below use these; for other messages lParam is no point.
  const int32_t x = PointX(msg.lParam), y = PointY(msg.lParam);
  if (msg.hwnd == map) {
    // A tap on the map is dropped while the flag is held, whereas a tap on the list waits for it
    // in RouteList_OnClick.
    if (msg.message == WM_LBUTTONDOWN && kit::Busy_TryEnter(&s->busy)) {
      RouteList_OnButtons(s, 0, x, y);
      kit::Busy_Leave(&s->busy);
    } else if (msg.message == WM_MOUSEMOVE && s->layout.dragging) {
      ViewCommand(s, kViewDrag, kPhaseMove, x, y);
    } else if (msg.message == WM_LBUTTONUP && s->layout.dragging) {
      // Undoes the capture RouteList_OnButtons took when the drag began. The map is repainted once
      // the core has had the end phase.
      ReleaseCapture();
      s->layout.dragging = 0;
      ViewCommand(s, kViewDrag, kPhaseEnd, x, y);
      InvalidateRect(map, nullptr, FALSE);
    }
  } else if (msg.hwnd == s->window) {
    if (msg.message == WM_PAINT) Paint(s);
    else if (msg.message == WM_LBUTTONDOWN) RouteList_OnClick(s, x, y);
    else if (msg.message == WM_DESTROY) return false;
  }
  return true;
}

}  // namespace

// The four parts are made together and reached through the returned handle; RouteList_Exit frees
// them together from it. Null when they cannot be made.
RouteListHandle* RouteList_Load(BaseApiRecord* base, HINSTANCE instance) {
  SkinWindowParts<RouteListHandle, RouteListWindow, RouteListOps, RouteListState> p{};
  if (!SkinWindow_Make(&p, base, instance, kRouteListClass, RouteList_WndProc)) return nullptr;
  p.table->RouteList_OnEvent = RouteList_OnEvent;
  p.table->RouteList_DrawOverlay = RouteList_DrawOverlay;
  p.table->RoavelRouteListDlg_A__Do_Modal = RouteList_DoModal;
  *p.handle = RouteListHandle{p.window, p.table, p.state, base};
  return p.handle;
}

int32_t RouteList_Exit(RouteListHandle* handle) {
  if (!handle) return 1;
  // The images go first, since this works on the state that the next call frees.
  RouteList_Close(handle->state);
  SkinWindow_Free(SkinWindowParts<RouteListHandle, RouteListWindow, RouteListOps, RouteListState>{
      handle, handle->window, handle->ops, handle->state});
  return 1;
}

// Only the layout text and the background are required; any other picture may be missing and is
// then not drawn. On failure, what was loaded so far stays in the state for the caller to free
// with RouteList_Close.
int32_t RouteList_LoadLayout(RouteListState* s, const char* name) {
  RouteListLayout& l = s->layout;
  const MapCatalog* catalog = s->shared->catalog;
  const DrawState* draw = s->shared->draw;
  Skin_ChooseFolder(&s->package, s->skinFolder, sizeof s->skinFolder, catalog->installDir,
                    draw->skinFolder, kRouteListPackage, name);
  char layout[kRouteListLayoutBytes + 1];
  if (Skin_ReadLayout(&s->package, s->skinFolder, name, layout, kRouteListLayoutBytes) < 0) return 0;
  RouteListLayout_Parse(&l, layout);
  if (!LoadImage(s, name, ".B", &l.background)) return 0;
  // The layout places only the top left corner; the picture gives the size. Left 10 with a
  // background 220 wide puts right at 230.
  l.window.right = l.window.left + l.background.width;
  l.window.bottom = l.window.top + l.background.height;
  LoadImage(s, kStartEnd, ".B", &l.startEnd);
  char image[kRouteListImageName + 8];
  for (int32_t i = 0; i < 2; ++i) {
    // The two marks are for rows not avoided (0) and avoided (1); the two strips are chosen by a
    // row's strip value.
    std::snprintf(image, sizeof image, "RouteListMark%d", i);
    LoadImage(s, image, ".B", &l.marks[i]);
    std::snprintf(image, sizeof image, "RouteListZW%d", i);
    LoadImage(s, image, ".B", &l.strips[i]);
  }
  for (RouteListButton& b : l.buttons) {
    if (!b.image[0]) continue;
    // A loaded picture sets the button's size. Without one, the rectangle keeps the layout's right
    // and bottom, and taps are still tested against it.
    if (LoadImage(s, b.image, ".B", &b.normal)) {
      b.rect.right = b.rect.left + b.normal.width;
      b.rect.bottom = b.rect.top + b.normal.height;
    }
    LoadImage(s, b.image, "_D.B", &b.pressed);
  }
  return 1;
}

// Runs before each load, after a failed one, when the list closes and again at exit. FreeImage
// therefore empties each record, and the package pointer takes what Pkg_Close returns.
void RouteList_Close(RouteListState* s) {
  RouteListLayout& l = s->layout;
  FreeImage(s, &l.background);
  FreeImage(s, &l.startEnd);
  for (int32_t i = 0; i < 2; ++i) {
    FreeImage(s, &l.marks[i]);
    FreeImage(s, &l.strips[i]);
  }
  for (RouteListButton& b : l.buttons) {
    FreeImage(s, &b.normal);
    FreeImage(s, &b.pressed);
  }
  s->package = kit::Pkg_Close(s->package);
}

int32_t RouteList_Open(RouteListState* s, const char* name) {
  RouteListLayout& l = s->layout;
  // Must come before the reset, while the layout still holds the old images.
  RouteList_Close(s);
  RouteListLayout_Reset(&l, s->shared->draw->labelFont.lfHeight);
  if (!RouteList_LoadLayout(s, name)) {
    RouteList_Close(s);
    return 0;
  }
  for (int32_t b = 0; b < kRouteListButtons; ++b) l.buttons[b].action = kActions[b];
  l.textFlags = s->shared->draw->codePage == kArabicCodePage ? kRightToLeftFlags : kDistanceFlags;
  RouteListWindow* w = s->handle->window;
  // A negative centre means the layout gives none, and the window record keeps the one it had.
  if (l.centre.x >= 0 && l.centre.y >= 0) {
    w->centreX = l.centre.x;
    w->centreY = l.centre.y;
  }
  if (s->window)
    MoveWindow(s->window, l.window.left, l.window.top, l.window.right - l.window.left,
               l.window.bottom - l.window.top, TRUE);
  l.page = 0;
  l.selected = 0;
  // This takes the busy flag, so RouteList_Open must not be called by code that holds it.
  RouteList_Fill(s);
  s->package = kit::Pkg_Close(s->package);
  if (s->window) InvalidateRect(s->window, nullptr, FALSE);
  return 1;
}

void RouteList_Fill(RouteListState* s) {
  // Waits instead of giving up, since a skipped refill would leave the list showing an old route.
  kit::Busy_Enter(&s->busy, kRouteListPollMs);
  FillHeld(s);
  kit::Busy_Leave(&s->busy);
  // An event can arrive while no window is open; the rows are rebuilt all the same.
  if (s->window) InvalidateRect(s->window, nullptr, FALSE);
}

void RouteList_Draw(RouteListState* s) {
  const RouteListLayout& l = s->layout;
  WindowSurface& surface = s->surface;
  if (!WindowSurface_Start(&surface, l.window, l.background.header, l.background.bitmap)) return;
  // The order is the stacking: background, rows, then the list's buttons on top.
  DrawRows(s, surface.dc);
  for (const RouteListButton& b : l.buttons)
    if (b.onList == 1) DrawButton(surface.dc, b);
}

void RouteList_ToggleAvoid(RouteListState* s, int32_t index) {
  if (index < 0 || index >= s->rowCount) return;
  RouteListRow& row = s->rows[index];
  const RouteStep* step = StepOf(s, row);
  MapHandle map = std::atomic_ref<MapHandle>(s->shared->catalog->currentMap).load();
  // The mark flips even when the row has no step or no map is loaded; the core is then not told,
  // and only the list shows it.
  row.avoid = row.avoid ? 0 : 1;
  if (!step || !map) return;
  const float factor = row.avoid ? kRouteListAvoidFactor
                                 : s->api->Route_LinkClassFactor(map, &step->roadId1);  // slot 130
  const float point[2] = {row.x, row.y};
  s->api->Route_SetRoadFactor(map, &step->roadId1, point, kRouteListFactorCode, factor);  // slot 133
}

void RouteList_SelectRow(RouteListState* s, int32_t k) {
  RouteListLayout& l = s->layout;
  if (l.rowsPerPage <= 0 || k < 0 || k >= l.rowsPerPage) return;
  const int32_t index = RowIndex(s, k);
  if (index < 0 || index >= s->rowCount) return;
  // The selection is a slot of the page, not a row index, so turning a page has to select anew.
  l.selected = k;
  const RouteListRow& row = s->rows[index];
  MapCatalog* catalog = s->shared->catalog;
  const BaseApiRecord* base = s->handle->base;
  if (row.mapId >= 0 && row.mapId < MapCatalog_Count(catalog) && row.mapId != Load(catalog->currentIndex)) {
    // The index is stored before the reload, and the map handle is read only after it, so the
    // conversion below uses the handle current after the switch.
    Store(catalog->currentIndex, row.mapId);
    s->api->Region_Reload(base->nav);  // slot 20
  }
  NavViewState* view = s->shared->view;
  MapHandle map = std::atomic_ref<MapHandle>(catalog->currentMap).load();
  // Longitude and latitude are updated only with a map loaded; the centre in map units is set
  // either way.
  if (map) s->api->Map_MapToLonLat(map, row.x, row.y, &view->centreLon, &view->centreLat);  // slot 39
  view->centreX = row.x;
  view->centreY = row.y;
  NavView_AskRedraw(view);
  InvalidateRect(MapWindow(s), nullptr, FALSE);
}

void RouteList_Press(RouteListState* s, int32_t index) {
  RouteListButton& b = s->layout.buttons[index];
  HWND window = b.onList == 1 ? s->window : MapWindow(s);
  const RECT& r = b.rect;
  if (b.pressed.bitmap) {
    // Drawn straight onto the window, past the list's surface, so it lasts until the next paint
    // replaces it. The sleep blocks the window thread with the busy flag held.
    HDC dc = GetDC(window);
    Blit(dc, r, b.pressed, 0, r.right - r.left, r.bottom - r.top, kKeyedCopy, kWhite);
    ReleaseDC(window, dc);
    Sleep(kRouteListPressMs);
  } else {
    s->api->Win_PatBlt(window, r.left, r.top, r.right, r.bottom, 0, kInvert);  // slot 53
  }
  if (b.action) b.action(s, index);
}

int32_t RouteList_OnButtons(RouteListState* s, int32_t onList, int32_t x, int32_t y) {
  for (int32_t i = 0; i < kRouteListButtons; ++i) {
    const RouteListButton& b = s->layout.buttons[i];
    // Where buttons overlap, the one with the lower index takes the tap.
    if (b.onList == onList && b.action && SkinWindow_Inside(b.rect, x, y)) {
      RouteList_Press(s, i);
      return 1;
    }
  }
  if (!onList) {
    s->layout.dragging = 1;
    // With the capture, moves and the button's release still reach the map window when the pointer
    // leaves it, so the drag gets its end phase.
    SetCapture(MapWindow(s));
    ViewCommand(s, kViewDrag, kPhaseStart, x, y);
  }
  return 0;
}

void RouteList_OnClick(RouteListState* s, int32_t x, int32_t y) {
  kit::Busy_Enter(&s->busy, kRouteListPollMs);
  RouteListLayout& l = s->layout;
  bool matched = false;
  for (int32_t k = 0; k < l.rowsPerPage && !matched; ++k) {
    const int32_t index = RowIndex(s, k);
    if (index < 0 || index >= s->rowCount) break;
    // Part 0 is the avoid mark, 1 the icon, which switches between the two strips, 2 selects the
    // row, and a negative value means the tap missed this slot. Buttons are tried only when every
    // slot was missed.
    const int32_t part = RouteListLayout_PartAt(l.slots[k], x, y);
    matched = part >= 0;
    if (part == 0) RouteList_ToggleAvoid(s, index);
    if (part == 1) s->rows[index].strip ^= 1;
    if (part == 2) RouteList_SelectRow(s, k);
  }
  if (!matched) RouteList_OnButtons(s, 1, x, y);
  kit::Busy_Leave(&s->busy);
  // Asked for after the flag is released, because Paint skips its drawing while the flag is held.
  InvalidateRect(s->window, nullptr, FALSE);
}

bool RouteList_OnKey(RouteListState* s, int32_t key) {
  for (int32_t i = 0; i < kRouteListButtons; ++i) {
    const RouteListButton& b = s->layout.buttons[i];
    // A key of 0 means the button has none.
    if (b.key == 0 || b.key != key) continue;
    // The key counts as taken even when its button has no action or the list is busy; the press is
    // then lost.
    if (!b.action || !kit::Busy_TryEnter(&s->busy)) return true;
    RouteList_Press(s, i);
    kit::Busy_Leave(&s->busy);
    InvalidateRect(s->window, nullptr, FALSE);
    return true;
  }
  return false;
}

int32_t RouteList_DoModal(RouteListHandle* handle, intptr_t) {
  if (!handle) return -1;
  RouteListState* s = handle->state;
  RouteListWindow* record = handle->window;
  NavViewState* view = s->shared->view;
  const HWND map = view->mapWindow;
  const int32_t perspective = view->perspective ? Load(*view->perspective) : 0;
  // The perspective is set to 0 while the list is open, and each way out below puts the saved
  // value back.
  RestoreView(view, 0);
  HWND window = SkinWindow_CreateOverMap(map, record->className, record->instance, 0);
  if (!window) {
    RestoreView(view, perspective);
    return -1;
  }
  // Set before RouteList_Open, which moves and invalidates this window.
  s->window = window;
  std::atomic_ref<HWND>(record->window).store(window);
  s->rowCount = 0;
  if (!RouteList_Open(s, kRouteListLayoutName)) {
    DestroyWindow(window);
    s->window = nullptr;
    std::atomic_ref<HWND>(record->window).store(nullptr);
    RestoreView(view, perspective);
    return -1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  InvalidateRect(map, nullptr, FALSE);
  const SkinWindowEnd end = SkinWindow_RunLoop(SkinWindowLoop{BeforeDispatch, AfterDispatch, s});
  // Withdrawn before the window is destroyed, so that RouteList_DrawOverlay stops invalidating it.
  std::atomic_ref<HWND>(record->window).store(nullptr);
  RouteList_Close(s);
  DestroyWindow(window);
  s->window = nullptr;
  RestoreView(view, perspective);
  InvalidateRect(map, nullptr, FALSE);
  SkinWindow_PassQuit(end);
  return 1;
}

int32_t RouteList_OnEvent(RouteListHandle* handle, int32_t type, intptr_t, intptr_t) {
  if (handle && type == kRouteListEventRefill) RouteList_Fill(handle->state);
  return 1;
}

int32_t RouteList_DrawOverlay(RouteListHandle* handle, HDC dc, double) {
  if (!handle || !dc) return 1;
  RouteListState* s = handle->state;
  for (const RouteListButton& b : s->layout.buttons)
    if (b.onList == 0) DrawButton(dc, b);
  const RouteListWindow* w = handle->window;
  // The hollow brush leaves the map visible inside the circle. The old brush goes back because the
  // DC belongs to the caller.
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, w->centreX - kRouteListCentreRadius, w->centreY - kRouteListCentreRadius,
          w->centreX + kRouteListCentreRadius, w->centreY + kRouteListCentreRadius);
  SelectObject(dc, brush);
  // The map's frame covers the list (a child of the map window): it is
  // painted again over the new frame.
  if (HWND list = std::atomic_ref<HWND>(handle->window->window).load()) InvalidateRect(list, nullptr, FALSE);
  return 1;
}

// WM_PAINT must not reach DefWindowProcW, which would validate the window before Paint has drawn
// it.
LRESULT RouteList_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_PAINT:
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
