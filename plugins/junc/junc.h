// The junction view plug-in "Junc": while the car approaches the next
// maneuver it shows a page of panel buttons named "BusJunc_..." with a
// picture of the junction (the route's arms in the route colour), the
// distance to it, an approach bar and the name of the road to take. The
// page is shown and hidden by pressing the panel's page buttons whose
// command texts begin with "BusJunc_OnZWZ_Start" and "BusJunc_OnZWZ_End".
//
// Threads: the navigation event (a new maneuver) arrives on the navigation
// worker, which works out the junctions there; painting and button drawing
// run on the host's window thread. The two junction records are guarded by
// the busy word `recordsBusy` (test-and-set: the worker holds it while it
// writes them, the window thread while it copies them out). The show/hide
// state is an atomic word moved only by compare-and-set, so a new maneuver
// (state 0 or 1) is never overwritten by a drawing's step that read the
// word before it. The cached picture, the pressed page pair and the fonts
// are the window thread's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/base_api.h"
#include "panel/oprt_api.h"
#include "plugins/bus/bus_api.h"
#include "plugins/junc/junction_compute.h"
#include "plugins/junc/junction_shape.h"
#include "platform/win_gdi_types.h"

inline constexpr char kJuncPrefix[] = "BusJunc_";
inline constexpr char kJuncShowCommand[] = "BusJunc_OnZWZ_Start";
inline constexpr char kJuncHideCommand[] = "BusJunc_OnZWZ_End";
inline constexpr int32_t kJuncPluginView = 11;  // OprtShared::junctionViewState while drawn
inline constexpr int32_t kJuncStepChanged = 12;  // the navigation event of a new maneuver

// The show/hide states.
enum JuncShowState : int32_t {
  kJuncNew = 0,            // a new maneuver, its junction not worked out
  kJuncComputed = 1,       // worked out
  kJuncNewSeen = 10,       // a drawing saw the state; the next paint hides
  kJuncComputedSeen = 11,
  kJuncNewHidden = 20,     // hidden; the next drawing drops the old picture
  kJuncComputedHidden = 21,
  kJuncNewIdle = 30,       // nothing to show for this maneuver
  kJuncWaiting = 31,       // shown once the car is within the first spoken distance
  kJuncShowing = 41,       // every paint shows the page
};

// The six colours (0x00BBGGRR).
enum JuncColour : int32_t {
  kJuncCentreMarker,
  kJuncRoadFill,
  kJuncRoadBorder,
  kJuncCentreDashes,
  kJuncRouteArms,
  kJuncRouteCompanions,
  kJuncColours
};

struct JuncState {
  BusPluginHost host;
  const BaseApiRecord* base;
  JuncEngine engine;
  bool engineBound;
  std::atomic<int32_t> state;
  // Guarded by recordsBusy.
  std::atomic<int32_t> recordsBusy;
  JunctionRecord current;
  JunctionRecord next;
  // The window thread's.
  int32_t lastShow;  // -1 nothing pressed yet
  int32_t lastPage;
  HBITMAP picture;
  DIBSECTION pictureSection;
  // The picture's own header, with the button image's alpha plane after it
  // (the picture's size, rows top-down) when the image had one; else empty.
  std::vector<uint8_t> pictureHeader;
  bool centreOn;
  POINT centre;
  bool nextOn;
  POINT nextCentre;
  int32_t blink;
  COLORREF colours[kJuncColours];
  HFONT font;
  int32_t fontHeight;
  // Figures for the tests: junctions worked out, show and hide presses.
  std::atomic<int32_t> computed;
  std::atomic<int32_t> shows;
  std::atomic<int32_t> hides;
};

// The plug-in's state, or null before Init_Bus and after Close_Bus.
JuncState* Junc_State();

// The slot handlers.
int32_t Junc_CallBusFunc(int32_t code, ServiceQueryFn service);
int32_t Junc_Init();
int32_t Junc_Close();
int32_t Junc_OnNaviEventAfter(int32_t type, intptr_t data, intptr_t index);
int32_t Junc_OnPaintBefore();
int32_t Junc_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name);

