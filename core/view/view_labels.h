// The label tables a map view keeps for one frame: the overlay label lists
// (names along roads, callouts, marks), the rectangles reserved by labels so
// that no two overlap, the rectangles of the drawn callouts, and the name
// anchors that keep a road's label in place from one frame to the next.
// A MapView holds one ViewLabels; the renderer calls Labels_BeginFrame at
// the start of every frame.
//
// Threads: the view's render thread, one frame at a time (the engine's
// BusyState 1); no busy word of their own.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct LayerStyle;

inline constexpr int kLabelText = 32;        // a name is cut to 30 bytes
inline constexpr int kLabelTextCut = 30;
inline constexpr int kNameLabels = 128;      // upright characters and rotated names
inline constexpr int kCharLabels = 127;      // upright characters stop one earlier
inline constexpr int kCalloutLabels = 8;
inline constexpr int kMarkLabels = 16;
// Room for the road names and the icons and names of a busy street frame:
// with 64, the road names of a Latin-script town centre filled the table
// before the points had their turn, and markers vanished.
inline constexpr int kLabelRects = 256;
inline constexpr int kNameAnchors = 16;

// One label: its screen point, text (zero-filled), value (list-dependent:
// slope ratio, negated angle or mark kind), text height and the style of
// its feature (or null).
struct LabelEntry {
  int32_t x;
  int32_t y;
  char text[kLabelText];
  float value;
  int32_t size;
  const LayerStyle* style;
};

// The caller's name text (compared by address) and where it was labelled
// last, in map units.
struct NameAnchor {
  const char* name;
  float x;
  float y;
  int32_t used;  // in this frame
};

struct ViewLabels {
  LabelEntry names[kNameLabels];
  int32_t nameCount;
  LabelEntry callouts[kCalloutLabels];
  int32_t calloutCount;
  LabelEntry marks[kMarkLabels];
  int32_t markCount;
  RECT reserved[kLabelRects];  // collision table
  int32_t reservedCount;
  int32_t pointRects;  // the first rectangles, reserved by the point icons and
                       // names drawn before the road names (0 until then)
  RECT calloutRects[kCalloutLabels];
  int32_t calloutRectCount;
  NameAnchor anchors[kNameAnchors];
  int32_t anchorCount;
};

// Empties the lists and tables; an anchor not used in the frame that ended
// loses its name, and every anchor becomes unused.
void Labels_BeginFrame(ViewLabels* labels);
