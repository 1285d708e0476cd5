// Overlay labels of a frame and the draw throttle. Road names are not drawn
// when their road is: each named piece is laid into one of the view's label
// lists (rotated names, callouts, marks), and after the layers (and the
// point layers a style lists before its last road layer) the lists are
// drawn in that order, each label only where it overlaps no label already
// reserved (rotated names at close zoom are drawn over other road names,
// never over the icon or name of a point drawn before them); the frame's
// table of reserved rectangles (which point icons and their names reserve
// too) is kept here. Direction arrows are placed along
// drawn lines here too.
//
// A label's text is its name cut to 30 bytes (at a character boundary) in a
// zero-filled field; two labels are the same when their whole fields are.
//
// Threads: the render thread, inside a frame; the label lists and reserved
// rectangles belong to the frame being drawn and nothing else touches them, so
// no busy word guards them.
#pragma once

#include <cstdint>

#include "core/view/map_style.h"
#include "kit/geom_point.h"
#include "platform/platform.h"

struct MapView;
struct ViewLabels;

// Label kinds of the road names.
enum LabelKind : int32_t {
  kLabelChars = 1,
  kLabelCallout = 3,
  kLabelRotated = 4,
  kLabelMark = 6,
  kLabelMark2 = 7,
};
inline constexpr int32_t kLabelMinSize = 11;  // smaller labels are never kept
inline constexpr int32_t kArrowsMax = 61;

// Adds a feature's cost; past the limit the cost restarts and the thread
// sleeps the pause. Off while the cost is negative or in perspective.
void Render_Throttle(MapView* view, int32_t cost);

// Lays a named piece (view space) into a label list: its kind (label mode)
// decides the list and the place along the piece.
void Render_TextAlongPath(MapView* view, int32_t count, const kit::PointF* points,
                          const char* name, int32_t nameLength, int32_t size, float width,
                          int32_t kind, int32_t anchor, const LayerStyle* style);

// The lists' drawers, in the order the overlay pass calls them; the
// scratch bitmap (view width x 48, its bits and section) serves haloed text.
void Label_DrawRotated(MapView* view, void* bits, HBITMAP scratch, const DIBSECTION* section);
void Label_DrawCallouts(MapView* view, void* bits, HBITMAP scratch, const DIBSECTION* section);
void Label_DrawMarks(MapView* view, void* bits, HBITMAP scratch, const DIBSECTION* section);

// Direction arrows along a drawn line (view space) of pen width
// `lineWidth` pixels; `depth` is the line's depth. Nothing without a shape.
// Returns the number of arrow places (at most 61).
int32_t Render_ArrowAlongPath(MapView* view, const kit::PointF* points, int32_t count,
                           float lineWidth, const ArrowLook* arrow, int16_t depth);

// Whether two rectangles overlap or touch.
bool Rect_Overlaps(const RECT& a, const RECT& b);
// Reserves a label rectangle of the frame: 1, or -1 when it overlaps one
// already reserved (touching counts) or 64 are held.
int32_t Label_Reserve(MapView* view, intptr_t unused, int32_t left, int32_t top, int32_t right,
                      int32_t bottom);
