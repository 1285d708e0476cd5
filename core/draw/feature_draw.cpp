#include "core/draw/feature_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/draw/arrows.h"
#include "core/draw/overlay_labels.h"
#include "core/draw/text_out.h"
#include "core/map/map_engine.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "core/view/view_motion.h"
#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/code_page.h"
#include "kit/font_engine.h"
#include "kit/geom_segments.h"
#include "kit/line_depth.h"
#include "kit/polygon_fill.h"
#include "kit/raster3d.h"
#include "kit/saturate.h"

using kit::DrawStyle;
using kit::PointF;
using kit::TruncI64;

namespace {

constexpr int32_t kMinDrawLevel = -10;
constexpr int32_t kThinAll = 2;  // scaleQuarter up to this keeps every point
constexpr int32_t kIconLetters = 26;
constexpr int32_t kLabelKindNoReserve1 = 3;
constexpr int32_t kLabelKindNoReserve2 = 4;
constexpr int32_t kLabelKindCommand = 2;
// Pixels between a point's icon and its name: the name's first or last
// letter, in a colour near the badge's edge, would otherwise run into it and
// read as covered by the icon.
constexpr int32_t kIconNameGap = 3;

// Keeps the first point, every further point that lies more than `quarter`
// from the last kept one in x or in y (by `far`), and the last point.
template <typename Far>
int32_t Thin(const PointF* in, int32_t count, int32_t quarter, PointF* out, Far far) {
  if (quarter <= kThinAll) {
    std::copy(in, in + count, out);
    return count;
  }
  int32_t n = 0;
  out[n++] = in[0];
  for (int32_t i = 1; i + 1 < count; ++i)
    if (far(in[i], out[n - 1], quarter)) out[n++] = in[i];
  out[n++] = in[count - 1];
  return n;
}

// |a - b| > q (q >= 0), exact over the whole 64-bit range.
bool Apart(int64_t a, int64_t b, int64_t q) {
  const uint64_t d = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                           : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
  return d > static_cast<uint64_t>(q);
}

bool FarByTruncatedPoints(const PointF& a, const PointF& b, int64_t q) {
  return Apart(TruncI64(a.x), TruncI64(b.x), q) || Apart(TruncI64(a.y), TruncI64(b.y), q);
}

bool FarByTruncatedDifference(const PointF& a, const PointF& b, int64_t q) {
  return Apart(TruncI64(static_cast<double>(a.x) - b.x), 0, q) ||
         Apart(TruncI64(static_cast<double>(a.y) - b.y), 0, q);
}

const ShapeSink* g_shapeSink = nullptr;

// The two tests as lambdas, so that Thin inlines them.
constexpr auto kFarByPoints = [](const PointF& a, const PointF& b, int64_t q) {
  return FarByTruncatedPoints(a, b, q);
};
constexpr auto kFarByDifference = [](const PointF& a, const PointF& b, int64_t q) {
  return FarByTruncatedDifference(a, b, q);
};

struct Box {
  float minX, minY, maxX, maxY;
};

Box VisibleBox(const MapView* view) {
  const float* b = view->requested.visibleBox;
  return {b[0], b[1], b[2], b[3]};
}

bool SegmentBeyond(const PointF& a, const PointF& b, const Box& box) {
  return (a.x > box.maxX && b.x > box.maxX) || (a.x < box.minX && b.x < box.minX) ||
         (a.y > box.maxY && b.y > box.maxY) || (a.y < box.minY && b.y < box.minY);
}

bool AnySegmentVisible(const PointF* p, int32_t count, const Box& box) {
  for (int32_t i = 0; i + 1 < count; ++i)
    if (!SegmentBeyond(p[i], p[i + 1], box)) return true;
  return false;
}

// A point's place relative to the window: x code -1 left, 1 right; y code
// -1 below, 1 above; 0 within.
struct Codes {
  int x, y;
  bool inside() const { return x == 0 && y == 0; }
};

Codes CodesOf(const PointF& p, float width, float height) {
  return {p.x < 0 ? -1 : (p.x > width ? 1 : 0), p.y < -height ? -1 : (p.y > 0 ? 1 : 0)};
}

int XEdge(int code) { return code < 0 ? 3 : 1; }
int YEdge(int code) { return code < 0 ? 2 : 0; }

struct Crossing {
  PointF at;
  int32_t segment;
};

// The proper crossing of segment a-b with window edge `edge`, or false.
bool CrossEdge(const PointF* corners, int edge, const PointF& a, const PointF& b, PointF* at) {
  const PointF& c = corners[edge];
  const PointF& d = corners[edge + 1];
  return kit::Geom_IntersectSegments(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, &at->x, &at->y) ==
         kit::kCrossOnBoth;
}

// Records the crossings of one segment; false rejects the whole polyline.
bool SegmentCrossings(const PointF* corners, float w, float h, const PointF& a, const PointF& b,
                      int32_t segment, std::vector<Crossing>* out) {
  const Codes ca = CodesOf(a, w, h), cb = CodesOf(b, w, h);
  if (ca.inside() && cb.inside()) return true;
  if ((ca.x != 0 && ca.x == cb.x) || (ca.y != 0 && ca.y == cb.y)) return true;
  auto add = [&](int edge) {
    PointF at;
    if (!CrossEdge(corners, edge, a, b, &at)) return false;
    out->push_back({at, segment});
    return true;
  };
  if (ca.inside() || cb.inside()) {
    const Codes outside = ca.inside() ? cb : ca;
    if (outside.x != 0 && add(XEdge(outside.x))) return true;
    return outside.y != 0 && add(YEdge(outside.y));
  }
  if (ca.y == 0 && cb.y == 0) return add(XEdge(ca.x)) && add(XEdge(cb.x));
  if (ca.x == 0 && cb.x == 0) return add(YEdge(ca.y)) && add(YEdge(cb.y));
  int found = 0;
  for (int edge = 0; edge < 4; ++edge) found += add(edge) ? 1 : 0;
  return found % 2 == 0;
}

bool StrictlyInside(const PointF& p, float w, float h) {
  return p.x > 0 && p.x < w && p.y < 0 && p.y > -h;
}

// Entry and exit on one segment run in the polyline's direction: the entry
// must lie, in x and in y alike, no farther from the segment's first point.
void OrderOnSegment(const PointF& first, Crossing* entry, Crossing* exit) {
  if (entry->segment != exit->segment) return;
  bool entryFirst = std::fabs(entry->at.x - first.x) <= std::fabs(exit->at.x - first.x) &&
                    std::fabs(entry->at.y - first.y) <= std::fabs(exit->at.y - first.y);
  if (!entryFirst) std::swap(*entry, *exit);
}

// The points strictly between indices `from` and `to` (inclusive range
// from..to of the input) as a piece's interior.
RoadPiece Piece(PointF start, PointF end, const PointF* p, int32_t from, int32_t to) {
  return {start, end, std::max(0, to - from + 1), p + from};
}

void EmitPieces(const PointF* p, int32_t count, float w, float h, std::vector<Crossing>& xs,
                RoadPieceFn sink, void* context) {
  size_t next = 0;
  if (CodesOf(p[0], w, h).inside()) {
    sink(context, Piece(p[0], xs[0].at, p, 1, xs[0].segment));
    next = 1;
  }
  for (; next + 1 < xs.size(); next += 2) {
    Crossing& entry = xs[next];
    Crossing& exit = xs[next + 1];
    OrderOnSegment(p[entry.segment], &entry, &exit);
    sink(context, Piece(entry.at, exit.at, p, entry.segment + 1, exit.segment));
  }
  if (next < xs.size())
    sink(context, Piece(xs[next].at, p[count - 1], p, xs[next].segment + 1, count - 2));
}

std::vector<Crossing>& CrossingBuffer() {
  thread_local std::vector<Crossing> crossings;
  crossings.clear();
  return crossings;
}

// Clipping work buffers of the calling thread.
std::vector<PointF>& ClipBuffer(int which) {
  thread_local std::vector<PointF> buffers[2];
  return buffers[which];
}

// One Sutherland-Hodgman stage: `in` (closed) against edge `edge` into `out`
// (closed, or empty).
void ClipEdge(const PointF* corners, int edge, const std::vector<PointF>& in,
              std::vector<PointF>* out) {
  out->clear();
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const PointF& a = in[i];
    const PointF& b = in[i + 1];
    const bool aIn = Render_EdgeInside(corners, edge, a);
    const bool bIn = Render_EdgeInside(corners, edge, b);
    if (aIn) out->push_back(a);
    if (aIn != bIn) {
      PointF at = aIn ? a : b;
      const PointF& c = corners[edge];
      const PointF& d = corners[edge + 1];
      kit::Geom_IntersectSegments(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, &at.x, &at.y);
      out->push_back(at);
    }
  }
  if (!out->empty()) out->push_back(out->front());
}

