#include "kit/blit_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide lookups are compiled for AVX-512 whatever the build's target and
// chosen when the program runs.
#if defined(__x86_64__) && defined(__GNUC__)
#define BLIT_WIDE 1
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>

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

// The kernels' pieces are inlined into their loops: a call for every eight
// pixels costs as much as the work.
#define BLIT_INLINE [[gnu::always_inline]] inline

BLIT_INLINE __m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
BLIT_INLINE void Store(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Where `keep` is all ones the target stays, elsewhere `value`.
BLIT_INLINE __m128i Select(__m128i keep, __m128i target, __m128i value) {
  return _mm_or_si128(_mm_and_si128(keep, target), _mm_andnot_si128(keep, value));
}

// Pixel565_Half on eight pixels: the 16-bit sums wrap as the scalar's cast.
BLIT_INLINE __m128i Half565(__m128i t, __m128i s) {
  const __m128i mask = _mm_set1_epi16(0x7BEF);
  return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(t, 1), mask), _mm_and_si128(_mm_srli_epi16(s, 1), mask));
}

// One channel of the weighted mix: s + floor((t - s) * k / 64), each
// channel taken apart (the packed scalar mix equals this per channel).
BLIT_INLINE __m128i MixChannel(__m128i t, __m128i s, __m128i k) {
  return _mm_add_epi16(s, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(t, s), k), 6));
}

// Pixel565_Blend on eight pixels for alpha 1 to 254 (k = alpha >> 2).
BLIT_INLINE __m128i Weighted565(__m128i t, __m128i s, __m128i k) {
  const __m128i five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
  const __m128i r = MixChannel(_mm_srli_epi16(t, 11), _mm_srli_epi16(s, 11), k);
  const __m128i g = MixChannel(_mm_and_si128(_mm_srli_epi16(t, 5), six), _mm_and_si128(_mm_srli_epi16(s, 5), six), k);
  const __m128i b = MixChannel(_mm_and_si128(t, five), _mm_and_si128(s, five), k);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
}

// Eight alpha bytes widened to 16-bit lanes.
BLIT_INLINE __m128i LoadAlphas(const uint8_t* alpha) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha)), _mm_setzero_si128());
}

// The blend of one alpha over eight pixels.
class Blender565 {
 public:
  explicit Blender565(int32_t alpha) : alpha_(pixel_mix::ClampAlpha(alpha)), k_(_mm_set1_epi16(static_cast<int16_t>(alpha_ >> 2))) {
    if (alpha == kHalf) alpha_ = -1;
  }
  BLIT_INLINE __m128i operator()(__m128i t, __m128i s) const {
    if (alpha_ < 0) return Half565(t, s);
    if (alpha_ == 0) return s;
    if (alpha_ == 255) return t;
    return Weighted565(t, s, k_);
  }

 private:
  int32_t alpha_;  // clamped; -1 for the half mix
  __m128i k_;
};

// The palette's pixels of eight indexes: four lookups of pairs, or eight
// of single pixels.
template <bool kPairs>
BLIT_INLINE __m128i Gather(const uint8_t* indexes, const PaletteTable& table) {
  if constexpr (kPairs) {
    uint64_t i;
    std::memcpy(&i, indexes, sizeof i);
    const uint32_t* p = table.pairs;
    const __m128i low = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(p[i & 0xFFFF])),
                                           _mm_cvtsi32_si128(static_cast<int32_t>(p[(i >> 16) & 0xFFFF])));
    const __m128i high = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(p[(i >> 32) & 0xFFFF])),
                                            _mm_cvtsi32_si128(static_cast<int32_t>(p[i >> 48])));
    return _mm_unpacklo_epi64(low, high);
  } else {
    const uint16_t* pixels = table.pixels;
    __m128i v = _mm_cvtsi32_si128(pixels[indexes[0]]);
    v = _mm_insert_epi16(v, pixels[indexes[1]], 1);
    v = _mm_insert_epi16(v, pixels[indexes[2]], 2);
    v = _mm_insert_epi16(v, pixels[indexes[3]], 3);
    v = _mm_insert_epi16(v, pixels[indexes[4]], 4);
    v = _mm_insert_epi16(v, pixels[indexes[5]], 5);
    v = _mm_insert_epi16(v, pixels[indexes[6]], 6);
    return _mm_insert_epi16(v, pixels[indexes[7]], 7);
  }
}

