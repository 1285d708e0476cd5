#include "shell/events/route_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/strip_font.h"
#include "kit/bitmap_file.h"
#include "kit/draw_surface.h"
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
constexpr int32_t kBarTextPixels = 16;  // a bar that names no text size
constexpr int32_t kTouchSide = 56;      // the least a finger is given to hit

// The bar's place for a finger: grown about its middle to at least a touch
// target's side in each direction (a slim progress bar is hard to hit);
// the caller keeps it inside the picture.
RECT TouchArea(RECT r) {
  const int32_t growX = std::max(0, kTouchSide - (r.right - r.left)) / 2;
  const int32_t growY = std::max(0, kTouchSide - (r.bottom - r.top)) / 2;
  InflateRect(&r, growX, growY);
  return r;
}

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

// A copy surface of the window's size in the screen's RGB565, the format
// the panel's image blits and the strip fonts draw into.
HBITMAP CopySurface(int32_t width, int32_t height) {
  void* bits = nullptr;
  return kit::Gfx_CreateDib565(width, height, &bits);
}

void FreeSaved(RouteWaitState* wait) {
  if (wait->saved) DeleteObject(wait->saved);
  wait->saved = nullptr;
  wait->savedWidth = wait->savedHeight = 0;
}

// The percentage's place in the bar's text rectangle, by the alignment
// letter the bar's format word holds: 'L' left, 'M' centred, anything else
// right. The panel's named-bar loader writes no letter, so the wait bar's
// percentage stands at the right end of its text rectangle.
constexpr int32_t kLetterLeft = 'L';
constexpr int32_t kLetterCentre = 'M';
UINT PercentAlignment(int32_t letter) {
  if (letter == kLetterLeft) return DT_LEFT;
  if (letter == kLetterCentre) return DT_CENTER;
  return DT_RIGHT;
}

// The bar's percentage in its text rectangle, on one line centred down: in
// its strip font when it has one, else as 8-bit text of its pixel size and
// colour.
void DrawPercent(const NavCoreContext* c, HDC dc, const OprtBar& bar, int32_t progress) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d%%", progress);
  RECT box = bar.textRect;
  const UINT align = PercentAlignment(bar.format);
  const BaseApiRecord* base = c->base;
  if (bar.font) {
    const uint32_t flags = (align & DT_CENTER) ? kBmpFontCentre : (align & DT_RIGHT) ? kBmpFontRightToLeft : 0;
    if (const WCHAR* wide = base->api->CodePage_AnsiToWideBuf(base->engine->codePage, text, n))  // slot 81
      BmpFont_Draw(bar.font, dc, wide, 0, &box, flags);
    return;
  }
  base->api->TextOut_DrawAnsi(base->engine, dc, text, n, &box, align | DT_VCENTER | DT_SINGLELINE,
                              bar.textSize > 0 ? bar.textSize : kBarTextPixels, bar.textColour, 0);  // slot 11
}

// The bar moved by the picture's origin, then its image cut to the progress,
// then the percentage in its text rectangle. A bar with a pressed picture
// ("_D") draws its normal one whole as the track and the pressed one cut as
// the fill; a bar with one picture only draws it cut, so the bar itself
// grows (drawn whole it would hide the cut one under it).
void DrawBar(const NavCoreContext* c, HDC dc, int32_t progress) {
  const RouteWaitState* wait = c->routeWait;
  if (!wait->bar || !c->panel || !c->panel->ops->Oprt_DrawImageRecord) return;
  OprtBar bar = *wait->bar;
  OffsetRect(&bar.rect, wait->place.left, wait->place.top);
  OffsetRect(&bar.textRect, wait->place.left, wait->place.top);
  const bool withFill = bar.pressedImage && bar.pressedBitmap;
  if (withFill) c->panel->ops->Oprt_DrawImageRecord(dc, 0, &bar);  // slot 29
  OprtBar cut = bar;
  cut.text[0] = '\0';
  cut.scrollMode = -1;  // cut, never read as a strip of frames
  if (withFill) {
    cut.image = bar.pressedImage;
    cut.bitmap = bar.pressedBitmap;
  }
  const int32_t full = bar.rect.right - bar.rect.left;
  cut.rect.right = cut.rect.left + full * progress / kFullPercent;
  if (cut.rect.right > cut.rect.left) c->panel->ops->Oprt_DrawImageRecord(dc, 0, &cut);
  DrawPercent(c, dc, bar, progress);
}

}  // namespace

