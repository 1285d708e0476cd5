// Watches the frame renderer's drawing passes: a table of passes that wraps
// the installed one, timing every call by kind and layer and, when asked,
// counting the back-buffer pixels each call changed.
//
// The map engine installs its own passes when it is created, so a probe is
// made after the engine (MapSession) and removed before another engine is
// made; it puts the wrapped table back when it goes. One probe at a time.
#pragma once

#include <array>
#include <cstdint>

namespace render {

enum PassKind { kPassAreas, kPassRoads, kPassPoints, kPassOverlays, kPassKinds };
inline constexpr int kProbeLayers = 50;

struct PassLayerTotals {
  int64_t calls = 0;
  int64_t nanoseconds = 0;
  int64_t changedPixels = 0;  // 0 unless the probe counts pixels
};

struct PassTotals {
  // By kind and layer index (the overlays are layer 0).
  std::array<std::array<PassLayerTotals, kProbeLayers>, kPassKinds> layers{};

  int64_t Nanoseconds(PassKind kind) const;
  int64_t ChangedPixels(PassKind kind) const;
};

class PassProbe {
 public:
  explicit PassProbe(bool countPixels);
  ~PassProbe();
  PassProbe(const PassProbe&) = delete;
  PassProbe& operator=(const PassProbe&) = delete;

  void Reset();
  // What was recorded since the probe was made or reset; read it once the
  // frame is served.
  PassTotals Totals() const;
};

}  // namespace render
