// The navigator's shared records: the navigation context and the records it
// owns that the shell, the panel, the dialogs and the plug-ins read and write
// in place. Field order is the interface; records that hold no pointers keep
// their exact byte layout.
//
// Threads: the records are shared in place; each one's fields are guarded
// by the words named beside them (NavContext::busy, the navigator's word).
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kit/geom_point.h"
#include "kit/obj_id.h"
#include "platform/win_types.h"

struct MapEngine;
struct MapView;
struct RoadMatch;
namespace kit {
struct DibHeader;
}  // namespace kit

// The pair {id, context} whose address is the first argument of every
// callback the core makes (ids 5001 to 5004 tell the pairs apart).
struct CallbackPair {
  intptr_t id;
  void* context;
};

// NavEvent handler: fn(&pair, code, a, b); the result is not used.
typedef intptr_t (*NavEventFn)(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b);

// NavEvent codes posted to the shell.
enum NavEventCode : int32_t {
  NAVEV_REGION_SWITCHED = 1,
  NAVEV_REGION_OPEN_FAILED = 3,
  NAVEV_SIM_ARRIVED = 5,
  NAVEV_PANEL_SHOWN = 6,
  NAVEV_PANEL_HIDDEN = 7,
  NAVEV_PLAN_BEGIN = 8,
  NAVEV_PLAN_END = 9,
  NAVEV_POSITION = 11,
  NAVEV_STEP_CHANGED = 12,
  NAVEV_LEG_END_NEAR = 14,     // a: side (1 right, 3 left, 0 not yet), b: metres to it
  NAVEV_LEG_END_REACHED = 15,  // the route's end reached: a side, b 0
  NAVEV_ANNOUNCE = 16,
  NAVEV_ALERT = 17,
  NAVEV_OFF_ROUTE = 18,
  NAVEV_GUIDE_REFRESH = 19,
  NAVEV_TRACK_LOAD_BEGIN = 20,
  NAVEV_TRACK_LOAD_END = 21,
  NAVEV_PLAN_PROGRESS = 22,
  NAVEV_MAP_RESELECT_BEGIN = 23,
  NAVEV_MAP_RESELECT_END = 24,
  NAVEV_SIM_DRAW_BEGIN = 25,
  NAVEV_SIM_DRAW_END = 26,
};

// A point in map units.
using MapPointF = kit::PointF;
struct LonLatF {
  float lon;
  float lat;
};

// One step of a route between two routing nodes (64 bytes).
struct RouteStep {
  float length;          // map units x 10; 0 for the arrival step
  float speed;           // km/h
  float time;            // length / speed plus the per-step allowance
  int32_t nodeIndex;     // start node in its region's node array
  kit::ObjId roadId1;
  kit::ObjId roadId2;
  int32_t firstPoint;    // index of the step's first point in the result
  char roadName[32];
  int16_t roadClass;     // 200-249
  int16_t mapId;         // -1 when appended without a map
};
static_assert(sizeof(RouteStep) == 64);

// One route or leg.
struct RouteResult {
  float straightDistance;  // metres
  float length;            // metres; -1.0 means no route
  float time;              // hours
  int32_t pointCount;
  MapPointF* points;
  int32_t stepCount;
  RouteStep* steps;
};

constexpr int kRouteLegs = 6;
constexpr int kRoutePoints = 7;
constexpr int kLegSteps = 2049;
constexpr int kLegPoints = 12288;

// The planned route, owned by the navigation context.
struct RouteRecord {
  int32_t startMapIndex;
  int32_t legMapIndex[kRouteLegs];
  LonLatF routePoints[kRoutePoints];  // start, up to five stops, destination
  MapPointF routePointsMap[kRoutePoints];
  RouteResult legs[kRouteLegs];
  int32_t legCount;
  int32_t currentLeg;
  RouteResult* currentResult;
  int32_t replanFlag;
  float remainingLength;  // metres
  float remainingTime;
  char nextRoadName[128];
  char maneuverPhrase[256];  // clip names, each followed by a back-quote
  float nextManeuverDistance;
  RouteStep steps[kRouteLegs][kLegSteps];
  MapPointF points[kRouteLegs][kLegPoints];
  float bounds[4];  // min x, min y, max x, max y
  int32_t currentStep;
  int32_t routeType;  // 1 distance, others time; 2 at creation
  int32_t planStartMapIndex;
  int32_t firstOpenedMapIndex;
  int32_t planDestMapIndex;
  void* planStartMap;  // map handles of the same three maps
  void* firstOpenedMap;
  void* planDestMap;
  int32_t boundsDirty;
  int32_t mapSwitchCounter;  // counted by the shell; positive pauses following
  float matchDistance;       // 80.0
  int32_t snapToRoute;       // 1 at creation
  float currentRoadSpeed;    // km/h, -1.0 unknown
  NavEventFn eventFn;        // written by the shell; null drops events
  CallbackPair eventPair;    // {5003, context}
  kit::DibHeader* flagDib;   // route-point flag strip, loaded by the panel
  HBITMAP flagBitmap;
  int32_t searchPassThrough;
  int32_t maneuverSwitch;
  int32_t guideLineSwitch;  // negative: not drawn
  int32_t guideLineWidth;
  int32_t guideLineAlpha;
  int32_t guideLineColour;
  float lookAheadDistance;
};

