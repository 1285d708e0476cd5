// The blits' SSE2 row kernels against the pixel walk they stand for: the
// same blit with the kernels and without them leaves every word of the
// target (its row padding too) the same, over odd widths, clipped edges,
// every mode and key, both 16-bit formats and both source depths; the
// vectors of every width the processor has (AVX-512 with the palette's
// wide lookups, AVX2 with its 16-pixel palette steps, SSE2 alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kit/blit.h"
#include "kit/blit_rows.h"
#include "tests/kit/bitmap_support.h"
#include "tests/kit/draw_support.h"

namespace {

using drawtest::Surface;

constexpr COLORREF kNoKey = 0xFFFFFFFFu;
constexpr COLORREF kKey = 0x00FF00FF;
constexpr int32_t kSourceWidth = 83, kSourceHeight = 9;

// A 16-bit source of random pixels, a tenth of them the key colour, and an
// 8-bit one of random indexes into a palette of 200 random colours (the
// entries past them are black), some of them the key colour; the palette's
// first entries are colours whose pixels are small numbers, where a kernel
// marks the indexes it leaves out.
// How the 8-bit source's indexes are drawn: at random, all of them an
// index of the key colour, none of them, runs of each in turn (64 long by
// default: a wide step all left out, the next all kept), or every index
// from 0 to 255 in turn, those past the palette's colours among them.
enum class Indexes { kRandom, kAllKeyed, kNoneKeyed, kKeyedRuns, kEveryIndex };

bool KeyedIndex(int i) { return i >= 8 && i < 200 && i % 17 == 3; }

struct Sources {
  Surface sixteen{kSourceWidth, kSourceHeight};
  test::LoadedBitmap eight;
  std::vector<uint32_t> palette;
  explicit Sources(int32_t width = kSourceWidth, int32_t height = kSourceHeight,
                   Indexes drawn = Indexes::kRandom, int32_t run = 64) {
    std::mt19937 draw(7);
    for (int y = 0; y < kSourceHeight; ++y)
      for (int x = 0; x < kSourceWidth; ++x)
        sixteen.At(x, y) = draw() % 10 == 0 ? drawtest::Px(kKey) : static_cast<uint16_t>(draw());
    tools::BmpPicture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < 200; ++i)
      palette.push_back(i < 8 ? RGB(0, i * 4, i * 8) : KeyedIndex(i) ? kKey : draw() & 0xFFFFFF);
    p.palette = palette;
    for (int i = 0; i < width * height; ++i) {
      int index = drawn == Indexes::kEveryIndex ? i % 256 : static_cast<uint8_t>(draw());
      const bool keyedRun = (i / run) % 2 == 0;
      if (drawn == Indexes::kAllKeyed || (drawn == Indexes::kKeyedRuns && keyedRun)) {
        index = 20 + 17 * (index % 10);
      } else if (drawn == Indexes::kNoneKeyed || drawn == Indexes::kKeyedRuns) {
        index += KeyedIndex(index);
      }
      p.indexes.push_back(static_cast<uint8_t>(index));
    }
    EXPECT_EQ(eight.FromBytes(tools::Bmp_Write8(p)), 1);
  }
};

struct RowCase {
  const char* what;
  int32_t targetWidth, targetHeight;
  int32_t dx, dy, w, h, sx, sy;
};

const RowCase kPlaces[] = {
    {"a whole row of eights", 32, 4, 0, 0, 32, 4, 0, 0},
    {"an odd width with a tail", 37, 9, 0, 0, 37, 9, 0, 0},
    {"narrower than eight", 11, 5, 2, 1, 5, 3, 3, 2},
    {"into an odd target with padding", 13, 7, 1, 1, 40, 40, 0, 0},
    {"cut at the target's left and top", 23, 6, -5, -2, 21, 8, 0, 0},
    {"cut at the source's right and bottom", 50, 12, 3, 2, 60, 60, 20, 4},
    {"negative source corner", 29, 9, 4, 0, 29, 9, -3, -1},
    {"one pixel", 9, 9, 8, 8, 1, 1, 36, 8},
    {"wider than two wide vectors and a tail", 80, 9, 1, 0, 79, 9, 0, 0},
};

