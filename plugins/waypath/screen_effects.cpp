// The offscreen context, frame pacing and the transitions of Waypath's
// screen effects: push, uncover and cover slides, a fade, zooms about a
// point and splits, each composing the window's old and new pictures into a
// third RGB565 DIB section frame by frame and copying it to the window.
//
// Every effect is bounded: its rectangle is clipped to the window (an empty
// one draws nothing), its step is at least one pixel, it draws at most
// kMaxFrames frames, a frame waits at most kFrameWaitLimitMs for the clock,
// and pluginBusy is set back to 0 on every way out.
#include "plugins/waypath/screen_effects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr int32_t kDefaultFrameMs = 10;
constexpr uint32_t kPacedPeriodMs = 10;  // periods above this pace frames
constexpr DWORD kWaitStepMs = 10;
constexpr int32_t kMaxFrames = 128;
// Steps of this many pixels or fewer are no longer shortened by Fx_EaseStep.
constexpr int32_t kEaseFloor = 5;
constexpr int32_t kNarrowFrames = 8, kWideFrames = 12;
// One frame for each weight. The finished second picture is not among them; Transition_Run shows
// it afterwards.
constexpr int32_t kFadeWeights[] = {240, 200, 160, 120, 80, 40};
constexpr int32_t kZoomSteps = 7;
constexpr int32_t kZoomFrameMs = 1;
// The core's control code of the main view's screen bitmap.
constexpr int32_t kControlScreenBitmap = 8;

// Keeps adding until Fx_ResetFrames is called, so a caller that wants the count of one run resets
// it first. Transition_Run returns its own count from Effect::frames instead.
std::atomic<int32_t> g_frames{0};

enum Picture { kFirst = 0, kSecond = 1, kComposition = 2 };

// A view of pixels that a bitmap owns; it must not be used after that bitmap is deleted.
struct Image {
  uint16_t* bits;
  int32_t stride;  // pixels a row
  int32_t width, height;
};

