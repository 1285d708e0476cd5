// Labels per second: a 10-character label at 16 pixels drawn by the font
// engine into a 16-bit section, against FreeType loading and rendering the
// same characters (FT_Load_Char with FT_LOAD_RENDER) in the same run. The
// two do not do the same work: the engine's figure is a full draw (measuring
// for the centring, glyphs from its cache or rendered, blended into the
// section), FreeType's is its render alone, with nothing measured or written
// anywhere; the labels of the runs say so.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

BENCHMARK(BM_FontEngine_DrawLatinLabel);
BENCHMARK(BM_FreeType_RenderLatinLabel);
BENCHMARK(BM_FontEngine_DrawChineseLabel);
BENCHMARK(BM_FreeType_RenderChineseLabel);
BENCHMARK(BM_FontEngine_MeasureLatinLabel);

}  // namespace
