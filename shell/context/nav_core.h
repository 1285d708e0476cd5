// The shell's one global context and the records it owns: NavCoreContext
// (the bound libraries, the settings, the drag, voice and host draw
// functions, the started and ready flags, the seams the composition root
// installs), NavCoreState (the module instance, the callback pair, the
// worker, the configured words, what the navigation events keep between
// them), the launch request and the shell's settings. Every layer of the
// shell reads it; the composition root makes and frees it
// (shell/context_records.h) and installs its seams (shell/start.h).
//
// Threads: made and freed on the host's window thread; the worker and voice
// threads read the context while it lives. Words another thread reads
// (ready, started, stop flags, the launch state, the navigation events'
// counters) are accessed through std::atomic_ref (NavCore_Load and
// NavCore_Store); the rest is written before the threads start or only on
// the window thread.
#pragma once

#include <cstdint>

#include "common/query_cursor.h"
#include "core/base_api.h"
#include "kit/point_list.h"
#include "outside/camera/camera_api.h"
#include "outside/tts/tts_api.h"
#include "panel/oprt_api.h"
#include "platform/win_types.h"
#include "shell/context/shell_services.h"
#include "shell/shell_api.h"
#include "windows/show_value/show_value_api.h"

struct GpsLinkState;
struct PlugBusHost;
struct NavCoreContext;
struct RouteWaitState;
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
// The GPS sources the port line names (ShellSettings::sourceName).
inline constexpr char kGpsSourceSerial[] = "QX_GPS_01";
inline constexpr char kGpsSourceNetwork[] = "QX_NET_01";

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
  // Where the pointer went down on the map: an up more than kClickSlop
  // pixels away in either axis ends a drag, never a click.
  int32_t downX, downY;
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
  ShowValueParams splash;  // the loading splash (shell/display/splash.h)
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
  kit::PointList homes;  // "MyHome", loaded on first use (shell/places/homes.h)
  int32_t homesChanged;  // bumped after each rewrite of "MyHome"
  // The home overlay's own copy of "MyHome" (render thread only) and the
  // homesChanged value it was read at, plus one (0: not read yet).
  kit::PointList homeOverlay;
  int32_t homeOverlayRead;
  MapCursorFrame cursorFrame;  // the frame the map cursor was last put into (shell/events/map_paint.h)
  // The program to start at exit (empty: none): written by the button
  // commands on the window thread, read by the worker, which asks to quit
  // once it is set, and by the shutdown.
  WCHAR startAtExit[MAX_PATH];
  // The host's datum function (Set_wgtochina_Func_Address), which
  // datumCaller passes the words on to; written on the window thread, read
  // atomically by the threads that convert fixes.
  HostDatumFn hostDatum;
  // What the navigation events keep between them (shell/events/guide_events.h),
  // atomic words of the core's navigation and planning threads: the route
  // calculation's progress (0 to 100, 0 while none runs), the user warning
  // point whose zone the car is in (-1 none), the fixes in a row over the
  // speed limit.
  int32_t planProgress;
  int32_t warnPoint;
  int32_t overSpeedFixes;
  // The thread running a command that came over the network link (0: none),
  // written around the link's button run: what that thread runs meanwhile
  // never starts a program (NavCore_FromLink).
  DWORD linkCommandThread;
  // The last track file told to the user as damaged (window thread): a file
  // asked for again (by the link, say) is not told again.
  char trackDamageTold[sizeof(DisplayBlock::tripPath)];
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
  RouteWaitState* routeWait;  // the route calculation's wait picture (shell/events/route_wait.h)
  // The camera library's SmartRoavel_Set_Camera_Func while it is bound
  // (shell/gps/camera_link.h): bound on the worker, read atomically by the
  // window and render threads.
  CameraSetFuncFn cameraSetFunc;
  // The text-to-speech library's TTS_Set__LANGUAGE and TTS_Set__ROLE while
  // it is bound (null otherwise), taken at its binding.
  TtsSetLanguageFn ttsSetLanguage;
  TtsSetRoleFn ttsSetRole;
  // What the layers below call of the layers above them, installed by the
  // composition root at start (shell/context/shell_services.h).
  ShellServices services;
};

// The context of the process, or null.
NavCoreContext* NavCore_Global();
// Makes `context` the process's (null: none); the composition root's, as
// it makes and frees the context.
void NavCore_SetGlobal(NavCoreContext* context);

// Reads and writes of the words other threads share.
int32_t NavCore_Load(const int32_t& word);
void NavCore_Store(int32_t& word, int32_t value);
// The ready flag is -1 (the pointer, key, timer and paint exports act).
bool NavCore_Running(const NavCoreContext* context);
// The map is open: the core's records, a current map and the main view.
bool NavCore_MapOpen(const NavCoreContext* context);
// The program to start at exit (empty: none); filled by button commands.
WCHAR* NavCore_StartAtExitPath(NavCoreContext* context);
// This thread is running a command that came over the network link.
bool NavCore_FromLink(const NavCoreContext* context);
// Marks this thread as running a command from the link, and unmarks it:
// meanwhile the commands it runs start no program.
void NavCore_EnterLinkCommand(NavCoreContext* context);
void NavCore_LeaveLinkCommand(NavCoreContext* context);
// The map's code page is a Chinese one (936 or 952): the shell's own texts
// on the road-name line are then Chinese.
bool NavCore_ChineseCodePage(const NavCoreContext* context);
