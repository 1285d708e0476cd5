/*
 * Collects road labels and paints them afterwards, and also holds the screen rectangle
 * reservations, the drawing throttle and the arrows along a line. Render_TextAlongPath picks a
 * kind and a place for each name and files it in one of three fixed lists in the view's labels:
 * rotated names, callouts or marks. The three Label_Draw functions read those lists, so they must
 * run after the names are added. Before drawing, a label asks Label_Reserve for its box; if the
 * place is taken it is dropped, except for some rotated names at close zoom.
 */
#include "core/draw/overlay_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/draw/arrows.h"
#include "core/draw/text_out.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "kit/code_page.h"
#include "kit/font_engine.h"
#include "kit/geom_outlines.h"
#include "kit/geom_polyline.h"
#include "kit/halo_text.h"
#include "kit/saturate.h"

using kit::PointF;
using kit::TruncI32;

namespace {

constexpr double kDeciDegreesPerRadian = 572.9578;
constexpr int32_t kRightAngle = 900;
constexpr int32_t kHalfTurn = 1800;
constexpr int32_t kFullTurn = 3600;
constexpr float kFlatSlope = 10000.0f;
constexpr double kGolden = 0.618;
constexpr double kCalloutPlace = 0.36;
constexpr int32_t kShortPath = 1000;
constexpr double kSmallScaleDraw = 1.2;
constexpr COLORREF kRotatedTextDefault = 0x200080;
constexpr COLORREF kCalloutOutlineDefault = 0xFF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int32_t kAlphaMix = 128;
constexpr int32_t kMarkStemHalf = 3;
constexpr int32_t kMarkStemLength = 4;
constexpr float kMinArrowWidth = 6;
constexpr float kArrowWidth = 8;
constexpr float kMinPerspectiveArrowWidth = 3;

bool CodePageByDoubleBytes(const MapView* view) {
  const kit::CodePageTable* table = view->engine ? view->engine->codePage : nullptr;
  const int32_t cp = table && table->codePage ? table->codePage : kit::kCodePageGbk;
  return cp == kit::kCodePageGbk || cp == 952;
}

// The name cut to 30 bytes, at a character boundary in double-byte code
// pages, in a zero-filled field; returns its length.
int32_t CopyLabelText(const MapView* view, const char* name, int32_t length, char (&text)[kLabelText]) {
  // SameText compares the whole field, so the bytes after the text must be zero; leftovers would
  // make equal names differ.
  std::memset(text, 0, sizeof text);
  const bool dbcs = CodePageByDoubleBytes(view);
  int32_t n = 0;
  while (n < length && n < kLabelTextCut && name[n]) {
    // In a double-byte page a byte from 0x80 up starts a pair. A pair that would cross the limit
    // is left out whole: 29 single bytes and then a pair give 29, not 30.
    const int32_t step = dbcs && static_cast<uint8_t>(name[n]) >= 0x80 ? 2 : 1;
    if (n + step > kLabelTextCut || n + step > length) break;
    n += step;
  }
  std::memcpy(text, name, static_cast<size_t>(n));
  return n;
}

bool SameText(const char (&a)[kLabelText], const char (&b)[kLabelText]) {
  return std::memcmp(a, b, kLabelText) == 0;
}

bool ListHolds(const LabelEntry* list, int32_t count, const char (&text)[kLabelText]) {
  for (int32_t i = 0; i < count; ++i)
    if (SameText(list[i].text, text)) return true;
  return false;
}

// Across divided by up: ends 30 apart in x and 10 in y give 3. A level line would divide by zero
// and gets 10000 instead.
float SlopeRatio(const PointF& a, const PointF& b) {
  const float dy = std::fabs(a.y - b.y);
  return dy == 0 ? kFlatSlope : std::fabs(a.x - b.x) / dy;
}

// Strictly inside the unrotated window.
bool InFrame(const MapView* view, const PointF& p) {
  const PointF* c = view->requested.frameCorners;
  return p.x > c[0].x && p.x < c[1].x && p.y < c[0].y && p.y > c[2].y;
}

struct Walked {
  PointF at;
  int32_t segment;
};

Walked WalkAlong(const PointF* points, int32_t count, float distance) {
  Walked w{points[0], 0};
  kit::Geom_WalkForward(points, count, points[0].x, points[0].y, distance, nullptr, nullptr, &w.at,
                        &w.segment);
  return w;
}

// The label's angle in tenths of a degree, turned to read left to right.
int32_t ReadingAngle(const PointF* points, int32_t count, int32_t segment) {
  // An angle needs a point after the segment's start, so the index is held to count - 2. The path
  // must have two points or more, which Render_TextAlongPath checks.
  const int32_t i = std::clamp(segment, 0, count - 2);
  const double a = std::atan2(static_cast<double>(points[i + 1].y) - points[i].y,
                              static_cast<double>(points[i + 1].x) - points[i].x);
  int32_t w = TruncI32(a * kDeciDegreesPerRadian);
  // A path heading left would put the text upside down, so it is turned by half: 1200 becomes
  // 3000, the same direction as -600. Vertical paths at 900 or -900 stay.
  if (w < -kRightAngle || w > kRightAngle) w += kHalfTurn;
  return w;
}

// Keeps the label point where the same name was labelled last frame, and
// records where it is labelled now. The anchor goes to map units and back by
// one exact pair of rotations: the integer rotation of the road points would
// move a name by up to a pixel on a map that did not move.
void ApplyAnchor(MapView* view, ViewLabels* labels, const char* name, int32_t anchorSwitch,
                 LabelEntry* entry, PointF* at) {
  NameAnchor* found = nullptr;
  // Names are matched by address, not by text, so an anchor is found again only while the name
  // stays at the same place in memory. The used flag keeps one anchor from serving two labels.
  if (anchorSwitch > 0)
    for (int32_t i = 0; i < labels->anchorCount && !found; ++i)
      if (!labels->anchors[i].used && labels->anchors[i].name == name) found = &labels->anchors[i];
  if (found) {
    const PointF kept = MapView_RotateRequestedForward(view, found->x, found->y);
    // A kept place still in the window moves the label there. One that has left it is given up,
    // and the anchor takes the label's new place instead.
    if (InFrame(view, kept)) {
      *at = kept;
      const POINT s = MapView_ProjectPoint(view, kept.x, kept.y);
      entry->x = s.x;
      entry->y = s.y;
    } else {
      const PointF m = MapView_RotateRequested(view, at->x, at->y);
      found->x = m.x;
      found->y = m.y;
    }
    found->used = 1;
    return;
  }
  // With no match, or with the switch off, a free slot is taken: first an unused one without a
  // name, then a new one at the end. When the list is full the label stays but its place is not
  // remembered.
  for (int32_t i = 0; i < labels->anchorCount && !found; ++i)
    if (!labels->anchors[i].used && !labels->anchors[i].name) found = &labels->anchors[i];
  if (!found && labels->anchorCount < kNameAnchors) found = &labels->anchors[labels->anchorCount++];
  if (!found) return;
  const PointF m = MapView_RotateRequested(view, at->x, at->y);
  *found = NameAnchor{name, m.x, m.y, 1};
}

// Fills an entry at a walked point; it is kept (the caller raises the
// count) only when the size is at least 11.
bool FillEntry(MapView* view, LabelEntry* e, const PointF& at, const char (&text)[kLabelText],
               float value, int32_t size, const LayerStyle* style) {
  const POINT s = MapView_ProjectPoint(view, at.x, at.y);
  e->x = s.x;
  e->y = s.y;
  std::memcpy(e->text, text, kLabelText);
  e->value = value;
  e->size = size;
  // The pointer is kept, not the style's contents, so the style must outlive the drawing of the
  // labels.
  e->style = style;
  return size >= kLabelMinSize;
}

// One label of a list kind; returns the kept entry or null.
LabelEntry* AddLabel(MapView* view, ViewLabels* labels, const PointF* points, int32_t count,
                     int32_t kind, const Walked& w, const char (&text)[kLabelText], int32_t size,
                     const LayerStyle* style) {
  const float slope = SlopeRatio(points[0], points[count - 1]);
  if (kind == kLabelCallout) {
    if (labels->calloutCount >= kCalloutLabels || ListHolds(labels->callouts, labels->calloutCount, text) ||
        !InFrame(view, w.at))
      return nullptr;
    LabelEntry* e = &labels->callouts[labels->calloutCount];
    if (!FillEntry(view, e, w.at, text, slope, size, style)) return nullptr;
    ++labels->calloutCount;
    return e;
  }
  // Repeated names are let in here. Label_DrawRotated drops them only after one copy has been
  // drawn, so a later copy can step in where the first found no room.
  if (kind == kLabelRotated) {
    if (labels->nameCount >= kNameLabels) return nullptr;
    LabelEntry* e = &labels->names[labels->nameCount];
    const int32_t angle = ReadingAngle(points, count, w.segment);
    // The stored value is below zero for every angle, and Label_DrawRotated passes over the
    // others. An angle of -600 is stored as -3000 and drawn as 3000, the same direction.
    if (!FillEntry(view, e, w.at, text, static_cast<float>(-(angle + kFullTurn)), size, style))
      return nullptr;
    ++labels->nameCount;
    return e;
  }
  if (labels->markCount >= kMarkLabels || ListHolds(labels->marks, labels->markCount, text) ||
      !InFrame(view, w.at))
    return nullptr;
  LabelEntry* e = &labels->marks[labels->markCount];
  if (!FillEntry(view, e, w.at, text, static_cast<float>(kind), size, style)) return nullptr;
  ++labels->markCount;
  return e;
}

TextOut* TextOf(const MapView* view) { return view->engine ? view->engine->textOut : nullptr; }

// The text box of a label: the dot font's measure, else TrueType's widened
// by `extra` and 3 pixels.
struct LabelText {
  WCHAR wide[kDrawText];
  // Set only when the dot font can draw this text; null sends DrawBoxText the TrueType way.
  kit::DotFont* font;
  SIZE size;
};

void MeasureLabel(MapView* view, const LabelEntry& e, int32_t extra, LabelText* t) {
  *t = LabelText{};
  const int32_t n = static_cast<int32_t>(strnlen(e.text, kLabelText));
  if (TextOut_DotFontRun(TextOf(view), e.size, e.text, n, &t->size, &t->font, t->wide) && t->font &&
      t->font->drawHook)
    return;
  t->font = nullptr;
  kit::CodePage_AnsiToWide(view->engine ? view->engine->codePage : nullptr, e.text, n, t->wide);
  kit::Font_Measure(view->engine && view->engine->draw ? view->engine->draw->fontEngine : nullptr,
                    e.size, 0.0f, t->wide, -1, &t->size);
  // The extra width is about twice the shift later given to DrawBoxText, so the text has a like
  // margin on both sides. At size 16 a callout adds 8 and shifts by 4.
  t->size.cx += extra;
  t->size.cy += 3;
}

bool HasHalo(const LayerStyle* s) { return s && s->textBorder != kNoColour; }

// The text of a callout or mark inside its box.
void DrawBoxText(MapView* view, const LabelEntry& e, const LabelText& t, RECT box, int32_t shift,
                 HBITMAP scratch, const DIBSECTION* section) {
  const COLORREF colour = e.style ? e.style->textColour : 0;
  const int32_t n = static_cast<int32_t>(strnlen(e.text, kLabelText));
  if (t.font) {
    if (HasHalo(e.style)) {
      kit::Gfx_DrawHaloText(&view->back.section, e.text, t.wide, &box, 0, t.font, scratch, section,
                            colour, e.style->textBorder);
    } else {
      t.font->drawHook(t.font, &view->back.section, e.text, n, t.wide, &box, 0, colour, 0);
    }
    return;
  }
  box.left += shift;
  TextOut_DrawWide(TextOf(view), e.size, 0.0f, colour, 0, view->backDC, t.wide, 0, &box, 0);
}

// A GDI font of the label font description, reused while size and angle
// stay; deleted with the holder.
class RotatedFont {
 public:
  explicit RotatedFont(HDC dc) : dc_(dc) {}
  ~RotatedFont() {
    if (font_) {
      // GDI doesn't delete a font that is still selected, so the DC gets its first font back
      // before that.
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
  }
  void Use(const LOGFONTW& base, int32_t size, int32_t angle, int32_t weight) {
    if (font_ && size == size_ && angle == angle_) return;
    LOGFONTW f = base;
    f.lfHeight = size;
    f.lfEscapement = angle;
    f.lfWeight = weight;
    // The new font is selected before the old one is deleted, for the same reason. If it can't be
    // made, the old one stays in use.
    HFONT made = CreateFontIndirectW(&f);
    if (!made) return;
    HGDIOBJ previous = SelectObject(dc_, made);
    if (font_) {
      DeleteObject(font_);
    } else {
      old_ = previous;
    }
    font_ = made;
    size_ = size;
    angle_ = angle;
  }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int32_t size_ = 0;
  int32_t angle_ = 0;
};

// Turns a w by h box about its centre (x, y) and returns the upright rectangle around it: 40 by 10
// at a quarter turn covers 10 by 40. upperLeft becomes the text's turned top left corner, measured
// from the centre.
RECT RotatedBox(int32_t x, int32_t y, int32_t w, int32_t h, double theta, POINT* upperLeft) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double corners[4][2] = {{-w / 2.0, -h / 2.0}, {w / 2.0, -h / 2.0}, {w / 2.0, h / 2.0}, {-w / 2.0, h / 2.0}};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double rx = corners[i][0] * c - corners[i][1] * s;
    const double ry = corners[i][0] * s + corners[i][1] * c;
    if (i == 0) *upperLeft = {TruncI32(rx + 0.5), TruncI32(ry + 0.5)};
    minX = std::min(minX, rx);
    maxX = std::max(maxX, rx);
    minY = std::min(minY, ry);
    maxY = std::max(maxY, ry);
  }
  return {TruncI32(x + minX), TruncI32(y + minY), TruncI32(x + maxX), TruncI32(y + maxY)};
}

