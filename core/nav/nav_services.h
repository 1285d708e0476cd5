// What the navigator calls of the modules around it that it does not own:
// region maps (the catalogue's load, switching to its current index, the
// map under a point, the reload of the chosen map), the cross-map data the
// worker prepares, the view commands and the overlay they draw, the
// simulated drive, route following, route drawing, the output volume and
// the road matches. The core's composition root installs the table; an
// entry that is null is skipped (the step does nothing, or a getter
// answers that nothing is there), so the navigator runs while those
// modules are still to come. Tests install their own.
//
// Threads: installed on the thread that loads the core, before the
// navigator's threads start, and read from every thread after; no busy
// word (the table is not changed while they run).
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "core/view/map_view.h"
#include "platform/win_types.h"

struct NavServices {
  // Region maps.
  int32_t (*regionCatalogLoad)(NavContext* nav, int32_t kind);
  int32_t (*regionSwitch)(NavContext* nav);  // to the catalogue's current index
  int32_t (*regionFindByPoint)(NavContext* nav, float lon, float lat);  // index or -1
  void (*regionReload)(NavContext* nav);

  // Cross-map data, prepared by the worker before it opens the first map:
  // the province costs for a route type (returns the cost data's ready
  // flag), then the neighbour-border table.
  int32_t (*costDataPrepare)(NavContext* nav, int32_t routeType);
  int32_t (*neighbourTablePrepare)(NavContext* nav);

  // View commands (the command's arguments, then the overlay to draw) and
  // the navigator's overlay.
  int32_t (*viewOperate)(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                         FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                         ViewPaintHookFn overlay);
  int32_t (*viewZoom)(MapView* view, int32_t mode, int32_t a, int32_t b, int32_t c,
                      FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                      int32_t requestFrames, float factor, ViewPaintHookFn overlay);
  ViewPaintHookFn overlay;

  // The simulated drive.
  int32_t (*simSetPosition)(NavContext* nav, float x, float y, int32_t moveCar);
  int32_t (*simResume)(NavContext* nav);
  void (*simStep)(NavContext* nav);
  // Milliseconds the last step's advance takes at the speed shown (0: none).
  DWORD (*simPaceMs)(NavContext* nav);
  int32_t (*simStart)(NavContext* nav);  // 1 when the drive started
  void (*simStop)(NavContext* nav);
  // The arrival told: the car drives on to the leg's end and stops there.
  void (*simArrive)(NavContext* nav);

  // Route following, and what it calls of the guidance: the maneuver
  // records filled from a step (moving the follower's next maneuver step),
  // the remaining distances and prompts (`stepChanged` 1 after a new step),
  // the voice's announcement stage reset; the region map following the car.
  void (*followReset)(NavContext* nav);
  void (*maneuverFill)(NavContext* nav, int32_t step);
  void (*guideUpdate)(NavContext* nav, int32_t stepChanged);
  void (*announceReset)(NavContext* nav);
  void (*regionFollowCar)(NavContext* nav, float x, float y, float reach);
  // Route following of one position (the simulated car's), in map units.
  void (*followPosition)(NavContext* nav, float x, float y);

  // The route drawn into a device context, and a styled polyline on a view
  // (width in map units, colour 0x00BBGGRR).
  int32_t (*routeDraw)(const CallbackPair* pair, HDC dc, double scale);
  int32_t (*drawStyledPolyline)(MapView* view, int32_t count, const MapPointF* points,
                                const char* name, intptr_t a1, float width, COLORREF colour,
                                intptr_t a3, intptr_t a4);

  // The wave-output volume.
  int32_t (*volumeGet)(NavContext* nav, int32_t* left, int32_t* right);
  int32_t (*volumeSet)(NavContext* nav, const int32_t* left, const int32_t* right);

  // Clears the road match record a held match points at.
  void (*matchClear)(RoadMatch* match);

  // The speed-camera check of the current region at a car point (map
  // units), speed (km/h) and course (whole degrees): the alerts raised and
  // cleared; the index of the camera near the car, or -1.
  int32_t (*cameraCheck)(NavContext* nav, float x, float y, float speedKmh, int32_t course);
};

// The installed table (never null).
const NavServices* NavServices_Get();
// Installs a copy; null installs the empty table.
void NavServices_Install(const NavServices* services);
