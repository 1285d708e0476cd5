/*
 * Recognises one handwritten character by comparing its pen strokes with a dictionary and returns
 * 16-bit character codes, best match first. Hwr_Recognize drives the steps: the strokes are
 * cleaned, fitted to a 64 x 64 grid and counted by direction, the counts are projected and packed
 * into a short code, and the characters of the nearest classes are scored against it. All steps
 * share the caller's work area, whose parts overlap in place of separate buffers. The order of the
 * steps is therefore fixed, since each one may overwrite what an earlier one has finished with.
 */
#include "programs/ime/hwr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/le_bytes.h"
#include "programs/ime/hwr_features.h"

namespace hwr {
namespace {

// The work area's parts (byte offsets).
constexpr size_t kWorkCounts = 0;       // 1,024 counts; then 128 projected values and the code
// Lies inside the count area, directly after the 128 projected values, so it may be written only
// once the projection has read the counts.
constexpr size_t kWorkCode = 128;
constexpr size_t kWorkScratch = 192;    // the chosen classes, then the nibble distance table
// The list runs over the upper counts and on into the strokes, so features must be complete before
// the first candidate is stored.
constexpr size_t kWorkCandidates = 528; // entries of u16 character index and u16 score
constexpr size_t kWorkStrokes = 1024;   // cleaned strokes; later 128 int32 projection sums
constexpr size_t kWorkSummaries = 9216; // 4 x 64 bytes
constexpr size_t kWorkGrid = 9472;      // 64 x 64; before it, the two coordinate maps
// One byte for each coordinate 0 to 2,047. The two maps fill exactly the 4,096 bytes that the grid
// takes over afterwards.
constexpr size_t kMapSize = 2048;
constexpr int kGrid = 64;
constexpr int kCandidateRoom = static_cast<int>((kWorkAreaSize - kWorkCandidates) / 4);
static_assert(kWorkGrid + 2 * kMapSize <= kWorkAreaSize);
static_assert(kWorkStrokes + 4 * kMaxStrokeEntries <= kWorkSummaries);

constexpr int kNearestClasses = 84;
// Tested before a class is added, not after. A class holds at most 255 characters, so the classes
// together leave at most 2,522 + 255 = 2,777 candidates.
constexpr int kCandidateLimit = 2522;
constexpr int kStageKeep[4] = {512, 256, 128, 64};
constexpr int kStageEnd[4] = {8, 16, 32, 64};  // code bytes summed up to each stage

// Direction bits, y growing downward.
constexpr uint8_t kRight = 1, kDownRight = 2, kDown = 4, kDownLeft = 8, kLeft = 16, kUpLeft = 32,
                  kUp = 64, kUpRight = 128;

int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(kit::LoadLeU16(p)); }
void Set16(uint8_t* p, int16_t v) { kit::StoreLeU16(p, static_cast<uint16_t>(v)); }

struct Pt {
  int x, y;
};

Pt PointAt(const uint8_t* work, int entry) {
  const uint8_t* p = work + kWorkStrokes + 4 * static_cast<size_t>(entry);
  return Pt{Get16(p), Get16(p + 2)};
}
void SetPoint(uint8_t* work, int entry, int x, int y) {
  uint8_t* p = work + kWorkStrokes + 4 * static_cast<size_t>(entry);
  Set16(p, static_cast<int16_t>(x));
  Set16(p + 2, static_cast<int16_t>(y));
}

// Applied after the test for -1, so another negative value such as -5 becomes 0 and does not end a
// stroke.
int Clamp(int v) { return std::clamp(v, 0, kMaxCoordinate); }

// Copies the strokes into the work area; returns the stroke count. Every
// stroke ends with (-1, 0); the last entry is (-1, -1).
int CleanStrokes(const int16_t* points, int count, uint8_t* work) {
  int entries = 0, strokes = 0, inStroke = 0;
  // Clamped points are never negative, so this value matches none of them and the first point of a
  // stroke is always stored.
  Pt last{-2, -2};
  auto endStroke = [&] {
    if (inStroke == 1) SetPoint(work, entries++, last.x, last.y);  // one point, twice
    // A stroke without points, as two end marks in a row would give, adds neither an entry nor a
    // count.
    if (inStroke > 0) {
      SetPoint(work, entries++, -1, 0);
      ++strokes;
    }
    inStroke = 0;
    last = Pt{-2, -2};
  };
  // An odd value left at the end of the input is ignored.
  const int pairs = count / 2;
  for (int i = 0; i < pairs && strokes < kMaxStrokes; ++i) {
    const int x = points[2 * i], y = points[2 * i + 1];
    if (x == -1) {
      endStroke();
      if (y == -1) break;
      continue;
    }
    // Room for this point, a repeat, the stroke's end and the character's.
    if (entries + 4 > kMaxStrokeEntries) break;
    const Pt p{Clamp(x), Clamp(y)};
    if (p.x == last.x && p.y == last.y) continue;
    SetPoint(work, entries++, p.x, p.y);
    last = p;
    ++inStroke;
  }
  // Closes a stroke the input left open, or one cut off for lack of room. After a proper end mark
  // inStroke is 0 and this changes nothing.
  if (strokes < kMaxStrokes) endStroke();
  // The closing entry is not part of the stroke count; later loops stop at it or read it as the
  // entry after the last one.
  SetPoint(work, entries, -1, -1);
  return strokes;
}

// Maps [start, end] linearly onto [b, e], writing map entries 0..2,047 only.
void LinearMap(uint8_t* map, int start, int end, int b, int e) {
  const int span = end - start, range = e - b;
  for (int i = start; i <= end; ++i) {
    if (i < 0 || i >= static_cast<int>(kMapSize)) continue;
    const int v = span == 0 ? e : b + ((i - start) * range + span / 2) / span;
    map[i] = static_cast<uint8_t>(v);
  }
}

struct Grid {
  uint8_t* cells;
  uint8_t* summaries;  // rows of the left half, columns of the top half, rows of the right, columns of the bottom
  // Bits are or-ed, so a cell crossed twice keeps both directions. Each mark also reaches two
  // summaries: cell (40, 10) goes to entry 128 + 10 for the rows of the right half and 64 + 40 for
  // the columns of the top half.
  void Mark(int x, int y, uint8_t bit) {
    if (x < 0 || x >= kGrid || y < 0 || y >= kGrid) return;
    cells[y * kGrid + x] |= bit;
    summaries[(x < 32 ? 0 : 128) + y] |= bit;
    summaries[(y < 32 ? 64 : 192) + x] |= bit;
  }
  uint8_t At(int x, int y) const { return cells[y * kGrid + x]; }
};

// Expects a real step: (0, 0) would come out as kLeft. The walk below moves on at least one axis
// each time, so it never passes that.
uint8_t BitOf(int dx, int dy) {
  if (dy == 0) return dx > 0 ? kRight : kLeft;
  if (dx == 0) return dy > 0 ? kDown : kUp;
  if (dy > 0) return dx > 0 ? kDownRight : kDownLeft;
  return dx > 0 ? kUpRight : kUpLeft;
}

// A Bresenham walk from a to b; each step marks the cell it leaves with its
// direction; `markEnd` also marks the end cell with the last step's.
void DrawSegment(Grid& g, Pt a, Pt b, bool markEnd) {
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx - dy;
  Pt p = a;
  uint8_t bit = 0;
  while (p.x != b.x || p.y != b.y) {
    const int e2 = 2 * err;
    int mx = 0, my = 0;
    if (e2 > -dy) {
      err -= dy;
      mx = sx;
    }
    if (e2 < dx) {
      err += dx;
      my = sy;
    }
    bit = BitOf(mx, my);
    g.Mark(p.x, p.y, bit);
    p.x += mx;
    p.y += my;
  }
  if (markEnd && bit) g.Mark(p.x, p.y, bit);
}

// Adds one to counts[base + stride x bit] for every direction bit set.
void CountBits(uint8_t* counts, int base, int stride, uint8_t bits) {
  for (int b = 0; b < 8; ++b)
    if (bits & (1 << b)) {
      uint8_t& c = counts[base + stride * b];
      // Stops at 255, since a wrapped byte would make a full count look empty.
      if (c < 255) ++c;
    }
}

// The first non-empty cell of a line, and the first non-empty one after an
// empty one, count their bits.
template <class CellAt>
void ScanLine(uint8_t* counts, int cells, CellAt cellAt, int base0, int base1, int stride) {
  bool seen = false, gap = false;
  for (int i = 0; i < cells; ++i) {
    const uint8_t c = cellAt(i);
    if (c == 0) {
      if (seen) gap = true;
      continue;
    }
    if (!seen) {
      CountBits(counts, base0, stride, c);
      seen = true;
    } else if (gap) {
      CountBits(counts, base1, stride, c);
      return;
    }
  }
}

}  // namespace

