#include "kit/blit_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/draw_surface.h"

namespace kit::blit_rows {

namespace {

constexpr int32_t kHalf = kAlphaHalf;

// The per-pixel rule of a blend, as Gfx_PixelOps gives it for RGB565.
uint16_t Mix565(uint16_t target, uint16_t source, int32_t alpha) {
  return alpha == kHalf ? Pixel565_Half(target, source, alpha) : Pixel565_Blend(target, source, alpha);
}

#if defined(__SSE2__)

constexpr int64_t kLanes = 8;

__m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Where `keep` is all ones the target stays, elsewhere `value`.
__m128i Select(__m128i keep, __m128i target, __m128i value) {
  return _mm_or_si128(_mm_and_si128(keep, target), _mm_andnot_si128(keep, value));
}

// Pixel565_Half on eight pixels: the 16-bit sums wrap as the scalar's cast.
__m128i Half565(__m128i t, __m128i s) {
  const __m128i mask = _mm_set1_epi16(0x7BEF);
  return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(t, 1), mask), _mm_and_si128(_mm_srli_epi16(s, 1), mask));
}

// One channel of the weighted mix: s + floor((t - s) * k / 64), each
// channel taken apart (the packed scalar mix equals this per channel).
__m128i MixChannel(__m128i t, __m128i s, __m128i k) {
  return _mm_add_epi16(s, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(t, s), k), 6));
}

// Pixel565_Blend on eight pixels for alpha 1 to 254 (k = alpha >> 2).
__m128i Weighted565(__m128i t, __m128i s, __m128i k) {
  const __m128i five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
  const __m128i r = MixChannel(_mm_srli_epi16(t, 11), _mm_srli_epi16(s, 11), k);
  const __m128i g = MixChannel(_mm_and_si128(_mm_srli_epi16(t, 5), six), _mm_and_si128(_mm_srli_epi16(s, 5), six), k);
  const __m128i b = MixChannel(_mm_and_si128(t, five), _mm_and_si128(s, five), k);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
}

// The blend of one alpha over eight pixels.
class Blender565 {
 public:
  explicit Blender565(int32_t alpha) : alpha_(pixel_mix::ClampAlpha(alpha)), k_(_mm_set1_epi16(static_cast<int16_t>(alpha_ >> 2))) {
    if (alpha == kHalf) alpha_ = -1;
  }
  __m128i operator()(__m128i t, __m128i s) const {
    if (alpha_ < 0) return Half565(t, s);
    if (alpha_ == 0) return s;
    if (alpha_ == 255) return t;
    return Weighted565(t, s, k_);
  }

 private:
  int32_t alpha_;  // clamped; -1 for the half mix
  __m128i k_;
};

// The palette's pixels of eight indexes.
__m128i Gather(const uint8_t* indexes, const uint16_t* pixels) {
  __m128i v = _mm_cvtsi32_si128(pixels[indexes[0]]);
  v = _mm_insert_epi16(v, pixels[indexes[1]], 1);
  v = _mm_insert_epi16(v, pixels[indexes[2]], 2);
  v = _mm_insert_epi16(v, pixels[indexes[3]], 3);
  v = _mm_insert_epi16(v, pixels[indexes[4]], 4);
  v = _mm_insert_epi16(v, pixels[indexes[5]], 5);
  v = _mm_insert_epi16(v, pixels[indexes[6]], 6);
  return _mm_insert_epi16(v, pixels[indexes[7]], 7);
}

// All ones in the lanes whose index `skip` names.
__m128i Skipped(const uint8_t* indexes, const uint8_t* skip) {
  uint64_t flags = 0;
  for (int i = 0; i < kLanes; ++i) flags |= uint64_t{skip[indexes[i]]} << (8 * i);
  const __m128i bytes = _mm_sub_epi8(_mm_setzero_si128(), _mm_cvtsi64_si128(static_cast<int64_t>(flags)));
  return _mm_unpacklo_epi8(bytes, bytes);
}

#endif

}  // namespace

void Keyed(uint16_t* target, const uint16_t* source, int64_t count, bool keyed, uint16_t key) {
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(key));
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i s = Load(source + i);
    Store(target + i, keyed ? Select(_mm_cmpeq_epi16(s, k), Load(target + i), s) : s);
  }
#endif
  for (; i < count; ++i)
    if (!keyed || source[i] != key) target[i] = source[i];
}

void Blend565(uint16_t* target, const uint16_t* source, int64_t count, int32_t alpha, bool keyed,
              uint16_t key) {
  int64_t i = 0;
#if defined(__SSE2__)
  const Blender565 blend(alpha);
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(key));
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i s = Load(source + i), t = Load(target + i);
    const __m128i mixed = blend(t, s);
    Store(target + i, keyed ? Select(_mm_cmpeq_epi16(s, k), t, mixed) : mixed);
  }
#endif
  for (; i < count; ++i)
    if (!keyed || source[i] != key) target[i] = Mix565(target[i], source[i], alpha);
}

void Palette(uint16_t* target, const uint8_t* indexes, int64_t count, const uint16_t* pixels,
             const uint8_t* skip) {
  int64_t i = 0;
#if defined(__SSE2__)
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i s = Gather(indexes + i, pixels);
    Store(target + i, skip ? Select(Skipped(indexes + i, skip), Load(target + i), s) : s);
  }
#endif
  for (; i < count; ++i)
    if (!skip || !skip[indexes[i]]) target[i] = pixels[indexes[i]];
}

void PaletteBlend565(uint16_t* target, const uint8_t* indexes, int64_t count, const uint16_t* pixels,
                     const uint8_t* skip, int32_t alpha) {
  int64_t i = 0;
#if defined(__SSE2__)
  const Blender565 blend(alpha);
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i t = Load(target + i);
    const __m128i mixed = blend(t, Gather(indexes + i, pixels));
    Store(target + i, skip ? Select(Skipped(indexes + i, skip), t, mixed) : mixed);
  }
#endif
  for (; i < count; ++i)
    if (!skip || !skip[indexes[i]]) target[i] = Mix565(target[i], pixels[indexes[i]], alpha);
}

}  // namespace kit::blit_rows
