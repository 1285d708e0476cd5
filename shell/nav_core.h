// The shell's one global context and the records it owns: NavCoreContext
// (the bound libraries, the settings, the drag, voice and host draw
// functions, the started and ready flags), NavCoreState (the module
// instance, the callback pair, the worker, the configured words), the
// launch request and the shell's settings.
//
// Threads: made and freed on the host's window thread; the worker and voice
// threads read the context while it lives. Words another thread reads
// (ready, started, stop flags, the launch state) are accessed through
// std::atomic_ref; the rest is written before the threads start or only on
// the window thread.
#pragma once

#include <cstdint>

#include "common/query_cursor.h"
#include "core/base_api.h"
#include "kit/point_list.h"
#include "panel/oprt_api.h"
#include "platform/win_types.h"
#include "shell/shell_api.h"
#include "windows/show_value/show_value_api.h"

struct GpsLinkState;
struct PlugBusHost;
struct NavCoreContext;
struct VoiceState;

inline constexpr int32_t kShellPathSize = 128;
inline constexpr int32_t kPortNameSize = 20;
inline constexpr int32_t kPortFieldSize = 64;
inline constexpr int32_t kPortFields = 6;
inline constexpr int32_t kTestPathSize = 96;
inline constexpr int32_t kTestNameSize = 16;
// Ready flag values.
inline constexpr int32_t kShellNotReady = 0;
inline constexpr int32_t kShellViewReady = 1;  // view setup done
inline constexpr int32_t kShellRunning = -1;   // first run done: the exports act
inline constexpr intptr_t kViewPairId = 5001;
inline constexpr intptr_t kNavEventPairId = 5003;
inline constexpr intptr_t kMapEventPairId = 5004;

// A program the worker starts and watches.
enum LaunchState : int32_t {
  kLaunchIdle = 0,
  kLaunchStart = 1,
  kLaunchRestart = 2,
  kLaunchWatched = 3,
  kLaunchTerminate = 4,  // the program is ended once, then the request is idle
};
struct LaunchRequest {
  char path[kShellPathSize];
  int32_t state;  // LaunchState
  HANDLE process;
};

// The drag and key state of the map window (the drag state itself is the
// panel's OprtShared::dragMode).
struct MapDragState {
  NavCoreContext* owner;
  int32_t pointerDown;
  int32_t keyDown;
  int32_t lastKey;  // wParam of the last key-down
  // Beyond the device's record: the drag state while no panel is bound.
  int32_t ownMode;
};
// OprtShared::dragMode values the shell keeps.
inline constexpr int32_t kDragNone = 0;
inline constexpr int32_t kDragMap = 1;
inline constexpr int32_t kDragSecondArmed = 2;
inline constexpr int32_t kDragSecond = 5;
inline constexpr int32_t kDragPanel = 8;


struct ShellSettings {
  NavCoreContext* owner;
  RECT window;  // "ROAVELRECT": (0, 0, screen width, screen height) by default
  HWND mainWindow;
  int32_t portChanged;
  intptr_t portHandle;  // -1 closed
  int32_t baudRate;
  char portName[kPortNameSize];
  char sourceName[kPortNameSize];  // "QX_GPS_01", "QX_NET_01"
  // The further fields of the port line: a button, the companion program's
  // window title and path, a button name taken without action, two kept.
  char portFields[kPortFields][kPortFieldSize];
  ShowValueParams splash;  // the loading splash (shell/splash.h)
  float startScale;
  int32_t codePage;  // -1 until set
  int32_t region;    // -1 until set
  int32_t startSentenceSent;
};
inline constexpr int32_t kPortFieldCompanionTitle = 1;
inline constexpr int32_t kPortFieldCompanionPath = 2;

// The view frame the map cursor was last put into by a redrawing paint.
struct MapCursorFrame {
  float centreLon, centreLat;
  float widthUnits;
  float rotation;
  int32_t perspective;
  POINT anchor;
};

