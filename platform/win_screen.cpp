/*
 * Keeps the process's current screen as one shared RGB565 bitmap and hands it out for drawing,
 * measuring, reading and PNG output. Screen() makes it on first use, on the session's layer when
 * there is one, else in memory of its own. Joining, leaving or resizing swaps in another bitmap
 * instead of changing the old one, so holders of the old pointer keep theirs. Readers of the
 * device's picture go through DeviceScreen(), which in a session composes a second bitmap. g_lock
 * guards both pointers; a bitmap already handed out is used without it.
 */
#include "platform/win_screen.h"

#include <mutex>
#include <vector>

#include "platform/internal/gdi_object.h"
#include "platform/internal/png_library.h"
#include "platform/internal/screen.h"
#include "platform/internal/session.h"
#include "platform/win_base.h"

using namespace platform::gdi;

namespace {

constexpr LONG kMaxScreenSide = 8192;

std::mutex g_lock;
std::shared_ptr<Bitmap> g_screen;  // guarded by g_lock

std::shared_ptr<Bitmap> MakeScreen(LONG width, LONG height, uint8_t* shared = nullptr) {
  auto s = std::make_shared<Bitmap>();
  s->width = width;
  s->height = height;
  s->topDown = true;
  s->bpp = 16;
  // Rows are padded to a multiple of 4 bytes: width 801 needs 1602, and (1602 + 3) / 4 * 4 gives
  // 1604.
  s->stride = (width * 2 + 3) / 4 * 4;
  s->masks[0] = 0xF800;
  s->masks[1] = 0x07E0;
  s->masks[2] = 0x001F;
  const size_t bytes = static_cast<size_t>(s->stride) * static_cast<size_t>(height);
  // Borrowed bits stay the session's, so this picture must be replaced before its layer goes;
  // Platform_EndSession keeps that order.
  if (shared) s->bits.Borrowed(shared, bytes);
  else s->bits.Zeroed(bytes);
  return s;
}

// The process's picture in its session, or null outside one.
std::shared_ptr<Bitmap> SessionScreen() {
  LONG width = 0, height = 0, stride = 0;
  uint8_t* bytes = platform::session::LayerBytes(&width, &height, &stride);
  return bytes ? MakeScreen(width, height, bytes) : nullptr;
}

std::shared_ptr<Bitmap> Screen() {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_screen) g_screen = SessionScreen();
  if (!g_screen) g_screen = MakeScreen(800, 480);
  return g_screen;
}

// The device screen as the user sees it: in a session, every process's
// windows composed; else the screen itself.
std::shared_ptr<Bitmap> g_composed;  // guarded by g_lock

std::shared_ptr<Bitmap> DeviceScreen() {
  // Called before g_lock is taken, as Screen() locks it itself and a std::mutex is not recursive.
  auto s = Screen();
  if (!platform::session::Active()) return s;
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_composed || g_composed->width != s->width || g_composed->height != s->height)
    g_composed = MakeScreen(s->width, s->height);
  // If composing fails, the caller gets this process's own picture instead.
  if (!platform::session::Compose(reinterpret_cast<uint16_t*>(g_composed->bits.data()), s->width,
                                  s->height, s->stride))
    return s;
  return g_composed;
}

bool WritePng(Bitmap& b, const RECT& area, const char* path) {
  LONG w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0 || !path) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  uint8_t* out = rgb.data();
  for (LONG y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = b.Row(y);
    for (LONG x = area.left; x < area.right; ++x) {
      COLORREF c = b.ToColour(b.Read(row, x));
      *out++ = GetRValue(c);
      *out++ = GetGValue(c);
      *out++ = GetBValue(c);
    }
  }
  const platform::png::Library* png = platform::png::Load(nullptr);
  if (!png) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed, w * 3 bytes each, as filled above.
  bool ok = png->ImageWriteToFile(&image, path, 0, rgb.data(), 0, nullptr) != 0;
  png->ImageFree(&image);
  return ok;
}

}  // namespace

std::shared_ptr<Bitmap> platform::gdi::ScreenBitmap() { return Screen(); }

// Keeps the size and drops the pixels. The composed copy goes too, as DeviceScreen() uses it only
// in a session.
void platform::gdi::ScreenLeavesSession() {
  auto old = Screen();
  auto fresh = MakeScreen(old->width, old->height);
  std::lock_guard<std::mutex> g(g_lock);
  g_screen = std::move(fresh);
  g_composed.reset();
}

void platform::gdi::ScreenJoinsSession() {
  auto s = SessionScreen();
  std::lock_guard<std::mutex> g(g_lock);
  // Without a session layer the present screen stays.
  if (s) g_screen = std::move(s);
}

PLATFORM_API BOOL Platform_SetScreenSize(LONG width, LONG height) {
  if (width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::session::Active()) {  // the session's size is fixed
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto screen = MakeScreen(width, height);
  std::lock_guard<std::mutex> g(g_lock);
  g_screen = std::move(screen);
  return TRUE;
}

PLATFORM_API void Platform_ScreenSize(LONG* width, LONG* height) {
  auto s = Screen();
  if (width) *width = s->width;
  if (height) *height = s->height;
}

PLATFORM_API int GetSystemMetrics(int index) {
  auto s = Screen();
  if (index == SM_CXSCREEN) return s->width;
  if (index == SM_CYSCREEN) return s->height;
  return 0;
}

PLATFORM_API uint16_t* Platform_ScreenPixels(LONG* bytesPerRow) {
  // The returned pointer outlives s because g_screen or g_composed still holds the bitmap. In a
  // session the next call composes into the same buffer again.
  auto s = DeviceScreen();
  if (bytesPerRow) *bytesPerRow = s->stride;
  return reinterpret_cast<uint16_t*>(s->bits.data());
}

PLATFORM_API BOOL Platform_SavePng(HGDIOBJ h, const char* hostPath) {
  Target t;
  if (Resolve(h, nullptr, &t)) {
    // A DC on the current screen is written from the device's picture, within the DC's own clip;
    // one still on a replaced screen falls to the next line and shows its old bitmap.
    if (t.bmp == Screen().get()) return WritePng(*DeviceScreen(), t.clip, hostPath);
    return WritePng(*t.bmp, t.clip, hostPath);
  }
  auto b = Lookup<Bitmap>(h, Kind::Bitmap);
  if (!b || !b->HasPixels()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return WritePng(*b, RECT{0, 0, b->width, b->height}, hostPath);
}