// The stride comes from the row's bytes, not from the width, because DIB rows are padded to 4
// bytes: 5 pixels take 10 bytes, padded to 12, so the stride is 6.
Image ImageOf(const DIBSECTION& d) {
  return Image{static_cast<uint16_t*>(d.dsBm.bmBits), static_cast<int32_t>(d.dsBm.bmWidthBytes / 2),
               static_cast<int32_t>(d.dsBm.bmWidth), static_cast<int32_t>(d.dsBm.bmHeight)};
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give an empty result instead of an inverted one, so Width and
  // Height of it are never negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int32_t Width(const RECT& r) { return static_cast<int32_t>(r.right - r.left); }
int32_t Height(const RECT& r) { return static_cast<int32_t>(r.bottom - r.top); }

// Copies src's rectangle `from` so that its top-left lands at (dx, dy) of
// dst, drawing only inside `clip` (and both images).
void Place(const Image& dst, const Image& src, const RECT& from, int64_t dx, int64_t dy, const RECT& clip) {
  for (int64_t y = std::max<int64_t>(dy, clip.top); y < std::min<int64_t>(dy + Height(from), clip.bottom); ++y) {
    const int64_t sy = from.top + (y - dy);
    if (y < 0 || y >= dst.height || sy < 0 || sy >= src.height) continue;
    int64_t x0 = std::max<int64_t>({dx, clip.left, 0});
    int64_t x1 = std::min<int64_t>({dx + Width(from), clip.right, dst.width});
    x0 = std::max<int64_t>(x0, dx - from.left);              // sx >= 0
    x1 = std::min<int64_t>(x1, dx - from.left + src.width);  // sx < width
    if (x1 <= x0) continue;
    std::memcpy(dst.bits + y * dst.stride + x0, src.bits + sy * src.stride + (from.left + (x0 - dx)),
                static_cast<size_t>(x1 - x0) * 2);
  }
}

// Nearest-pixel stretch of src's `from` onto dst's `to`, inside `clip`.
void Stretch(const Image& dst, const Image& src, const RECT& from, const RECT& to, const RECT& clip) {
  const int64_t tw = Width(to), th = Height(to), fw = Width(from), fh = Height(from);
  // Empty rectangles end here, which also keeps the divisions below from dividing by zero.
  if (tw <= 0 || th <= 0 || fw <= 0 || fh <= 0) return;
  const RECT area = Intersect(Intersect(to, clip), RECT{0, 0, dst.width, dst.height});
  for (int64_t y = area.top; y < area.bottom; ++y) {
    const int64_t sy = from.top + (y - to.top) * fh / th;
    if (sy < 0 || sy >= src.height) continue;
    for (int64_t x = area.left; x < area.right; ++x) {
      // Dividing last keeps the precision: stretching 50 source pixels over 100, offset 99 reads
      // offset 49. The offset stays below the source width, so the source's right edge is not
      // passed.
      const int64_t sx = from.left + (x - to.left) * fw / tw;
      if (sx >= 0 && sx < src.width) dst.bits[y * dst.stride + x] = src.bits[sy * src.stride + sx];
    }
  }
}

// Copies from the top-left corner without scaling; where src is smaller, the rest of dst keeps its
// pixels.
void Fill(const Image& dst, const Image& src) {
  Place(dst, src, RECT{0, 0, src.width, src.height}, 0, 0, RECT{0, 0, dst.width, dst.height});
}

// The state that one transition hands from effect to effect helper. It does not own the context:
// Transition_Run creates and frees it. Frame moves start and frames on.
struct Effect {
  OffscreenCtx* ctx;
  Image a, b, c;
  RECT r;  // clipped to the window
  RECT client;
  uint32_t start;
  int32_t frames;
};

// Shows the composition, so e.c must be complete and its DIB selected into the memory DC before
// the call. False comes with frame number kMaxFrames, and the effects then return at once.
bool Frame(Effect& e, int32_t waitMs) {
  Fx_WaitFrame(&e.start, waitMs);
  OffscreenCtx_Present(e.ctx);
  Fx_CountFrame();
  return ++e.frames < kMaxFrames;
}

// Slides, pushes, uncovers and covers (codes 1 to 24).
void Slide(Effect& e, int32_t code, int32_t m, int32_t hStep, int32_t vStep) {
  const bool whole = Width(e.r) == Width(e.client) && Height(e.r) == Height(e.client) &&
                     e.r.left == e.client.left && e.r.right == e.client.right;
  // Code 22 becomes 12, for example.
  if (whole && code >= 21) code -= 10;  // over the whole window a cover uncovers
  const int32_t kind = code / 10;       // 0 push, 1 uncover, 2 cover
  const int32_t dir = code % 10;        // 1 left, 2 right, 3 up, 4 down
  const bool horizontal = dir <= 2;
  const int32_t size = horizontal ? Width(e.r) : Height(e.r);
  // A positive m shortens the movement but not the picture: the offsets below still use the full
  // size.
  const int32_t travel = m > 0 ? std::min(m, size) : size;
  int32_t step = std::max(1, horizontal ? hStep : vStep);
  const int32_t sign = (dir == 1 || dir == 3) ? -1 : 1;
  // Starts at one step and ends before the full travel, so neither the untouched first picture nor
  // the finished second one is drawn here.
  for (int32_t o = step; o < travel; o += step) {
    const Image& base = kind == 1 ? e.b : e.a;
    Fill(e.c, base);
    const int64_t dx = horizontal ? sign * o : 0, dy = horizontal ? 0 : sign * o;
    // Puts the second picture directly behind the first. Moving left over 600 pixels with o at 50,
    // the first stands at -50 and the second at +550, so their edges meet without a gap.
    const int64_t ex = horizontal ? -sign * (size - o) : 0, ey = horizontal ? 0 : -sign * (size - o);
    if (kind == 0) {
      Place(e.c, e.a, e.r, e.r.left + dx, e.r.top + dy, e.r);
      Place(e.c, e.b, e.r, e.r.left + ex, e.r.top + ey, e.r);
    } else if (kind == 1) {
      // The second picture already lies underneath from the fill, so moving the first away
      // uncovers it.
      Place(e.c, e.a, e.r, e.r.left + dx, e.r.top + dy, e.r);
    } else {
      // The second comes in as it would in a push, over the still first.
      Place(e.c, e.b, e.r, e.r.left + ex, e.r.top + ey, e.r);
    }
    if (!Frame(e, kDefaultFrameMs)) return;
    step = std::max(1, Fx_EaseStep(step, travel, o));
  }
}

void Fade(Effect& e) {
  for (int32_t weight : kFadeWeights) {
    // Only the rectangle is blended; the fill supplies the first picture around it, since the
    // whole window is copied for each frame.
    Fill(e.c, e.a);
    for (int32_t y = e.r.top; y < e.r.bottom; ++y)
      for (int32_t x = e.r.left; x < e.r.right; ++x) {
        uint16_t* out = e.c.bits + static_cast<int64_t>(y) * e.c.stride + x;
        *out = kit::Pixel565_Blend(e.a.bits[static_cast<int64_t>(y) * e.a.stride + x],
                                   e.b.bits[static_cast<int64_t>(y) * e.b.stride + x], weight);
      }
    if (!Frame(e, kDefaultFrameMs)) return;
  }
}

// The rectangle of k/7 of R's size about the point, keeping the point's
// place within it.
RECT Scaled(const RECT& r, POINT p, int64_t k) {
  const int64_t left = p.x - (p.x - r.left) * k / kZoomSteps, top = p.y - (p.y - r.top) * k / kZoomSteps;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + Width(r) * k / kZoomSteps),
              static_cast<LONG>(top + Height(r) * k / kZoomSteps)};
}

