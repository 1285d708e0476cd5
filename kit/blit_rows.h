// The row kernels of the blits (kit/blit.cpp): one row of a 16-bit source,
// or of an 8-bit source through its palette's pixels, into a 16-bit
// target, eight pixels at a time with SSE2 and the last few one by one.
// Each gives exactly the pixels of the per-pixel rules it stands for (the
// blits keep those for the other formats, alpha planes and overlapping
// rows, and tests hold the two against each other).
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

// 8-bit rows through `pixels` (256 target pixels, one an index). `skip`
// (256 flags, 0 or 1) names the indexes left out; null leaves none out.
void Palette(uint16_t* target, const uint8_t* indexes, int64_t count, const uint16_t* pixels,
             const uint8_t* skip);
void PaletteBlend565(uint16_t* target, const uint8_t* indexes, int64_t count, const uint16_t* pixels,
                     const uint8_t* skip, int32_t alpha);

}  // namespace kit::blit_rows