struct ModeCase {
  const char* what;
  int32_t mode;
  COLORREF key;
};

const ModeCase kModes[] = {
    {"copy", 2, kKey},          {"keyed", 1, kKey},           {"keyed without a key", 1, kNoKey},
    {"half mix", 128, kKey},    {"half mix, no key", 128, kNoKey}, {"mode 0 is 64", 0, kKey},
    {"weighted", 200, kNoKey},  {"weighted low", 3, kKey},    {"below 0", -40, kKey},
    {"above 255", 300, kNoKey}, {"255", 255, kKey},
};

const DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};
const DWORD kMasks555[3] = {0x7C00, 0x03E0, 0x001F};

// The widest vectors the kernels may take, for a scope.
class Widest {
 public:
  explicit Widest(int32_t bits) : was_(kit::blit_rows::SetWidestVectors(bits)) {}
  ~Widest() { kit::blit_rows::SetWidestVectors(was_); }

 private:
  int32_t was_;
};

// AVX-512, AVX2 and SSE2 alone (a width the processor lacks gives the
// next narrower one).
constexpr int32_t kWidths[] = {512, 256, 128};

// Every word of the target's buffer, padding included.
std::vector<uint16_t> Words(Surface& s) {
  return std::vector<uint16_t>(&s.At(0, 0), &s.At(0, 0) + s.rowLength() * s.height());
}

void Scatter(Surface& s, uint32_t seed) {
  std::mt19937 draw(seed);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.rowLength(); ++x) s.At(x, y) = static_cast<uint16_t>(draw());
}

// Two targets of the same size and the same random words: `blit` (given
// the target's section, to return the blit's answer) runs into the first
// with the kernels and into the second pixel by pixel; every word of the
// two is the same afterwards.
template <class Blit>
void ExpectKernelsMatchTheWalk(int32_t width, int32_t height, uint32_t seed, const Blit& blit) {
  Surface kernels(width, height), walk(width, height);
  Scatter(kernels, seed);
  Scatter(walk, seed);
  for (Surface* t : {&kernels, &walk}) {
    const bool on = kit::Gfx_SetBlitRowKernels(t == &kernels);
    const int32_t done = blit(*t);
    kit::Gfx_SetBlitRowKernels(on);
    ASSERT_EQ(done, 1);
  }
  EXPECT_EQ(Words(kernels), Words(walk));
}

TEST(BlitRowKernels, GiveThePixelsOfThePixelWalkOnEveryModeEdgeAndFormat) {
  Sources src;
  const DIBSECTION eight = test::SectionOf(src.eight.bitmap);
  for (int32_t bits : kWidths) {
  const Widest widest(bits);
  for (const DWORD* masks : {kMasks565, kMasks555}) {
    for (const RowCase& place : kPlaces) {
      for (const ModeCase& m : kModes) {
        for (int depth : {16, 8}) {
          SCOPED_TRACE(testing::Message() << place.what << ", " << m.what << ", " << depth << "-bit source, "
                                          << (masks == kMasks565 ? "565" : "555") << ", " << bits << "-bit vectors");
          ExpectKernelsMatchTheWalk(place.targetWidth, place.targetHeight, 11, [&](Surface& t) {
            DIBSECTION target = *t.section();
            std::copy(masks, masks + 3, target.dsBitfields);
            return depth == 16 ? kit::Gfx_Blit16(&target, place.dx, place.dy, place.w, place.h,
                                                 src.sixteen.section(), place.sx, place.sy, SRCCOPY, m.mode, m.key)
                               : kit::Gfx_BlitPal8(&target, place.dx, place.dy, place.w, place.h, &eight,
                                                   place.sx, place.sy, SRCCOPY, m.mode, m.key, 200,
                                                   kit::Dib_Palette(src.eight.header));
          });
        }
      }
    }
  }
  }
}