void Zoom(Effect& e, int32_t code, int32_t x0, int32_t y0) {
  POINT p{(e.r.left + e.r.right) / 2, (e.r.top + e.r.bottom) / 2};
  // Both offsets 0 mean the centre. Otherwise they count from the rectangle's top-left corner, and
  // the point is held within the rectangle.
  if (x0 != 0 || y0 != 0) {
    p.x = std::clamp<LONG>(e.r.left + x0, e.r.left, e.r.right);
    p.y = std::clamp<LONG>(e.r.top + y0, e.r.top, e.r.bottom);
  }
  const int64_t w = Width(e.r), h = Height(e.r);
  // Runs for k from 1 to 6; at 7 the scaled size equals the full size and the loop ends.
  for (int64_t k = 1; k * w / kZoomSteps < w && k * h / kZoomSteps < h; ++k) {
    const RECT grow = Scaled(e.r, p, k), shrink = Scaled(e.r, p, kZoomSteps - k);
    switch (code) {
      // Enlarges an ever smaller part of the first picture while the whole second one grows over
      // it from the point.
      case 201:
        Fill(e.c, e.a);
        Stretch(e.c, e.a, shrink, e.r, e.r);
        Stretch(e.c, e.b, e.r, grow, e.r);
        break;
      // The reverse: the view of the second picture widens from a small part while the whole first
      // one shrinks over it.
      case 202:
        Fill(e.c, e.a);
        Stretch(e.c, e.b, grow, e.r, e.r);
        Stretch(e.c, e.a, e.r, shrink, e.r);
        break;
      // The first picture stands still and the second grows over it.
      case 211:
        Fill(e.c, e.a);
        Stretch(e.c, e.b, e.r, grow, e.r);
        break;
      default:  // 212
        // The second picture lies still underneath while the first shrinks away to the point.
        Fill(e.c, e.b);
        Stretch(e.c, e.a, e.r, shrink, e.r);
        break;
    }
    if (!Frame(e, kZoomFrameMs)) return;
  }
}

