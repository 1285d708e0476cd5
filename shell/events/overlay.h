// The shell's drawings over the main map: at the overlay layer of each
// frame the route (drawn by the core), the user's warning points, the home
// points and the other vehicles the network link reported; at each paint
// the selection callout, a balloon with the text lines of the selected place
// pointing at it.
//
// The home points are read from "MyHome" into a copy of the overlay's own,
// reloaded when the homes were rewritten, since the window thread changes
// the command's list. The other vehicles are copied from the friend table
// under its busy flag when it is free, and the last copy drawn when the
// network link is changing the table.
//
// The callout is drawn into a surface of the shell's own, as large as the
// balloon, and blended onto the paint's DC from there: the core's back
// buffer belongs to the render thread, which may be drawing the next frame
// into it meanwhile.
//
// Threads: the overlay layer runs on the render thread (the frame holds the
// engine's busy word); the callout on the window thread inside the paint.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct DisplayBlock;

inline constexpr int32_t kCalloutLines = 6;        // text lines of the selection record
inline constexpr int32_t kCalloutLineBytes = 128;  // each, 8-bit in the map code page
inline constexpr UINT kCalloutTextFormat = 293;
inline constexpr int32_t kWarnLabelsPerFrame = 8;
inline constexpr float kLonLatWindowPerScale = 0.0018018018f;  // degrees per unit of scale
inline constexpr float kMapWindowPerScale = 200.0f;            // map units per unit of scale
inline constexpr int32_t kOverlayHookKind = 4;
inline constexpr intptr_t kRouteOverlayPairId = 5002;
inline constexpr int32_t kWarnLabelSize = 16;
inline constexpr int32_t kWarnLabelKind = 1;
inline constexpr int32_t kLabelViewCode = 49;  // the first argument of the label slot

// The selection record's fields within the DisplayBlock.
struct SelectionView {
  char (*lines)[kCalloutLineBytes];  // kCalloutLines lines
  int32_t* lineCount;                // 0: no callout
  float* lon;
  float* lat;
  int32_t* paintsLeft;  // paints the callout stays
  int32_t* lineHeight;
  COLORREF* fill;
  COLORREF* text;
  int32_t* blend;       // level handed to the blit
  int32_t hidden;       // negative: the callout is not drawn
};
SelectionView Selection_Of(DisplayBlock* display);
// Sets the word that hides the callout (negative hides it).
void Selection_SetHidden(DisplayBlock* display, int32_t value);

// After the host's layer function: at the overlay layer (kind 4, layer 0,
// phase 0) the route, the warning points, the home points and the other
// vehicles are drawn; 1 then, else 0.
intptr_t Overlay_OnLayer(NavCoreContext* context, int32_t kind, int32_t layer, int32_t phase,
                         HDC dc, double scale);
// The warning points of the shared point list near the view centre as
// labels, at most kWarnLabelsPerFrame of them; the number drawn. The
// records hold the user-point layout (shell/places/homes.h): the label is the
// name; warning points (kinds 1 and 254) are in map units, the rest in
// longitude and latitude.
int32_t Overlay_WarnPoints(NavCoreContext* context, HDC dc, double scale);
// The home points (the set ones near the view centre) as labels; the
// number drawn.
int32_t Overlay_HomePoints(NavCoreContext* context, HDC dc, double scale);
// The other vehicles of the network link's friend table as labels, wherever
// they are; the number drawn.
int32_t Overlay_LinkFriends(NavCoreContext* context, HDC dc, double scale);
// Frees the overlays' copies (at shutdown, after the last frame).
void Overlay_Free(NavCoreContext* context);
// The selection callout at `point` (or, for {-1, -1}, at the selected
// place) onto the DC; 1 drawn (`box`, when given, the balloon's box), 0 not.
int32_t Overlay_SelectionCallout(NavCoreContext* context, HDC dc, POINT point, RECT* box);
// Paint callback B's part: the callout while paints are left for it and the
// panel's page shows map messages; the paint count goes down by one.
void Overlay_PaintCallout(NavCoreContext* context, HDC dc);
// A rectangle of the source DC's bitmap onto the target DC's: through the
// kit's blit (level and transparent colour as its mode and key) when both
// are DIB sections, else BitBlt with the raster operation (then 0).
int32_t Blit_DibAware(HDC target, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                      int32_t sourceX, int32_t sourceY, DWORD rop, int32_t level,
                      COLORREF transparent);