struct PieceDrawing {
  MapView* view;
  const DrawStyle* style;
  const char* name;
  int32_t nameLength;
  const RoadPieceArgs* args;
};

void DrawPiece(void* context, const RoadPiece& piece) {
  const PieceDrawing* d = static_cast<const PieceDrawing*>(context);
  Render_RoadName(d->view, d->style, piece, d->name, d->nameLength, d->args);
}

int32_t NameLengthBeforeParen(const char* name, int32_t length) {
  int32_t i = 0;
  while (i < length && name[i] && name[i] != '(') ++i;
  return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The icon box and whether it is placed.
bool PlaceIcon(MapView* view, const RECT& box, int32_t kind) {
  if (kind == kLabelKindNoReserve1 || kind == kLabelKindNoReserve2) return true;
  return Label_Reserve(view, 0, box.left, box.top, box.right, box.bottom) > 0;
}

// The strip and cell an icon code draws from; null when no icon is drawn.
const IconSet* DrawnIcon(const MapView* view, const char* iconCode, int32_t* cell) {
  int32_t set = 0;
  const int32_t k = Render_IconCell(iconCode, &set);
  if (k < 0 || !view->iconSets) return nullptr;
  const IconSet& s = view->iconSets->sets[set];
  if (!s.bitmap || s.cellSize <= 0 || static_cast<int64_t>(k) * s.cellSize >= s.width) return nullptr;
  if (view->requested.perspective && view->show3D > 0) return nullptr;
  *cell = k;
  return &s;
}

// The icon box: `size` square on the point, grown to the pixels the icon's
// cell covers where that is larger, so that what the icon covers is
// reserved and the name beside it starts clear of it.
RECT IconBox(const MapView* view, const char* iconCode, int32_t sx, int32_t sy, int32_t size) {
  RECT box{sx - size / 2, sy - size / 2, sx - size / 2 + size, sy - size / 2 + size};
  int32_t k = 0;
  if (const IconSet* s = DrawnIcon(view, iconCode, &k)) {
    const LONG left = sx - s->cellSize / 2, top = sy - s->height / 2;
    box.left = std::min<LONG>(box.left, left);
    box.right = std::max<LONG>(box.right, left + s->cellSize - 1);
    box.top = std::min<LONG>(box.top, top);
    box.bottom = std::max<LONG>(box.bottom, top + s->height - 1);
  }
  return box;
}

void DrawIcon(MapView* view, const char* iconCode, int32_t sx, int32_t sy) {
  int32_t k = 0;
  const IconSet* s = DrawnIcon(view, iconCode, &k);
  if (!s) return;
  kit::Gfx_BlitToDC(view->backDC, sx - s->cellSize / 2, sy - s->height / 2, s->cellSize, s->height,
                    s->header, s->bitmap, k * s->cellSize, 0, SRCCOPY, view->iconBlend, kIconKey);
}

// The name beside the icon: its box, reservation and text. The name is
// measured first and anchored at the icon's side, a gap of kIconNameGap
// pixels from it: its box spans the wider of the measured text and the size
// estimate (size per two bytes, which fits Chinese text) from there outward,
// and that box with the gap is reserved, so a name longer than its estimate
// (Latin text) grows away from its icon instead of running back over it or
// a neighbour, and no neighbour's icon fills the gap.
int32_t DrawIconName(MapView* view, int32_t sx, int32_t sy, const char* name, int32_t length,
                     int32_t size, COLORREF colour, const RECT& iconBox) {
  const int32_t n = NameLengthBeforeParen(name, length);
  const int32_t estimate = size * ((n + 1) / 2);
  const bool left = sx < view->requested.anchorX;
  const int32_t kind = left ? kLabelNameLeft : kLabelNameRight;
  MapEngine* engine = view->engine;
  WCHAR wide[kDrawText] = {};
  SIZE measured{};
  kit::DotFont* font = nullptr;
  const bool dotFont =
      TextOut_DotFontRun(engine->textOut, size, name, n, &measured, &font, wide) && font &&
      font->drawHook;
  if (!dotFont) {
    kit::CodePage_AnsiToWide(engine->codePage, name, n, wide);
    kit::Font_Measure(engine->draw ? engine->draw->fontEngine : nullptr, size, 0.0f, wide, -1,
                      &measured);
  }
  const int32_t room = std::max<int32_t>(estimate, measured.cx);
  RECT box = iconBox;
  if (left) {
    box.right = iconBox.left - 1 - kIconNameGap;  // clear of the icon's cell, however wide
    box.left = box.right - room;
  } else {
    box.left = iconBox.right + 1 + kIconNameGap;
    box.right = box.left + room;
  }
  // The reservation spans the text's height too where it is taller than
  // the icon: a neighbour's icon is never drawn over its letters.
  const int32_t textTop = sy - measured.cy / 2 - 1;
  box.top = std::min<LONG>(box.top, textTop);
  box.bottom = std::max<LONG>(box.bottom, textTop + measured.cy + 2);
  const LONG reservedLeft = left ? box.left : iconBox.right + 1;
  const LONG reservedRight = left ? iconBox.left - 1 : box.right;
  if (Label_Reserve(view, 0, reservedLeft, box.top, reservedRight, box.bottom) < 0) return 1;
  if (dotFont) {
    box.right = box.left + measured.cx;
    font->drawHook(font, &view->back.section, name, n, wide, &box, static_cast<UINT>(kind), colour,
                   0);
    return 1;
  }
  // The text's box is 2 pixels wider than the text. A name within its
  // estimate keeps its far edge at the box's and reaches toward the icon
  // (Chinese names stay where they always were); a wider one starts at the
  // icon's side and its 2 pixels lie beyond its end.
  const bool wider = measured.cx > estimate;
  if (left == wider)
    box.left = box.right - measured.cx - 2;
  else
    box.right = box.left + measured.cx + 2;
  box.top = sy - measured.cy / 2 - 1;
  box.bottom = box.top + measured.cy + 2;
  TextOut_DrawWide(engine->textOut, size, 0.0f, colour, 0, view->backDC, wide, 0, &box,
                   static_cast<UINT>(kind));
  return 1;
}

}  // namespace

