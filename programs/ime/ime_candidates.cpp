/*
 * Turns a tap on the candidate grid into a replacement character, and draws that grid. Tapping and
 * drawing use the same row-by-row numbering, so a cell's index is also its index in `candidates`.
 * Both take `penLock` themselves, and as it is not recursive, the caller must not hold it.
 */
#include "programs/ime/ime_candidates.h"

#include <algorithm>
#include <string>

#include "programs/ime/ime_block.h"
#include "programs/ime/ime_layout.h"
#include "programs/ime/ime_pictures.h"
#include "programs/ime/ime_target.h"
#include "programs/ime/ime_text.h"

namespace ime {
namespace {

constexpr WCHAR kBackspace = 8;

// `penLock` held: the candidate cell under a point, -1 for none.
int CandidateAt(const ImeContext* c, POINT p) {
  const PenSettings& s = c->layout.pen;
  // Also keeps zero cell sizes and column counts away from the divisions here and in
  // ImeCandidates_Tap.
  if (c->candidateCount <= 0 || s.hzCell.x <= 0 || s.hzCell.y <= 0 || s.hzSum.x <= 0 || s.hzSum.y <= 0 ||
      !Ime_StrictlyInside(s.hzRect, p))
    return -1;
  const int64_t dx = int64_t{p.x} - s.hzStart.x, dy = int64_t{p.y} - s.hzStart.y;
  // Division rounds toward zero, so without this test a point just left of the grid would fall in
  // column 0.
  if (dx < 0 || dy < 0) return -1;  // left of or above the grid
  const int64_t column = dx / s.hzCell.x, row = dy / s.hzCell.y;
  if (column >= s.hzSum.x || row >= s.hzSum.y) return -1;
  // With 5 columns, 40 x 40 cells and the start at (10, 10), point (95, 55) gives column 2, row 1
  // and index 7, a hit only if there are at least 8 candidates.
  const int64_t index = row * s.hzSum.x + column;
  return index < c->candidateCount ? static_cast<int>(index) : -1;
}

}  // namespace

bool ImeCandidates_Tap(ImeContext* c, POINT p) {
  int tapped;
  {
    std::lock_guard<std::mutex> g(c->penLock);
    tapped = CandidateAt(c, p);
    if (tapped >= 0 && tapped == c->current) return true;  // already the one sent
  }
  if (tapped < 0) return false;
  const PenSettings& s = c->layout.pen;
  WCHAR chosen;
  {
    // The choice is copied and published under the lock, which is released before the sends and
    // the sleep so that the pen-up thread is not held up meanwhile.
    std::lock_guard<std::mutex> g(c->penLock);
    c->current = tapped;
    chosen = c->candidates[tapped];
    ImeBlock_PublishPen(c);
  }
  const LONG x = s.hzStart.x + (tapped % s.hzSum.x) * s.hzCell.x;
  const LONG y = s.hzStart.y + (tapped / s.hzSum.x) * s.hzCell.y;
  ImePictures_ShowPressed(c, RECT{x, y, x + s.hzCell.x, y + s.hzCell.y});
  ImeTarget_Send(c, kBackspace);  // the candidate replaces the character sent before
  Sleep(kPressShownMs);
  InvalidateRect(c->window, nullptr, FALSE);
  ImeTarget_Send(c, chosen);
  return true;
}

// The caller owns the font and must delete it. The face is cut to 31 characters, leaving the last
// element of `lfFaceName` as the terminating zero.
HFONT ImeCandidates_Font(const ImeContext* c, LONG height) {
  const PenSettings& s = c->layout.pen;
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfCharSet = s.hzCharSet;
  const std::u16string face = ImeText_Wide(s.faceName);
  std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), font.lfFaceName);
  return CreateFontIndirectW(&font);
}

void ImeCandidates_Draw(ImeContext* c, HDC dc) {
  const PenSettings& s = c->layout.pen;
  HFONT f = ImeCandidates_Font(c, s.hzHeight);
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  std::lock_guard<std::mutex> g(c->penLock);
  // Candidates beyond the grid are not drawn. An empty grid gives 0 cells, so the loop never
  // divides by a zero column count.
  const int cells = s.hzSum.x > 0 && s.hzSum.y > 0 ? s.hzSum.x * s.hzSum.y : 0;
  for (int i = 0; i < c->candidateCount && i < cells; ++i) {
    const LONG x = s.hzStart.x + (i % s.hzSum.x) * s.hzCell.x;
    const LONG y = s.hzStart.y + (i / s.hzSum.x) * s.hzCell.y;
    RECT cell{x, y, x + s.hzCell.x, y + s.hzCell.y};
    SetTextColor(dc, i == c->current ? s.hzCurColor : s.hzColor);
    const WCHAR text[2] = {c->candidates[i], 0};
    DrawTextW(dc, text, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The old font goes back first, since a font still selected into a DC must not be deleted.
  SelectObject(dc, old);
  DeleteObject(f);
}

}  // namespace ime
