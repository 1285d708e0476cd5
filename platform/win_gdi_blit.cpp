#include "platform/win_gdi_blit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/internal/gdi_object.h"
#include "platform/win_base.h"

using namespace platform::gdi;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A ternary raster operation: bit (4p + 2s + d) of the code is the result for
// pattern bit p, source bit s and destination bit d.
struct Rop {
  uint8_t code;
  explicit Rop(DWORD rop) : code(static_cast<uint8_t>(rop >> 16)) {}
  bool UsesSource() const { return (((code >> 2) ^ code) & 0x33) != 0; }
  bool UsesPattern() const { return (((code >> 4) ^ code) & 0x0F) != 0; }

  uint32_t Apply(uint32_t p, uint32_t s, uint32_t d) const {
    switch (code) {  // the common ones directly
      case 0xCC:
        return s;
      case 0xEE:
        return s | d;
      case 0x88:
        return s & d;
      case 0x66:
        return s ^ d;
      case 0xF0:
        return p;
      case 0x5A:
        return p ^ d;
      case 0x55:
        return ~d;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
      if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
  }
};

// The red, green and blue fields of a format without a palette.
bool FieldsOf(const Bitmap& b, uint32_t fields[3]) {
  if (b.bpp == 24) {
    fields[0] = 0xFF0000;
    fields[1] = 0x00FF00;
    fields[2] = 0x0000FF;
    return true;
  }
  if (b.bpp != 16 && b.bpp != 32) return false;
  for (int c = 0; c < 3; ++c) fields[c] = b.masks[c];
  return true;
}

// A field's lowest bit and its width, for a field of one run of 1 to 8
// bits (the formats a bitmap takes); false for any other.
bool FieldShape(uint32_t field, int* shift, int* width) {
  if (field == 0) return false;
  *shift = __builtin_ctz(field);
  const uint32_t run = field >> *shift;
  if ((run & (run + 1)) != 0 || run > 0xFF) return false;
  *width = __builtin_ctz(~run);
  return true;
}

// Raw values of one format without a palette as values of another, made
// once a blit: each channel's bits moved into the target's field and cut
// to its width, exactly as the colour in between (ToColour, FromColour)
// gives them, without a colour a pixel.
class FieldMove {
 public:
  // False where a format has a palette or an unusual field.
  bool Between(const Bitmap& src, const Bitmap& dst) {
    uint32_t from[3], to[3];
    if (!FieldsOf(src, from) || !FieldsOf(dst, to)) return false;
    for (int c = 0; c < 3; ++c) {
      int fromShift, fromWidth, toShift, toWidth;
      if (!FieldShape(from[c], &fromShift, &fromWidth) || !FieldShape(to[c], &toShift, &toWidth)) return false;
      // The channel's top bit lands on the target field's top bit; bits
      // below the field fall away.
      const int by = (toShift + toWidth) - (fromShift + fromWidth);
      from_[c] = from[c];
      right_[c] = by < 0 ? -by : 0;
      left_[c] = by > 0 ? by : 0;
      to_[c] = to[c];
    }
    return true;
  }
  uint32_t operator()(uint32_t raw) const {
    return ((((raw & from_[0]) >> right_[0]) << left_[0]) & to_[0]) |
           ((((raw & from_[1]) >> right_[1]) << left_[1]) & to_[1]) |
           ((((raw & from_[2]) >> right_[2]) << left_[2]) & to_[2]);
  }
  // Between two 16-bit formats: eight pixels at a time with SSE2.
  void Run16(const uint16_t* from, uint16_t* to, int64_t count) const {
    int64_t i = 0;
#if defined(__SSE2__)
    __m128i fields[3], targets[3], rights[3], lefts[3];
    for (int c = 0; c < 3; ++c) {
      fields[c] = _mm_set1_epi16(static_cast<int16_t>(from_[c]));
      targets[c] = _mm_set1_epi16(static_cast<int16_t>(to_[c]));
      rights[c] = _mm_cvtsi32_si128(right_[c]);
      lefts[c] = _mm_cvtsi32_si128(left_[c]);
    }
    for (; i + 8 <= count; i += 8) {
      const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      __m128i out = _mm_setzero_si128();
      for (int c = 0; c < 3; ++c) {
        const __m128i moved = _mm_sll_epi16(_mm_srl_epi16(_mm_and_si128(raw, fields[c]), rights[c]), lefts[c]);
        out = _mm_or_si128(out, _mm_and_si128(moved, targets[c]));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), out);
    }
#endif
    for (; i < count; ++i) to[i] = static_cast<uint16_t>((*this)(from[i]));
  }