void Render_SetShapeSink(const ShapeSink* sink) { g_shapeSink = sink; }

int32_t Render_EdgeInside(const PointF* corners, int32_t edge, PointF p) {
  switch (edge) {
    case 0: return p.y < corners[0].y;
    case 1: return p.x < corners[1].x;
    case 2: return p.y > corners[2].y;
    case 3: return p.x > corners[3].x;
    default: return 0;
  }
}

int32_t Render_ClipPolygon(const PointF* corners, int32_t* count, PointF* points,
                           int32_t capacity) {
  std::vector<PointF>* a = &ClipBuffer(0);
  std::vector<PointF>* b = &ClipBuffer(1);
  a->assign(points, points + std::max(*count, 0));
  for (int edge = 0; edge < 4 && !a->empty(); ++edge) {
    ClipEdge(corners, edge, *a, b);
    std::swap(a, b);
  }
  if (static_cast<int64_t>(a->size()) > capacity) return 0;
  std::copy(a->begin(), a->end(), points);
  *count = static_cast<int32_t>(a->size());
  return 1;
}

int32_t Render_SplitPolyline(MapView* view, int32_t count, const PointF* points, RoadPieceFn sink,
                             void* context) {
  if (count < 2 || count >= kPolylineMaxPoints || MapView_DrawLevel(view) < kMinDrawLevel) return 0;
  ViewDrawBuffers* buffers = MapView_DrawBuffers(view);
  PointF* p = buffers->polyline;
  const int32_t n = Thin(points, count, view->scaleQuarter, p, kFarByPoints);
  buffers->polylineCount = n;
  if (!AnySegmentVisible(p, n, VisibleBox(view))) return 0;
  MapView_RotatePoints(view, p, n, p);

  const PointF* corners = view->requested.frameCorners;
  const float w = corners[1].x, h = -corners[2].y;
  std::vector<Crossing>& xs = CrossingBuffer();
  for (int32_t i = 0; i + 1 < n; ++i)
    if (!SegmentCrossings(corners, w, h, p[i], p[i + 1], i, &xs)) return 0;
  if (xs.empty()) {
    if (!StrictlyInside(p[0], w, h)) return 0;
    sink(context, Piece(p[0], p[n - 1], p, 1, n - 2));
    return 1;
  }
  EmitPieces(p, n, w, h, xs, sink, context);
  return 1;
}

