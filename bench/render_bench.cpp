// One 800x480 frame at city zoom (1,500 m across) of the demo city and of
// the Andorra extract (../shared/data, compiled by the map compiler; skipped
// when absent), drawn as the render thread draws it: roads only (with their
// names), areas and roads, and everything with labels. The demo city is seen
// where its streets are densest.
//
// The peer is cairo drawing what our areas-and-roads frame draws, recorded
// as our frame draws it (back-buffer pixels: the shape sink's areas and road
// pieces, the platform text's glyph runs), into a 16-bit RGB565 image
// surface of the back buffer's size, cleared to white first, shapes without
// antialiasing (round caps and joins, even-odd fill), in our drawing order:
// - an area: filled with its fill pattern where the style has one (a
//   repeating cairo surface pattern of the tile's rows, laid from the back
//   buffer's origin as our fill lays it), else with its fill colour; then
//   stroked one pixel wide in its outline colour where the style has one
//   (our fill writes that colour at each span's ends);
// - roads, in runs of one depth: where a style has an outline colour, the
//   casings first, the piece stroked two pixels wider than the road in the
//   outline colour (our road's edge pixels are blended in the outline
//   colour, on the road's edge and the pixel outside it, below every body of
//   that depth), then the bodies at the road's full width in the fill
//   colour; a thin line (half width 0) one pixel wide in its colour;
// - the names (`BM_AndorraFrameCairo`, `BM_DemoCityFrameCairo`): every glyph
//   run our text laid out, shown with cairo-ft from the same font file and
//   face at the same pixel size and turn, at our pen positions, in the text
//   colour, with 8-bit coverage. Glyphs are rendered once before the timing,
//   as ours keeps its glyphs from frame to frame.
// `BM_AndorraFrameCairoWithoutNames` is the same without the names, the peer
// of `BM_AndorraFrameAreasAndRoadsWithoutNames` (no name laid along a road,
// no overlay pass). `BM_AndorraFrameCairoPlain` is the earlier, plainer
// peer: each recorded shape in one colour (fill, else outline), no casing,
// pattern, outline or name. Its counters: areas and roads drawn, and for
// the styled peers the cased roads, patterned areas and framed (outlined)
// areas, and the glyphs. ROAVEL_BENCH_PEER_PNG and ROAVEL_BENCH_FRAME_PNG
// name files that receive the peer's and our pictures of the frame.
// A memcpy of the back buffer is the floor. Counters give the frame time and each pass's
// share of it: area layers, road layers, point layers, overlay labels, and
// the rest (frame setup, tile selection, feature boxes, clearing).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/map_fixtures.h"
#include "core/draw/feature_draw.h"
#include "core/view/map_view.h"
#include "core/view/render_passes.h"
#include "kit/bitmap_file.h"
#include "kit/draw_surface.h"
#include "platform/win_text.h"
#include "tools/render/map_session.h"
#include "tools/render/pass_probe.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr double kCityZoomMetres = 1500;
// The demo city's views tried for the densest: a grid of centres around
// the city's (map units), one step apart.
constexpr int kDenseGrid = 7;
constexpr double kDenseStep = 600;

render::ViewSettings CityViewAt(double x, double y) {
  render::ViewSettings v;
  v.centre = render::CentreKind::kMapUnits;
  v.x = x;
  v.y = y;
  v.widthMetres = kCityZoomMetres;
  return v;
}

render::ViewSettings CityView();
void LabelDenseView(benchmark::State& state);

render::ViewSettings AndorraView() {
  render::ViewSettings v;
  v.centre = render::CentreKind::kLonLat;
  v.x = 1.5218;  // Andorra la Vella
  v.y = 42.5070;
  v.widthMetres = kCityZoomMetres;
  return v;
}

