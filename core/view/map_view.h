// A map view: one map window's view of one map, with its drawing surfaces,
// style set, label tables, render thread and two copies of its view
// parameters; and the engine's registry of 128 views.
//
// The caller that owns the window binds the view to sixteen variables of its
// own (centre, width, anchor, rotation, redraw flag, ...) and changes them in
// place; every frame takes a snapshot of them into `requested`. `applied` is
// the copy taken when a frame is committed and describes the picture on
// screen.
//
// The style list, the style block, the icon sets and the label tables are
// records of the style and label modules (map_style.h, style_block.h,
// view_labels.h); the view allocates them and holds them by pointer.
// Lock and busy words of the view are plain int32 fields that other code may
// read in place; they are only touched with atomic operations (kit/busy.h,
// std::atomic_ref).
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/view/depth_epoch.h"
#include "kit/draw_surface.h"
#include "kit/geom_point.h"
#include "kit/obj_id.h"
#include "platform/win_types.h"

struct StyleBlock;      // the 9,332-byte style block of a ".tx" file
struct LayerStyle;      // one 36-byte entry of a view's style list
struct LayerStyleList;  // count, 200 LayerStyle entries, route-line and trace-line styles
struct ViewIcons;       // the four icon sets "M1", "M2", "M3", "M3I"
struct ViewLabels;      // label lists, collision rectangles, name anchors, callouts
struct GisBase;
namespace kit {
struct GisJC;
}

inline constexpr int kViewSlots = 128;
inline constexpr int kViewVariables = 16;
inline constexpr int kPointLayers = 50;
// Byte sizes of the style records the view allocates zero-filled; the
// owners' declarations match them.
inline constexpr int kLayerStyleListBytes = 4 + 200 * 36 + 2 * 48;
inline constexpr int kStyleBlockBytes = 9332;
// Buffers of the feature and layer drawing.
inline constexpr int kViewPolylinePoints = 5120;
inline constexpr int kViewPathPoints = 1024;
inline constexpr int kViewScreenPoints = 1024;
// Default margin of a registered view (40 pixels on each side).
inline constexpr int kViewMargin = 80;

// Paint hook of the view commands: fn(view, screen DC, applied scale).
typedef intptr_t (*ViewPaintHookFn)(MapView* view, HDC dc, double scale);

enum MapViewKind : int32_t {
  kViewNormal = 0,
  kViewClone = 2,
};

// Coordinate modes of bound variable 8.
inline constexpr int32_t kCoordGeographic = 0;
inline constexpr int32_t kCoordMapUnits = 1;

// The view parameters: the sixteen bound variables, their snapshot and the
// frame geometry computed from them.
struct ViewParams {
  // Caller-owned variables bound by MapView_BindParams (in this order).
  float* centreLonVar;      // 0 degrees
  float* centreLatVar;      // 1
  float* heightOutVar;      // 2 output: degrees, or metres in plane mode
  float* widthDegreesVar;   // 3 input in geographic mode
  float* centreXVar;        // 4 map units
  float* centreYVar;        // 5
  float* heightMetresVar;   // 6 output
  float* widthUnitsVar;     // 7 input in map-unit mode
  int32_t* coordModeVar;    // 8 kCoordMapUnits or kCoordGeographic
  int32_t* anchorXVar;      // 9 window pixels of the centre point
  int32_t* anchorYVar;      // 10
  int32_t* redrawVar;       // 11 a request is refused while it is 0
  float* sinRotVar;         // 12
  float* cosRotVar;         // 13
  float* rotationAngleVar;  // 14 radians
  float* rotationBaseVar;   // 15 radians

  // Abort level of a running frame; raised by requests, lowered by others.
  int32_t drawLevel;

  // The values read through the pointers when the frame was set up.
  float centreLon;
  float centreLat;
  float heightOut;
  float widthDegrees;
  float centreX;
  float centreY;
  float heightMetres;
  float widthUnits;
  int32_t coordMode;
  int32_t anchorX;
  int32_t anchorY;
  int32_t redraw;
  float sinRot;
  float cosRot;
  float rotationAngle;
  float rotationBase;

  // Perspective.
  int32_t perspective;     // switch, 0
  float horizonFraction;   // 0.4
  float horizon;           // drawHeight x horizonFraction
  float depthFactor;       // last computed perspective factor
  float spreadX;           // 4.0
  float spreadY;           // 2.8
  float spreadY2;          // 2.8; enters the projection multiplied by 0
  float nearFactor;        // scratch

  RECT drawRect;
  int32_t drawWidth;
  int32_t drawHeight;
  double scale;      // map units per pixel
  double userZoom;   // 1.0; kept for the view commands
  int32_t bufferWidth;   // view size plus margin
  int32_t bufferHeight;
  POINT presentDest;     // (0, 0)
  POINT presentSource;   // the margins inside the presentation surface
  int32_t viewWidth;
  int32_t viewHeight;
  int32_t marginLeft;
  int32_t marginRight;
  int32_t marginTop;
  int32_t marginBottom;
  RECT bufferRect;  // client rectangle grown by the margins
  RECT clientRect;
  // The window's corners relative to its top-left corner in map units
  // before rotation: (0, 0), (w, 0), (w, -h), (0, -h), and (0, 0) closing.
  kit::PointF frameCorners[5];
  kit::PointF origin;    // map point at the drawing rectangle's top-left corner
  float visibleBox[4];   // min x, min y, max x, max y of the rotated window
  int32_t roadFilterCount;
  kit::ObjId* roadFilter;  // road layers draw only these ids when both are set
};

