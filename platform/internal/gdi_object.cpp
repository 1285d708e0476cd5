/*
 * Keeps a process-wide table from handle values to shared GDI objects, and turns a DC handle into
 * a place to write pixels. A drawing call passes its HDC to ResolveToDraw, which looks up the DC,
 * combines its bitmap, origin and clip into a Target, and marks the DC drawn. Target::FillSpan
 * then clips and stores raw values through Bitmap::Write. Stock objects share the table and are
 * built on first use. The lock covers the table, not the objects found in it.
 */
#include "platform/internal/gdi_object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform::gdi {
namespace {

std::mutex g_lock;
std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> g_objects;
// GDI handles live apart from kernel handles, so one is never taken for the other.
uintptr_t g_next = 0x40000000;

// Channel c (0 red, 1 green, 2 blue) of a mask-described pixel, as 8 bits
// with the low bits 0.
uint32_t MaskToByte(uint32_t raw, uint32_t mask) {
  // Must come first: __builtin_ctz is undefined for 0.
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  int width = __builtin_popcount(mask);
  uint32_t v = (raw & mask) >> shift;
  // For mask 0xF800 and raw 0xFFFF, shift is 11, width 5 and v 31, so the result is 31 << 3 = 248,
  // not 255.
  return width >= 8 ? v >> (width - 8) : v << (8 - width);
}

// Keeps the top bits of the byte without rounding: 255 under mask 0x07E0 becomes 255 >> 2 = 63,
// then 63 << 5 = 0x07E0.
uint32_t ByteToMask(uint32_t byte, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  int width = __builtin_popcount(mask);
  uint32_t v = width >= 8 ? byte << (width - 8) : byte >> (8 - width);
  return (v << shift) & mask;
}

// Stock fonts: the default face with an em of 16 and 13 pixels.
constexpr LONG kSystemFontHeight = -16;
constexpr LONG kGuiFontHeight = -13;
constexpr LONG kNormalWeight = 400;

std::shared_ptr<GdiObject> MakeStockFont(LONG height) {
  auto f = std::make_shared<Font>();
  f->log.lfHeight = height;
  f->log.lfWeight = kNormalWeight;
  return f;
}

std::shared_ptr<GdiObject> MakeStock(int index) {
  static const COLORREF kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  if (index == SYSTEM_FONT) return MakeStockFont(kSystemFontHeight);
  if (index == DEFAULT_GUI_FONT) return MakeStockFont(kGuiFontHeight);
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) {
    auto b = std::make_shared<Brush>();
    b->hollow = index == NULL_BRUSH;
    // The hollow test guards the array, which has no entry for NULL_BRUSH.
    b->colour = b->hollow ? 0 : kBrushColours[index];
    return b;
  }
  if (index >= WHITE_PEN && index <= NULL_PEN) {
    auto p = std::make_shared<Pen>();
    p->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
    p->colour = index == WHITE_PEN ? 0xFFFFFF : 0;
    return p;
  }
  return nullptr;
}

// Stock objects by index, registered once; index 9, which has no stock
// object of its own, holds the 1x1 bitmap of fresh memory DCs. Indexes
// without an object hold null.
constexpr int kStockBitmap = 9;
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

// Never call this with g_lock held: the first call registers the objects, and Register takes that
// lock.
const std::vector<std::shared_ptr<GdiObject>>& StockTable() {
  static const std::vector<std::shared_ptr<GdiObject>> table = [] {
    std::vector<std::shared_ptr<GdiObject>> t;
    for (int i = 0; i < kStockCount; ++i) {
      std::shared_ptr<GdiObject> obj;
      if (i == kStockBitmap) {
        // Its bits stay empty, so HasPixels is false and Resolve refuses a DC that still holds
        // this bitmap.
        auto b = std::make_shared<Bitmap>();
        b->width = b->height = 1;
        b->bpp = 1;
        b->stride = 2;
        obj = b;
      } else {
        obj = MakeStock(i);
      }
      if (obj) {
        obj->stock = true;
        Register(obj);
      }
      // Nulls are pushed too, so that a position in the vector equals the stock index.
      t.push_back(obj);
    }
    return t;
  }();
  return table;
}

}  // namespace