// One maneuver ahead (80 bytes); four form the guidance record.
struct ManeuverEntry {
  int32_t valid;  // 1 maneuver, -1 none, 2 matched without a route
  int32_t announcing;
  float spokenDistances[3];
  int32_t routeStep;
  float maneuverDistance;
  float angleIn;
  float angleOut;
  int32_t turnClass;
  int32_t roadKind;
  char roadName[36];
};
static_assert(sizeof(ManeuverEntry) == 80);

struct SatelliteInfo {
  int32_t prn;
  int32_t elevation;
  int32_t azimuth;
  float snr;
};
static_assert(sizeof(SatelliteInfo) == 16);

// The GPS and vehicle record. In process it holds pointers; its exact
// 748-byte form (pointers written as 0) is what crosses into shared memory.
struct GpsRecord {
  MapView* view;  // view the car is shown in; null: every view
  int32_t trailCapacity;
  float trailStep;
  int32_t trailCount;
  MapPointF* trail;
  int32_t objectId;
  float lon;  // as received
  float lat;
  float altitude;
  float carLon;  // after the datum step
  float carLat;
  float carAltitude;  // after the datum step (written by the shell)
  float carX;  // map units of the current map
  float carY;
  int16_t speed;  // km/h
  char status;  // 'A' valid, 'V' none (byte 59 of the 748-byte form is reserved)
  int32_t satellitesUsed;
  float hdop;
  int32_t satellitesInView;
  SatelliteInfo satellites[36];
  // The car's label: the shell's speed text (" 50", or empty when the
  // panel shows the speed itself), "xx" at creation and from the shell's
  // no-signal declaration until the next poll with data: the one no-signal
  // marker of the shell and the core (GpsRecord_NoSignal).
  char label[16];
  uint8_t markerColour[3];
  uint8_t textColour[3];
  SYSTEMTIME utcTime;
  // The received position's fine part: what lon and lat (floats, up to
  // 0.8 m off) leave of the sentence's value, in kGpsFineDegrees; 0 from a
  // source that fills only the floats. Readers add it through
  // GpsRecord_ReceivedLon/Lat.
  int8_t lonFine;
  int8_t latFine;
  float course;  // radians clockwise from north
  float iconRotation;
  void* carBitmap;  // moving-object drawing state
  void* carImage;
  int32_t imageWidth;
  int32_t imageHeight;
  int32_t drawWords[2];
  int32_t panelWord;
  int32_t reserved724;
  SYSTEMTIME localTime;
  int32_t fixConfidence;  // 0 to 10
};

// The label's first character while no GPS data arrives: a fix is lost
// then, whatever the status byte still says.
inline constexpr char kGpsNoSignalMark = 'x';
inline bool GpsRecord_NoSignal(const GpsRecord& gps) { return gps.label[0] == kGpsNoSignalMark; }

// The unit of the fine part: 2^-24 degrees (6e-8, under 7 mm). A float
// holds a degree value below 256 to 2^-16 degrees, so the part left over
// fits the fine byte (kept within it at the far end).
inline constexpr double kGpsFineDegrees = 1.0 / (1 << 24);

inline int8_t GpsFine_Of(double exact, float coarse) {
  const double units = std::round((exact - static_cast<double>(coarse)) / kGpsFineDegrees);
  return static_cast<int8_t>(std::clamp(units, -127.0, 127.0));
}

// Stores a received position with the resolution of its sentence.
inline void GpsRecord_SetReceived(GpsRecord* gps, double lon, double lat) {
  gps->lon = static_cast<float>(lon);
  gps->lat = static_cast<float>(lat);
  gps->lonFine = GpsFine_Of(lon, gps->lon);
  gps->latFine = GpsFine_Of(lat, gps->lat);
}
inline double GpsRecord_ReceivedLon(const GpsRecord& gps) {
  return static_cast<double>(gps.lon) + gps.lonFine * kGpsFineDegrees;
}
inline double GpsRecord_ReceivedLat(const GpsRecord& gps) {
  return static_cast<double>(gps.lat) + gps.latFine * kGpsFineDegrees;
}