// The render thread's control block; the thread's argument is its address.
struct RenderControl {
  HANDLE thread;          // cleared by the thread when it leaves its loop
  int32_t commitLock;
  int32_t redrawLock;
  int32_t requestPending;
  MapView* requestView;   // the view itself
  FrameHookFn frameHook;  // called by the thread after a frame
  PaintHookFn spareHook;  // stored, never called
  void* hookUser;
  int32_t recentre;
  POINT recentrePoint;
  int32_t presentAfter;
  int32_t requestId;      // starts at -1
  int32_t surfaceWord;    // -1 after the surface setup; not used otherwise
  int32_t stop;
  HANDLE threadHandle;    // kept for the join after the thread cleared `thread`
  int32_t frameDrawn;     // 1 when the last served request drew its frame, 0 when its
                          // geometry could not be set up (written by the thread, atomic)
};

// Most region maps one frame draws, the view's map among them.
inline constexpr int32_t kFrameMapsMax = 16;

// The region maps the frame being drawn (or the last drawn) shows: the
// view's map first, then the other open region maps whose cells it covers
// (render_frame.h); between frames the slots may have changed hands. Each
// draws the features of its own cell; a feature one of them copied from a
// neighbour near its border is drawn by that neighbour when it is among them.
struct FrameMaps {
  int32_t count;
  MapHandle maps[kFrameMapsMax];
  int32_t was[kFrameMapsMax];  // each taken map's BusyState word before (the first's unused)
};

// The polyline, path and screen point buffers of the feature and layer
// drawing. A view has one set for its frames and one for everything drawn
// outside a frame (paint hooks, the view drawing calls of other threads).
struct ViewDrawBuffers {
  kit::PointF polyline[kViewPolylinePoints];
  int32_t polylineCount;
  kit::PointF path[kViewPathPoints];
  POINT screenPoints[kViewScreenPoints];
};

struct MapView {
  // Drawing throttle.
  int32_t throttleCost;   // -1 = off; 0 at the end of every frame
  int32_t throttlePause;  // ms, 1
  int32_t throttleLimit;  // at least 16000
  int32_t throttleOnce;   // the request's throttle argument was 1

  MapEngine* engine;
  uint8_t* workBuffer;    // kRenderWorkBuffer bytes
  int32_t pinyinLoaded;
  int32_t presentLock;
  int32_t sinFixed;       // sine of the rotation x 1024
  int32_t cosFixed;
  int32_t scaleFixed;     // map units per pixel x 1024, 0 outside 0.001..100

  RenderControl render;

  LayerStyleList* styles;  // owned
  MapHandle mapCell;
  int32_t beyondMap;       // the frame's window leaves the map's extent (frame setup)
  MapHandle dataMapCell;   // overview map that supplies the surroundings
  HWND window;

  ViewParams requested;
  ViewParams applied;

  int32_t drawAreas;
  int32_t drawRoads;
  int32_t drawPoints;
  int32_t progress;       // frame phase 0, 10000 .. 50000
  int32_t scaleQuarter;   // map units per four pixels

  HDC backDC;
  kit::DrawSurface back;  // with a depth plane
  DepthEpoch depthEpoch;  // the depths flat frames draw at on it
  HDC screenDC;
  kit::DrawSurface screen;
  HDC presentDC;
  HBITMAP presentBitmap;
  HDC targetDC;

  ViewDrawBuffers frameBuffers;  // the frame's drawing (render thread)
  ViewDrawBuffers paintBuffers;  // drawing outside a frame

  StyleBlock* styleBlock;  // owned
  ViewIcons* iconSets;     // owned; sets without a bitmap until loaded
  ViewLabels* labels;      // owned; emptied at the start of every frame

  int32_t styleNumber;
  int32_t show3D;          // 1
  int32_t iconBlend;       // 1
  int32_t poiLayerOn[kPointLayers];  // all 1
  int32_t kind;            // kViewNormal or kViewClone

  // Beyond the device's record.
  DWORD frameThread;       // thread drawing a frame of this view, 0 between frames
  FrameMaps frameMaps;     // the maps the frame draws, or the last one drew (render thread)
  int32_t appliedLock;     // held while `applied` is copied in or out
  int32_t releaseLock;     // held while the view is being destroyed
  // The view's style member was found but could not be read as a style
  // (cut short, or another member in its place), and no style was read
  // since: a frame would draw nothing a driver could read, so none is
  // drawn and it is reported undrawn.
  int32_t styleRefused;
};

