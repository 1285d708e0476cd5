/*
 * Puts timing wrappers in place of the renderer's area, road, point and overlay passes and adds up
 * what they measure by kind and layer. The constructor saves the installed table and installs the
 * wrappers; each wrapper makes a Watch and calls the saved pass, and the Watch's destructor books
 * the result. The wrappers have no probe argument, so they share one state for the process. They
 * read the saved table without the lock, so a probe is made and removed while no frame is being
 * drawn.
 */
#include "tools/render/pass_probe.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/view/map_view.h"
#include "core/view/render_passes.h"

namespace render {
namespace {

struct ProbeState {
  std::mutex lock;
  bool active = false;
  bool countPixels = false;
  RenderPasses inner{};
  PassTotals totals;
};

ProbeState& State() {
  static ProbeState state;
  return state;
}

// The back buffer's rows as bytes.
struct BackRows {
  const uint8_t* bits;
  size_t rowBytes;
  size_t rows;
  size_t usedBytes;  // of a row: width x 2
};

// Null bits tell the Watch that there is nothing to compare. Rows can be longer than their pixels:
// 801 pixels of 16 bits use 1602 bytes of a row padded to 1604.
BackRows RowsOf(const MapView* view) {
  const BITMAP& bm = view->back.section.dsBm;
  if (!bm.bmBits || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {nullptr, 0, 0, 0};
  return {static_cast<const uint8_t*>(bm.bmBits), static_cast<size_t>(bm.bmWidthBytes),
          static_cast<size_t>(bm.bmHeight), static_cast<size_t>(bm.bmWidth) * 2};
}

// `before` must have the same row length as `rows`. A pixel painted again in its old colour does
// not count.
int64_t Changed(const BackRows& rows, const std::vector<uint8_t>& before) {
  int64_t n = 0;
  for (size_t y = 0; y < rows.rows; ++y) {
    const auto* now = reinterpret_cast<const uint16_t*>(rows.bits + y * rows.rowBytes);
    const auto* was = reinterpret_cast<const uint16_t*>(before.data() + y * rows.rowBytes);
    for (size_t x = 0; x < rows.usedBytes / 2; ++x) n += now[x] != was[x];
  }
  return n;
}

// Times (and counts the pixels of) one pass call.
class Watch {
 public:
  Watch(PassKind kind, int32_t layer, const MapView* view)
      : kind_(kind), layer_(layer), start_(std::chrono::steady_clock::now()) {
    if (!State().countPixels) return;
    rows_ = RowsOf(view);
    if (rows_.bits) before_.assign(rows_.bits, rows_.bits + rows_.rows * rows_.rowBytes);
  }
  // Runs once the wrapped pass has returned. The end is read before the comparison, which is
  // therefore not timed.
  ~Watch() {
    const auto end = std::chrono::steady_clock::now();
    const int64_t changed = rows_.bits ? Changed(rows_, before_) : 0;
    // A layer outside 0 to 49 has no entry; its pass has run but goes unrecorded.
    if (layer_ < 0 || layer_ >= kProbeLayers) return;
    ProbeState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    PassLayerTotals& t = s.totals.layers[kind_][layer_];
    ++t.calls;
    t.nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(end - start_).count();
    t.changedPixels += changed;
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  PassKind kind_;
  int32_t layer_;
  std::chrono::steady_clock::time_point start_;
  BackRows rows_{nullptr, 0, 0, 0};
  std::vector<uint8_t> before_;
};

void AreaLayer(MapView* view, MapHandle map, int32_t layer, const StyleBlock* style) {
  Watch w(kPassAreas, layer, view);
  // A null entry in the saved table is skipped, yet the call is counted.
  if (auto f = State().inner.areaLayer) f(view, map, layer, style);
}

// Calls for one layer with different `pass` values add up in one entry.
void RoadLayer(MapView* view, MapHandle map, int32_t layer, int32_t pass,
               const LayerStyle* labelStyle, int32_t depth) {
  Watch w(kPassRoads, layer, view);
  if (auto f = State().inner.roadLayer) f(view, map, layer, pass, labelStyle, depth);
}

void PoiLayer(MapView* view, MapHandle map, int32_t layer, int32_t* drawn) {
  Watch w(kPassPoints, layer, view);
  if (auto f = State().inner.poiLayer) f(view, map, layer, drawn);
}

void Overlays(MapView* view) {
  Watch w(kPassOverlays, 0, view);
  if (auto f = State().inner.overlays) f(view);
}

}  // namespace

int64_t PassTotals::Nanoseconds(PassKind kind) const {
  int64_t sum = 0;
  for (const PassLayerTotals& t : layers[kind]) sum += t.nanoseconds;
  return sum;
}

int64_t PassTotals::ChangedPixels(PassKind kind) const {
  int64_t sum = 0;
  for (const PassLayerTotals& t : layers[kind]) sum += t.changedPixels;
  return sum;
}

PassProbe::PassProbe(bool countPixels) {
  ProbeState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // Thrown before anything changes, so the probe in place keeps working.
  if (s.active) throw std::logic_error("one pass probe at a time");
  s.active = true;
  s.countPixels = countPixels;
  s.inner = *RenderPasses_Get();
  s.totals = {};
  // Starts as a copy, so the entries not replaced below stay as installed.
  RenderPasses wrapped = s.inner;
  wrapped.areaLayer = AreaLayer;
  wrapped.roadLayer = RoadLayer;
  wrapped.poiLayer = PoiLayer;
  wrapped.overlays = Overlays;
  RenderPasses_Install(&wrapped);
}

PassProbe::~PassProbe() {
  ProbeState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  RenderPasses_Install(&s.inner);
  s.active = false;
}

void PassProbe::Reset() {
  ProbeState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.totals = {};
}

// A pass still running is missing from the copy, as it is booked when it ends.
PassTotals PassProbe::Totals() const {
  ProbeState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.totals;
}

}  // namespace render
