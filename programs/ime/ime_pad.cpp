/*
 * Collects handwriting as a flat list of points under the pen lock and hands it to the pen-up
 * thread. A pen-down opens a stroke, moves extend and draw it, and a pen-up closes it and starts
 * recognition, so moves without an open stroke do nothing. Each change is published into the
 * shared block while the lock is still held. Without a dictionary no stroke can start, and the pad
 * can show a line saying so.
 */
#include "programs/ime/ime_pad.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "programs/ime/ime_block.h"
#include "programs/ime/ime_candidates.h"
#include "programs/ime/ime_layout.h"
#include "programs/ime/ime_pen_up.h"
#include "programs/ime/ime_pictures.h"

namespace ime {
namespace {

// The limits leave room for the end marks: a pen-down at 314 points may add a mark and a point
// (316), moves stop at 317, the stroke end makes 318, and the final pair still fits below 320.
constexpr int kDownPointsMax = 315;  // a pen-down starts a stroke below this
constexpr int kMovePointsMax = 317;
constexpr LONG kNoticeHeight = 20;  // pixels of the pad's line without a dictionary
constexpr char16_t kDamagedLine[] = u"Handwriting is off: its dictionary is damaged";
constexpr char16_t kMissingLine[] = u"Handwriting is off: no dictionary";

// Lock held. Adds a point (or a stroke end) to the strokes.
void AddPoint(ImeContext* c, int16_t x, int16_t y) {
  if (c->pointCount >= kMaxPoints) return;
  c->points[2 * c->pointCount] = x;
  c->points[2 * c->pointCount + 1] = y;
  ++c->pointCount;
}

bool EndsStroke(const ImeContext* c) {
  // An empty list counts as ended, so no end mark is written before the first stroke.
  return c->pointCount == 0 || c->points[2 * (c->pointCount - 1)] == -1;
}

void DrawStroke(ImeContext* c) {
  std::vector<POINT> line;
  // Walks back from the newest point to the previous end mark, so only the current stroke is
  // drawn; the reversed order gives the same line. The caller holds the lock.
  for (int i = c->pointCount - 1; i >= 0 && c->points[2 * i] != -1; --i)
    line.push_back(POINT{c->points[2 * i], c->points[2 * i + 1]});
  if (line.size() < 2) return;
  HDC dc = GetDC(c->window);
  HPEN pen = CreatePen(PS_SOLID, c->layout.pen.width, c->layout.pen.color);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, line.data(), static_cast<int>(line.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(c->window, dc);
}

}  // namespace

void ImePad_PenDown(ImeContext* c, POINT p) {
  if (!Ime_StrictlyInside(c->layout.pen.rect, p) || c->dictionary.empty()) return;
  bool first;
  {
    std::lock_guard<std::mutex> g(c->penLock);
    if (c->pointCount >= kDownPointsMax) return;
    first = c->pointCount == 0;
    // Closes a stroke that is still open, so that the two are not joined.
    if (!EndsStroke(c)) AddPoint(c, -1, 0);
    AddPoint(c, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    ImeBlock_PublishPen(c);
  }
  if (first) ImePictures_ShowPressed(c, c->layout.pen.rect);  // the pad without the old ink
}

void ImePad_DrawWithoutDictionary(ImeContext* c, HDC dc) {
  const PenSettings& s = c->layout.pen;
  RECT pad = s.rect;
  if (!c->dictionaryTried || !c->dictionary.empty() || pad.right <= pad.left || pad.bottom <= pad.top) return;
  HFONT f = ImeCandidates_Font(c, kNoticeHeight);
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, s.color);  // the ink's colour, which the pad shows
  const char16_t* line = c->dictionaryDamaged ? kDamagedLine : kMissingLine;
  // In the upper quarter of the pad, clear of its guide lines.
  pad.top = std::max(pad.top, pad.top + (pad.bottom - pad.top) / 4 - kNoticeHeight);
  // On a pad from 100 to 220 the text starts at 100 + 30 - 20 = 110; on one only 40 high the sum
  // is 90 and the pad's own top is kept.
  DrawTextW(dc, line, -1, &pad, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(f);
}

void ImePad_PenMove(ImeContext* c, POINT p, bool down) {
  if (!down || !Ime_StrictlyInside(c->layout.pen.rect, p)) return;
  std::lock_guard<std::mutex> g(c->penLock);
  if (c->pointCount <= 0 || EndsStroke(c) || c->pointCount >= kMovePointsMax) return;
  const int16_t* last = c->points + 2 * (c->pointCount - 1);
  // Measured from the last stored point, not the last event, so slow movement adds up. With limits
  // of 4 and a last point of 50, 50, the point 54, 54 is dropped and 55, 50 is kept.
  if (std::abs(p.x - last[0]) > c->layout.pen.minMoveX || std::abs(p.y - last[1]) > c->layout.pen.minMoveY) {
    AddPoint(c, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    c->waitWord.store(0);
    ImeBlock_PublishPen(c);
  }
  DrawStroke(c);
}

void ImePad_PenUp(ImeContext* c, POINT p) {
  c->waitWord.store(0);
  bool any;
  {
    std::lock_guard<std::mutex> g(c->penLock);
    any = c->pointCount > 0;
    if (any) {
      // The lifting point is stored without the distance test; outside the pad the stroke just
      // ends.
      if (Ime_StrictlyInside(c->layout.pen.rect, p) && c->pointCount < kMovePointsMax && !EndsStroke(c))
        AddPoint(c, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
      if (!EndsStroke(c) && c->pointCount < kMaxPoints) {
        AddPoint(c, -1, 0);
        if (c->pointCount < kMaxPoints) {
          // Written behind the counted points and not counted itself, so a further stroke
          // overwrites it.
          c->points[2 * c->pointCount] = -1;
          c->points[2 * c->pointCount + 1] = -1;
        }
      }
      ImeBlock_PublishPen(c);
    }
  }
  // Called after the lock is released, since the pen-up thread takes it too.
  if (any) ImePenUp_Start(c);
  ReleaseCapture();
}

}  // namespace ime