int32_t Render_Polyline(MapView* view, const DrawStyle* style, int32_t count, const PointF* points,
                        const char* name, int32_t nameLength, const RoadPieceArgs* args) {
  PieceDrawing drawing{view, style, name, nameLength, args};
  if (count < kPolylineMaxPoints)
    return Render_SplitPolyline(view, count, points, DrawPiece, &drawing);
  int32_t drawn = 0;
  for (int32_t first = 0; first + 1 < count; first += kPolylineRun - 1) {
    int32_t run = std::min(kPolylineRun, count - first);
    drawn |= Render_SplitPolyline(view, run, points + first, DrawPiece, &drawing);
  }
  return drawn;
}

void Render_RoadName(MapView* view, const DrawStyle* style, const RoadPiece& piece,
                     const char* name, int32_t nameLength, const RoadPieceArgs* args) {
  if (piece.interiorCount >= kRoadPieceInterior || !style) return;
  ViewDrawBuffers* buffers = MapView_DrawBuffers(view);
  PointF* path = buffers->path;
  int32_t n = 0;
  path[n++] = piece.start;
  for (int32_t i = 0; i < piece.interiorCount; ++i) path[n++] = piece.interior[i];
  path[n++] = piece.end;

  const bool perspective = view->requested.perspective != 0;
  if (args && name && nameLength > 0 && args->labelValue % 100 % 10 != kLabelModeNone)
    Render_TextAlongPath(view, n, path, name, nameLength, args->textSize, args->lineWidth,
                         args->labelValue % 10, args->anchor, args->labelStyle);

  DrawStyle half = *style;
  half.width = perspective ? style->width * 3 / 5 : (style->width + 1) / 2;
  half.depth = DepthEpoch_Depth(&view->depthEpoch, style->depth);
  POINT* screen = buffers->screenPoints;
  MapView_ScalePoints(view, path, screen, n);
  if (perspective) MapView_PerspectivePoints(view, screen, n);
  if (g_shapeSink) g_shapeSink->road(g_shapeSink->context, &half, std::max(half.width, 0), screen, n);
  if (half.width > 0) {
    POINT outline[8];
    for (int32_t i = n - 1; i > 0; --i) {
      int32_t m = 0;
      kit::Gfx_ThickSegmentOutline(half.width, screen[i].x, screen[i].y, screen[i - 1].x,
                                   screen[i - 1].y, outline, &m);
      if (m > 1) kit::Gfx3D_FillFlatPolygon(&view->back, &half, outline, m);
    }
  } else {
    // Thin lines keep their casing at depth 0 and body at 1 whatever the pen's depth.
    half.depth = DepthEpoch_Depth(&view->depthEpoch, 0);
    kit::Gfx_DrawStyledPolyline(&view->back, &half, screen, n);
  }
  if (args && args->arrows && args->labelStyle && Arrow_HasShape(args->arrow.style))
    Render_ArrowAlongPath(view, path, n, static_cast<float>(style->width), &args->arrow,
                          DepthEpoch_Depth(&view->depthEpoch, style->depth + 2));
}