// Creation and release. MapView_Create allocates the view zero-filled with
// the defaults (throttle off, pass switches, 3D and icon blend on, all point
// layers on, requested = applied with the perspective defaults), the work
// buffer, the style records and the surfaces (buffer = view + margin). Null
// when memory or a surface cannot be had.
MapView* MapView_Create(MapEngine* engine, int32_t viewWidth, int32_t viewHeight, int32_t marginX,
                        int32_t marginY);
// Frees the surfaces, the style and label records, the work buffer and the
// view. Nothing for null.
void MapView_Free(MapView* view);
// A view of the DrawState's back-buffer size with margins 80, made the
// process's current view, attached, and entered into the first free of the
// engine's 128 slots (unregistered when they are all taken).
MapView* MapView_Register(MapEngine* engine, MapHandle mapCell, HWND window, int32_t styleNumber,
                          const char* styleDir);
// Stores the map and the window, then loads the styles (when the style
// module is present). 1, 0 for a missing view.
int32_t MapView_Attach(MapView* view, MapHandle mapCell, HWND window, int32_t styleNumber,
                       const char* styleDir);
// A roads-only view of kind 2, margins 0, with the source's style list,
// style block and map; entered into the first free slot.
MapView* MapView_Clone(MapEngine* engine, MapView* source, int32_t width, int32_t height);
// Stores the sixteen variable addresses into `requested` and copies it into
// `applied`. 1, 0 for a missing view.
int32_t MapView_BindParams(MapView* view, float* centreLon, float* centreLat, float* heightOut,
                           float* widthDegrees, float* centreX, float* centreY,
                           float* heightMetres, float* widthUnits, int32_t* coordMode,
                           int32_t* anchorX, int32_t* anchorY, int32_t* redraw, float* sinRot,
                           float* cosRot, float* rotationAngle, float* rotationBase);
// The same with the untyped cells of control request 33.
int32_t MapView_BindParamCells(MapView* view, void* p0, void* p1, void* p2, void* p3, void* p4,
                               void* p5, void* p6, void* p7, void* p8, void* p9, void* p10,
                               void* p11, void* p12, void* p13, void* p14, void* p15);

// Slot 16. Stops the render thread (stop flag, then join), removes the view
// from the registry and frees it once no request is pending and its map is
// not being drawn. 1 when freed; 0 for null or a view that is not
// registered (the view is left as it was).
int32_t MapView_Destroy(MapView* view);
// Control request 37: the same; the second argument is ignored.
int32_t MapView_Release(MapView* view, intptr_t ignored);
// Stops the view's render thread and frees the view whether or not it is in
// the registry (the engine's own clean-up of views it created).
void MapView_Dispose(MapView* view);
// Disposes of every view of the engine, registered or not (engine close).
void MapView_DisposeAll(MapEngine* engine);
// The slot index of the view in its engine's registry, -1 when absent.
int32_t MapView_SlotOf(const MapEngine* engine, const MapView* view);

// Accessors (null or 0 for a missing view).
int32_t MapView_GetBuffers(MapView* view, kit::DrawSurface** back, kit::DrawSurface** screen,
                           HBITMAP* present);
int32_t MapView_SetTargetDC(MapView* view, HDC dc);  // slot 21
int32_t MapView_AttachDC(MapView* view, HDC dc);
HDC MapView_GetTargetDC(MapView* view);
LayerStyleList* MapView_GetStyleList(MapView* view);  // slot 24
int32_t* MapView_GetPerspective(MapView* view);
ViewParams* MapView_GetRequestedParams(MapView* view);  // request 7
ViewParams* MapView_GetAppliedParams(MapView* view);    // request 6
// A copy of the frame last committed, taken under the applied lock: the
// render thread replaces it while other threads read it.
ViewParams MapView_AppliedCopy(MapView* view);
float MapView_GetScale(MapView* view);
int32_t MapView_SetScale(MapView* view, float zoom);
// The drawing buffers of the calling thread: the frame's set on the thread
// drawing a frame of the view, the other set elsewhere.
ViewDrawBuffers* MapView_DrawBuffers(MapView* view);
// The requested draw level, read and written atomically (other threads
// lower it to cut a running frame short).
int32_t MapView_DrawLevel(const MapView* view);
void MapView_SetDrawLevel(MapView* view, int32_t level);
// Raises the draw level to `level` when it is below.
void MapView_RaiseDrawLevel(MapView* view, int32_t level);
// Copies view parameters whole; the draw level, which other threads write,
// is read atomically.
void ViewParams_Copy(ViewParams* dst, const ViewParams* src);
// The view MapView_Register made last (null before the first).
MapView* MapView_Current();

// Map-handle accessors (slots 25 and 26 need a valid, open map).
GisBase* Map_GetBaseRecord(MapHandle map);      // the map's GisBase record
kit::GisJC* Map_GetProjection(MapHandle map);   // its GisJC record
const char* Map_GetName(MapHandle map);
int32_t Map_GetCatalogIndex(MapHandle map);     // -1 without a map

// Control request 25: waits until the view has no request pending and the
// engine's BusyState is not positive, holds it at 6 and activates the view's
// map (its area and point tables go to the fast-map buffer). 1, 0 when the
// engine or the view is missing.
int32_t MapEngine_SelectMap(MapEngine* engine, MapView* view);
