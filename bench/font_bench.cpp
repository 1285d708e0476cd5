// Labels per second: a 10-character label at 16 pixels drawn by the font
// engine into a 16-bit section, against FreeType in the same run, twice:
//  - loading and rendering the same characters (FT_Load_Char with
//    FT_LOAD_RENDER), its render alone, nothing measured or written;
//  - like for like with the engine's full draw, through FreeType's cache
//    (FTC: the character map cache and the small-bitmap cache, so each
//    glyph is rendered once as the engine's glyph cache renders it once):
//    the label measured for the centring, then each glyph's coverage
//    blended into a 16-bit buffer of the same size.
// The labels of the runs say which work each does.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "kit/draw_surface.h"
#include "kit/font_engine.h"
#include "platform/platform.h"

namespace {

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::u16string kLatinLabel = u"Exit 12 Rd";                              // 10 characters
const std::u16string kChineseLabel = u"\u5317\u4EAC\u897F\u8DEF 12\u53F7\u95E8\u53E3";  // 10 characters
constexpr int kPixels = 16;

// The map font and its fallback under a scratch device root, an engine on
// them and a section to draw into.
class Fixture {
 public:
  friend Fixture& SharedFixture<Fixture>();
  kit::FontEngine* engine() const { return engine_; }
  const DIBSECTION* section() const { return &section_; }

