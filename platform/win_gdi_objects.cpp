/*
 * Creates DIB sections, memory DCs, pens and brushes and hands them out as handles. The create
 * calls build an object and pass it to Register; later calls turn the handle back into the object
 * with Lookup and fail when it is not of a kind they can use. SelectObject stores shared pointers
 * in a DC, and the current-object and colour table calls read through those.
 */
#include "platform/win_gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/internal/gdi_object.h"
#include "platform/win_base.h"

using namespace platform::gdi;

namespace {

constexpr int64_t kMaxDibBytes = int64_t{1} << 28;

template <class T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// The offset is that of the plain 40-byte header, so it holds only once biSize has been checked to
// match.
const uint8_t* AfterHeader(const BITMAPINFO* info) {
  return reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
}

// A mask of one contiguous run of 1 to 8 bits.
bool GoodMask(uint32_t m) {
  // Must come first: __builtin_ctz is undefined for 0.
  if (m == 0) return false;
  // Shifted down, a contiguous run is all ones and shares no bit with itself plus 1: 0x07E0
  // becomes 0x3F, and 0x3F & 0x40 is 0. 0x0A becomes 5, and 5 & 6 is 4, so the gap is caught.
  uint32_t run = m >> __builtin_ctz(m);
  return (run & (run + 1)) == 0 && __builtin_popcount(m) <= 8;
}

// Needs 12 readable bytes behind the header. Masks of a 16-bit section may not reach above bit 15,
// and no two masks may share a bit.
bool ReadMasks(const BITMAPINFO* info, WORD bpp, DWORD masks[3]) {
  std::memcpy(masks, AfterHeader(info), 12);
  uint32_t all = bpp == 16 ? 0xFFFF : 0xFFFFFFFF;
  for (int i = 0; i < 3; ++i) {
    if (!GoodMask(masks[i]) || (masks[i] & ~all) != 0) return false;
  }
  return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0;
}

// The masks of BI_RGB: RGB555 for 16 bits, 0x00RRGGBB for 32; none otherwise.
void DefaultMasks(WORD bpp, DWORD masks[3]) {
  static const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
  static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  if (bpp == 16) std::memcpy(masks, k555, 12);
  if (bpp == 32) std::memcpy(masks, k888, 12);
}

void DescribeBitmap(const Bitmap& b, BITMAP* out) {
  *out = BITMAP{};
  out->bmWidth = b.width;
  out->bmHeight = b.height;
  out->bmWidthBytes = b.stride;
  out->bmPlanes = 1;
  out->bmBitsPixel = b.bpp;
  // Points into the bitmap's own storage, so the address is good only while the bitmap lives.
  out->bmBits = b.HasPixels() ? const_cast<uint8_t*>(b.bits.data()) : nullptr;
}

// The shared pointer returned keeps the bitmap alive while the caller copies entries.
std::shared_ptr<Bitmap> SelectedDib8(HDC hdc) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc || !dc->bitmap || !dc->bitmap->isDib || dc->bitmap->bpp != 8) return nullptr;
  return dc->bitmap;
}

// The entries [start, start + count) that exist in a colour table.
UINT TableRange(const Bitmap& b, UINT start, UINT count) {
  UINT size = static_cast<UINT>(b.paletteCount);
  // Testing start first keeps the unsigned subtraction from wrapping. With 16 entries, start 10
  // and count 20 give 6; start 16 gives 0.
  return start >= size ? 0 : std::min(count, size - start);
}

}  // namespace

PLATFORM_API HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD) {
  // Cleared before the checks, so a failed call leaves the caller with null.
  if (bits) *bits = nullptr;
  if (section) return Fail<HBITMAP>(ERROR_NOT_SUPPORTED, nullptr);
  if (!info || usage != DIB_RGB_COLORS) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  WORD bpp = h.biBitCount;
  bool knownDepth = bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  bool fields = h.biCompression == BI_BITFIELDS;
  // biSize must match exactly because AfterHeader relies on it, and the limit on biClrUsed bounds
  // the colour table copy further down.
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !knownDepth ||
      (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) ||
      h.biWidth <= 0 || h.biHeight == 0 || (bpp == 8 && h.biClrUsed > 256)) {
    return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  }
  // Widened before negating, since the lowest LONG has no positive counterpart in 32 bits.
  int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // Bits per row rounded up to whole 32-bit words, then in bytes: 5 pixels at 24 bits are 120
  // bits, (120 + 31) / 32 is 4 words, so 16 bytes.
  int64_t stride = (int64_t{h.biWidth} * bpp + 31) / 32 * 4;
  if (stride * height > kMaxDibBytes) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);

  auto b = std::make_shared<Bitmap>();
  if (!fields) {
    DefaultMasks(bpp, b->masks);
  } else if (!ReadMasks(info, bpp, b->masks)) {
    return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  }
  try {
    b->bits.Zeroed(static_cast<size_t>(stride * height));
  } catch (const std::bad_alloc&) {
    return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  b->width = h.biWidth;
  b->height = static_cast<LONG>(height);
  b->topDown = h.biHeight < 0;
  b->isDib = true;
  b->bpp = bpp;
  b->stride = static_cast<LONG>(stride);
  b->header = h;
  // The stored header keeps the sign of biHeight, which GetObjectW hands back, but biSizeImage
  // becomes the computed size whatever the caller gave.
  b->header.biSizeImage = static_cast<DWORD>(stride * height);
  if (bpp == 8) {
    // The caller's table must hold this many entries; with biClrUsed 0, 1024 bytes are read.
    b->paletteCount = h.biClrUsed ? static_cast<int>(h.biClrUsed) : 256;
    std::memcpy(b->palette, AfterHeader(info), sizeof(RGBQUAD) * static_cast<size_t>(b->paletteCount));
  }
  if (bits) *bits = b->bits.data();
  return Register(b);
}