int32_t Render_Polygon(MapView* view, const DrawStyle* style, int32_t count, const PointF* points,
                       int32_t mode) {
  const int32_t drawMode = view->requested.perspective ? mode / 10 : 0;
  if (count > kPolygonMaxPoints || count < 1) return 0;
  ViewDrawBuffers* buffers = MapView_DrawBuffers(view);
  PointF* p = buffers->polyline;
  int32_t n = Thin(points, count, view->scaleQuarter, p, kFarByDifference);
  if (n <= 2) return 0;
  Box box{1.0e38f, 1.0e38f, -1.0e38f, -1.0e38f};
  for (int32_t i = 0; i < n; ++i) {
    box.minX = std::min(box.minX, p[i].x);
    box.minY = std::min(box.minY, p[i].y);
    box.maxX = std::max(box.maxX, p[i].x);
    box.maxY = std::max(box.maxY, p[i].y);
  }
  const Box v = VisibleBox(view);
  if (!(v.minX <= box.maxX && v.maxX >= box.minX && v.minY <= box.maxY && v.maxY >= box.minY))
    return 0;
  MapView_RotatePoints(view, p, n, p);
  if (p[n - 1].x != p[0].x || p[n - 1].y != p[0].y) p[n++] = p[0];

  std::vector<PointF>& clipped = ClipBuffer(0);
  std::vector<PointF>& other = ClipBuffer(1);
  clipped.assign(p, p + n);
  for (int edge = 0; edge < 4 && !clipped.empty(); ++edge) {
    ClipEdge(view->requested.frameCorners, edge, clipped, &other);
    clipped.swap(other);
  }
  const int32_t m = static_cast<int32_t>(clipped.size());
  if (m <= 2 || m >= kScreenPolygonMax) return 0;
  POINT* screen = buffers->screenPoints;
  if (drawMode == 1) {
    for (int32_t i = 0; i < m; ++i) screen[i] = MapView_ProjectPoint(view, clipped[i].x, clipped[i].y);
    Polygon(view->backDC, screen, m);
    return 1;
  }
  if (drawMode != 0) return 1;
  MapView_TransformPoints(view, clipped.data(), screen, m);
  if (g_shapeSink) g_shapeSink->area(g_shapeSink->context, style, screen, m);
  kit::Gfx_FillPolygon(&view->back, style, screen, m);
  return 1;
}