// Returns false, leaving `out` unset, when there is no stroke or only one tiny one. On success
// out->counts points into the work area, so it holds good only until that part is overwritten.
bool Hwr_DirectionalFeatures(const int16_t* points, int count, uint8_t* work, Features* out) {
  const int strokes = CleanStrokes(points, count, work);
  if (strokes == 0) return false;
  // Bounding box and ink centre.
  int xmin = kMaxCoordinate, xmax = 0, ymin = kMaxCoordinate, ymax = 0;
  int64_t sx = 0, sy = 0, weight = 0;
  int entries = 0;
  for (Pt p = PointAt(work, 0); !(p.x == -1 && p.y == -1); p = PointAt(work, ++entries)) {
    if (p.x == -1) continue;
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
    const Pt next = PointAt(work, entries + 1);
    if (next.x == -1) {
      sx += 2 * p.x;
      sy += 2 * p.y;
      weight += 2;
    } else {
      const int64_t l = std::max(std::abs(next.x - p.x), std::abs(next.y - p.y));
      // Sums the positions along the segment, doubled and without its end, which the next entry
      // adds. From x 0 to 4: 4 x 5 - 8 = 12, twice 0 + 1 + 2 + 3, with weight 8. The last point
      // adds 8 with weight 2, so the centre is 20 / 10 = 2.
      sx += int64_t{p.x + next.x} * (l + 1) - 2 * next.x;
      sy += int64_t{p.y + next.y} * (l + 1) - 2 * next.y;
      weight += 2 * l;
    }
  }
  const int w = xmax - xmin, h = ymax - ymin;
  if (strokes == 1 && w < 3 && h < 3) return false;
  const bool tall = w <= h;
  // Keeps narrow ink from being stretched to the full width. Ink 10 wide and 100 high gets (100 -
  // 20 - 1) / 2 = 39 on each side; ink at least half as wide as it is high gets none.
  const int padX = tall ? std::max(0, (h - 2 * w - 1) / 2) : 0;
  const int padY = tall ? 0 : std::max(0, (w - 2 * h - 1) / 2);
  uint8_t* mapX = work + kWorkGrid;
  uint8_t* mapY = mapX + kMapSize;
  // Puts the ink centre near cell 31 and stretches each side separately, so lopsided ink is
  // balanced. Results lie in 1 to 62, the lines that the straight scans and the summary counts
  // visit. Ink without extent on an axis goes to 31 directly.
  auto makeMap = [&](uint8_t* map, int low, int high, int pad, int64_t sum) {
    if (low == high) {
      map[low] = 31;
      return;
    }
    int64_t c = (sum + weight / 2) / std::max<int64_t>(weight, 1);
    c = std::clamp<int64_t>(c, low - pad, high + pad);
    LinearMap(map, low - pad, static_cast<int>(c), 1, 31);
    LinearMap(map, static_cast<int>(c), high + pad, 31, 62);
  };
  makeMap(mapX, xmin, xmax, padX, sx);
  makeMap(mapY, ymin, ymax, padY, sy);
  // Must finish before the grid is cleared, because the maps occupy the same bytes.
  for (int i = 0; i < entries; ++i) {
    const Pt p = PointAt(work, i);
    if (p.x != -1) SetPoint(work, i, mapX[p.x], mapY[p.y]);
  }
  Grid g{work + kWorkGrid, work + kWorkSummaries};
  std::memset(g.summaries, 0, 256);
  std::memset(g.cells, 0, kGrid * kGrid);
  for (int i = 0; i + 1 < entries; ++i) {
    const Pt a = PointAt(work, i), b = PointAt(work, i + 1);
    if (a.x == -1 || b.x == -1) continue;
    // Entry i + 2 is at most the closing (-1, -1), so the read stays within what was written. Only
    // a stroke's last segment marks its end cell; elsewhere the following segment marks it with
    // its own direction.
    const Pt after = PointAt(work, i + 2);
    DrawSegment(g, a, b, after.x == -1);
  }
  uint8_t* counts = work + kWorkCounts;
  std::memset(counts, 0, kDirectionalCounts);
  // Peripheral scans.
  for (int line = 1; line <= 62; ++line) {
    const int band = line / 16;
    ScanLine(counts, 32, [&](int i) { return g.At(i, line); }, band + 0, band + 0 + 128, 16);
    ScanLine(counts, 32, [&](int i) { return g.At(line, i); }, band + 4, band + 4 + 128, 16);
    ScanLine(counts, 32, [&](int i) { return g.At(63 - i, line); }, band + 8, band + 8 + 128, 16);
    ScanLine(counts, 32, [&](int i) { return g.At(line, 63 - i); }, band + 12, band + 12 + 128, 16);
  }
  // Diagonal scans.
  for (int i = 0; i < kGrid; ++i) {
    // Each length is about half the diagonal: from (0, i) it has 64 - i cells, so i = 20 scans 22
    // of 44. The opposite case has i + 1 cells and scans i / 2 + 1. Eight scans by four bands fill
    // 32 slots for each bit, first runs from 256 and second runs from 512.
    const int a = i / 16, longer = 32 - i / 2, shorter = i / 2 + 1;
    struct Scan {
      int x, y, dx, dy, cells, slot;
    };
    const Scan scans[8] = {
        {0, i, 1, 1, longer, 3 - a},        {i, 0, 1, 1, longer, a + 4},
        {i, 0, -1, 1, shorter, a + 8},      {63, i, -1, 1, longer, a + 12},
        {i, 63, -1, -1, shorter, a + 16},   {63, i, -1, -1, shorter, 23 - a},
        {0, i, 1, -1, shorter, a + 24},     {i, 63, 1, -1, longer, a + 28},
    };
    for (const Scan& s : scans) {
      auto cellAt = [&](int k) -> uint8_t {
        const int x = s.x + k * s.dx, y = s.y + k * s.dy;
        return x >= 0 && x < kGrid && y >= 0 && y < kGrid ? g.At(x, y) : 0;
      };
      ScanLine(counts, s.cells, cellAt, 256 + s.slot, 512 + s.slot, 32);
    }
  }
  // Pen moves between strokes.
  Pt previous{-1, -1};
  bool strokeStart = true;
  for (int i = 0; i < entries; ++i) {
    const Pt p = PointAt(work, i);
    if (p.x == -1) {
      strokeStart = true;
      continue;
    }
    if (strokeStart && previous.x >= 0) DrawSegment(g, previous, p, false);
    strokeStart = false;
    previous = p;
  }
  // Summary counts.
  for (int line = 1; line <= 62; ++line)
    for (int summary = 0; summary < 4; ++summary)
      CountBits(counts, 768 + line / 8 + 8 * summary, 32, g.summaries[64 * summary + line]);
  out->strokes = strokes;
  out->tall = tall;
  out->counts = counts;
  return true;
}