// The whole groups of eight of a palette row; returns how many pixels
// were done. `mix` makes the pixel written from the target's and the
// palette's.
template <bool kPairs, bool kSkips, class Mix>
int64_t PaletteGroups(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table,
                      const Mix& mix) {
  const __m128i hole = _mm_set1_epi16(static_cast<int16_t>(table.hole));
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i s = Gather<kPairs>(indexes + i, table);
    if constexpr (kSkips) {
      const __m128i t = Load(target + i);
      Store(target + i, Select(_mm_cmpeq_epi16(s, hole), t, mix(t, s)));
    } else {
      Store(target + i, mix(target + i, s));
    }
  }
  return i;
}

template <class Mix>
int64_t PaletteGroups(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table,
                      const Mix& mix) {
  if (table.pairs) {
    return table.skips ? PaletteGroups<true, true>(target, indexes, count, table, mix)
                       : PaletteGroups<true, false>(target, indexes, count, table, mix);
  }
  return table.skips ? PaletteGroups<false, true>(target, indexes, count, table, mix)
                     : PaletteGroups<false, false>(target, indexes, count, table, mix);
}

// The palette's pixel as it is; the target is read only when needed.
struct Copy {
  __m128i operator()(__m128i, __m128i s) const { return s; }
  __m128i operator()(const uint16_t*, __m128i s) const { return s; }
};

// The blend of one alpha.
struct Blend {
  const Blender565& blend;
  __m128i operator()(__m128i t, __m128i s) const { return blend(t, s); }
  __m128i operator()(const uint16_t* target, __m128i s) const { return blend(Load(target), s); }
};

#endif

#if defined(BLIT_WIDE)

// What the processor offers beyond SSE2, asked at the first wide-enough
// row, not as the program starts (libgcc's processor model would ask at
// every start, and under a hypervisor each question is a costly exit).
struct Processor {
  bool avx2 = false;      // 256-bit integer vectors
  bool avx512 = false;    // 512-bit vectors of 16-bit lanes with masks
  bool permutes = false;  // and byte permutes over two registers
};

Processor AskProcessor() {
  Processor p;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return p;
  // The system saves the SSE and AVX states, and for AVX-512 the mask and
  // both upper vector states too.
  constexpr unsigned kAvxStates = 0x06, kAvx512States = 0xE6;
  unsigned low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & kAvxStates) != kAvxStates || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return p;
  p.avx2 = (b & bit_AVX2) != 0;
  p.avx512 = (low & kAvx512States) == kAvx512States && (b & bit_AVX512F) && (b & bit_AVX512BW);
  p.permutes = p.avx512 && (c & bit_AVX512VBMI);
  return p;
}

const Processor& TheProcessor() {
  static const Processor p = AskProcessor();
  return p;
}

bool ProcessorHasWideLookups() { return TheProcessor().permutes; }

#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

constexpr int64_t kWideLanes = kWideRow;

// Where each of 64 indexes goes before the lookup: the bytes' interleave
// takes the first eight bytes of each 16-byte lane into the first 32
// pixels and the last eight into the second 32, so lane j holds indexes
// 8j to 8j + 7, then 32 + 8j to 32 + 8j + 7.
struct WideOrder {
  alignas(64) uint8_t at[kWideLanes];
  constexpr WideOrder() : at() {
    for (int lane = 0; lane < 4; ++lane)
      for (int k = 0; k < 8; ++k) {
        at[16 * lane + k] = static_cast<uint8_t>(8 * lane + k);
        at[16 * lane + 8 + k] = static_cast<uint8_t>(32 + 8 * lane + k);
      }
  }
};
constexpr WideOrder kWideOrder;