// Presses the show (1) or hide (0) page button of the current page, once
// per (show, page) pair.
void Junction_PressShowHide(JuncState* state, int32_t show);
// The step a drawing takes on the state before it draws: 0 to 10, 1 to 11,
// and 20 or 21 to 30 or 31 (the old picture dropped).
void Junc_AdvanceOnDraw(JuncState* state);

// What a "BusJunc_ZW..." name says (positions counted from 0): the mode at
// 10 ('0', '1', '2'), the kind at 11 ('D', 'Q', 'T', 'Z'), the font or bar
// letter at 13, and after "_R" at 14 the rectangle inside the button
// ("x_y_w_h_"), then for 'T' "H<height>_" and "C<r>_<g>_<b>_".
struct JuncButtonName {
  char mode;
  char kind;
  char letter;  // 0 none
  bool hasRect;
  RECT rect;  // relative to the button
  int32_t textHeight;
  COLORREF colour;
};
inline constexpr int32_t kJuncTextHeight = 16;
inline constexpr COLORREF kJuncTextColour = 0xFFFFFF;
// Parses a name; false when it is not a junction-view name (too short, no
// "ZW", an unknown mode or kind). Numbers that do not parse or lie beyond
// 16 bits leave the defaults (the whole button, 16, white).
bool JuncButtonName_Parse(const char* name, JuncButtonName* out);
// The panel's strip font a letter selects ('0'-'8', 'A'-'Y'), or null when
// the letter selects none or the panel has no font there.
BmpFont* Junc_LetterFont(const OprtShared* panel, char letter);
// Draws one junction-view button (phase 1 of the panel's drawing): 1 drawn
// or handled, 0 not.
int32_t JunctionButton_Draw(JuncState* state, HDC dc, OprtButton* button, const char* name);
// Kind 'Z': the junction picture of the current maneuver, drawn once into
// the cached picture (the button's image behind the schematic arms) and
// copied onto the button at every drawing, with the centre marker.
void JunctionPicture_Show(JuncState* state, HDC dc, OprtButton* button);
// Draws the picture of `record` into a fresh 16-bit picture of the
// button's size over the button's image; false (nothing kept) when the
// record has no junction or the picture cannot be made.
// `next`, the junction after it (or null), is marked when the map frame
// shows it.
bool Junction_DrawPicture(JuncState* state, const OprtButton* button, const JunctionRecord& record,
                          const JunctionRecord* next = nullptr);
// Whether the map around the junction goes under the arms: not at a fork
// kept to the middle, nor for a plain junction the arms tell alone (both
// arms known, no turn back, no roundabout, the class the navigator says, the
// next maneuver straight on, 100 m or more after it or none).
bool Junction_WantsMapFrame(const JunctionRecord& record, const ManeuverEntry* maneuvers);
// Where the junction's node lies in a picture of the map around it: the
// middle, or 4/5 of the height down at a roundabout (its exits above it).
POINT Junction_FrameAnchor(const JunctionRecord& record, int32_t width, int32_t height);
// What a drawn map frame tells the markers: the junction node's place in
// the picture, and the next junction's when it lies inside.
struct JunctionFrame {
  POINT node;
  bool nextInside;
  POINT next;
};
// Draws the map around the junction's node into `picture` (a 16-bit DIB
// section): a clone of the main map view at the picture's size, restyled
// (grey roads bordered yellow, the route red with white companions), its
// frame bound to the node at `centre` with the arrival heading up, drawn at
// once over the picture's ground (roads only) with the followed leg's route
// line over it, copied back, then released. False (the picture as it was)
// without a main view, the engine's view functions, or a frame. `next`,
// the following junction (or null), is looked for in the frame.
bool Junction_DrawMapFrame(const JuncState* state, HBITMAP picture, const JunctionRecord& record,
                           const JunctionRecord* next, POINT centre, JunctionFrame* frame);