// The view's width in degrees (NavViewState's visibleWidthDeg) counts a
// degree as 111,000 m wherever a scale in metres sets it (the route's fit,
// the panel's zoom, the shell's commands); the view's geometry converts
// degrees with its own kMetresPerDegree (core/view/view_frame.h).
inline constexpr float kWidthMetresPerDegree = 111000.0f;

// The main view's variables and the shell's view settings.
struct NavViewState {
  RECT fitRect;
  float centreLon;  // view variables 0 to 10
  float centreLat;
  float visibleHeight;
  float visibleWidthDeg;
  float centreX;
  float centreY;
  float visibleHeightMetres;
  float visibleWidthUnits;
  int32_t coordMode;
  POINT anchor;
  float rotationSin;  // view variables 12 to 15
  float rotationCos;
  float rotationValue;
  float rotationBase;
  MapView* mainView;
  int32_t redrawFlag;  // view variable 11: set through NavView_AskRedraw, read atomically
  int32_t* perspective;
  MapPointF carPoint;
  HWND mapWindow;
  int32_t styleNumber;
  char styleFolder[128];
  int32_t headingUp;
  int32_t perspectiveValue;
  int32_t unitMode;  // 1 miles and feet
  // Where the navigator starts when no saved view is kept: a place the map
  // folder names (the shell reads it before the engine starts) shown this
  // many metres across; 0 metres: the whole current map is fitted instead.
  float startLon;
  float startLat;
  float startWidthMetres;
};

// The view centre is bound to the main view's render thread and written by
// the navigator's worker (following the car) and by the window thread (pans,
// taps, commands). Each word is stored and loaded whole; the two are not one
// unit, as on the device, where a centre half a step old is harmless.
inline void NavView_StoreCentre(NavViewState* v, float lon, float lat) {
  std::atomic_ref<float>(v->centreLon).store(lon, std::memory_order_relaxed);
  std::atomic_ref<float>(v->centreLat).store(lat, std::memory_order_relaxed);
}
// The centre in map units, read by the render thread as the view's centre
// variables: each word stored whole, as the degrees above.
inline void NavView_StoreCentreUnits(NavViewState* v, float x, float y) {
  std::atomic_ref<float>(v->centreX).store(x, std::memory_order_relaxed);
  std::atomic_ref<float>(v->centreY).store(y, std::memory_order_relaxed);
}
// The main view is replaced under the navigation busy word, but the worker's
// idle check looks at it without the word: it is published whole.
inline void NavView_PublishMainView(NavViewState* v, MapView* view) {
  std::atomic_ref<MapView*>(v->mainView).store(view);
}
inline kit::PointF NavView_LoadCentre(const NavViewState* v) {
  // atomic_ref needs a non-const word; the load writes nothing.
  auto* w = const_cast<NavViewState*>(v);
  return {std::atomic_ref<float>(w->centreLon).load(std::memory_order_relaxed),
          std::atomic_ref<float>(w->centreLat).load(std::memory_order_relaxed)};
}

// Asks the main view for a new frame: the flag is read by the render thread
// and the shell while the navigator's threads set it.
inline void NavView_AskRedraw(NavViewState* view) { std::atomic_ref<int32_t>(view->redrawFlag).store(1); }
inline int32_t NavView_RedrawAsked(const NavViewState* view) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(view->redrawFlag)).load();
}

struct SimSpeedRow {
  float speed;
  float unused1;
  float lowMetresPerPixel;
  float highMetresPerPixel;
  float unused2;
};

// The simulated drive's word (NavSettings::simulation), read and written
// atomically in place.
enum SimulationWord : int32_t { kSimOff = 0, kSimRunning = 1, kSimHeld = 2 };

struct NavSettings {
  int32_t soundOff;
  char voiceFolder[128];
  int32_t followFlag;
  int32_t simulation;  // SimulationWord
  int32_t simSpeedStep;
  int32_t autoZoom;
  int32_t autoZoomWait;  // 20 at creation
  int32_t speedTableCount;
  SimSpeedRow* speedTable;
};

struct TrackState {
  MapPointF* points;
  int32_t count;
  int32_t shown;  // written by the shell while a track is shown
  int32_t recording;
  char folder[64];  // ends with a separator
  HANDLE file;      // the open track file, or null
};