// The whole row: 64 indexes a step, each byte of the pixels looked up by
// two 128-entry permutes chosen by the index's top bit; the last step
// loads and stores only the pixels the row has. Left-out indexes are
// masked out of the stores, so the target is never read.
template <bool kSkips>
WIDE_TARGET void PaletteWide(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table) {
  const __m512i low0 = _mm512_load_si512(table.lowBytes), low1 = _mm512_load_si512(table.lowBytes + 64);
  const __m512i low2 = _mm512_load_si512(table.lowBytes + 128), low3 = _mm512_load_si512(table.lowBytes + 192);
  const __m512i high0 = _mm512_load_si512(table.highBytes), high1 = _mm512_load_si512(table.highBytes + 64);
  const __m512i high2 = _mm512_load_si512(table.highBytes + 128), high3 = _mm512_load_si512(table.highBytes + 192);
  const __m512i order = _mm512_load_si512(kWideOrder.at);
  const __m512i hole = _mm512_set1_epi16(static_cast<int16_t>(table.hole));
  for (int64_t i = 0; i < count; i += kWideLanes) {
    const int64_t n = std::min(kWideLanes, count - i);
    const __mmask64 in = n == kWideLanes ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
    const __m512i loaded = _mm512_maskz_loadu_epi8(in, indexes + i);
    const __m512i index = _mm512_permutex2var_epi8(loaded, order, loaded);
    const __mmask64 upper = _mm512_movepi8_mask(index);
    const __m512i low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low0, index, low1),
                                               _mm512_permutex2var_epi8(low2, index, low3));
    const __m512i high = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(high0, index, high1),
                                                _mm512_permutex2var_epi8(high2, index, high3));
    const __m512i first = _mm512_unpacklo_epi8(low, high), second = _mm512_unpackhi_epi8(low, high);
    __mmask32 keepFirst = static_cast<__mmask32>(in), keepSecond = static_cast<__mmask32>(in >> 32);
    if constexpr (kSkips) {
      keepFirst &= _mm512_cmpneq_epi16_mask(first, hole);
      keepSecond &= _mm512_cmpneq_epi16_mask(second, hole);
    }
    _mm512_mask_storeu_epi16(target + i, keepFirst, first);
    _mm512_mask_storeu_epi16(target + i + 32, keepSecond, second);
  }
}

// The 16-bit rows in 256-bit (AVX2) or 512-bit (AVX-512) vectors, the
// width chosen when the program runs. The kernels are written once over
// the compiler's generic vectors and compiled for each width; each takes
// the row's whole vectors and leaves the rest to the SSE2 loops.
// (The helpers are always inlined into the kernels of their width, so the
// calling convention their vector signatures would have is never used:
// kit/CMakeLists.txt quiets the compiler's note on it.)
typedef uint16_t Pixels16 __attribute__((vector_size(32)));
typedef int16_t Signed16 __attribute__((vector_size(32)));
typedef uint16_t Pixels32 __attribute__((vector_size(64)));
typedef int16_t Signed32 __attribute__((vector_size(64)));

template <class V>
BLIT_INLINE V LoadWide(const uint16_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
BLIT_INLINE void StoreWide(uint16_t* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// All ones in the lanes whose source pixel is not the key.
template <class V>
BLIT_INLINE V Kept(V s, V key) {
  return reinterpret_cast<V>(s != key);
}

// One channel of the weighted mix per lane: s + floor((t - s) * k / 64).
// (Every helper here is always inlined, even unoptimised: a call would pass
// the wide vectors under the build's own calling convention.)
template <class V, class S>
BLIT_INLINE V MixChannelWide(V tc, V sc, S k) {
  const S ts = reinterpret_cast<S>(tc), ss = reinterpret_cast<S>(sc);
  return reinterpret_cast<V>(ss + (((ts - ss) * k) >> 6));
}

// Pixel565_Blend per lane for alpha 1 to 254, as Weighted565 makes it.
template <class V, class S>
BLIT_INLINE V WeightedWide(V t, V s, S k) {
  const V r = MixChannelWide<V, S>(t >> 11, s >> 11, k);
  const V g = MixChannelWide<V, S>((t >> 5) & 0x3F, (s >> 5) & 0x3F, k);
  const V b = MixChannelWide<V, S>(t & 0x1F, s & 0x1F, k);
  return (r << 11) | (g << 5) | b;
}

template <class V>
BLIT_INLINE int64_t KeyedWideBody(uint16_t* target, const uint16_t* source, int64_t count, uint16_t key) {
  constexpr int64_t kStep = sizeof(V) / sizeof(uint16_t);
  const V k = V{} + key;
  int64_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const V s = LoadWide<V>(source + i);
    const V keep = Kept(s, k);
    StoreWide(target + i, (s & keep) | (LoadWide<V>(target + i) & ~keep));
  }
  return i;
}

// The blend of one alpha: 0 the half mix, 1 the weighted mix; the key's
// test only in the keyed loop.
template <class V, class S, int kMix, bool kKeyed>
BLIT_INLINE int64_t BlendWideBody(uint16_t* target, const uint16_t* source, int64_t count, int32_t k,
                                  uint16_t key) {
  constexpr int64_t kStep = sizeof(V) / sizeof(uint16_t);
  const V keyed = V{} + key;
  const S weight = S{} + static_cast<int16_t>(k);
  int64_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const V s = LoadWide<V>(source + i), t = LoadWide<V>(target + i);
    V mixed;
    if constexpr (kMix == 0) {
      mixed = ((t >> 1) & 0x7BEF) + ((s >> 1) & 0x7BEF);
    } else {
      mixed = WeightedWide<V, S>(t, s, weight);
    }
    if constexpr (kKeyed) {
      const V keep = Kept(s, keyed);
      mixed = (mixed & keep) | (t & ~keep);
    }
    StoreWide(target + i, mixed);
  }
  return i;
}