// Whether a box overlaps a point's icon or name: a road name drawn beyond
// the table's word at close zoom still never covers them.
bool OverlapsPointLabels(const ViewLabels* labels, const RECT& box) {
  for (int32_t i = 0; i < labels->pointRects && i < labels->reservedCount; ++i)
    if (Rect_Overlaps(labels->reserved[i], box)) return true;
  return false;
}

COLORREF RotatedColour(const MapView* view, const LabelEntry& e) {
  if (e.style) return e.style->textColour;
  return view->styleNumber != 0 ? kWhite : 0;
}

}  // namespace

// Touching edges count as overlap: a box ending at x 10 meets one starting at 10.
bool Rect_Overlaps(const RECT& a, const RECT& b) {
  return b.right >= a.left && a.right >= b.left && b.bottom >= a.top && a.bottom >= b.top;
}

// First come, first served: the box is added and 1 returned only if it meets none so far. A full
// list refuses everything after it, and reservations are not given back here.
int32_t Label_Reserve(MapView* view, intptr_t, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
  ViewLabels* labels = view->labels;
  if (!labels || labels->reservedCount >= kLabelRects) return -1;
  const RECT r{left, top, right, bottom};
  for (int32_t i = 0; i < labels->reservedCount; ++i)
    if (Rect_Overlaps(labels->reserved[i], r)) return -1;
  labels->reserved[labels->reservedCount++] = r;
  return 1;
}