PLATFORM_API HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !Lookup<Dc>(hdc, Kind::Dc)) return Fail<HDC>(ERROR_INVALID_HANDLE, nullptr);
  return Register(NewDc(true));
}

PLATFORM_API BOOL DeleteDC(HDC hdc) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc || !dc->memory) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Done while the DC still exists: a selected bitmap's selectedIn is the bare address of its DC
  // and must not outlive it.
  ReleaseDcObjects(*dc);
  Unregister(hdc);
  return TRUE;
}

PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  auto obj = Lookup(h);
  if (!dc || !obj) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  switch (obj->kind) {
    case Kind::Bitmap: {
      auto bmp = std::static_pointer_cast<Bitmap>(obj);
      // Selecting a bitmap again into the DC that already holds it is allowed; only another DC's
      // claim refuses it.
      if (!dc->memory || (bmp->selectedIn && bmp->selectedIn != dc.get())) {
        return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
      }
      auto old = std::move(dc->bitmap);
      // The old claim is dropped before the new one is made. When both are the same bitmap, the
      // reverse order would leave it selected but marked as free.
      if (old && old->selectedIn == dc.get()) old->selectedIn = nullptr;
      // Stock bitmaps carry no claim, so many DCs can hold the same one.
      if (!bmp->stock) bmp->selectedIn = dc.get();
      dc->bitmap = std::move(bmp);
      return old ? old->handle : nullptr;
    }
    case Kind::Pen: {
      auto old = std::exchange(dc->pen, std::static_pointer_cast<Pen>(obj));
      return old->handle;
    }
    case Kind::Brush: {
      auto old = std::exchange(dc->brush, std::static_pointer_cast<Brush>(obj));
      return old->handle;
    }
    case Kind::Font: {
      auto old = std::exchange(dc->font, std::static_pointer_cast<Font>(obj));
      return old->handle;
    }
    case Kind::Dc:
      break;
  }
  return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
}

PLATFORM_API int GetObjectW(HGDIOBJ h, int size, void* out) {
  if (auto f = Lookup<Font>(h, Kind::Font)) {
    constexpr int kFull = static_cast<int>(sizeof(LOGFONTW));
    if (!out) return kFull;
    if (size < kFull) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    std::memcpy(out, &f->log, sizeof(LOGFONTW));
    return kFull;
  }
  auto b = Lookup<Bitmap>(h, Kind::Bitmap);
  if (!b) return Fail<int>(ERROR_INVALID_HANDLE, 0);
  int full = b->isDib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
  if (!out) return full;
  // A DIB section with a buffer too small for a DIBSECTION falls through to the shorter BITMAP,
  // and the return value tells the caller which was written.
  if (b->isDib && size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION ds{};
    DescribeBitmap(*b, &ds.dsBm);
    ds.dsBmih = b->header;
    std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
    std::memcpy(out, &ds, sizeof ds);
    return full;
  }
  if (size < static_cast<int>(sizeof(BITMAP))) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  BITMAP bm;
  DescribeBitmap(*b, &bm);
  std::memcpy(out, &bm, sizeof bm);
  return static_cast<int>(sizeof(BITMAP));
}

PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  switch (type) {
    case OBJ_PEN:
      return dc->pen->handle;
    case OBJ_BRUSH:
      return dc->brush->handle;
    case OBJ_FONT:
      return dc->font->handle;
    case OBJ_BITMAP:
      // For a screen DC this null comes without setting an error.
      return dc->memory ? dc->bitmap->handle : nullptr;
  }
  return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
}

PLATFORM_API BOOL DeleteObject(HGDIOBJ h) {
  auto obj = Lookup(h);
  // DCs are refused here because DeleteDC also has to release what is selected into them.
  if (!obj || obj->kind == Kind::Dc) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Deleting a stock object reports success but leaves it registered, so its handle stays usable.
  if (!obj->stock) Unregister(h);
  return TRUE;
}

PLATFORM_API int Platform_GdiObjectCount(void) { return LiveCount(); }

PLATFORM_API int SetBkMode(HDC hdc, int mode) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  return dc->bkMode.exchange(mode);
}

PLATFORM_API int GetBkMode(HDC hdc) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  return dc ? dc->bkMode.load() : Fail<int>(ERROR_INVALID_HANDLE, 0);
}

PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) return Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
  // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, the failure
  // result.
  return std::exchange(dc->bkColour, colour & 0x00FFFFFF);
}

PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour) {
  if ((style != PS_SOLID && style != PS_NULL) || width < 0) {
    return Fail<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
  }
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->width = std::max(width, 1);
  p->colour = colour & 0x00FFFFFF;
  return Register(p);
}

PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour) {
  auto b = std::make_shared<Brush>();
  b->colour = colour & 0x00FFFFFF;
  return Register(b);
}

PLATFORM_API HGDIOBJ GetStockObject(int index) {
  auto obj = Stock(index);
  return obj ? obj->handle : Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
}

PLATFORM_API UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours) {
  auto b = SelectedDib8(hdc);
  if (!b || !colours) return 0;
  UINT n = TableRange(*b, start, count);
  std::memcpy(colours, b->palette + start, n * sizeof(RGBQUAD));
  return n;
}

PLATFORM_API UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
  auto b = SelectedDib8(hdc);
  if (!b || !colours) return 0;
  UINT n = TableRange(*b, start, count);
  std::memcpy(b->palette + start, colours, n * sizeof(RGBQUAD));
  return n;
}