template <class V, class S>
BLIT_INLINE int64_t BlendWideAny(uint16_t* target, const uint16_t* source, int64_t count, bool half, int32_t k,
                                 bool keyed, uint16_t key) {
  if (half) {
    return keyed ? BlendWideBody<V, S, 0, true>(target, source, count, k, key)
                 : BlendWideBody<V, S, 0, false>(target, source, count, k, key);
  }
  return keyed ? BlendWideBody<V, S, 1, true>(target, source, count, k, key)
               : BlendWideBody<V, S, 1, false>(target, source, count, k, key);
}

#define AVX2_TARGET __attribute__((target("avx2")))
#define AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

AVX2_TARGET int64_t KeyedAvx2(uint16_t* target, const uint16_t* source, int64_t count, uint16_t key) {
  return KeyedWideBody<Pixels16>(target, source, count, key);
}
// With AVX-512 the key's pixels are masked out of the stores, so the
// target is never read.
AVX512_TARGET int64_t KeyedAvx512(uint16_t* target, const uint16_t* source, int64_t count, uint16_t key) {
  constexpr int64_t kStep = 32;
  const __m512i k = _mm512_set1_epi16(static_cast<int16_t>(key));
  int64_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const __m512i s = _mm512_loadu_si512(source + i);
    _mm512_mask_storeu_epi16(target + i, _mm512_cmpneq_epi16_mask(s, k), s);
  }
  return i;
}
AVX2_TARGET int64_t BlendAvx2(uint16_t* target, const uint16_t* source, int64_t count, bool half, int32_t k,
                              bool keyed, uint16_t key) {
  return BlendWideAny<Pixels16, Signed16>(target, source, count, half, k, keyed, key);
}
AVX512_TARGET int64_t BlendAvx512(uint16_t* target, const uint16_t* source, int64_t count, bool half, int32_t k,
                                  bool keyed, uint16_t key) {
  return BlendWideAny<Pixels32, Signed32>(target, source, count, half, k, keyed, key);
}

// The palette's rows in AVX2's vectors: 16 pixels a step, two groups of
// eight looked up as the SSE2 loop does them (the lookups, not the moves,
// bound these rows) and written by one store. Where indexes are left out,
// the step's compare with the hole blends the target's pixels back in with
// one instruction, and a step all left out is not written at all. Steps
// are not told apart further: in a keyed picture the steps holding a
// left-out index come at random, and a branch the processor mispredicts
// costs more than the blend. Returns how many pixels were done.
constexpr int64_t kPaletteStep = 16;
constexpr int kAllLeftOut = -1;  // the byte mask of a step whose 16 pixels are all the hole