// Splits (301 to 304 across, 351 to 354 the same along the height).
void Split(Effect& e, int32_t code, int32_t m, int32_t x0, int32_t hStep, int32_t vStep) {
  const bool vertical = code >= 351;
  // Reduces both families to kinds 1 to 4: 353 and 303 both give 3.
  const int32_t kind = vertical ? code - 350 : code - 300;
  const int32_t lo = vertical ? e.r.top : e.r.left, hi = vertical ? e.r.bottom : e.r.right;
  // x0 is the split line's distance from the left or top edge; a value outside the rectangle, or
  // 0, selects the middle.
  const int32_t line = x0 > 0 && x0 < hi - lo ? lo + x0 : lo + (hi - lo) / 2;
  // The shorter side sets the travel: in 600 pixels with the line at 200 it is 200. A positive m
  // can only shorten it.
  int32_t travel = std::min(line - lo, hi - line);
  if (m > 0 && m <= travel) travel = m;
  int32_t step = std::max(1, vertical ? vStep : hStep);
  auto part = [&](int64_t from, int64_t to) {
    return vertical ? RECT{e.r.left, static_cast<LONG>(from), e.r.right, static_cast<LONG>(to)}
                    : RECT{static_cast<LONG>(from), e.r.top, static_cast<LONG>(to), e.r.bottom};
  };
  auto shift = [&](const Image& src, const RECT& from, int64_t by) {
    Place(e.c, src, from, from.left + (vertical ? 0 : by), from.top + (vertical ? by : 0), e.r);
  };
  const RECT first = part(lo, line), second = part(line, hi);
  // Both parts move, so each takes half a step and the gap changes by a whole one. Steps of 1 or 2
  // are not halved, because half of 1 would be 0 and the loop would not advance.
  for (int32_t o = step <= 2 ? step : step / 2; o < travel;) {
    const bool opening = kind == 1 || kind == 3;
    // Opening kinds carry the first picture's parts outwards from the line. Closing kinds bring
    // the second's parts in, with the gap falling from near the full travel towards 0.
    const int32_t gap = opening ? o : travel - o;  // how far each part stands from the line
    const Image& moving = opening ? e.a : e.b;
    Fill(e.c, kind == 1 ? e.b : e.a);
    shift(moving, first, -gap);
    shift(moving, second, gap);
    // Kind 3 squeezes the whole second picture into the gap instead of uncovering it in place;
    // kind 4 does the same with the first picture while the gap closes.
    if (kind == 3) Stretch(e.c, e.b, e.r, part(line - gap, line + gap), e.r);
    if (kind == 4) Stretch(e.c, e.a, e.r, part(line - gap, line + gap), e.r);
    if (!Frame(e, kDefaultFrameMs)) return;
    step = std::max(1, Fx_EaseStep(step, travel, o));
    o += step <= 2 ? step : step / 2;
  }
}

}  // namespace

// The field is a plain integer, so atomic_ref makes the store atomic. Release order lets a thread
// that reads the value with acquire also see what was written before it.
void Fx_SetBusy(int32_t value) {
  if (OprtShared* panel = Waypath_Panel())
    std::atomic_ref<int32_t>(panel->pluginBusy).store(value, std::memory_order_release);
}

int32_t Fx_LastFrames() { return g_frames.load(); }
void Fx_CountFrame() { g_frames.fetch_add(1); }
void Fx_ResetFrames() { g_frames.store(0); }