 private:
  uint32_t from_[3] = {}, to_[3] = {};
  int right_[3] = {}, left_[3] = {};
};

// Source pixels as values of the target's format.
class Converter {
 public:
  Converter(const Bitmap* src, const Bitmap* dst)
      : src_(src), dst_(dst), same_(src && src->SameFormat(*dst)), moved_(src && !same_ && move_.Between(*src, *dst)) {}
  uint32_t operator()(uint32_t raw) {
    if (same_) return raw;
    if (moved_) return move_(raw);
    COLORREF c = src_->ToColour(raw);
    if (!cached_ || c != lastColour_) {
      lastColour_ = c;
      lastRaw_ = dst_->FromColour(c);
      cached_ = true;
    }
    return lastRaw_;
  }
  bool Same() const { return same_; }
  // The field move between the formats, or null when they convert through
  // colours.
  const FieldMove* Move() const { return moved_ ? &move_ : nullptr; }

 private:
  const Bitmap* src_;
  const Bitmap* dst_;
  bool same_;
  FieldMove move_;
  bool moved_;
  bool cached_ = false;
  COLORREF lastColour_ = 0;
  uint32_t lastRaw_ = 0;
};

// Pixels of `Bytes` bytes in a row.
template <int kBytes>
uint32_t Load(const uint8_t* row, int64_t x) {
  const uint8_t* p = row + x * kBytes;
  if constexpr (kBytes == 1) {
    return *p;
  } else if constexpr (kBytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (kBytes == 3) {
    return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
  } else {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int kBytes>
void Store(uint8_t* row, int64_t x, uint32_t raw) {
  uint8_t* p = row + x * kBytes;
  if constexpr (kBytes == 1) {
    *p = static_cast<uint8_t>(raw);
  } else if constexpr (kBytes == 2) {
    const uint16_t v = static_cast<uint16_t>(raw);
    std::memcpy(p, &v, 2);
  } else if constexpr (kBytes == 3) {
    p[0] = static_cast<uint8_t>(raw);
    p[1] = static_cast<uint8_t>(raw >> 8);
    p[2] = static_cast<uint8_t>(raw >> 16);
  } else {
    std::memcpy(p, &raw, 4);
  }
}

// Calls `f` with the pixel sizes of two formats as constants.
template <class F>
void WithBytes(int bytes, F f) {
  switch (bytes) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    default:
      return f(std::integral_constant<int, 4>{});
  }
}

// A run of `count` source pixels converted into the target's format: the
// copy between formats without palettes, one row at a time.
template <int kFrom, int kTo>
void MoveRun(const uint8_t* from, uint8_t* to, int64_t count, const FieldMove& move) {
  if constexpr (kFrom == 2 && kTo == 2) {
    // DIB rows are 4-byte aligned, so 16-bit pixels are aligned too.
    move.Run16(reinterpret_cast<const uint16_t*>(from), reinterpret_cast<uint16_t*>(to), count);
  } else {
    for (int64_t i = 0; i < count; ++i) Store<kTo>(to, i, move(Load<kFrom>(from, i)));
  }
}

// Which source pixels are the transparent colour.
class KeyTest {
 public:
  KeyTest(const Bitmap& src, COLORREF key) : palette_(src.bpp == 8) {
    key &= 0x00FFFFFF;
    if (palette_) {
      for (int i = 0; i < src.paletteCount; ++i) table_[i] = src.ToColour(static_cast<uint32_t>(i)) == key;
    } else {
      raw_ = src.FromColour(key);
      mask_ = src.ValueMask();
    }
  }
  bool Matches(uint32_t raw) const { return palette_ ? table_[raw & 0xFF] : (raw & mask_) == raw_; }

 private:
  bool palette_;
  bool table_[256] = {};
  uint32_t raw_ = 0;
  uint32_t mask_ = 0;
};

// Source coordinate of target offset `rel` when n target pixels cover sn
// source pixels: the source pixel under the target pixel's centre.
int64_t MapCentre(int64_t rel, int64_t n, int64_t sn) {
  if (n == sn) return rel;
  __int128 num = (static_cast<__int128>(2) * rel + 1) * sn;
  __int128 q = num / (2 * n);
  if (num < 0 && q * 2 * n != num) --q;  // floor
  return static_cast<int64_t>(q);
}

struct Transfer {
  int64_t x, y, w, h;
  int64_t sx, sy, sw, sh;
  Rop rop;
  bool keyed;
  COLORREF key;
};

BOOL Run(HDC dstDc, HDC srcDc, const Transfer& t) {
  std::shared_ptr<Dc> dc;
  Target dt;
  if (!ResolveToDraw(dstDc, &dc, &dt)) return Fail(ERROR_INVALID_HANDLE);
  Target st;
  bool withSource = t.rop.UsesSource() || t.keyed;
  if (withSource && !Resolve(srcDc, nullptr, &st)) return Fail(ERROR_INVALID_HANDLE);
  uint32_t pattern = 0;
  if (t.rop.UsesPattern()) {
    if (dc->brush->hollow) return TRUE;
    pattern = dt.bmp->FromColour(dc->brush->colour);
  }
  Bitmap& db = *dt.bmp;
  const int64_t x0 = t.x + dt.ox, y0 = t.y + dt.oy;
  const int64_t sx0 = t.sx + st.ox, sy0 = t.sy + st.oy;
  int64_t left = std::max<int64_t>(x0, dt.clip.left), right = std::min<int64_t>(x0 + t.w, dt.clip.right);
  int64_t top = std::max<int64_t>(y0, dt.clip.top), bottom = std::min<int64_t>(y0 + t.h, dt.clip.bottom);
  if (left >= right || top >= bottom) return TRUE;

  // Source column of each target column (-1: outside the source).
  std::vector<int64_t> cols(static_cast<size_t>(right - left));
  for (int64_t x = left; x < right; ++x) {
    int64_t c = sx0 + MapCentre(x - x0, t.w, t.sw);
    bool inside = !withSource || (c >= st.clip.left && c < st.clip.right);
    cols[static_cast<size_t>(x - left)] = inside ? c : -1;
  }
  Converter convert(withSource ? st.bmp : nullptr, &db);
  const bool identity = t.w == t.sw;
  const bool plainCopy = t.rop.code == 0xCC && !t.keyed && identity && convert.Same();
  // A copy between formats without palettes converts a row at a time.
  const FieldMove* move = t.rop.code == 0xCC && !t.keyed && identity ? convert.Move() : nullptr;
  std::optional<KeyTest> key;
  if (t.keyed) key.emplace(*st.bmp, t.key);
  const uint32_t valueMask = db.ValueMask();
  const size_t pixelBytes = db.bpp / 8u;
  // At identity scale the columns inside the source are one run.
  const auto first = std::find_if(cols.begin(), cols.end(), [](int64_t c) { return c >= 0; });
  const auto last = std::find_if(first, cols.end(), [](int64_t c) { return c < 0; });
  // Copies within one bitmap read each source row before it is overwritten.
  bool upward = withSource && st.bmp == &db && sy0 < y0;
  std::vector<uint32_t> line(cols.size());
  for (int64_t i = 0; i < bottom - top; ++i) {
    int64_t y = upward ? bottom - 1 - i : top + i;
    int64_t sr = sy0 + MapCentre(y - y0, t.h, t.sh);
    if (withSource && (sr < st.clip.top || sr >= st.clip.bottom)) continue;
    uint8_t* drow = db.Row(static_cast<LONG>(y));
    const uint8_t* srow = withSource ? st.bmp->Row(static_cast<LONG>(sr)) : nullptr;
    if (plainCopy || move) {
      if (first == last) continue;
      uint8_t* to = drow + static_cast<size_t>(left + (first - cols.begin())) * pixelBytes;
      const int64_t count = last - first;
      if (plainCopy) {
        std::memmove(to, srow + static_cast<size_t>(*first) * pixelBytes, static_cast<size_t>(count) * pixelBytes);
        continue;
      }
      const uint8_t* from = srow + static_cast<size_t>(*first) * (st.bmp->bpp / 8u);
      WithBytes(st.bmp->bpp / 8, [&](auto fromBytes) {
        WithBytes(db.bpp / 8, [&](auto toBytes) { MoveRun<decltype(fromBytes)::value, decltype(toBytes)::value>(from, to, count, *move); });
      });
      continue;
    }
    for (size_t k = 0; k < cols.size(); ++k) {
      if (withSource && cols[k] >= 0) line[k] = st.bmp->Read(srow, static_cast<LONG>(cols[k]));
    }
    for (size_t k = 0; k < cols.size(); ++k) {
      if (cols[k] < 0 || (key && key->Matches(line[k]))) continue;
      LONG x = static_cast<LONG>(left + static_cast<int64_t>(k));
      uint32_t s = withSource ? convert(line[k]) : 0;
      db.Write(drow, x, t.rop.Apply(pattern, s, db.Read(drow, x)) & valueMask);
    }
  }
  return TRUE;
}

bool Resolved(HDC hdc, int x, int y, Target* t, int64_t* bx, int64_t* by, bool draw) {
  if (!(draw ? ResolveToDraw(hdc, nullptr, t) : Resolve(hdc, nullptr, t))) return false;
  *bx = x + t->ox;
  *by = y + t->oy;
  return *bx >= t->clip.left && *bx < t->clip.right && *by >= t->clip.top && *by < t->clip.bottom;
}

}  // namespace

PLATFORM_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                         int srcY, DWORD rop) {
  if (width <= 0 || height <= 0) return TRUE;
  return Run(dst, src, Transfer{x, y, width, height, srcX, srcY, width, height, Rop(rop), false, 0});
}