template <bool kPairs, bool kSkips>
AVX2_TARGET int64_t PaletteAvx2Body(uint16_t* target, const uint8_t* indexes, int64_t count,
                                    const PaletteTable& table) {
  const __m256i hole = _mm256_set1_epi16(static_cast<int16_t>(table.hole));
  int64_t i = 0;
  for (; i + kPaletteStep <= count; i += kPaletteStep) {
    const __m256i s = _mm256_inserti128_si256(_mm256_castsi128_si256(Gather<kPairs>(indexes + i, table)),
                                              Gather<kPairs>(indexes + i + 8, table), 1);
    auto* at = reinterpret_cast<__m256i*>(target + i);
    if constexpr (kSkips) {
      const __m256i left = _mm256_cmpeq_epi16(s, hole);
      if (_mm256_movemask_epi8(left) != kAllLeftOut) {
        _mm256_storeu_si256(at, _mm256_blendv_epi8(s, _mm256_loadu_si256(at), left));
      }
    } else {
      _mm256_storeu_si256(at, s);
    }
  }
  return i;
}

AVX2_TARGET int64_t PaletteAvx2(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table) {
  if (table.pairs) {
    return table.skips ? PaletteAvx2Body<true, true>(target, indexes, count, table)
                       : PaletteAvx2Body<true, false>(target, indexes, count, table);
  }
  return table.skips ? PaletteAvx2Body<false, true>(target, indexes, count, table)
                     : PaletteAvx2Body<false, false>(target, indexes, count, table);
}

#else

bool ProcessorHasWideLookups() { return false; }

#endif

bool HasWideLookups() {
  static const bool has = ProcessorHasWideLookups();
  return has;
}

std::atomic<int32_t> g_widest{kWidestVectors};

int32_t Widest() { return g_widest.load(std::memory_order_relaxed); }

#if defined(BLIT_WIDE)
// The width of the vectors the 16-bit wide kernels take a row in: 512,
// 256, or 0 for none (the SSE2 loops alone).
int32_t VectorBits() {
  const int32_t widest = Widest();
  if (widest >= 512 && TheProcessor().avx512) return 512;
  if (widest >= 256 && TheProcessor().avx2) return 256;
  return 0;
}
#endif

// The shortest row worth a wide kernel's set-up.
constexpr int64_t kWideVectorRow = 32;

}  // namespace

bool WideLookups() { return Widest() >= 512 && HasWideLookups(); }

int32_t SetWidestVectors(int32_t bits) { return g_widest.exchange(bits); }

void Keyed(uint16_t* target, const uint16_t* source, int64_t count, bool keyed, uint16_t key) {
  if (!keyed) {
    if (count > 0) std::memcpy(target, source, static_cast<size_t>(count) * sizeof(uint16_t));
    return;
  }
  int64_t i = 0;
#if defined(BLIT_WIDE)
  if (count >= kWideVectorRow) {
    const int32_t bits = VectorBits();
    if (bits == 512) {
      i = KeyedAvx512(target, source, count, key);
    } else if (bits == 256) {
      i = KeyedAvx2(target, source, count, key);
    }
  }
#endif
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(key));
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i s = Load(source + i);
    Store(target + i, Select(_mm_cmpeq_epi16(s, k), Load(target + i), s));
  }
#endif
  for (; i < count; ++i)
    if (source[i] != key) target[i] = source[i];
}

void Blend565(uint16_t* target, const uint16_t* source, int64_t count, int32_t alpha, bool keyed,
              uint16_t key) {
  int64_t i = 0;
#if defined(BLIT_WIDE)
  // Alpha 0 and 255 (whole source, whole target) are left to the SSE2 loop.
  const int32_t clamped = pixel_mix::ClampAlpha(alpha);
  const bool half = alpha == kHalf;
  if (count >= kWideVectorRow && (half || (clamped > 0 && clamped < 255))) {
    const int32_t bits = VectorBits();
    if (bits == 512) {
      i = BlendAvx512(target, source, count, half, clamped >> 2, keyed, key);
    } else if (bits == 256) {
      i = BlendAvx2(target, source, count, half, clamped >> 2, keyed, key);
    }
  }
#endif
#if defined(__SSE2__)
  const Blender565 blend(alpha);
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(key));
  if (keyed) {
    for (; i + kLanes <= count; i += kLanes) {
      const __m128i s = Load(source + i), t = Load(target + i);
      Store(target + i, Select(_mm_cmpeq_epi16(s, k), t, blend(t, s)));
    }
  } else {
    for (; i + kLanes <= count; i += kLanes) Store(target + i, blend(Load(target + i), Load(source + i)));
  }
#endif
  for (; i < count; ++i)
    if (!keyed || source[i] != key) target[i] = Mix565(target[i], source[i], alpha);
}