// A 16-bit source weighted by an alpha plane (a byte a pixel, rows of
// whole words), a third of the weights 0, a third 255 and the rest drawn
// at random, at every place and in both formats, copied or keyed (a plane
// leaves the key alone): the kernels give the pixels of the walk.
TEST(BlitRowKernels, AlphaPlaneBlitsGiveThePixelsOfThePixelWalk) {
  const Sources src;
  const int32_t planeRow = (kSourceWidth + 3) / 4 * 4;
  std::vector<uint8_t> plane(static_cast<size_t>(planeRow) * kSourceHeight);
  std::mt19937 draw(5);
  for (uint8_t& a : plane) {
    const uint32_t d = draw();
    a = d % 3 == 0 ? 0 : d % 3 == 1 ? 255 : static_cast<uint8_t>(d >> 8);
  }
  for (int32_t bits : kWidths) {
    const Widest widest(bits);
    for (const DWORD* masks : {kMasks565, kMasks555}) {
      for (const RowCase& place : kPlaces) {
        for (const ModeCase& m : {ModeCase{"copy", 2, kNoKey}, ModeCase{"keyed", 1, kKey}}) {
          SCOPED_TRACE(testing::Message() << place.what << ", " << m.what << ", "
                                          << (masks == kMasks565 ? "565" : "555") << ", " << bits << "-bit vectors");
          ExpectKernelsMatchTheWalk(place.targetWidth, place.targetHeight, 13, [&](Surface& t) {
            DIBSECTION target = *t.section();
            std::copy(masks, masks + 3, target.dsBitfields);
            return kit::Gfx_Blit16Masked(&target, place.dx, place.dy, place.w, place.h, src.sixteen.section(),
                                         place.sx, place.sy, SRCCOPY, m.mode, m.key, plane.data());
          });
        }
      }
    }
  }
}

// Palette blits of 65,536 pixels and more look the indexes up two at a
// time, through a table of every pair, where the wide lookups do not take
// them: the same pixels.
TEST(BlitRowKernels, LargePaletteBlitsGiveThePixelsOfThePixelWalk) {
  const Sources src(331, 211);
  const DIBSECTION eight = test::SectionOf(src.eight.bitmap);
  for (int32_t bits : kWidths) {  // the lookups: wide, or AVX2 or SSE2 through the pair table
    const Widest widest(bits);
    for (const ModeCase& m : kModes) {
      SCOPED_TRACE(testing::Message() << m.what << ", " << bits << "-bit vectors");
      ExpectKernelsMatchTheWalk(335, 213, 3, [&](Surface& t) {
        return kit::Gfx_BlitPal8(t.section(), 3, 1, 400, 400, &eight, 0, 0, SRCCOPY, m.mode, m.key, 200,
                                 kit::Dib_Palette(src.eight.header));
      });
    }
  }
}

// Rows as long as a wide step, a step and a bit, just short of two and
// far longer, with odd starts, over indexes at random, all left out, none
// left out and in alternating runs: the wide lookups, the SSE2 kernels
// and the pixel walk give the same pixels, copied or keyed.
TEST(BlitRowKernels, WidePaletteLookupsGiveThePixelsOfThePixelWalk) {
  struct WideCase {
    const char* what;
    int32_t width, height, dx, sx;
    Indexes drawn;
  };
  const WideCase cases[] = {
      {"one step exactly", 64, 3, 0, 0, Indexes::kRandom},
      {"a step and one pixel", 65, 3, 0, 0, Indexes::kRandom},
      {"one pixel short of two steps", 127, 5, 1, 0, Indexes::kRandom},
      {"a long odd row from an odd column", 803, 4, 0, 5, Indexes::kRandom},
      {"every index left out", 200, 3, 2, 1, Indexes::kAllKeyed},
      {"no index left out", 201, 3, 0, 3, Indexes::kNoneKeyed},
      {"left-out and kept runs of a step", 259, 4, 0, 0, Indexes::kKeyedRuns},
      {"runs shifted off the steps", 259, 4, 7, 29, Indexes::kKeyedRuns},
  };
  const ModeCase modes[] = {{"copy", 2, kKey}, {"keyed", 1, kKey}, {"keyed without a key", 1, kNoKey}};
  for (const WideCase& c : cases) {
    const Sources src(c.width + c.sx, c.height, c.drawn);
    const DIBSECTION eight = test::SectionOf(src.eight.bitmap);
    for (int32_t bits : {512, 128}) {  // the wide lookups and the SSE2 kernels
      const Widest widest(bits);
      for (const ModeCase& m : modes) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << m.what << ", " << bits << "-bit vectors");
        ExpectKernelsMatchTheWalk(c.width + c.dx + 3, c.height, 9, [&](Surface& t) {
          return kit::Gfx_BlitPal8(t.section(), c.dx, 0, c.width, c.height, &eight, c.sx, 0, SRCCOPY, m.mode,
                                   m.key, 200, kit::Dib_Palette(src.eight.header));
        });
      }
    }
  }
}