// Multiplies by table: the capped count picks a block of 256 products, and the row's byte picks
// one of them. `projected` must not overlap `counts`, which is why the caller passes a local array
// and copies it afterwards.
void Hwr_Project(const uint8_t* counts, const uint8_t* dictionary, uint8_t projected[kProjectionOutputs]) {
  int32_t sums[kProjectionOutputs] = {};
  const uint8_t* products = dictionary + kDicProducts;
  for (int i = 0; i < kProjectionRows; ++i) {
    const int v = std::min<int>(counts[i], kMaxCountValue);
    if (v == 0) continue;
    const uint8_t* row = dictionary + kDicProjection + static_cast<size_t>(kProjectionOutputs) * i;
    const uint8_t* table = products + 512 * static_cast<size_t>(v);
    for (int o = 0; o < kProjectionOutputs; ++o) sums[o] += Get16(table + 2 * row[o]);
  }
  for (int o = 0; o < kProjectionOutputs; ++o)
    projected[o] = static_cast<uint8_t>(std::clamp((sums[o] >> 10) + 128, 0, 255));
}

void Hwr_Quantize(const uint8_t* projected, const uint8_t* dictionary, uint8_t code[kCodeBytes]) {
  for (int k = 0; k < kCodeBytes; ++k) {
    const uint8_t* q = dictionary + kDicQuantisers + 256 * static_cast<size_t>(k);
    // Two values share one table, the first using its high nibbles and the second its low ones:
    // entries 0x5A and 0x37 give 0x57.
    code[k] = static_cast<uint8_t>((q[projected[2 * k]] & 0xF0) | (q[projected[2 * k + 1]] & 0x0F));
  }
}