// x is not checked and must lie within the row. Depths other than 8, 16, 24 and 32 read as 0.
uint32_t Bitmap::Read(const uint8_t* row, LONG x) const {
  switch (bpp) {
    case 8:
      return row[x];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      return v;
    }
    case 24:
      // Bytes lie blue, green, red: 0x10, 0x20, 0x30 read as 0x302010, which ToColour turns into
      // the COLORREF 0x102030.
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * static_cast<size_t>(x), 4);
      return v;
    }
  }
  return 0;
}

void Bitmap::Write(uint8_t* row, LONG x, uint32_t raw) const {
  switch (bpp) {
    case 8:
      row[x] = static_cast<uint8_t>(raw);
      break;
    case 16: {
      uint16_t v = static_cast<uint16_t>(raw);
      std::memcpy(row + 2 * x, &v, 2);
      break;
    }
    case 24:
      row[3 * x] = static_cast<uint8_t>(raw);
      row[3 * x + 1] = static_cast<uint8_t>(raw >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(raw >> 16);
      break;
    case 32:
      std::memcpy(row + 4 * static_cast<size_t>(x), &raw, 4);
      break;
  }
}

COLORREF Bitmap::ToColour(uint32_t raw) const {
  if (bpp == 8) {
    // The mask keeps the index inside the 256 entries whatever raw holds.
    const RGBQUAD& q = palette[raw & 0xFF];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (bpp == 24) return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
  return RGB(MaskToByte(raw, masks[0]), MaskToByte(raw, masks[1]), MaskToByte(raw, masks[2]));
}

uint32_t Bitmap::FromColour(COLORREF colour) const {
  colour &= 0x00FFFFFF;
  if (bpp == 8) return NearestPaletteIndex(palette, paletteCount, colour);
  uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (bpp == 24) return (r << 16) | (g << 8) | b;
  return ByteToMask(r, masks[0]) | ByteToMask(g, masks[1]) | ByteToMask(b, masks[2]);
}

uint32_t Bitmap::ValueMask() const {
  switch (bpp) {
    case 8:
      return 0xFF;
    case 24:
      return 0xFFFFFF;
    default:
      // Leaves out padding bits: masks 0x7C00, 0x03E0 and 0x001F join to 0x7FFF, without bit 15.
      return masks[0] | masks[1] | masks[2];
  }
}

bool Bitmap::SameFormat(const Bitmap& other) const {
  if (bpp != other.bpp) return false;
  if (bpp == 8) {
    // The whole array is compared, so a difference past paletteCount also makes the formats
    // differ.
    return paletteCount == other.paletteCount &&
           std::memcmp(palette, other.palette, sizeof palette) == 0;
  }
  return bpp == 24 || std::memcmp(masks, other.masks, sizeof masks) == 0;
}

HGDIOBJ Register(std::shared_ptr<GdiObject> obj) {
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t id = g_next;
  // Values only go up, so a removed handle is not given to a later object.
  g_next += 4;
  obj->handle = reinterpret_cast<HGDIOBJ>(id);
  g_objects.emplace(id, std::move(obj));
  return reinterpret_cast<HGDIOBJ>(id);
}

std::shared_ptr<GdiObject> Lookup(HGDIOBJ h) {
  // Makes stock handles findable from the first lookup, and has to run before the lock is taken.
  StockTable();
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_objects.find(reinterpret_cast<uintptr_t>(h));
  return it == g_objects.end() ? nullptr : it->second;
}

bool Unregister(HGDIOBJ h) {
  // Declared before the guard, so it is destroyed after the guard unlocks. A Dc's destructor
  // releases further objects, and the table need not wait for that.
  std::shared_ptr<GdiObject> dying;  // released outside the lock
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_objects.end() || it->second->stock) return false;
  dying = std::move(it->second);
  g_objects.erase(it);
  return true;
}

int LiveCount() {
  std::lock_guard<std::mutex> g(g_lock);
  int count = 0;
  for (const auto& entry : g_objects)
    if (!entry.second->stock) ++count;
  return count;
}

std::shared_ptr<GdiObject> Stock(int index) {
  // The stock bitmap is refused here; NewDc takes it straight from the table.
  if (index < 0 || index >= kStockCount || index == kStockBitmap) return nullptr;
  return StockTable()[static_cast<size_t>(index)];
}

// The DC is not registered yet, and one that is not a memory DC has no bitmap until the caller
// sets it. The stock bitmap's selectedIn stays null, as many DCs share it.
std::shared_ptr<Dc> NewDc(bool memory) {
  auto dc = std::make_shared<Dc>();
  dc->memory = memory;
  dc->pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
  dc->brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
  dc->font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
  if (memory) dc->bitmap = std::static_pointer_cast<Bitmap>(StockTable()[kStockBitmap]);
  return dc;
}

Dc::~Dc() { ReleaseDcObjects(*this); }

void ReleaseDcObjects(Dc& dc) {
  // Done before the reset, which may destroy the bitmap, and only when the link names this DC. A
  // second call, as from the destructor, finds null pointers and changes nothing.
  if (dc.bitmap && dc.bitmap->selectedIn == &dc) dc.bitmap->selectedIn = nullptr;
  dc.bitmap.reset();
  dc.pen.reset();
  dc.brush.reset();
  dc.font.reset();
}

// Takes 64-bit coordinates so that adding an origin to a 32-bit value cannot overflow; after
// clipping they fit a LONG. With clip.left 0, the span [-5, 3) writes pixels 0, 1 and 2.
void Target::FillSpan(int64_t y, int64_t x0, int64_t x1, uint32_t raw) const {
  if (y < clip.top || y >= clip.bottom) return;
  x0 = std::max<int64_t>(x0, clip.left);
  x1 = std::min<int64_t>(x1, clip.right);
  if (x0 >= x1) return;
  uint8_t* row = bmp->Row(static_cast<LONG>(y));
  for (int64_t x = x0; x < x1; ++x) bmp->Write(row, static_cast<LONG>(x), raw);
}

bool Resolve(HDC hdc, std::shared_ptr<Dc>* dc, Target* target) {
  auto d = Lookup<Dc>(hdc, Kind::Dc);
  if (!d || !d->bitmap || !d->bitmap->HasPixels()) return false;
  Bitmap* bmp = d->bitmap.get();
  // A plain pointer: the DC handed back in *dc keeps the bitmap alive while it stays selected
  // there.
  target->bmp = bmp;
  target->ox = d->origin.x;
  target->oy = d->origin.y;
  // The default clip on a 640x480 bitmap gives (0, 0, 640, 480). A clip wholly outside gives an
  // empty or inverted rectangle, for which FillSpan writes nothing.
  target->clip = RECT{std::max<LONG>(d->clip.left, 0), std::max<LONG>(d->clip.top, 0),
                      std::min<LONG>(d->clip.right, bmp->width),
                      std::min<LONG>(d->clip.bottom, bmp->height)};
  if (dc) *dc = std::move(d);
  return true;
}

bool ResolveToDraw(HDC hdc, std::shared_ptr<Dc>* dc, Target* target) {
  std::shared_ptr<Dc> d;
  if (!Resolve(hdc, &d, target)) return false;
  // Set even if clipping later drops every pixel. Relaxed order means the flag does not publish
  // the pixels to another thread.
  d->drawn.store(true, std::memory_order_relaxed);
  if (dc) *dc = std::move(d);
  return true;
}

// Compares squared RGB distances, at most 3 * 255 * 255 = 195075, so an int suffices. On a tie the
// lowest index wins, and a count of 0 gives index 0.
uint32_t NearestPaletteIndex(const RGBQUAD* palette, int count, COLORREF colour) {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  uint32_t best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < count; ++i) {
    int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace platform::gdi