struct GuidePanelState {
  HWND window;  // written by the shell
  float rotationSin;
  float rotationCos;
  float rotationValue;
  float rotationBase;
  float viewRadius[2];
  MapPointF carPoint;
  int32_t reserved[4];
  int32_t value22;
  int32_t automatic;
  int32_t userWanted;
  int32_t shown;
};

// The look of the messages the shell draws over the map (the selection's
// callout), as the panel's settings give it.
struct MapMessageStyle {
  int32_t textHeight;  // pixels, also the callout's line height
  COLORREF border;     // 0x00BBGGRR
  COLORREF fill;
  COLORREF text;
  int32_t blend;       // the level the balloon is blended onto the map at
};
static_assert(sizeof(MapMessageStyle) == 5 * sizeof(int32_t));

// The shell's display state. The core reads only the map cursor's point on
// the screen, where the destination guide line starts.
struct DisplayBlock {
  HINSTANCE moduleInstance;
  COLORREF colours[2];
  char waitText[64];
  char title[128];
  char startText[32];
  char languageFolder[64];
  char mapFontFace[36];
  char tripPath[64];
  uint8_t selection[768];
  int32_t nameCount;
  float cursorLon;
  float cursorLat;
  POINT cursorScreen;
  int32_t lookupWord;
  // The panel's settings reader fills the style by its index; the shell
  // reads it by name.
  union {
    int32_t messageStyle[5];
    MapMessageStyle mapMessage;
  };
  uint8_t reserved[260];
  int32_t calloutHidden;  // negative: the selection's callout is not drawn
};
// The selection record runs from `selection` to the block's end; the panel,
// the dialogs and the plug-ins reach its words by their place in it.
static_assert(offsetof(DisplayBlock, nameCount) - offsetof(DisplayBlock, selection) == 768);
static_assert(offsetof(DisplayBlock, lookupWord) - offsetof(DisplayBlock, selection) == 788);
static_assert(offsetof(DisplayBlock, mapMessage) - offsetof(DisplayBlock, selection) == 792);
static_assert(offsetof(DisplayBlock, calloutHidden) - offsetof(DisplayBlock, selection) == 1072);

// The caller's record of control request 23: the route fitted into a
// rectangle as integer points for an overview picture.
struct RouteOverviewRequest {
  RECT rect;           // pixels
  int32_t capacity;    // of `points`
  POINT* points;       // out
  int32_t count;       // out
  int32_t carIndex;    // out: the output count at the car (unchanged when not placed)
  float mapX;          // out: map point of the rectangle's pixel origin
  float mapY;
  float scale;         // out: pixels per map unit
};

// The caller's record of control request 88: the held road match as the
// road-name line and the speed check read it (empty names and class -1
// without a match).
inline constexpr int32_t kHeldRoadNameBytes = 32;
struct HeldRoadNames {
  char name[kHeldRoadNameBytes];  // the matched road, NUL-terminated
  char next[kHeldRoadNameBytes];  // the road beyond its junction ahead, when named otherwise
  int32_t roadClass;              // its layer class, -1 none
};

// Per-module records of the navigation context.
struct NavContext;
struct GuidePanelModule;
struct NmeaParser;

struct CarRecord {
  NavContext* context;
  float trackLon;  // last point written to the track log
  float trackLat;
  float carLon;
  float carLat;
  RouteRecord* route;
  int32_t stepWord;  // -1 at creation
};

struct NavThreadRecord {
  NavContext* context;
  HANDLE thread;         // the worker, 0 once it has left its loop
  int32_t stopFlag;      // 1 asks the worker to stop
  int32_t cycleCounter;  // ms; also the view commands' key-repeat counter
  int32_t viewCommand;   // busy flag: 1 while a view command runs
  // Beyond the device's record.
  HANDLE joinHandle;     // kept by the starter for the join after `thread` is cleared
};

// The navigator: 27 entries.
struct NavContext {
  MapEngine* engine;
  CallbackPair* viewOwner;  // {1000, this context}
  int32_t busy;             // navigation BusyState
  RoadMatch* heldMatch;
  TrackState* track;
  NavViewState* view;
  GpsRecord* gps;
  GuidePanelState* guidePanel;
  NavSettings* settings;
  RouteRecord* route;
  ManeuverEntry* maneuvers;  // four
  NavContext** holder;
  CarRecord* car;
  void* regionLookup;
  NavThreadRecord* thread;
  void* regionSwitch;
  void* volume;
  void* voice;
  NmeaParser* nmea;
  void* routeDraw;
  void* promptTables;
  void* maneuver;
  GuidePanelModule* guidePanelModule;
  void* follow;
  void* routeCalc;
  void* simulation;
  void* camera;
};