// Later code indexes the tables without further tests, so a class range that leaves the character
// table must be refused here.
bool Hwr_CheckDictionary(const uint8_t* bytes, size_t size) {
  if (!bytes || size < kDicMinSize || size > kDicMaxSize) return false;
  for (int c = 0; c < kClasses; ++c) {
    const int first = Get16(bytes + kDicClassFirst + 2 * static_cast<size_t>(c));
    const int count = bytes[kDicClassSizes + c];
    if (first < 0 || first + count > kDicCharacters) return false;
  }
  return true;
}

namespace {

// The score is a distance, so lower is better.
struct Candidate {
  uint16_t index;
  uint16_t score;
};

Candidate GetCandidate(const uint8_t* work, int i) {
  const uint8_t* p = work + kWorkCandidates + 4 * static_cast<size_t>(i);
  return Candidate{kit::LoadLeU16(p), kit::LoadLeU16(p + 2)};
}
void SetCandidate(uint8_t* work, int i, Candidate c) {
  uint8_t* p = work + kWorkCandidates + 4 * static_cast<size_t>(i);
  kit::StoreLeU16(p, c.index);
  kit::StoreLeU16(p + 2, c.score);
}

// Sorts the first n candidates by score, then index, keeping the best `keep`.
int KeepBest(uint8_t* work, int n, int keep) {
  Candidate tmp[kCandidateRoom];
  for (int i = 0; i < n; ++i) tmp[i] = GetCandidate(work, i);
  auto less = [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score < b.score : a.index < b.index;
  };
  const int k = std::min(n, keep);
  std::partial_sort(tmp, tmp + k, tmp + n, less);
  for (int i = 0; i < k; ++i) SetCandidate(work, i, tmp[i]);
  return k;
}

struct ExtraRange {
  int32_t bit;
  int first, last;
  int maxStrokes;  // 0: any; -1: exactly one
};
constexpr ExtraRange kExtraRanges[] = {
    {0x01, 9777, 9789, 0},   {0x08, 9499, 9540, 0},  {0x10, 9568, 9594, 2},
    {0x20, 9595, 9670, 4},   {0x40, 9671, 9733, 3},  {0x80, 9734, 9751, 3},
    {0x100, 9752, 9776, 5},  {0x200, 9790, 9793, -1}, {0x400, 9794, 10070, 0},
};

int AddRange(uint8_t* work, int n, int first, int last) {
  // Stops silently when the list is full. Scores start at 0 because the stages add to them; an
  // empty class, whose last lies before its first, adds nothing.
  for (int c = first; c <= last && n < kCandidateRoom; ++c) SetCandidate(work, n++, Candidate{static_cast<uint16_t>(c), 0});
  return n;
}

// The candidates of the nearest coarse classes and the flags' extra ranges.
int ChooseCandidates(uint8_t* work, const uint8_t* dic, int32_t flags, int strokes) {
  // By now this part holds the projected values, not the counts.
  const uint8_t* projected = work + kWorkCounts;
  int classes = 0;
  Candidate near[kClasses];
  for (int c = 0; c < kClasses; ++c) {
    // Only the low eight flag bits select classes; higher ones act through the extra ranges.
    if (!(dic[kDicClassFlags + c] & (flags & 0xFF))) continue;
    const uint8_t* proto = dic + kDicPrototypes + kPrototypeBytes * static_cast<size_t>(c);
    int d = 0;
    for (int i = 0; i < kPrototypeBytes; ++i) d += std::abs(proto[i] - projected[i]);
    near[classes++] = Candidate{static_cast<uint16_t>(c), static_cast<uint16_t>(d)};
  }
  const int keep = std::min(classes, kNearestClasses);
  std::partial_sort(near, near + keep, near + classes, [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score < b.score : a.index < b.index;
  });
  int n = 0;
  // Goes from the nearest class outward, so the limit drops the farthest ones.
  for (int i = 0; i < keep && n <= kCandidateLimit; ++i) {
    const int c = near[i].index;
    const int first = Get16(dic + kDicClassFirst + 2 * static_cast<size_t>(c));
    const int size = dic[kDicClassSizes + c];
    n = AddRange(work, n, first, first + size - 1);
  }
  for (const ExtraRange& r : kExtraRanges) {
    if (!(flags & r.bit)) continue;
    if (r.maxStrokes > 0 && strokes > r.maxStrokes) continue;
    if (r.maxStrokes < 0 && strokes != 1) continue;
    // Needs the flags to be exactly 16, so any further bit leaves this range out. The stroke limit
    // above has already been applied.
    if (r.bit == 0x10 && flags == 16) n = AddRange(work, n, 9541, 9567);
    n = AddRange(work, n, r.first, r.last);
  }
  return n;
}

// Narrows the list in stages: all candidates are compared on 8 code bytes, the best 512 on the
// next 8, then 256 on 16 more and 128 on the last 32. Scores carry over from stage to stage, so no
// byte is compared twice.
int Score(uint8_t* work, const uint8_t* dic, int n) {
  const uint8_t* code = work + kWorkCode;
  int begin = 0;
  for (int stage = 0; stage < 4; ++stage) {
    for (int i = 0; i < n; ++i) {
      Candidate c = GetCandidate(work, i);
      int score = c.score;
      for (int k = begin; k < kStageEnd[stage]; ++k) {
        const uint8_t mine = code[k];
        const uint8_t theirs = dic[kDicCodes + static_cast<size_t>(kDicCharacters) * k + c.index];
        // Nibbles are compared separately: 0x57 against 0x4A costs 1 + 3 = 4. Sixty-four bytes
        // cost at most 30 each, 1,920 in all.
        score += std::abs((mine >> 4) - (theirs >> 4)) + std::abs((mine & 15) - (theirs & 15));
      }
      c.score = static_cast<uint16_t>(std::min(score, 65535));
      SetCandidate(work, i, c);
    }
    begin = kStageEnd[stage];
    n = KeepBest(work, n, kStageKeep[stage]);
  }
  // The survivors scored afresh through the nibble decoders and the penalties.
  const uint8_t* projected = work + kWorkCounts;
  for (int i = 0; i < n; ++i) {
    Candidate c = GetCandidate(work, i);
    // Starts again from 0, so the stage scores decide only who survives. Each stored nibble is
    // turned back into a value, and its distance to the projected one looks up a penalty; negative
    // penalties count as 0.
    int64_t score = 0;
    for (int k = 0; k < kCodeBytes; ++k) {
      const uint8_t theirs = dic[kDicCodes + static_cast<size_t>(kDicCharacters) * k + c.index];
      const uint8_t* decoder = dic + kDicNibbleDecoders + 32 * static_cast<size_t>(k);
      const int hi = decoder[theirs >> 4], lo = decoder[16 + (theirs & 15)];
      for (int d : {std::abs(hi - projected[2 * k]), std::abs(lo - projected[2 * k + 1])})
        score += std::max<int16_t>(Get16(dic + kDicDistances + 2 * static_cast<size_t>(d)), 0);
    }
    c.score = static_cast<uint16_t>(std::min<int64_t>(score, 65535));
    SetCandidate(work, i, c);
  }
  return KeepBest(work, n, n);
}

uint16_t CharacterOf(const uint8_t* dic, int index) {
  return kit::LoadLeU16(dic + kDicCharacterTable + 2 * static_cast<size_t>(index));
}

}  // namespace

