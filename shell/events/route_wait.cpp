#include "shell/events/route_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"

namespace {

constexpr char kWaitPicture[] = "RoavelOprt_Wait";
constexpr char kWaitFallback[] = "PleaseWaitMsg";
constexpr char kWaitBar[] = "RoavelOprt_CalRouteBar";
constexpr char kWaitBarCommand[] = "Cancel_Cal_Route";
constexpr int32_t kBarPage = 32;  // the map page
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int32_t kFullPercent = 100;
constexpr WORD kCopyBits = 32;  // holds every screen colour as it is

// The state's busy word, held for one change or drawing.
class Hold {
 public:
  explicit Hold(RouteWaitState* wait) : busy_(wait->busy) {
    while (busy_.exchange(1)) Sleep(1);
  }
  ~Hold() { busy_.store(0); }

 private:
  std::atomic_ref<int32_t> busy_;
};

HWND MapWindow(const NavCoreContext* c) { return c->base->shared->view->mapWindow; }

bool Load(RouteWaitState* wait, const char* path) {
  return kit::Bitmap_LoadFile(&wait->archive, path, nullptr, &wait->image, &wait->bitmap, &wait->width,
                              &wait->height) != 0;
}

void FreeBar(const NavCoreContext* c) {
  RouteWaitState* wait = c->routeWait;
  if (!wait->bar) return;
  if (c->panel && c->panel->ops->Oprt_FreeNamedBar) c->panel->ops->Oprt_FreeNamedBar(wait->bar);  // slot 31
  std::free(wait->bar);
  wait->bar = nullptr;
}

// The picture's bitmap blitted with white as the transparent colour.
void DrawPicture(const RouteWaitState* wait, HDC dc) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, wait->bitmap);
  TransparentBlt(dc, wait->place.left, wait->place.top, wait->width, wait->height, source, 0, 0, wait->width,
                 wait->height, kWhite);
  SelectObject(source, old);
  DeleteDC(source);
}

// The bar moved by the picture's origin, its image cut to the progress, and
// the percentage in its text rectangle.
void DrawBar(const NavCoreContext* c, HDC dc, int32_t progress) {
  const RouteWaitState* wait = c->routeWait;
  if (!wait->bar || !c->panel) return;
  OprtBar bar = *wait->bar;
  OffsetRect(&bar.rect, wait->place.left, wait->place.top);
  OffsetRect(&bar.textRect, wait->place.left, wait->place.top);
  const int32_t full = bar.rect.right - bar.rect.left;
  bar.rect.right = bar.rect.left + full * progress / kFullPercent;
  if (bar.rect.right > bar.rect.left && c->panel->ops->Oprt_DrawImageRecord)
    c->panel->ops->Oprt_DrawImageRecord(dc, 0, &bar);  // slot 29
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d%%", progress);
  RECT box = bar.textRect;
  const UINT align = bar.format & (DT_CENTER | DT_RIGHT);
  c->base->api->TextOut_DrawAnsi(c->base->engine, dc, text, n, &box, align | DT_VCENTER | DT_SINGLELINE,
                                 bar.textSize > 0 ? bar.textSize : 16, bar.textColour, 0);  // slot 11
}

}  // namespace

RouteWaitState* RouteWait_Create() { return kit::Zeroed<RouteWaitState>(); }

void RouteWait_Free(RouteWaitState* wait) {
  if (!wait) return;
  // The panel that loaded a bar still up is gone by now: only its record goes.
  std::free(wait->bar);
  kit::Bitmap_Free(&wait->image, &wait->bitmap);
  kit::Pkg_Close(wait->archive);
  std::free(wait);
}

bool RouteWait_Shown(const NavCoreContext* c) {
  return c && c->routeWait && std::atomic_ref<int32_t>(c->routeWait->shown).load() != 0;
}

void RouteWait_OnPlanBegin(NavCoreContext* c) {
  if (c && c->panel) RouteWait_Show(c, kRouteWaitWithBar);
}

void RouteWait_Show(NavCoreContext* c, int32_t kind) {
  if (!c || !c->base || !c->panel || !c->routeWait) return;
  RouteWaitState* wait = c->routeWait;
  const char* prefix = c->panel->shared->skinPrefix;
  {
    Hold hold(wait);
    if (kind == kRouteWaitRemove) {
      FreeBar(c);
      kit::Bitmap_Free(&wait->image, &wait->bitmap);
      wait->archive = kit::Pkg_Close(wait->archive);
      std::atomic_ref<int32_t>(wait->shown).store(0);
      if (HWND map = MapWindow(c)) InvalidateRect(map, nullptr, FALSE);
      return;
    }
    char path[kit::kPkgPathMax];
    if (kind == kRouteWaitWithBar && prefix) {
      std::snprintf(path, sizeof path, "%s%s%d.B", prefix, kWaitPicture, c->base->shared->route->routeType);
      Load(wait, path);
      FreeBar(c);
      if (c->panel->ops->Oprt_LoadNamedBar) {
        wait->bar = static_cast<OprtBar*>(std::calloc(1, sizeof(OprtBar)));
        if (wait->bar && !c->panel->ops->Oprt_LoadNamedBar(kWaitBar, wait->bar, kBarPage, kWaitBarCommand, 1))
          FreeBar(c);  // slot 30
      }
    }
    for (const char* name : {kWaitPicture, kWaitFallback}) {
      if (wait->image || !prefix) break;
      std::snprintf(path, sizeof path, "%s%s.B", prefix, name);
      Load(wait, path);
    }
    if (!wait->image) return;
    RECT client{};
    if (HWND map = MapWindow(c)) GetClientRect(map, &client);
    const int32_t left = (client.right - client.left - wait->width) / 2;
    const int32_t top = (client.bottom - client.top - wait->height) / 2;
    wait->place = RECT{left, top, left + wait->width, top + wait->height};
    std::atomic_ref<int32_t>(wait->shown).store(1);
  }
  RouteWait_Draw(c, 0);
}

void RouteWait_Draw(NavCoreContext* c, int32_t progress) {
  if (!c || !c->base || !c->routeWait) return;
  HWND map = MapWindow(c);
  if (!map) return;
  RouteWaitState* wait = c->routeWait;
  Hold hold(wait);
  if (!wait->image || !wait->bitmap) return;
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
  BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
  DrawPicture(wait, memory);
  DrawBar(c, memory, progress);
  BitBlt(window, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(map, window);
}