PLATFORM_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                             int srcY, int srcWidth, int srcHeight, DWORD rop) {
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return Run(dst, src,
             Transfer{x, y, width, height, srcX, srcY, srcWidth, srcHeight, Rop(rop), false, 0});
}

PLATFORM_API BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src,
                                 int srcX, int srcY, int srcWidth, int srcHeight, UINT key) {
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  return Run(dst, src,
             Transfer{x, y, width, height, srcX, srcY, srcWidth, srcHeight, Rop(SRCCOPY), true, key});
}

PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Rop r(rop);
  if (r.UsesSource()) return Fail(ERROR_INVALID_PARAMETER);
  int64_t x0 = x, y0 = y, w = width, h = height;
  if (w < 0) {
    x0 += w;
    w = -w;
  }
  if (h < 0) {
    y0 += h;
    h = -h;
  }
  if (w == 0 || h == 0) return TRUE;
  return Run(dc, nullptr, Transfer{x0, y0, w, h, 0, 0, w, h, r, false, 0});
}

PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y) {
  Target t;
  int64_t bx, by;
  if (!Resolved(dc, x, y, &t, &bx, &by, false)) return CLR_INVALID;
  return t.bmp->ToColour(t.bmp->Read(t.bmp->Row(static_cast<LONG>(by)), static_cast<LONG>(bx)));
}

PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Target t;
  int64_t bx, by;
  if (!Resolved(dc, x, y, &t, &bx, &by, true)) return CLR_INVALID;
  uint32_t raw = t.bmp->FromColour(colour);
  t.Plot(bx, by, raw);
  return t.bmp->ToColour(raw);
}
