// The row kernels of the blits (kit/blit.cpp): one row of a 16-bit source,
// or of an 8-bit source through its palette's pixels, into a 16-bit
// target, eight pixels at a time with SSE2 and the last few one by one;
// 16-bit rows 16 or 32 at a time where the processor has AVX2 or AVX-512.
// Where the processor has AVX-512's byte permutes, 8-bit rows are looked up
// 64 indexes at a time from the palette held in registers, without memory
// lookups (the palette's lookups, not the moves, bound those blits); with
// AVX2, 16 a step into one store, the left-out indexes of a keyed step
// blended back to the target's pixels by one compare.
// 16-bit rows weighted by an alpha plane go eight at a time with SSE2 into
// RGB565 targets. Each gives exactly the pixels of the per-pixel rules it
// stands for (the blits keep those for the other formats, 8-bit alpha
// planes and overlapping rows, and tests hold the two against each other).
//
// Threads: any; a kernel touches only the rows it is given. Source and
// target rows must not overlap.
#pragma once

#include <cstdint>

namespace kit::blit_rows {

// Every source pixel that is not `key` (every one when !keyed).
void Keyed(uint16_t* target, const uint16_t* source, int64_t count, bool keyed, uint16_t key);
// RGB565 blends of the source pixels that are not the key into the target:
// target = Pixel565_Half(target, source) for alpha 128, else
// Pixel565_Blend(target, source, alpha).
void Blend565(uint16_t* target, const uint16_t* source, int64_t count, int32_t alpha, bool keyed,
              uint16_t key);

// A palette as the 8-bit kernels read it: a target pixel an index, the
// indexes left out (the key's) marked by a pixel no other index has, and
// for large blits the pixels of every pair of indexes, so that one load
// looks two up.
struct PaletteTable {
  uint16_t pixels[256];
  // The low and high bytes of the pixels, for the wide lookups.
  alignas(64) uint8_t lowBytes[256];
  alignas(64) uint8_t highBytes[256];
  bool skips = false;              // some index is left out
  uint16_t hole = 0;               // the pixel of the indexes left out
  const uint32_t* pairs = nullptr;  // [a | b << 8] = pixel a | pixel b << 16
};
constexpr int64_t kPalettePairs = 65536;
// Room for a pair table (kPalettePairs words), kept between blits: made
// again only for other pixels than it holds.
struct PairScratch {
  uint32_t* pairs = nullptr;
  uint16_t madeOf[256] = {};
  bool made = false;
};
// The table of the palette's pixels (256) and the flags (256, 0 or 1) of
// the indexes left out; with `scratch` also the pairs, which live in it
// (the wide lookups need none).
void MakePaletteTable(const uint16_t* pixels, const uint8_t* skip, PairScratch* scratch, PaletteTable* table);

// RGB565 source pixels over the target, each weighted by its byte of an
// alpha plane: 0 leaves the target, 255 gives the source, others
// Pixel565_Blend(source, target, alpha).
void Plane565(uint16_t* target, const uint16_t* source, const uint8_t* alpha, int64_t count);

// 8-bit rows: every index not left out gives its pixel, or its RGB565
// blend as Blend565 makes it.
void Palette(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table);
void PaletteBlend565(uint16_t* target, const uint8_t* indexes, int64_t count, const PaletteTable& table,
                     int32_t alpha);

// The shortest row the wide lookups take.
constexpr int64_t kWideRow = 64;
// Whether Palette looks its indexes up 64 at a time: the processor has
// AVX-512's byte permutes and the widest vectors allowed are 512 bits.
bool WideLookups();
// The widest vectors, in bits, the kernels may take where the processor
// has them: 512 (the default: AVX-512, the palette's wide lookups among
// them), 256 (AVX2: what a processor without AVX-512 runs) or 128 (SSE2
// alone), so that tests hold each width
// against the others and benchmarks time them. Returns the width it
// replaces.
constexpr int32_t kWidestVectors = 512;
int32_t SetWidestVectors(int32_t bits);

}  // namespace kit::blit_rows