void Render_Throttle(MapView* view, int32_t cost) {
  // A negative sum turns the throttle off, and perspective frames aren't slowed. With a limit of
  // 100 and costs of 6, the 17th call brings 102 and pauses, after which the sum starts at 0
  // again.
  if (view->throttleCost < 0 || view->requested.perspective) return;
  view->throttleCost += cost;
  if (view->throttleCost > view->throttleLimit) {
    view->throttleCost = 0;
    Sleep(static_cast<DWORD>(std::max(view->throttlePause, 0)));
  }
}

void Render_TextAlongPath(MapView* view, int32_t count, const PointF* points, const char* name,
                          int32_t nameLength, int32_t size, float width, int32_t kind,
                          int32_t anchor, const LayerStyle* style) {
  if (!name || nameLength < 1 || !name[0] || count < 2) return;
  ViewLabels* labels = view->labels;
  if (!labels) return;
  const bool perspective = view->requested.perspective != 0;
  if (perspective) kind = kLabelMark;
  const PointF& first = points[0];
  const PointF& last = points[count - 1];
  // The larger of the two spans between the ends, not the path's length. The places below are
  // fractions of it walked along the path, so on a winding road they fall nearer its start.
  const double extent = std::max(std::fabs(static_cast<double>(first.x) - last.x),
                                 std::fabs(static_cast<double>(first.y) - last.y));
  char text[kLabelText];
  const int32_t length = CopyLabelText(view, name, nameLength, text);
  if (length < 1) return;
  const double scale = view->requested.scale;
  // The scale is cut to a whole number, so below 1 it is 0 and the room tests let the name
  // through.
  const int64_t wholeScale = static_cast<int64_t>(std::trunc(std::clamp(scale, 0.0, 1.0e9)));
  double place;
  if (kind == kLabelChars && CodePageByDoubleBytes(view)) {
    // Each byte needs half the text size: at size 16 and scale 2 that is 16 units. Nine bytes over
    // 200 units get 20 each and pass, and the name becomes a mark 12.36 units along.
    const double spacing = extent / (length + 1);
    if (std::trunc(spacing) < static_cast<double>(size / 2) * wholeScale) return;
    kind = kLabelMark;
    place = kGolden * spacing;
  } else {
    const double whole = std::trunc(extent);
    // Size 16, scale 2 and 8 bytes need 8 * 2 * 10 = 160 units, so a 150 unit path gets no name.
    // From 1000 units on, a path passes whatever the name's length.
    if (whole < kShortPath && whole < static_cast<double>(size / 2) * wholeScale * (length + 2)) return;
    if (kind == kLabelCallout) {
      place = kCalloutPlace * extent;
    } else if (kind == kLabelMark || kind == kLabelMark2) {
      place = kGolden * extent;
    } else if (perspective) {
      kind = kLabelMark;
      place = kGolden * extent;
    } else {
      kind = kLabelRotated;
      place = 0.5 * extent;
      // The text grows to fill a wide road: 60 units at scale 2 turn size 16 into 30.
      if (scale > 0 && size < TruncI32(width / scale + 0.5)) size = TruncI32(width / scale);
    }
  }
  const Walked w = WalkAlong(points, count, static_cast<float>(place));
  LabelEntry* kept = AddLabel(view, labels, points, count, kind, w, text, size, style);
  if (!kept) return;
  PointF at = w.at;
  ApplyAnchor(view, labels, name, anchor, kept, &at);
}

