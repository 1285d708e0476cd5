// GDI objects behind HBITMAP, HPEN, HBRUSH, HFONT and HDC values: the handle
// table, the stock objects, bitmaps with their pixel formats, and the drawing
// target a device context resolves to. Internal to the platform library.
//
// Threads: any; the object table is guarded by its lock.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/win_gdi_types.h"

namespace platform::gdi {

enum class Kind { Bitmap, Pen, Brush, Font, Dc };

// A bitmap's pixel memory, zero-filled: from calloc, so a large block's
// pages come zero from the kernel and cost nothing until something is
// drawn there (a back buffer a command never draws into is never touched).
class PixelBytes {
 public:
  // `count` zero bytes in place of what was held; throws std::bad_alloc.
  void Zeroed(size_t count) {
    std::unique_ptr<uint8_t[], Free> bytes(static_cast<uint8_t*>(std::calloc(count ? count : 1, 1)));
    if (!bytes) throw std::bad_alloc();
    bytes_ = std::move(bytes);
    size_ = count;
  }
  // `count` bytes that someone else owns and keeps for the process's life
  // (the screen's picture in a session).
  void Borrowed(uint8_t* bytes, size_t count) {
    bytes_ = std::unique_ptr<uint8_t[], Free>(bytes, Free{false});
    size_ = count;
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Free {
    Free() : owned(true) {}
    explicit Free(bool own) : owned(own) {}
    bool owned;
    void operator()(uint8_t* p) const {
      if (owned) std::free(p);
    }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  size_t size_ = 0;
};

struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  const Kind kind;
  HGDIOBJ handle = nullptr;  // set when registered
  bool stock = false;        // stock objects are never deleted
};

struct Dc;

// A bitmap: a DIB section, the in-memory screen, or the stock 1x1 bitmap of
// a fresh memory DC (which has no pixels). Pixels are read and written as
// raw values of the bitmap's format; colours are 0x00BBGGRR.
struct Bitmap : GdiObject {
  Bitmap() : GdiObject(Kind::Bitmap) {}
  LONG width = 0;
  LONG height = 0;  // positive
  bool topDown = false;
  bool isDib = false;
  WORD bpp = 0;
  LONG stride = 0;  // bytes per row
  PixelBytes bits;
  BITMAPINFOHEADER header{};
  DWORD masks[3] = {0, 0, 0};
  RGBQUAD palette[256] = {};
  int paletteCount = 0;  // entries of the colour table (8 bits per pixel)
  Dc* selectedIn = nullptr;  // the memory DC holding it, if any

  bool HasPixels() const { return !bits.empty(); }
  uint8_t* Row(LONG y) { return bits.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride; }
  uint32_t Read(const uint8_t* row, LONG x) const;
  void Write(uint8_t* row, LONG x, uint32_t raw) const;
  COLORREF ToColour(uint32_t raw) const;
  uint32_t FromColour(COLORREF colour) const;
  // The bits a raw value of this format has.
  uint32_t ValueMask() const;
  // Same raw values mean the same colours in both.
  bool SameFormat(const Bitmap& other) const;
};

struct Pen : GdiObject {
  Pen() : GdiObject(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};

struct Brush : GdiObject {
  Brush() : GdiObject(Kind::Brush) {}
  bool hollow = false;
  COLORREF colour = 0;
};

// A logical font as CreateFontIndirectW took it; the text module chooses
// its face when it draws.
struct Font : GdiObject {
  Font() : GdiObject(Kind::Font) {}
  LOGFONTW log{};
};

// A device context. Coordinates given to drawing calls are moved by the
// origin into the bitmap and clipped to the clip rectangle (bitmap
// coordinates) and the bitmap. A memory DC has origin (0, 0) and no clip of
// its own; a screen DC clips to the screen; a window DC will place its origin
// and clip at the window.
struct Dc : GdiObject {
  Dc() : GdiObject(Kind::Dc) {}
  ~Dc() override;
  bool memory = false;
  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  COLORREF textColour = 0;
  // A DC's background mode is read by a thread that presents from the DC
  // while the thread that draws into it sets it (a view's back buffer).
  std::atomic<int> bkMode{OPAQUE};
  COLORREF bkColour = 0x00FFFFFF;
  int polyFillMode = ALTERNATE;
  POINT position{0, 0};
  POINT origin{0, 0};
  RECT clip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // A drawing call wrote through it: only then does releasing a window's DC
  // repaint the children under the window (a DC only read from changes
  // nothing they show).
  std::atomic<bool> drawn{false};
};

// Enters an object; returns its handle.
HGDIOBJ Register(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> Lookup(HGDIOBJ h);
// Removes a handle; the object lives on while a DC still holds it.
bool Unregister(HGDIOBJ h);
// Objects registered and not stock.
int LiveCount();

template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ h, Kind kind) {
  auto obj = Lookup(h);
  return obj && obj->kind == kind ? std::static_pointer_cast<T>(obj) : nullptr;
}

// The stock object of an index (WHITE_BRUSH..NULL_PEN, SYSTEM_FONT,
// DEFAULT_GUI_FONT), or null.
std::shared_ptr<GdiObject> Stock(int index);
// A DC with the default pen, brush, font (SYSTEM_FONT) and, for memory DCs,
// the stock bitmap.
std::shared_ptr<Dc> NewDc(bool memory);
// Releases what a DC holds before its handle goes.
void ReleaseDcObjects(Dc& dc);

// Where a DC's drawing lands: its bitmap, the offset from DC to bitmap
// coordinates, and the writable rectangle (clip and bitmap, in bitmap
// coordinates).
struct Target {
  Bitmap* bmp = nullptr;
  int64_t ox = 0;
  int64_t oy = 0;
  RECT clip{0, 0, 0, 0};

  // Writes one span [x0, x1) of row y (bitmap coordinates), clipped.
  void FillSpan(int64_t y, int64_t x0, int64_t x1, uint32_t raw) const;
  void Plot(int64_t x, int64_t y, uint32_t raw) const { FillSpan(y, x, x + 1, raw); }
};

// The DC of a handle and its target; false when the handle is no DC or its
// bitmap has no pixels.
bool Resolve(HDC hdc, std::shared_ptr<Dc>* dc, Target* target);
// As Resolve, for a call that draws: the DC is marked drawn.
bool ResolveToDraw(HDC hdc, std::shared_ptr<Dc>* dc, Target* target);

// Nearest palette index of a colour among the first `count` entries.
uint32_t NearestPaletteIndex(const RGBQUAD* palette, int count, COLORREF colour);

}  // namespace platform::gdi