// A session of the bench's window size on a package's folder.
render::SessionOptions FrameOptions(const std::string& dir) {
  render::SessionOptions options;
  options.dataFolder = dir;
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

double Share(int64_t part, int64_t whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// The passes a frame without names wraps: set while one is in place.
RenderPasses g_named{};

void RoadLayerWithoutNames(MapView* view, MapHandle map, int32_t layer, int32_t pass,
                           const LayerStyle* labelStyle, int32_t depth) {
  // Without the view's label list no name is measured or laid.
  ViewLabels* labels = view->labels;
  view->labels = nullptr;
  g_named.roadLayer(view, map, layer, pass, labelStyle, depth);
  view->labels = labels;
}

// While it lasts, frames lay no road names and run no overlay pass. Made
// after the probe and gone before it, so each puts back what it wrapped.
class NamesLeftOut {
 public:
  explicit NamesLeftOut(bool on) : on_(on) {
    if (!on_) return;
    g_named = *RenderPasses_Get();
    RenderPasses passes = g_named;
    if (passes.roadLayer) passes.roadLayer = RoadLayerWithoutNames;
    passes.overlays = nullptr;
    RenderPasses_Install(&passes);
  }
  ~NamesLeftOut() {
    if (on_) RenderPasses_Install(&g_named);
  }
  NamesLeftOut(const NamesLeftOut&) = delete;
  NamesLeftOut& operator=(const NamesLeftOut&) = delete;

 private:
  bool on_;
};

void Frames(benchmark::State& state, const std::string& dir, const render::ViewSettings& view,
            render::FrameSwitches switches, bool names = true) {
  render::MapSession session(FrameOptions(dir));
  session.SetView(view);
  render::PassProbe probe(false);
  const NamesLeftOut leftOut(!names);
  session.DrawHere(switches);  // tables loaded, the first frame's surroundings drawn
  // Our frame's picture, for a person to look at beside the peer's.
  if (const char* path = std::getenv("ROAVEL_BENCH_FRAME_PNG"); path && *path) {
    session.Render(switches);
    session.SavePng(path);
  }
  probe.Reset();
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!session.DrawHere(switches)) state.SkipWithError("the frame cannot be set up");
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  const render::PassTotals t = probe.Totals();
  const int64_t areas = t.Nanoseconds(render::kPassAreas);
  const int64_t roads = t.Nanoseconds(render::kPassRoads);
  const int64_t points = t.Nanoseconds(render::kPassPoints);
  const int64_t labels = t.Nanoseconds(render::kPassOverlays);
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(frameNs) / 1e6 / static_cast<double>(state.iterations()));
  state.counters["areas_%"] = Share(areas, frameNs);
  state.counters["roads_%"] = Share(roads, frameNs);
  state.counters["points_%"] = Share(points, frameNs);
  state.counters["labels_%"] = Share(labels, frameNs);
  state.counters["other_%"] = Share(frameNs - areas - roads - points - labels, frameNs);
}

constexpr render::FrameSwitches kRoadsOnly{false, true, false};
constexpr render::FrameSwitches kEverything{true, true, true};
constexpr render::FrameSwitches kAreasAndRoads{true, true, false};

void BM_DemoCityFrameAreasAndRoads(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kAreasAndRoads);
  LabelDenseView(state);
}
void BM_DemoCityFrameRoadsOnly(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kRoadsOnly);
  LabelDenseView(state);
}
void BM_DemoCityFrameEverything(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kEverything);
  LabelDenseView(state);
}