OffscreenCtx* OffscreenCtx_Create(intptr_t word, int32_t n) {
  if (n < 1 || n > kOffscreenDibs) return nullptr;
  // The braces zero every member, so OffscreenCtx_Free can take a context that is only partly
  // built, as each failure below relies on.
  auto* ctx = new (std::nothrow) OffscreenCtx{};
  if (!ctx) return nullptr;
  ctx->word = word;
  Waypath_Query(SVC_VIEW_APPLIED_PARAMS, reinterpret_cast<intptr_t>(&ctx->applied));
  ctx->panelPaint = reinterpret_cast<void*>(Waypath_Query(SVC_PANEL_PAINT));
  ctx->window = reinterpret_cast<HWND>(Waypath_Query(SVC_MAP_WINDOW));
  if (!ctx->window || !GetClientRect(ctx->window, &ctx->client) || Width(ctx->client) <= 0 ||
      Height(ctx->client) <= 0) {
    OffscreenCtx_Free(ctx);
    return nullptr;
  }
  ctx->windowDc = GetDC(ctx->window);
  ctx->memoryDc = ctx->windowDc ? CreateCompatibleDC(ctx->windowDc) : nullptr;
  if (!ctx->memoryDc) {
    OffscreenCtx_Free(ctx);
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    void* bits = nullptr;
    ctx->dibs[i] = kit::Gfx_CreateDib565(Width(ctx->client), Height(ctx->client), &bits);
    // GetObject also delivers the address of the pixels and the row length, which ImageOf reads
    // later.
    if (!ctx->dibs[i] || GetObject(ctx->dibs[i], sizeof ctx->sections[i], &ctx->sections[i]) == 0) {
      OffscreenCtx_Free(ctx);
      return nullptr;
    }
    ctx->count = i + 1;
  }
  // The DC's own bitmap is kept because it must be selected back before the DIBs are deleted.
  ctx->original = SelectObject(ctx->memoryDc, ctx->dibs[0]);
  return ctx;
}

// Undoes creation in an order GDI needs: the original bitmap goes back first, then the DC is
// deleted, then the DIBs, since a bitmap still selected into a DC cannot be deleted. Null is
// accepted.
void OffscreenCtx_Free(OffscreenCtx* ctx) {
  if (!ctx) return;
  if (ctx->memoryDc) {
    if (ctx->original) SelectObject(ctx->memoryDc, ctx->original);
    DeleteDC(ctx->memoryDc);
  }
  if (ctx->windowDc) ReleaseDC(ctx->window, ctx->windowDc);
  for (HBITMAP dib : ctx->dibs)
    if (dib) DeleteObject(dib);
  delete ctx;
}

// The picture lands in whichever DIB is selected at that moment, so the caller selects the target
// first.
void OffscreenCtx_PaintWindow(OffscreenCtx* ctx) {
  auto paint = reinterpret_cast<SvcPaintMapFn>(Waypath_Query(SVC_PAINT_MAP));
  if (ctx && paint) paint(nullptr, ctx->memoryDc);
}

// Copies the whole client area, not just an effect's rectangle; this is why the effects begin each
// frame with a full picture.
void OffscreenCtx_Present(OffscreenCtx* ctx) {
  if (ctx) BitBlt(ctx->windowDc, 0, 0, Width(ctx->client), Height(ctx->client), ctx->memoryDc, 0, 0, SRCCOPY);
}

void Fx_WaitFrame(uint32_t* start, int32_t ms) {
  const WaypathState* s = Waypath_State();
  if (!s || !start) return;
  const uint32_t clock = s->clock.load(std::memory_order_acquire);
  if (ms < 0) {
    *start = clock;
    return;
  }
  if (ms == 0) ms = kDefaultFrameMs;
  // With a shorter period there is no wait at all, but start still moves to the current clock.
  if (s->lastPeriod.load(std::memory_order_relaxed) > kPacedPeriodMs) {
    const uint32_t due = *start + static_cast<uint32_t>(ms);
    for (DWORD waited = 0; waited < kFrameWaitLimitMs; waited += kWaitStepMs) {
      const uint32_t now = s->clock.load(std::memory_order_acquire);
      // A clock below the start has wrapped or been set back; waiting on would only run into the
      // limit.
      if (now >= due || now < *start) break;
      Sleep(kWaitStepMs);
    }
  }
  *start = s->clock.load(std::memory_order_acquire);
}

// Slows a movement near its end by cutting the step to two thirds once fewer than three steps
// remain. With limit 600 and step 75, 375 done leaves 225 and keeps 75, 450 done gives 50, and 500
// done then gives 33.
int32_t Fx_EaseStep(int32_t step, int32_t limit, int32_t done) {
  const int64_t left = static_cast<int64_t>(limit) - done;
  return step > kEaseFloor && left < 3 * static_cast<int64_t>(step) ? step * 2 / 3 : step;
}