int32_t Render_IconCell(const char* code, int32_t* set) {
  if (!code) return -1;
  if (IsDigit(code[0]) && IsDigit(code[1])) {
    *set = kIconsM3;
    return (code[0] - '0') * 10 + (code[1] - '0');
  }
  if (code[0] != 'I') return -1;
  *set = kIconsM3I;
  const char c = code[1];
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c < 'A' + kIconLetters) return c - 'A';
  if (c >= 'a' && c < 'a' + kIconLetters) return c - 'a';
  return -1;
}

int32_t Render_IconLabel(MapView* view, intptr_t, float x, float y, const char* iconCode,
                         const char* name, int32_t nameLength, int32_t size, COLORREF colour,
                         int32_t kind) {
  const Box v = VisibleBox(view);
  if (!(x >= v.minX && x <= v.maxX && y >= v.minY && y <= v.maxY)) return 0;
  const PointF r = MapView_RotatePoint(view, x, y);
  const PointF* c = view->requested.frameCorners;
  if (!(r.x >= c[0].x && r.x <= c[1].x && r.y >= c[2].y && r.y <= c[1].y)) return 0;
  const POINT s = MapView_ProjectPoint(view, r.x, r.y);
  if (view->requested.perspective && !PtInRect(&view->requested.drawRect, s)) return 0;
  if (size < kIconMinPixels) return 0;

  const RECT box = IconBox(view, iconCode, s.x, s.y, size);
  const bool placed = PlaceIcon(view, box, kind);
  if (placed) DrawIcon(view, iconCode, s.x, s.y);
  // Kind 2 names wait for the word view command 40 stores.
  const bool nameRuns = MapView_DrawLevel(view) > 0 && name && nameLength > 0 &&
                        (kind != kLabelKindCommand || MapView_CommandWord(view) != 0);
  if (!nameRuns) return placed ? 1 : 0;
  return DrawIconName(view, s.x, s.y, name, nameLength, size, colour, box);
}