void Label_DrawRotated(MapView* view, void*, HBITMAP, const DIBSECTION*) {
  ViewLabels* labels = view->labels;
  const DrawState* draw = view->engine ? view->engine->draw : nullptr;
  if (!labels || !draw) return;
  const HDC dc = view->backDC;
  const COLORREF oldColour = SetTextColor(dc, kRotatedTextDefault);
  {
    RotatedFont font(dc);
    int32_t drawn[kNameLabels];
    int32_t drawnCount = 0;
    for (int32_t i = 0; i < labels->nameCount; ++i) {
      const LabelEntry& e = labels->names[i];
      if (e.value >= 0) continue;
      bool repeated = false;
      for (int32_t k = 0; k < drawnCount && !repeated; ++k)
        repeated = SameText(labels->names[drawn[k]].text, e.text);
      if (repeated) continue;
      const int32_t angle = TruncI32(-e.value);
      const int32_t weight = e.style ? e.style->textWeight : draw->labelFont.lfWeight;
      font.Use(draw->labelFont, e.size, angle, weight);
      SetTextColor(dc, RotatedColour(view, e));
      WCHAR wide[kDrawText] = {};
      kit::CodePage_AnsiToWide(view->engine->codePage, e.text,
                               static_cast<int32_t>(strnlen(e.text, kLabelText)), wide);
      int32_t units = 0;
      while (units < kDrawText && wide[units]) ++units;
      SIZE extent{};
      // Measures with the font just selected, so it has to follow Use. GDI gives the size of the
      // unturned text, which RotatedBox then turns.
      GetTextExtentExPointW(dc, wide, units, 0, nullptr, nullptr, &extent);
      POINT upperLeft{};
      const RECT box = RotatedBox(e.x, e.y, extent.cx, extent.cy, -angle * M_PI / 1800.0, &upperLeft);
      // At scale 1.2 or closer a name may cover other names, unreserved, but not a point's icon or
      // name.
      if (Label_Reserve(view, 0, box.left, box.top, box.right, box.bottom) > 0 ||
          (view->requested.scale <= kSmallScaleDraw && !OverlapsPointLabels(labels, box))) {
        TextOut_ExtTextOutWide(TextOf(view), dc, e.x + upperLeft.x, e.y + upperLeft.y, 0, nullptr,
                               wide, static_cast<UINT>(units), nullptr);
        drawn[drawnCount++] = i;
      }
    }
  }
  SetTextColor(dc, oldColour);
}