void AndorraFrames(benchmark::State& state, render::FrameSwitches switches, bool names = true) {
  const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
  if (!andorra.present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  Frames(state, andorra.root.dir(), AndorraView(), switches, names);
}
void BM_AndorraFrameRoadsOnly(benchmark::State& state) { AndorraFrames(state, kRoadsOnly); }
void BM_AndorraFrameAreasAndRoads(benchmark::State& state) { AndorraFrames(state, kAreasAndRoads); }
void BM_AndorraFrameAreasAndRoadsWithoutNames(benchmark::State& state) {
  AndorraFrames(state, kAreasAndRoads, false);
}
void BM_AndorraFrameEverything(benchmark::State& state) { AndorraFrames(state, kEverything); }

// The shapes of one frame as the sink hands them over, and the glyphs the
// platform's text lays out in it.
struct Shape {
  bool area;
  COLORREF colour;        // the plain peer's one colour
  COLORREF fill;          // the inner colour (the outline's when the style has no fill)
  bool filled;            // an area's fill colour is drawn (else only its pattern or outline)
  bool outlined;          // the style has an outline colour
  COLORREF outline;
  int32_t pattern;        // index into the recording's patterns, or -1
  int32_t halfWidth;
  int16_t depth;          // of the style, as the frame's depth buffer takes it
  std::vector<POINT> points;
};

// A fill pattern's tile as our fill lays it on the back buffer: top-down
// rows of RGB565 pixels, its first row on back-buffer rows 0, height, ...
struct PatternRows {
  const kit::FillPattern* from;
  int32_t width, height;
  std::vector<uint16_t> pixels;
};

struct GlyphRun {
  int32_t font;  // index into the recording's fonts
  int32_t pixels;
  bool embolden;
  double angle;
  COLORREF colour;
  std::vector<cairo_glyph_t> glyphs;
};

struct FontFile {
  std::string path;
  long faceIndex;
};

struct Recording {
  std::vector<Shape> shapes;
  std::vector<PatternRows> patterns;
  std::vector<GlyphRun> runs;
  std::vector<FontFile> fonts;
  int32_t width = 0, height = 0;  // the back buffer
};

COLORREF ColourOf(const kit::DrawStyle* style) {
  if (style->fillColour) return *style->fillColour;
  return style->outlineColour ? *style->outlineColour : 0;
}

// The pattern's tile as LoadTile in our fill reads it, or -1 when our fill
// would not use it either.
int32_t PatternOf(Recording* r, const kit::FillPattern* pattern) {
  if (!pattern || !pattern->header || !pattern->bitmap) return -1;
  for (size_t i = 0; i < r->patterns.size(); ++i)
    if (r->patterns[i].from == pattern) return static_cast<int32_t>(i);
  if (pattern->header->info.biBitCount != 8) return -1;
  DIBSECTION ds{};
  if (GetObject(pattern->bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds)) return -1;
  const BITMAP& bm = ds.dsBm;
  if (bm.bmBitsPixel != 8 || !bm.bmBits || bm.bmWidthBytes <= 0 || bm.bmHeight <= 0) return -1;
  if (pattern->tileHeight <= 0 || pattern->tileWidth <= 0 || pattern->tileOffset < 0) return -1;
  const int64_t last = int64_t{pattern->tileOffset} +
                       (int64_t{pattern->tileHeight} - 1) * bm.bmWidthBytes + pattern->tileWidth - 1;
  if (last >= int64_t{bm.bmWidthBytes} * bm.bmHeight) return -1;
  const auto* bits = static_cast<const uint8_t*>(bm.bmBits) + pattern->tileOffset;
  const RGBQUAD* palette = kit::Dib_Palette(pattern->header);
  PatternRows rows{pattern, pattern->tileWidth, pattern->tileHeight, {}};
  rows.pixels.resize(static_cast<size_t>(rows.width) * static_cast<size_t>(rows.height));
  for (int32_t y = 0; y < rows.height; ++y) {
    // Back-buffer row y takes the tile's stored row height - 1 - y (the
    // stored rows run bottom-up).
    const uint8_t* line = bits + static_cast<ptrdiff_t>(rows.height - 1 - y) * bm.bmWidthBytes;
    for (int32_t x = 0; x < rows.width; ++x) {
      const RGBQUAD& e = palette[line[x]];
      rows.pixels[static_cast<size_t>(y) * static_cast<size_t>(rows.width) + static_cast<size_t>(x)] =
          kit::Pixel565_FromRgb(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
    }
  }
  r->patterns.push_back(std::move(rows));
  return static_cast<int32_t>(r->patterns.size() - 1);
}

Shape ShapeOf(Recording* r, bool area, const kit::DrawStyle* style, int32_t halfWidth, const POINT* points,
              int32_t count) {
  Shape s{area, ColourOf(style), ColourOf(style), style->fillColour != nullptr, style->outlineColour != nullptr,
          style->outlineColour ? *style->outlineColour : 0, -1, halfWidth, style->depth,
          std::vector<POINT>(points, points + count)};
  if (area) s.pattern = PatternOf(r, style->pattern);
  return s;
}

void RecordArea(void* context, const kit::DrawStyle* style, const POINT* points, int32_t count) {
  auto* r = static_cast<Recording*>(context);
  if (!style->fillColour && !style->outlineColour) return;
  r->shapes.push_back(ShapeOf(r, true, style, 0, points, count));
}

void RecordRoad(void* context, const kit::DrawStyle* style, int32_t halfWidth, const POINT* points,
                int32_t count) {
  auto* r = static_cast<Recording*>(context);
  if (!style->fillColour && !style->outlineColour) return;
  r->shapes.push_back(ShapeOf(r, false, style, halfWidth, points, count));
}

void RecordGlyphs(void* context, const PlatformGlyphRun* run) {
  auto* r = static_cast<Recording*>(context);
  int32_t font = -1;
  for (size_t i = 0; i < r->fonts.size(); ++i)
    if (r->fonts[i].path == run->fontPath && r->fonts[i].faceIndex == run->faceIndex) font = static_cast<int32_t>(i);
  if (font < 0) {
    r->fonts.push_back({run->fontPath, run->faceIndex});
    font = static_cast<int32_t>(r->fonts.size() - 1);
  }
  GlyphRun g{font, run->pixels, run->embolden != FALSE, run->angle, run->colour, {}};
  for (unsigned i = 0; i < run->count; ++i) g.glyphs.push_back({run->glyphs[i], run->x[i], run->y[i]});
  r->runs.push_back(std::move(g));
}

// The areas, roads and names of one areas-and-roads frame of a package's view.
Recording Record(const std::string& dir, const render::ViewSettings& view) {
  render::MapSession session(FrameOptions(dir));
  session.SetView(view);
  session.DrawHere(kAreasAndRoads);  // tables loaded: the names are laid as every later frame lays them
  Recording r;
  r.width = kWidth + kViewMargin;
  r.height = kHeight + kViewMargin;
  const ShapeSink sink{RecordArea, RecordRoad, &r};
  Render_SetShapeSink(&sink);
  Platform_SetGlyphSink(RecordGlyphs, &r);
  session.DrawHere(kAreasAndRoads);
  Platform_SetGlyphSink(nullptr, nullptr);
  Render_SetShapeSink(nullptr);
  return r;
}

// The view of the grid whose areas-and-roads frame draws the most road
// pieces and areas, found once per run.
struct DenseCity {
  render::ViewSettings view;
  size_t shapes = 0;
  DenseCity() {
    render::MapSession session(FrameOptions(SharedFixture<DemoCityFolder>().root.dir()));
    Recording r;
    const ShapeSink sink{RecordArea, RecordRoad, &r};
    view = CityViewAt(mapmake::kDemoCentreX, mapmake::kDemoCentreY);
    for (int i = 0; i < kDenseGrid; ++i) {
      for (int j = 0; j < kDenseGrid; ++j) {
        const render::ViewSettings v =
            CityViewAt(mapmake::kDemoCentreX + (i - kDenseGrid / 2) * kDenseStep,
                       mapmake::kDemoCentreY + (j - kDenseGrid / 2) * kDenseStep);
        session.SetView(v);
        r.shapes.clear();
        Render_SetShapeSink(&sink);
        session.DrawHere(kAreasAndRoads);
        Render_SetShapeSink(nullptr);
        if (r.shapes.size() > shapes) {
          shapes = r.shapes.size();
          view = v;
        }
      }
    }
  }
};

render::ViewSettings CityView() { return SharedFixture<DenseCity>().view; }

void LabelDenseView(benchmark::State& state) {
  const render::ViewSettings v = CityView();
  state.SetLabel("centre " + std::to_string(static_cast<int>(v.x)) + "," +
                 std::to_string(static_cast<int>(v.y)));
}

void SetColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void ShapePath(cairo_t* cr, const Shape& s) {
  cairo_move_to(cr, s.points[0].x, s.points[0].y);
  for (size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
  if (s.area) cairo_close_path(cr);
}

// What the peer draws.
enum class PeerLook {
  kPlain,         // each shape in one colour, no names
  kStyled,        // casings, patterns and outlines as ours draws them, no names
  kStyledNamed,   // and the names
};

// The cairo objects of one recording: its patterns as repeating surface
// patterns and its fonts as FreeType faces, made before the timing.
class PeerScene {
 public:
  explicit PeerScene(const Recording& r) {
    for (const PatternRows& p : r.patterns) {
      cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, p.width, p.height);
      cairo_surface_flush(tile);
      auto* data = cairo_image_surface_get_data(tile);
      const int stride = cairo_image_surface_get_stride(tile);
      for (int32_t y = 0; y < p.height; ++y)
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride,
                    p.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p.width),
                    static_cast<size_t>(p.width) * sizeof(uint16_t));
      cairo_surface_mark_dirty(tile);
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
      cairo_surface_destroy(tile);
      patterns_.push_back(pattern);
    }
    if (!r.fonts.empty() && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    for (const FontFile& f : r.fonts) {
      FT_Face face = nullptr;
      if (!library_ || FT_New_Face(library_, f.path.c_str(), f.faceIndex, &face) != 0) {
        ok_ = false;
        faces_.push_back({nullptr, nullptr, nullptr});
        continue;
      }
      // Loaded as our text loads its glyphs (FreeType's default flags),
      // rendered with 8-bit coverage.
      cairo_font_face_t* plain = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_DEFAULT);
      cairo_font_face_t* bold = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_BITMAP);
      cairo_ft_font_face_set_synthesize(bold, CAIRO_FT_SYNTHESIZE_BOLD);
      faces_.push_back({face, plain, bold});
    }
  }
  ~PeerScene() {
    for (cairo_pattern_t* p : patterns_) cairo_pattern_destroy(p);
    for (const Face& f : faces_) {
      if (f.plain) cairo_font_face_destroy(f.plain);
      if (f.bold) cairo_font_face_destroy(f.bold);
    }
    // cairo may still hold its scaled fonts of a face: they are let go at
    // exit, the faces and the library with them.
  }
  PeerScene(const PeerScene&) = delete;
  PeerScene& operator=(const PeerScene&) = delete;

  bool ok() const { return ok_; }
  cairo_pattern_t* Pattern(int32_t i) const { return patterns_[static_cast<size_t>(i)]; }
  cairo_font_face_t* FontFace(int32_t font, bool embolden) const {
    const Face& f = faces_[static_cast<size_t>(font)];
    return embolden ? f.bold : f.plain;
  }

 private:
  struct Face {
    FT_Face face;
    cairo_font_face_t* plain;
    cairo_font_face_t* bold;
  };
  FT_Library library_ = nullptr;
  std::vector<cairo_pattern_t*> patterns_;
  std::vector<Face> faces_;
  bool ok_ = true;
};