void Plane565(uint16_t* target, const uint16_t* source, const uint8_t* alpha, int64_t count) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Each pixel its own weight: the target moved towards the source by
  // (alpha >> 2) / 64 of the way; 0 and 255 keep the target or give the
  // source whole.
  const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(255);
  for (; i + kLanes <= count; i += kLanes) {
    const __m128i a = LoadAlphas(alpha + i);
    const __m128i t = Load(target + i), s = Load(source + i);
    const __m128i mixed = Weighted565(s, t, _mm_srli_epi16(a, 2));
    const __m128i some = Select(_mm_cmpeq_epi16(a, zero), t, mixed);
    Store(target + i, Select(_mm_cmpeq_epi16(a, whole), s, some));
  }
#endif
  for (; i < count; ++i)
    if (alpha[i] != 0) target[i] = alpha[i] == 255 ? source[i] : Pixel565_Blend(source[i], target[i], alpha[i]);
}

void MakePaletteTable(const uint16_t* pixels, const uint8_t* skip, PairScratch* scratch, PaletteTable* table) {
  // The hole: the first pixel value below 256 no kept index has (with one
  // index left out at most 255 are kept, so one is free).
  bool taken[256] = {};
  table->skips = false;
  for (int i = 0; i < 256; ++i) {
    if (skip[i]) {
      table->skips = true;
    } else if (pixels[i] < 256) {
      taken[pixels[i]] = true;
    }
  }
  table->hole = 0;
  while (table->skips && taken[table->hole]) ++table->hole;
  for (int i = 0; i < 256; ++i) {
    table->pixels[i] = skip[i] ? table->hole : pixels[i];
    table->lowBytes[i] = static_cast<uint8_t>(table->pixels[i]);
    table->highBytes[i] = static_cast<uint8_t>(table->pixels[i] >> 8);
  }
  table->pairs = nullptr;
#if defined(__SSE2__)
  if (!scratch || !scratch->pairs) return;
  table->pairs = scratch->pairs;
  if (scratch->made && std::memcmp(scratch->madeOf, table->pixels, sizeof scratch->madeOf) == 0) return;
  // Row b of the pairs: the 256 pixels widened, pixel b in every high half.
  const __m128i zero = _mm_setzero_si128();
  for (int b = 0; b < 256; ++b) {
    const __m128i high = _mm_set1_epi32(static_cast<int32_t>(uint32_t{table->pixels[b]} << 16));
    uint32_t* row = scratch->pairs + b * 256;
    for (int a = 0; a < 256; a += kLanes) {
      const __m128i v = Load(table->pixels + a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + a), _mm_or_si128(_mm_unpacklo_epi16(v, zero), high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + a + 4), _mm_or_si128(_mm_unpackhi_epi16(v, zero), high));
    }
  }
  std::memcpy(scratch->madeOf, table->pixels, sizeof scratch->madeOf);
  scratch->made = true;
#else
  (void)scratch;
#endif
}

void Palette(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table) {
#if defined(BLIT_WIDE)
  if (count >= kWideLanes && WideLookups()) {
    if (table.skips) {
      PaletteWide<true>(target, indexes, count, table);
    } else {
      PaletteWide<false>(target, indexes, count, table);
    }
    return;
  }
#endif
  int64_t i = 0;
#if defined(BLIT_WIDE)
  if (count >= kPaletteStep && VectorBits() >= 256) i = PaletteAvx2(target, indexes, count, table);
#endif
#if defined(__SSE2__)
  i += PaletteGroups(target + i, indexes + i, count - i, table, Copy{});
#endif
  for (; i < count; ++i) {
    const uint16_t s = table.pixels[indexes[i]];
    if (!table.skips || s != table.hole) target[i] = s;
  }
}

void PaletteBlend565(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table,
                     int32_t alpha) {
  int64_t i = 0;
#if defined(__SSE2__)
  const Blender565 blender(alpha);
  i = PaletteGroups(target, indexes, count, table, Blend{blender});
#endif
  for (; i < count; ++i) {
    const uint16_t s = table.pixels[indexes[i]];
    if (!table.skips || s != table.hole) target[i] = Mix565(target[i], s, alpha);
  }
}

}  // namespace kit::blit_rows
