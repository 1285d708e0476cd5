/*
 * Shows a waiting picture centred in the map window while a route is calculated, optionally with a
 * progress bar and percentage. RouteWait_Show loads or removes the picture and bar and fixes their
 * place; RouteWait_Draw then paints them for a given progress, composing in memory and copying the
 * result to the window in one step. Both work on the one global state and take its busy word for
 * the whole change or drawing. The bar's contents are loaded and freed through the panel's
 * function table, whereas its record belongs to this code.
 */
#include "shell/route_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/nav_core.h"

namespace {

constexpr char kWaitPicture[] = "RoavelOprt_Wait";
constexpr char kWaitFallback[] = "PleaseWaitMsg";
constexpr char kWaitBar[] = "RoavelOprt_CalRouteBar";
constexpr char kWaitBarCommand[] = "Cancel_Cal_Route";
constexpr int32_t kBarPage = 32;  // the map page
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int32_t kFullPercent = 100;
constexpr WORD kCopyBits = 32;  // holds every screen colour as it is

struct WaitState {
  std::atomic<int32_t> busy{0};
  kit::PkgArchive* archive = nullptr;
  kit::DibHeader* image = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  RECT place{};  // the picture's place in the map window
  OprtBar* bar = nullptr;
  std::atomic<int32_t> shown{0};
};
WaitState g_wait;

// The state's busy word, held for one change or drawing.
class Hold {
 public:
  // The word cannot be taken twice by one thread: a nested Hold would wait forever for its own
  // release.
  Hold() {
    while (g_wait.busy.exchange(1)) Sleep(1);
  }
  ~Hold() { g_wait.busy.store(0); }
};

HWND MapWindow(const NavCoreContext* c) { return c->base->shared->view->mapWindow; }

bool Load(const char* path) {
  return kit::Bitmap_LoadFile(&g_wait.archive, path, nullptr, &g_wait.image, &g_wait.bitmap, &g_wait.width,
                              &g_wait.height) != 0;
}

// The panel releases what it loaded into the record before the record itself is freed. Clearing
// the pointer makes a repeated call return at once.
void FreeBar(const NavCoreContext* c) {
  if (!g_wait.bar) return;
  if (c->panel && c->panel->ops->Oprt_FreeNamedBar) c->panel->ops->Oprt_FreeNamedBar(g_wait.bar);  // slot 31
  std::free(g_wait.bar);
  g_wait.bar = nullptr;
}

// The picture's bitmap blitted with white as the transparent colour.
void DrawPicture(HDC dc) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, g_wait.bitmap);
  TransparentBlt(dc, g_wait.place.left, g_wait.place.top, g_wait.width, g_wait.height, source, 0, 0, g_wait.width,
                 g_wait.height, kWhite);
  // A bitmap can be selected into only one DC at a time, so it is taken out again here for the
  // next drawing to use.
  SelectObject(source, old);
  DeleteDC(source);
}

// The bar moved by the picture's origin, its image cut to the progress, and
// the percentage in its text rectangle.
void DrawBar(const NavCoreContext* c, HDC dc, int32_t progress) {
  if (!g_wait.bar || !c->panel) return;
  // Works on a copy, because the stored rectangles are relative to the picture; offsetting the
  // stored record would move the bar further at each drawing.
  OprtBar bar = *g_wait.bar;
  OffsetRect(&bar.rect, g_wait.place.left, g_wait.place.top);
  OffsetRect(&bar.textRect, g_wait.place.left, g_wait.place.top);
  const int32_t full = bar.rect.right - bar.rect.left;
  // Progress arrives clamped to 1..100, so the right edge never passes the full width: a bar 200
  // wide at 25 percent is cut to 50. Integer division can give nothing, as with 80 wide at 1
  // percent, and the image is then skipped while the text is still drawn.
  bar.rect.right = bar.rect.left + full * progress / kFullPercent;
  if (bar.rect.right > bar.rect.left && c->panel->ops->Oprt_DrawImageRecord)
    c->panel->ops->Oprt_DrawImageRecord(dc, 0, &bar);  // slot 29
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d%%", progress);
  RECT box = bar.textRect;
  // Only the horizontal alignment bits are kept from the bar's format; with neither set the text
  // is left-aligned, since DT_LEFT is 0.
  const UINT align = bar.format & (DT_CENTER | DT_RIGHT);
  c->base->api->TextOut_DrawAnsi(c->base->engine, dc, text, n, &box, align | DT_VCENTER | DT_SINGLELINE,
                                 bar.textSize > 0 ? bar.textSize : 16, bar.textColour, 0);  // slot 11
}

}  // namespace