// An area: its pattern (or fill colour) filled even-odd, then a one-pixel
// outline where the style has an outline colour (our fill writes the
// outline colour at each span's two ends).
void DrawArea(cairo_t* cr, const PeerScene& scene, const Shape& s) {
  if (s.pattern >= 0 || s.filled) {
    ShapePath(cr, s);
    if (s.pattern >= 0) {
      cairo_set_source(cr, scene.Pattern(s.pattern));
    } else {
      SetColour(cr, s.fill);
    }
    cairo_fill(cr);
  }
  if (s.outlined) {
    ShapePath(cr, s);
    SetColour(cr, s.outline);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
}

void StrokeRoad(cairo_t* cr, const Shape& s, COLORREF colour, double width) {
  ShapePath(cr, s);
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Roads of one depth, s[from..to): our roads' edge pixels are blended in
// the outline colour at their depth under every body of that depth (the
// body one above), so the peer strokes the casings of the run, the road one
// pixel wider on each side in the outline colour, then the bodies at the
// road's full width. Thin lines (half width 0) are one pixel wide, without
// a casing.
void DrawRoads(cairo_t* cr, const std::vector<Shape>& shapes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const Shape& s = shapes[i];
    if (s.outlined && s.halfWidth > 0) StrokeRoad(cr, s, s.outline, 2.0 * s.halfWidth + 2.0);
  }
  for (size_t i = from; i < to; ++i) {
    const Shape& s = shapes[i];
    StrokeRoad(cr, s, s.fill, s.halfWidth > 0 ? 2.0 * s.halfWidth : 1.0);
  }
}

// The names: each run of glyphs in its face at its size, turned as ours
// turns it (counter-clockwise; cairo's rows grow downward), at the pen
// positions our layout gave, with 8-bit coverage.
void DrawNames(cairo_t* cr, const PeerScene& scene, const Recording& r) {
  for (const GlyphRun& g : r.runs) {
    cairo_set_font_face(cr, scene.FontFace(g.font, g.embolden));
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, -g.angle);
    cairo_matrix_scale(&m, g.pixels, g.pixels);
    cairo_set_font_matrix(cr, &m);
    SetColour(cr, g.colour);
    cairo_show_glyphs(cr, g.glyphs.data(), static_cast<int>(g.glyphs.size()));
  }
}