struct NavCoreState {
  HINSTANCE moduleInstance;
  LaunchRequest* launch;
  CallbackPair callbackPair;  // {5001, the context}
  HANDLE workerThread;        // cleared by the worker as it ends
  int32_t stopFlag;
  int32_t returnPage;
  int32_t returnButton;
  void* linkTable;  // the network-link library's g_Roavel_Inet_Func, or null
  HostGpsReaderFn hostGpsReader;
  int32_t coorPW;   // "CoorPW", 1
  HostDatumFn datumCaller;
  intptr_t wgtomaxwell;
  float testDx;     // "fTest_DXY"
  float testDy;
  int32_t topmost;  // "TOPMOST"
  int32_t clickGuard;
  QueryCursor currentQuery;
  HANDLE shareMapping;  // "ShareGpsData"
  void* shareView;
  char testPath[kTestPathSize];
  char testDeadFileName[kTestNameSize];
  int32_t testDeadTime;  // timer ticks after which the marker goes; -1 once deleted
  int32_t timerTicks;
  int32_t sendOprtBtnNet;
  // Beyond the device's record.
  HANDLE workerJoin;  // the worker's handle, kept to join it after it clears workerThread
  int32_t painting;   // the map paint under way
  int32_t timerBusy;  // the timer export under way
  int32_t candidateMap;  // the region map the view centre lies in, between paints
  kit::PointList homes;  // "MyHome", loaded on first use (shell/homes.h)
  int32_t homesChanged;  // bumped after each rewrite of "MyHome"
  // The home overlay's own copy of "MyHome" (render thread only) and the
  // homesChanged value it was read at, plus one (0: not read yet).
  kit::PointList homeOverlay;
  int32_t homeOverlayRead;
  MapCursorFrame cursorFrame;  // the frame the map cursor was last put into (shell/map_paint.h)
};

// Module handles of the libraries bound by name whose records the shell does
// not write them into (beyond the device's record).
struct BoundModules {
  HMODULE dialogs;
  HMODULE satellite;
  HMODULE routeList;
  HMODULE splash;
  HMODULE link;
};

struct NavCoreContext {
  NavCoreState* state;
  BaseApiRecord* base;
  OprtHandle* panel;
  void* routeList;
  void* satellite;
  void* splash;
  void* dialogs;
  void* tts;
  NavCoreContext** holder;
  ShellSettings* settings;
  void* friends;
  MapDragState* drag;
  VoiceState* voice;
  void* soundControl;
  HostLayerFn hostLayer;
  HostDrawFn hostDraw;
  HostPaintFn hostPaint;
  int32_t started;
  int32_t ready;  // 0, 1 after the view setup, -1 after the first run
  // Beyond the device's record.
  BoundModules modules;
  GpsLinkState* gpsLink;  // the GPS poll's state
  PlugBusHost* bus;       // the plug-in bus and its hook table
  int32_t splashShown;    // 1 while the loading splash shows (atomic)
};

// The context of the process, or null.
NavCoreContext* NavCore_Global();
// Makes the context, binds the core and makes the records; null (with "Load
// Base Fail %d" shown and nothing left) when the core cannot be bound or
// memory is short.
NavCoreContext* NavCore_CreateContext();
// The holder cell, the launch request, ShellSettings, the drag and voice
// records; false when one cannot be made (those made are freed).
bool NavCore_CreateRecords(NavCoreContext* context);
void NavCore_FreeRecords(NavCoreContext** holder);
// Frees the state and the context and empties the global.
void NavCore_FreeContext(NavCoreContext* context);

// Reads and writes of the words other threads share.
int32_t NavCore_Load(const int32_t& word);
void NavCore_Store(int32_t& word, int32_t value);
// The ready flag is -1 (the pointer, key, timer and paint exports act).
bool NavCore_Running(const NavCoreContext* context);