 private:
  Fixture() {
    std::filesystem::copy_file(kSans, root_.Host("map.ft"));
    std::filesystem::copy_file(kHei, root_.Host("map.fta"));
    engine_ = kit::Font_Open("\\map.ft");
    bitmap_ = kit::Gfx_CreateDib565(256, 32, nullptr);
    GetObject(bitmap_, sizeof section_, &section_);
    // The fallback opens at its first character: here, while this folder is
    // the device root (other benchmarks of a shuffled run choose their own).
    SIZE size{};
    if (engine_) kit::Font_Measure(engine_, kPixels, 0, kChineseLabel.c_str(), -1, &size);
  }
  ~Fixture() {
    kit::Font_Close(engine_);
    DeleteObject(bitmap_);
  }
  ScratchRoot root_;
  kit::FontEngine* engine_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  DIBSECTION section_{};
};

void DrawLabel(benchmark::State& state, const std::u16string& label) {
  Fixture& f = SharedFixture<Fixture>();
  if (!f.engine() || !f.engine()->face->face) {
    state.SkipWithError("no font");
    return;
  }
  RECT rect{0, 0, 255, 31};
  for (auto _ : state) {
    benchmark::DoNotOptimize(kit::Font_DrawText(f.engine(), kPixels, 0, RGB(255, 255, 255), 0,
                                                f.section(), label.c_str(), -1, &rect,
                                                kit::kFontCentre | kit::kFontMiddle));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("labels: full draw (measure, glyphs, blend into the section)");
}

void BM_FontEngine_DrawLatinLabel(benchmark::State& state) { DrawLabel(state, kLatinLabel); }
void BM_FontEngine_DrawChineseLabel(benchmark::State& state) { DrawLabel(state, kChineseLabel); }

void BM_FontEngine_MeasureLatinLabel(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  SIZE size{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kit::Font_Measure(f.engine(), kPixels, 0, kLatinLabel.c_str(), -1, &size));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("labels: measure only");
}

// The peer: FreeType alone loads and renders each character of the label.
void RenderLabel(benchmark::State& state, const char* font, const std::u16string& label) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font, 0, &face) != 0) {
    state.SkipWithError("no font");
    return;
  }
  FT_Set_Pixel_Sizes(face, kPixels, kPixels);
  for (auto _ : state) {
    for (char16_t c : label) {
      benchmark::DoNotOptimize(FT_Load_Char(face, c, FT_LOAD_RENDER));
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("labels: FreeType's load and render alone, nothing drawn");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BM_FreeType_RenderLatinLabel(benchmark::State& state) { RenderLabel(state, kSans, kLatinLabel); }
void BM_FreeType_RenderChineseLabel(benchmark::State& state) { RenderLabel(state, kHei, kChineseLabel); }

// The like-for-like peer: FreeType's cache gives each character's glyph
// index and its rendered small bitmap (made once, as the engine's cache
// makes its glyphs once); the label's advance is summed for the centring,
// then each bitmap's coverage blends white into a 256 x 32 RGB565 buffer.
class CachedFreeType {
 public:
  explicit CachedFreeType(const char* font) : path_(font) {
    ok_ = FT_Init_FreeType(&library_) == 0 &&
          FTC_Manager_New(library_, 0, 0, 0, Requester, nullptr, &manager_) == 0 &&
          FTC_CMapCache_New(manager_, &cmaps_) == 0 && FTC_SBitCache_New(manager_, &sbits_) == 0;
  }
  ~CachedFreeType() {
    if (manager_) FTC_Manager_Done(manager_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }

  void Draw(const std::u16string& label, uint16_t* pixels, int width, int height) {
    FTC_ImageTypeRec type{};
    type.face_id = const_cast<char*>(path_);
    type.width = kPixels;
    type.height = kPixels;
    type.flags = FT_LOAD_DEFAULT | FT_LOAD_RENDER;
    // The measure for the centring.
    int advance = 0;
    for (char16_t c : label) {
      FTC_SBit sbit = nullptr;
      const FT_UInt glyph = FTC_CMapCache_Lookup(cmaps_, type.face_id, 0, c);
      if (FTC_SBitCache_Lookup(sbits_, &type, glyph, &sbit, nullptr) == 0 && sbit) advance += sbit->xadvance;
    }
    int penX = (width - advance) / 2;
    const int baseline = (height + kPixels) / 2 - 2;
    for (char16_t c : label) {
      FTC_SBit sbit = nullptr;
      const FT_UInt glyph = FTC_CMapCache_Lookup(cmaps_, type.face_id, 0, c);
      if (FTC_SBitCache_Lookup(sbits_, &type, glyph, &sbit, nullptr) != 0 || !sbit) continue;
      for (int y = 0; y < sbit->height; ++y) {
        const int row = baseline - sbit->top + y;
        if (row < 0 || row >= height) continue;
        for (int x = 0; x < sbit->width; ++x) {
          const int col = penX + sbit->left + x;
          const int a = sbit->buffer[y * sbit->pitch + x];
          if (col < 0 || col >= width || a == 0) continue;
          uint16_t& p = pixels[row * width + col];
          p = kit::Pixel565_Blend(0xFFFF, p, a);
        }
      }
      penX += sbit->xadvance;
    }
  }

 private:
  static FT_Error Requester(FTC_FaceID id, FT_Library library, FT_Pointer, FT_Face* face) {
    return FT_New_Face(library, static_cast<const char*>(id), 0, face);
  }
  const char* path_;
  bool ok_ = false;
  FT_Library library_ = nullptr;
  FTC_Manager manager_ = nullptr;
  FTC_CMapCache cmaps_ = nullptr;
  FTC_SBitCache sbits_ = nullptr;
};

void DrawCached(benchmark::State& state, const char* font, const std::u16string& label) {
  CachedFreeType cached(font);
  if (!cached.ok()) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<uint16_t> pixels(256 * 32);
  for (auto _ : state) {
    cached.Draw(label, pixels.data(), 256, 32);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("labels: full draw through FreeType's cache (measure, cached glyphs, blend)");
}

void BM_FreeTypeCache_DrawLatinLabel(benchmark::State& state) { DrawCached(state, kSans, kLatinLabel); }
void BM_FreeTypeCache_DrawChineseLabel(benchmark::State& state) { DrawCached(state, kHei, kChineseLabel); }

// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a label takes 0.1 to 60 us, so thousands of labels, a figure the
// machine's load moves more than the count does.
BENCHMARK(BM_FontEngine_DrawLatinLabel)->MinTime(0.1);
BENCHMARK(BM_FreeTypeCache_DrawLatinLabel)->MinTime(0.1);
BENCHMARK(BM_FreeType_RenderLatinLabel)->MinTime(0.1);
BENCHMARK(BM_FontEngine_DrawChineseLabel)->MinTime(0.1);
BENCHMARK(BM_FreeTypeCache_DrawChineseLabel)->MinTime(0.1);
BENCHMARK(BM_FreeType_RenderChineseLabel)->MinTime(0.1);
BENCHMARK(BM_FontEngine_MeasureLatinLabel)->MinTime(0.1);

}  // namespace