// Returns how many codes were written, at most request->wanted, which `out` must have room for. A
// 0 follows them only when fewer were found, so callers should go by the count.
int Hwr_Recognize(const int16_t* points, int count, const Request* request, uint16_t* out) {
  if (out && request && request->wanted >= 1) out[0] = 0;  // nothing recognised yet
  if (!points || !request || !out || !request->work || request->wanted < 1 ||
      !Hwr_CheckDictionary(request->dictionary, request->dictionarySize) || count < 2)
    return 0;
  uint8_t* work = request->work;
  const uint8_t* dic = request->dictionary;
  const int32_t flags = request->flags;
  Features f;
  if (!Hwr_DirectionalFeatures(points, count, work, &f)) return 0;
  uint8_t projected[kProjectionOutputs];
  Hwr_Project(f.counts, dic, projected);
  // Only now may the counts be overwritten: the projection has read them, and the code and the
  // candidates go into the same area next.
  std::memcpy(work + kWorkCounts, projected, kProjectionOutputs);
  Hwr_Quantize(projected, dic, work + kWorkCode);
  const int n = ChooseCandidates(work, dic, flags, f.strokes);
  if (n == 0) return 0;
  const int scored = Score(work, dic, n);
  // The best character, with the space and "L" rules, then the next ones.
  // Entries of the table that hold no character (0) are never results.
  int first = 0;
  while (first < scored && CharacterOf(dic, GetCandidate(work, first).index) == 0) ++first;
  if (first == scored) return 0;
  uint16_t found[kMaxCandidates];
  int total = 0;
  uint16_t best = CharacterOf(dic, GetCandidate(work, first).index);
  // Space and "L" are told apart by shape alone: with the matching flag, a best match of space
  // becomes "L" for ink at least as high as wide, and "L" becomes space for wider ink.
  if ((flags & 0x20) && best == u' ' && f.tall) best = u'L';
  else if ((flags & 0x200) && best == u'L' && !f.tall) best = u' ';
  found[total++] = best;
  // A space or control code as best match stands alone. Otherwise the next ones are added without
  // repeats.
  if (best > 32) {
    for (int i = first + 1; i < scored && total < kMaxCandidates; ++i) {
      const uint16_t c = CharacterOf(dic, GetCandidate(work, i).index);
      if (c > 32 && std::find(found, found + total, c) == found + total) found[total++] = c;
    }
  }
  // Upper case wins when both are requested, and each needs its letter flag as well.
  const bool upper = (flags & 0x40) && (flags & kFlagUpperCase);
  const bool lower = !upper && (flags & 0x20) && (flags & kFlagLowerCase);
  int written = 0;
  for (int i = 0; i < total && written < request->wanted; ++i) {
    uint16_t c = found[i];
    if (upper && c >= u'a' && c <= u'z') c = static_cast<uint16_t>(c - 32);
    if (lower && c >= u'A' && c <= u'Z') c = static_cast<uint16_t>(c + 32);
    if (flags & kFlagFullWidth) {
      if (c == u' ') c = 0x3000;
      else if (c >= 33 && c <= 126) c = static_cast<uint16_t>(c + 0xFEE0);
    }
    // Repeats are tested again because the case change can merge results: "a" and "A" both become
    // "A". The loop counts codes written, so the next candidate takes the free place.
    if (std::find(out, out + written, c) == out + written) out[written++] = c;
  }
  if (written < request->wanted) out[written] = 0;
  return written;
}

}  // namespace hwr