int32_t Transition_Run(int32_t code, RECT rect, int32_t m, int32_t x0, int32_t y0) {
  if (code < 1) return 0;
  const BaseApiRecord* base = reinterpret_cast<const BaseApiRecord*>(Waypath_Query(SVC_BASE_RECORD));
  MapView* view = base && base->shared && base->shared->view ? base->shared->view->mainView : nullptr;
  if (!view) return 0;
  OffscreenCtx* ctx = OffscreenCtx_Create(0, kOffscreenDibs);
  if (!ctx) return 0;
  Effect e{};
  e.ctx = ctx;
  e.client = ctx->client;
  e.a = ImageOf(ctx->sections[kFirst]);
  e.b = ImageOf(ctx->sections[kSecond]);
  e.c = ImageOf(ctx->sections[kComposition]);
  // The first picture: what the window shows now (the core's last frame
  // when the window gives nothing).
  if (!BitBlt(ctx->memoryDc, 0, 0, Width(e.client), Height(e.client), ctx->windowDc, 0, 0, SRCCOPY)) {
    HBITMAP screen = nullptr;
    auto control = reinterpret_cast<SvcBaseControlFn>(Waypath_Query(SVC_BASE_CONTROL));
    if (control) control(kControlScreenBitmap, view, &screen, nullptr, 0);
    DIBSECTION d{};
    // Only a 16-bit bitmap with reachable pixels can be copied row by row into the RGB565 picture;
    // anything else leaves the first picture as created.
    if (screen && GetObject(screen, sizeof d, &d) && d.dsBm.bmBitsPixel == 16 && d.dsBm.bmBits) Fill(e.a, ImageOf(d));
  }
  Fx_SetBusy(1);
  SelectObject(ctx->memoryDc, ctx->dibs[kSecond]);
  OffscreenCtx_PaintWindow(ctx);
  // From here on the memory DC must hold the composition, because OffscreenCtx_Present copies
  // whatever is selected.
  SelectObject(ctx->memoryDc, ctx->dibs[kComposition]);
  // Only the horizontal edges decide whether a rectangle was given; otherwise the whole client
  // area is used. One with width but no height comes out empty and skips the effect.
  const bool given = rect.left < rect.right;
  e.r = Intersect(given ? rect : e.client, e.client);
  const int32_t w = Width(e.r), h = Height(e.r);
  int32_t hStep, vStep;
  // A width of 600 gives 8 frames and a step of 75, a width of 1200 gives 12 and 100. Small
  // distances can give a step of 0, which the effects raise to 1.
  const int32_t divisor = (m > 0 ? m : w) < kWideWindow ? kNarrowFrames : kWideFrames;
  if (m > 0) {
    hStep = vStep = m / divisor;
  } else {
    hStep = w / divisor;
    vStep = h / divisor;
  }
  Fx_WaitFrame(&e.start, -1);
  if (w > 0 && h > 0) {
    if ((code >= 1 && code <= 4) || (code >= 11 && code <= 14) || (code >= 21 && code <= 24))
      Slide(e, code, m, hStep, vStep);
    else if (code == 101)
      Fade(e);
    else if (code == 201 || code == 202 || code == 211 || code == 212)
      Zoom(e, code, x0, y0);
    else if ((code >= 301 && code <= 304) || (code >= 351 && code <= 354))
      Split(e, code, m, x0, hStep, vStep);
  }
  // The new picture stays.
  Fill(e.c, e.b);
  // Runs after every effect, a stopped one, an empty rectangle or an unknown code, so the window
  // ends with the new picture. This last copy is not counted as a frame.
  OffscreenCtx_Present(ctx);
  OffscreenCtx_Free(ctx);
  Fx_SetBusy(0);
  return e.frames;
}