void DrawFrame(cairo_t* cr, const PeerScene& scene, const Recording& r, PeerLook look) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const std::vector<Shape>& shapes = r.shapes;
  for (size_t i = 0; i < shapes.size();) {
    const Shape& s = shapes[i];
    if (look == PeerLook::kPlain) {
      SetColour(cr, s.colour);
      ShapePath(cr, s);
      if (s.area) {
        cairo_fill(cr);
      } else {
        cairo_set_line_width(cr, s.halfWidth > 0 ? 2.0 * s.halfWidth : 1.0);
        cairo_stroke(cr);
      }
      ++i;
      continue;
    }
    if (s.area) {
      DrawArea(cr, scene, s);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < shapes.size() && !shapes[end].area && shapes[end].depth == s.depth) ++end;
    DrawRoads(cr, shapes, i, end);
    i = end;
  }
  if (look == PeerLook::kStyledNamed) DrawNames(cr, scene, r);
}

// The peer's picture of a recording, for a person to look at:
// ROAVEL_BENCH_PEER_PNG names the file written before the timing.
void WritePicture(cairo_surface_t* surface) {
  const char* path = std::getenv("ROAVEL_BENCH_PEER_PNG");
  if (path && *path) cairo_surface_write_to_png(surface, path);
}

// Cairo draws the recorded frame into a cleared 16-bit surface.
void CairoFrames(benchmark::State& state, const Recording& r, PeerLook look) {
  if (r.shapes.empty()) {
    state.SkipWithError("the frame drew no shapes");
    return;
  }
  const PeerScene scene(r);
  if (!scene.ok()) {
    state.SkipWithError("a font file of the names cannot be opened");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, r.width, r.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Glyphs with 8-bit coverage, as ours renders them; shapes stay aliased.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  DrawFrame(cr, scene, r, look);  // glyphs rendered and kept, as ours keeps them
  cairo_surface_flush(surface);
  WritePicture(surface);
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DrawFrame(cr, scene, r, look);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  size_t areas = 0, cased = 0, patterned = 0, framed = 0, glyphs = 0;
  for (const Shape& s : r.shapes) {
    areas += s.area ? 1 : 0;
    framed += s.area && s.outlined ? 1 : 0;
    cased += !s.area && s.outlined && s.halfWidth > 0 ? 1 : 0;
    patterned += s.area && s.pattern >= 0 ? 1 : 0;
  }
  for (const GlyphRun& g : r.runs) glyphs += g.glyphs.size();
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(frameNs) / 1e6 / static_cast<double>(state.iterations()));
  state.counters["areas"] = static_cast<double>(areas);
  state.counters["roads"] = static_cast<double>(r.shapes.size() - areas);
  if (look != PeerLook::kPlain) {
    state.counters["cased"] = static_cast<double>(cased);
    state.counters["patterned"] = static_cast<double>(patterned);
    state.counters["framed"] = static_cast<double>(framed);
  }
  if (look == PeerLook::kStyledNamed) state.counters["glyphs"] = static_cast<double>(glyphs);
}