void Label_DrawCallouts(MapView* view, void*, HBITMAP scratch, const DIBSECTION* section) {
  ViewLabels* labels = view->labels;
  if (!labels) return;
  for (int32_t i = 0; i < labels->calloutCount; ++i) {
    const LabelEntry& e = labels->callouts[i];
    // The value is across divided by up, so this is true for paths that run more level than
    // upright.
    const bool steep = e.value >= 1;
    const int32_t ox = TruncI32((steep ? 0.3 : 0.4) * e.size);
    const int32_t oy = TruncI32((steep ? 0.4 : 0.3) * e.size);
    LabelText t;
    MeasureLabel(view, e, e.size / 2, &t);
    // The box goes toward the middle of the window: left of a point beyond anchorX, above a point
    // in the lower half.
    const int32_t x = e.x > view->requested.anchorX ? e.x - (ox + t.size.cx) : e.x + ox;
    const int32_t y = e.y > view->requested.clientRect.bottom / 2 ? e.y - (oy + t.size.cy) : e.y + oy;
    const RECT box{x, y, x + t.size.cx, y + t.size.cy};
    if (Label_Reserve(view, 0, box.left, box.top, box.right, box.bottom) < 0) continue;
    if (labels->calloutRectCount < kCalloutLabels) labels->calloutRects[labels->calloutRectCount++] = box;
    POINT outline[kit::kCalloutMaxPoints];
    const int32_t points = kit::Geom_CalloutOutline(e.x, e.y, box, e.size / 4, outline);
    HBRUSH brush = CreateSolidBrush(e.style ? e.style->textBackFill : kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, e.style ? e.style->textBackOutline : kCalloutOutlineDefault);
    HGDIOBJ oldBrush = SelectObject(view->backDC, brush);
    HGDIOBJ oldPen = SelectObject(view->backDC, pen);
    if (points <= 0)
      Rectangle(view->backDC, box.left, box.top, box.right, box.bottom);
    else
      Polygon(view->backDC, outline, points);
    SelectObject(view->backDC, oldBrush);
    SelectObject(view->backDC, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    DrawBoxText(view, e, t, box, e.size / 4, scratch, section);
  }
}

void Label_DrawMarks(MapView* view, void*, HBITMAP scratch, const DIBSECTION* section) {
  ViewLabels* labels = view->labels;
  if (!labels) return;
  for (int32_t i = 0; i < labels->markCount; ++i) {
    const LabelEntry& e = labels->marks[i];
    LabelText t;
    MeasureLabel(view, e, e.size / 3, &t);
    RECT box;
    box.left = e.x - t.size.cx / 2;
    box.right = box.left + t.size.cx;
    // The box sits centred above the point. Size 20, text 20 high and y 100 give top 73 and bottom
    // 93, and the stem runs from 93 to 97.
    box.top = e.y - 4 * e.size / 10 - t.size.cy + 1;
    box.bottom = box.top + t.size.cy;
    if (Label_Reserve(view, 0, box.left, box.top, box.right, box.bottom) < 0) continue;
    const COLORREF fill = e.style ? e.style->textBackFill : kWhite;
    const COLORREF outline = e.style ? e.style->textBackOutline : kCalloutOutlineDefault;
    const bool framed = outline != kNoColour;
    // The other mark kind gets its text and stem without a box.
    if (e.value == static_cast<float>(kLabelMark))
      kit::Gfx_FillRect(&view->back, &fill, framed ? &outline : nullptr, box.left, box.top,
                        box.right, box.bottom, kAlphaMix);
    DrawBoxText(view, e, t, box, e.size / 6, scratch, section);
    if (framed)
      kit::Gfx_FillRect(&view->back, &outline, nullptr, e.x - kMarkStemHalf, box.bottom,
                        e.x + kMarkStemHalf, box.bottom + kMarkStemLength, kit::kAlphaOpaque);
    else
      kit::Gfx_FillRect(&view->back, &fill, nullptr, e.x - kMarkStemHalf, box.bottom,
                        e.x + kMarkStemHalf, box.bottom + kMarkStemLength, kAlphaMix);
  }
}

int32_t Render_ArrowAlongPath(MapView* view, const PointF* points, int32_t count, float lineWidth,
                              const ArrowLook* arrow, int16_t depth) {
  if (!arrow || !Arrow_HasShape(arrow->style) || count < 2) return 0;
  float b = std::trunc(lineWidth);
  if (view->requested.perspective) {
    if (b < kMinPerspectiveArrowWidth) return 0;
  } else {
    if (b < kMinArrowWidth) return 0;
    // In a flat view widths of 6 and 7 are drawn as 8, and narrower lines have no arrows.
    b = std::max(b, kArrowWidth);
  }
  const float s = (b + 1) * static_cast<float>(view->requested.scale);
  if (!(s > 0)) return 0;
  const COLORREF fill = arrow->fill, outline = arrow->outline;
  kit::DrawStyle pen{};
  pen.fillColour = &fill;
  pen.outlineColour = &outline;
  pen.depth = depth;
  const double dx = static_cast<double>(points[1].x) - points[0].x;
  const double dy = static_cast<double>(points[1].y) - points[0].y;
  const double length = std::sqrt(dx * dx + dy * dy);
  float ux = length > 0 ? static_cast<float>(dx / length) : 1.0f;
  float uy = length > 0 ? static_cast<float>(dy / length) : 0.0f;
  PointF at = points[0];
  int32_t segment = 0;
  // The first arrow is one size from the start, later ones three sizes apart: at width 8 and scale
  // 2, 18 units and then every 54.
  float step = s;
  int32_t placed = 0;
  for (; placed < kArrowsMax; ++placed) {
    PointF next;
    int32_t nextSegment = 0;
    const float walked = kit::Geom_WalkForward(points, count, at.x, at.y, step, nullptr, nullptr,
                                               &next, &nextSegment);
    if (walked < step) break;
    step = 3 * s;
    bool draw = true;
    // Direction changes only on entering a new segment and is taken from its first point to the
    // arrow. An arrow exactly on that point has none and isn't drawn, though it counts in the
    // result.
    if (nextSegment > segment) {
      const double ex = static_cast<double>(next.x) - points[nextSegment].x;
      const double ey = static_cast<double>(next.y) - points[nextSegment].y;
      const double d = std::sqrt(ex * ex + ey * ey);
      draw = d > 0;
      if (draw) {
        ux = static_cast<float>(ex / d);
        uy = static_cast<float>(ey / d);
      }
    }
    at = next;
    segment = nextSegment;
    if (draw) Arrow_Draw(arrow->style, view, &pen, &view->back, at.x, at.y, s, uy, ux);
  }
  return placed;
}