// Palette rows short of a 16-pixel step, a step exactly, a step and a bit
// and far longer, from odd columns into odd places, over every index in
// turn, indexes at random, and runs of left-out and kept indexes that fill
// whole steps or straddle them (steps all left out, all kept and mixed),
// in small blits (each index looked up alone) and large ones (through the
// pair table): the kernels of every width give the pixels of the walk,
// copied, keyed, blended, or keyed without a key.
TEST(BlitRowKernels, PaletteRowsOfEveryVectorWidthGiveThePixelsOfThePixelWalk) {
  struct StepCase {
    const char* what;
    int32_t width, height, dx, sx;
    Indexes drawn;
    int32_t run;
  };
  const StepCase cases[] = {
      {"one pixel short of a step", 15, 3, 0, 0, Indexes::kRandom, 64},
      {"one step exactly", 16, 3, 0, 0, Indexes::kRandom, 64},
      {"a step and one pixel from an odd column", 17, 3, 1, 3, Indexes::kRandom, 64},
      {"a long odd row into an odd place", 803, 4, 3, 5, Indexes::kRandom, 64},
      {"every index in turn", 3 * 256 + 5, 2, 1, 1, Indexes::kEveryIndex, 64},
      {"runs that fill whole steps", 259, 4, 0, 0, Indexes::kKeyedRuns, 16},
      {"runs straddling the steps", 259, 4, 5, 9, Indexes::kKeyedRuns, 16},
      {"short runs, every step mixed", 133, 3, 0, 0, Indexes::kKeyedRuns, 5},
      {"every index left out", 77, 3, 2, 1, Indexes::kAllKeyed, 64},
      {"a large blit through the pair table", 409, 163, 1, 3, Indexes::kRandom, 64},
      {"a large blit of runs straddling the steps", 409, 163, 2, 1, Indexes::kKeyedRuns, 16},
  };
  const ModeCase modes[] = {
      {"copy", 2, kKey}, {"keyed", 1, kKey}, {"keyed without a key", 1, kNoKey}, {"half mix", 128, kKey}};
  for (const StepCase& c : cases) {
    const Sources src(c.width + c.sx, c.height, c.drawn, c.run);
    const DIBSECTION eight = test::SectionOf(src.eight.bitmap);
    for (int32_t bits : kWidths) {
      const Widest widest(bits);
      for (const ModeCase& m : modes) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << m.what << ", " << bits << "-bit vectors");
        ExpectKernelsMatchTheWalk(c.width + c.dx + 3, c.height, 17, [&](Surface& t) {
          return kit::Gfx_BlitPal8(t.section(), c.dx, 0, c.width, c.height, &eight, c.sx, 0, SRCCOPY, m.mode,
                                   m.key, 200, kit::Dib_Palette(src.eight.header));
        });
      }
    }
  }
}

// A bitmap blitted onto itself, shifted by fewer pixels than a kernel
// takes at once: the rows go pixel by pixel, in the order the rules read
// and write them.
TEST(BlitRowKernels, ABitmapBlittedOntoItselfGivesWhatThePixelWalkGives) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.what);
    ExpectKernelsMatchTheWalk(41, 6, 5, [&](Surface& t) {
      return kit::Gfx_Blit16(t.section(), 3, 1, 38, 5, t.section(), 0, 0, SRCCOPY, m.mode, m.key);
    });
  }
}

}  // namespace