// The recordings, made once per run.
struct DemoCityShapes {
  Recording r = Record(SharedFixture<DemoCityFolder>().root.dir(), CityView());
};
struct AndorraShapes {
  Recording r;
  AndorraShapes() {
    const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
    if (andorra.present) r = Record(andorra.root.dir(), AndorraView());
  }
};

void BM_DemoCityFrameCairo(benchmark::State& state) {
  CairoFrames(state, SharedFixture<DemoCityShapes>().r, PeerLook::kStyledNamed);
  LabelDenseView(state);
}
void AndorraCairo(benchmark::State& state, PeerLook look) {
  if (!SharedFixture<AndorraFolder>().present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  CairoFrames(state, SharedFixture<AndorraShapes>().r, look);
}
void BM_AndorraFrameCairo(benchmark::State& state) { AndorraCairo(state, PeerLook::kStyledNamed); }
void BM_AndorraFrameCairoWithoutNames(benchmark::State& state) { AndorraCairo(state, PeerLook::kStyled); }
void BM_AndorraFrameCairoPlain(benchmark::State& state) { AndorraCairo(state, PeerLook::kPlain); }

// The floor: one copy of a back buffer of the same size (the view and its
// 40-pixel margins on each side, 16 bits a pixel).
void BM_FrameMemcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth + kViewMargin) * (kHeight + kViewMargin) * 2;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["frame_ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 1e3,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DemoCityFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameAreasAndRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameAreasAndRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameAreasAndRoadsWithoutNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameCairoWithoutNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameCairoPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