RouteWaitState* RouteWait_Create() { return kit::Zeroed<RouteWaitState>(); }

void RouteWait_Free(RouteWaitState* wait) {
  if (!wait) return;
  // The panel that loaded a bar still up is gone by now: only its record goes.
  std::free(wait->bar);
  kit::Bitmap_Free(&wait->image, &wait->bitmap);
  kit::Pkg_Close(wait->archive);
  FreeSaved(wait);
  std::free(wait);
}

bool RouteWait_Shown(const NavCoreContext* c) {
  return c && c->routeWait && std::atomic_ref<int32_t>(c->routeWait->shown).load() != 0;
}

bool RouteWait_OnPress(NavCoreContext* c, int32_t x, int32_t y) {
  if (!RouteWait_Shown(c) || !c->panel || !c->panel->ops->Oprt_RunButton) return false;
  RouteWaitState* wait = c->routeWait;
  char command[sizeof wait->bar->command];
  {
    Hold hold(wait);
    if (!wait->bar || GetTickCount() - wait->shownAt < kRouteWaitPressDelayMs) return false;
    // Grown, but never past the picture: beyond it lies the map.
    RECT grown = TouchArea(wait->bar->rect), bar{};
    OffsetRect(&grown, wait->place.left, wait->place.top);
    IntersectRect(&bar, &grown, &wait->place);
    if (!PtInRect(&bar, POINT{x, y})) return false;
    std::memcpy(command, wait->bar->command, sizeof command);
    command[sizeof command - 1] = '\0';
  }
  // Outside the hold: the command may wait for the calculation, whose
  // progress draws the picture.
  if (command[0]) c->panel->ops->Oprt_RunButton(-1, -1, command);  // slot 18
  return true;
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
      FreeSaved(wait);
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
    if (!std::atomic_ref<int32_t>(wait->shown).load()) wait->shownAt = GetTickCount();
    std::atomic_ref<int32_t>(wait->shown).store(1);
    // A press meant for the map under the picture is not taken for one on
    // the picture until the map is painted again.
    NavCore_Store(c->state->clickGuard, 1);
  }
  RouteWait_Draw(c);
}

void RouteWait_Draw(NavCoreContext* c) {
  if (!c || !c->base || !c->routeWait) return;
  HWND map = MapWindow(c);
  if (!map) return;
  RouteWaitState* wait = c->routeWait;
  Hold hold(wait);
  if (!wait->image || !wait->bitmap) return;
  RECT client{};
  GetClientRect(map, &client);
  HDC window = GetDC(map);
  if (!window) return;
  HDC memory = CreateCompatibleDC(window);
  // The first drawing keeps the map under the picture and shows 1 %.
  if (!wait->saved && (wait->saved = CopySurface(client.right, client.bottom))) {
    wait->savedWidth = client.right;
    wait->savedHeight = client.bottom;
    HGDIOBJ old = SelectObject(memory, wait->saved);
    BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  int32_t progress = NavCore_Load(c->state->planProgress);
  if (progress <= 0) NavCore_Store(c->state->planProgress, progress = 1);
  progress = std::min(progress, kFullPercent);
  // In a copy of the window made from the saved map, then shown whole.
  HBITMAP copy = CopySurface(client.right, client.bottom);
  if (!copy) {
    DeleteDC(memory);
    ReleaseDC(map, window);
    return;
  }
  HGDIOBJ old = SelectObject(memory, copy);
  if (wait->saved && wait->savedWidth == client.right && wait->savedHeight == client.bottom) {
    HDC saved = CreateCompatibleDC(window);
    HGDIOBJ oldSaved = SelectObject(saved, wait->saved);
    BitBlt(memory, 0, 0, client.right, client.bottom, saved, 0, 0, SRCCOPY);
    SelectObject(saved, oldSaved);
    DeleteDC(saved);
  } else {
    BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
  }
  DrawPicture(wait, memory);
  DrawBar(c, memory, progress);
  BitBlt(window, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(map, window);
}