bool RouteWait_Shown() { return g_wait.shown.load() != 0; }

void RouteWait_OnPlanBegin(NavCoreContext* c) {
  if (c && c->panel) RouteWait_Show(c, kRouteWaitWithBar);
}

// Removing also needs the panel, since a null panel returns before the kind is looked at. Any kind
// other than removal loads what is needed, places the picture and draws it at once.
void RouteWait_Show(NavCoreContext* c, int32_t kind) {
  if (!c || !c->base || !c->panel) return;
  const char* prefix = c->panel->shared->skinPrefix;
  {
    Hold hold;
    if (kind == kRouteWaitRemove) {
      FreeBar(c);
      kit::Bitmap_Free(&g_wait.image, &g_wait.bitmap);
      g_wait.archive = kit::Pkg_Close(g_wait.archive);
      g_wait.shown = 0;
      // Asks the map window to repaint itself where the picture stood, without erasing the
      // background first.
      if (HWND map = MapWindow(c)) InvalidateRect(map, nullptr, FALSE);
      return;
    }
    char path[kit::kPkgPathMax];
    if (kind == kRouteWaitWithBar && prefix) {
      // The picture for the current route type is tried first; the loop below falls back to the
      // general names only if no image is held.
      std::snprintf(path, sizeof path, "%s%s%d.B", prefix, kWaitPicture, c->base->shared->route->routeType);
      Load(path);
      // An earlier bar is released before the pointer is overwritten, or its record would be lost.
      FreeBar(c);
      if (c->panel->ops->Oprt_LoadNamedBar) {
        g_wait.bar = static_cast<OprtBar*>(std::calloc(1, sizeof(OprtBar)));
        if (g_wait.bar && !c->panel->ops->Oprt_LoadNamedBar(kWaitBar, g_wait.bar, kBarPage, kWaitBarCommand, 1))
          FreeBar(c);  // slot 30
      }
    }
    for (const char* name : {kWaitPicture, kWaitFallback}) {
      if (g_wait.image || !prefix) break;
      std::snprintf(path, sizeof path, "%s%s.B", prefix, name);
      Load(path);
    }
    if (!g_wait.image) return;
    RECT client{};
    if (HWND map = MapWindow(c)) GetClientRect(map, &client);
    // A picture of 300 x 200 in a client area of 800 x 480 gets left 250 and top 140. The place is
    // worked out only here, so later drawings keep it even if the window changes size.
    const int32_t left = (client.right - client.left - g_wait.width) / 2;
    const int32_t top = (client.bottom - client.top - g_wait.height) / 2;
    g_wait.place = RECT{left, top, left + g_wait.width, top + g_wait.height};
    g_wait.shown = 1;
  }
  // Called after the block has ended, because RouteWait_Draw takes the busy word itself and would
  // otherwise wait forever.
  RouteWait_Draw(c, 0);
}

void RouteWait_Draw(NavCoreContext* c, int32_t progress) {
  if (!c || !c->base) return;
  HWND map = MapWindow(c);
  if (!map) return;
  Hold hold;
  if (!g_wait.image || !g_wait.bitmap) return;
  progress = std::clamp(progress, 1, kFullPercent);  // the first drawing shows 1
  RECT client{};
  GetClientRect(map, &client);
  HDC window = GetDC(map);
  if (!window) return;
  // In a copy of the window, then shown whole.
  HDC memory = CreateCompatibleDC(window);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kCopyBits;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!copy) {
    ReleaseDC(map, window);
    return;
  }
  HGDIOBJ old = SelectObject(memory, copy);
  // The copy starts from what the window shows now, so the picture's white parts let the map
  // through.
  BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
  DrawPicture(memory);
  DrawBar(c, memory, progress);
  BitBlt(window, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The copy must be out of the DC before it is deleted, as GDI does not delete a selected bitmap.
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(map, window);
}
