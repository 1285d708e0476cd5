// The operator panel's chief header: what Load_RoavelOprtA hands to the shell
// and what the shell, the dialogs, the window libraries and the plug-ins read
// and change in place. The panel's load handle (OprtHandle), its shared
// record (OprtShared), its 34 operations (OprtOps), the page table with its
// page and button records (OprtPage, OprtButton), the parts of a button
// command (CommandParts), the named bar (OprtBar), the route-point records,
// and the codes of the event callback the shell stores in OprtShared.
//
// Records that hold pointers or handles keep the field order the panel's
// peers know and are reached by field name; their size follows the pointer
// size. Records without pointers keep their byte layout, checked below.
//
// Threads: every operation runs on the host's window thread. OprtShared has
// no lock: blendFloor, skipPaint and pluginBusy are plain words that the
// shell polls; pluginBusy is written by the plug-ins and read through
// std::atomic_ref.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

struct BmpFont;           // the bitmap-strip font of common/
struct QueryCursor;       // the shell's place-query record
struct SpeechRecognizer;  // the shell's speech-recognition binding
struct OprtButton;
struct OprtHandle;

namespace kit {
struct DibHeader;
struct MsgRecord;
}  // namespace kit

constexpr int32_t kOprtPages = 128;
constexpr int32_t kOprtButtons = 48;
constexpr int32_t kOprtCommandSize = 96;    // command texts hold at most 95 characters
constexpr int32_t kOprtSoundSize = 8;       // sound names hold at most 7 characters
constexpr int32_t kOprtPathSize = 128;      // skin prefix, user folder
constexpr int32_t kOprtEffectTextSize = 64;
constexpr int32_t kOprtGlyphFonts = 36;     // "RoavelOprt_Bmp" + '0'..'9', 'A'..'Z'
constexpr int32_t kOprtStartSlots = 4;
constexpr int32_t kOprtVariableSlots = 24;
constexpr int32_t kOprtKeptSlots = 8;
constexpr int32_t kOprtStopMarkers = 10;
constexpr int32_t kOprtRoutePoints = 12;    // start, destination, stops 1 to 10
constexpr int32_t kOprtRouteTypes = 6;
constexpr int32_t kOprtOpsSlots = 34;

// Pages with a meaning of their own.
constexpr int32_t kOprtCommonPage = 0;     // drawn and hit-tested on every page
constexpr int32_t kOprtMapPage = 32;       // the map page, while no page is shown
constexpr int32_t kOprtRoadsPage = 33;     // alternative roads
constexpr int32_t kOprtCursorPage = 34;    // the map-cursor page

// Target page codes beside the page numbers 1 to 127 (Oprt_GoToPage and the
// target page of a button).
constexpr int32_t kOprtStay = -30000;          // with 32: nothing changes
constexpr int32_t kOprtBackFromCursor = -34;   // back to the page page 34 was opened from
constexpr int32_t kOprtStartSlotCode = 10000;  // + k, k 0 to 3: the page of start slot k
constexpr int32_t kOprtVariableSlotCode = 10100;  // + k, k 0 to 23
constexpr int32_t kOprtKeptSlotUnit = 1000000;    // N x unit + f x 1000 + g, N 1 to 8
constexpr int32_t kOprtKeptSlotRecall = 999;      // f = 999: go to the page kept in slot N

// Codes of OprtEventHook: fn(code, a, b, 0, 0).
enum OprtEventCode : int32_t {
  OPRTEV_PRESS = 1,          // a = page << 16 | button; result above 0: the shell handled it
  OPRTEV_AFTER_PRESS = 2,    // as 1; result ignored
  OPRTEV_COMMAND = 3,        // a = command text; result above 0: the shell handled it
  OPRTEV_AFTER_COMMAND = 4,  // as 3; result ignored
  OPRTEV_PAGE_CHANGING = 5,  // a = old page << 16 | old button, b = new code << 16 | new button
  OPRTEV_PAGE_CHANGED = 6,   // as 5
  OPRTEV_PAINT_BEGIN = 7,    // a = DC, b = address of the scale (double)
  OPRTEV_PAINT_END = 8,      // as 7
  OPRTEV_HIT_TEST = 9,       // a = OprtButton*, b = address of the POINT; above 0 is a hit, 1 presses
};

// Packs a page and a button into an event word, 16 bits each.
inline intptr_t Oprt_EventWord(int32_t page, int32_t button) {
  return static_cast<intptr_t>(static_cast<int32_t>(
      (static_cast<uint32_t>(page) << 16) | (static_cast<uint32_t>(button) & 0xFFFFu)));
}

// Callbacks the shell writes into OprtShared.
typedef intptr_t (*OprtEventHookFn)(int32_t code, intptr_t a, intptr_t b, intptr_t c,
                                    intptr_t d);
// Speak request: (context or null, flush, code, text, prompt index or -1);
// a text of "####" and a path plays that wave file.
typedef int32_t (*OprtSpeakFn)(void* context, int32_t flush, int32_t code, const char* text,
                               int32_t promptIndex);
typedef int32_t (*OprtQueryOpenFn)(int32_t* count, QueryCursor** cursor);
typedef int32_t (*OprtQueryCloseFn)(QueryCursor** cursor);
typedef int32_t (*OprtQueryLocateFn)(QueryCursor* cursor, QueryCursor* destination);
// Replaces or appends one key line of a configuration file.
typedef int32_t (*OprtWriteCfgLineFn)(const char* key, const char* line);
typedef int32_t (*OprtSetCodePageFn)(int32_t codePage, int32_t region);
// Phase 1 before a button is drawn (result 2 skips it), -1 after.
typedef int32_t (*OprtButtonDrawHookFn)(HDC dc, int32_t phase, OprtButton* button);
// The shell's service function: (code, argument) -> a function, a record, a word or 0.
typedef intptr_t (*OprtServiceQueryFn)(int32_t code, intptr_t argument);
// The clock buttons' text and command, published for the dialogs.
typedef int32_t (*OprtDateTimeTextFn)(int32_t source, const char* name, char* text,
                                      BmpFont** font, int32_t* alignment);
typedef int32_t (*OprtDateTimeCommandFn)(int32_t ignored, const char* name, char* text);

// One button of a page. A button is live when its type is above 0, its
// enabled word 0 or more and its command not empty. An image is usable only
// when both its header and its bitmap are set.
struct OprtButton {
  RECT rect;                       // window pixels; right and bottom exclusive
  char command[kOprtCommandSize];  // the command text
  int32_t type;                    // <= 0 not live; hundreds 1: shaped by the image; % 100: 1 press,
                                   // 2 taken without focus, 3 drawn by a plug-in, other taken
  int32_t targetPage;              // a target page code
  int32_t targetButton;
  uint8_t hotKey;                  // virtual-key code that presses the button, 0 none
  char sound[kOprtSoundSize];      // wave name, at most 7 characters
  uint8_t unused[3];
  int32_t enabled;  // 1, or -1 disabled
  int32_t blend;    // blend mode of the button's image
  int32_t checked;  // 1 checked (state queries and plug-ins set it)
  kit::DibHeader* normalImage;    // "_U"
  kit::DibHeader* pressedImage;   // "_D"
  kit::DibHeader* disabledImage;  // "_Disab"
  kit::DibHeader* focusImage;     // "_F"
  HBITMAP normalBitmap;
  HBITMAP pressedBitmap;
  HBITMAP disabledBitmap;
  HBITMAP focusBitmap;
  int16_t scrollMode;  // -1 none
  int16_t scrollSpeed;
};
// The fields before the images keep the device's offsets.
static_assert(offsetof(OprtButton, command) == 16);
static_assert(offsetof(OprtButton, type) == 112);
static_assert(offsetof(OprtButton, targetPage) == 116);
static_assert(offsetof(OprtButton, targetButton) == 120);
static_assert(offsetof(OprtButton, hotKey) == 124);
static_assert(offsetof(OprtButton, sound) == 125);
static_assert(offsetof(OprtButton, enabled) == 136);
static_assert(offsetof(OprtButton, blend) == 140);
static_assert(offsetof(OprtButton, checked) == 144);

// One page of 48 buttons.
struct OprtPage {
  int32_t imageState;       // 1 images loaded, -1 not loaded
  int32_t autoPage;         // auto-press page
  int32_t autoButton;       // auto-press button
  int32_t autoCounter;      // auto-press tick counter
  int32_t autoPeriod;       // auto-press period in timer ticks, -1 none
  int32_t captionSize;      // description value 1 (16)
  int32_t value3;           // description value 3 (600); stored, not used
  COLORREF captionColour;   // white by default
  COLORREF focusCaptionColour;  // red by default
  int32_t keyBack;          // description value 4: focus back, or up
  int32_t keyOn;            // value 5: focus on, or down
  int32_t keyPress;         // value 6: press the focused button
  int32_t keyLeft;          // value 7
  int32_t keyRight;         // value 8
  int32_t defaultBlend;     // value 2: default blend mode of the page's buttons
  kit::DibHeader* image;    // page image "RoavelBtn_%s_U"
  HBITMAP bitmap;
  OprtButton buttons[kOprtButtons];
  int32_t showGisMsg;       // the page description's "Show_GisMsg" value
};
static_assert(offsetof(OprtPage, defaultBlend) == 56);

// One route type of the route-type commands (132 bytes).
struct RouteTypeEntry {
  char english[64];
  char gbk[64];  // GBK text
  int32_t type;  // 1 to 6
};
static_assert(sizeof(RouteTypeEntry) == 132);

// One route point kept by the panel (84 bytes).
struct RoutePointRecord {
  int32_t mapIndex;  // -1 none
  char region[32];   // region (map) name
  char name[32];     // point name; the destination's is saved as key "DSTNAME"
  float lon;
  float lat;
  float x;  // map units
  float y;
};
static_assert(sizeof(RoutePointRecord) == 84);
static_assert(offsetof(RoutePointRecord, lon) == 68);

// The place a query found, and the view centre saved around it (144 bytes).
struct QueryPointArea {
  char country[32];
  char city[32];
  char street[32];
  char houseNumber[16];
  char postcode[12];
  float savedLon;
  float savedLat;
  float savedX;
  float savedY;
  int32_t selector;  // -1 start, -2 destination, 1 to 10 stop number, 0 none
};
static_assert(sizeof(QueryPointArea) == 144);

// The page table's tail that survives a skin change (1,156 bytes).
struct OprtPageTail {
  QueryPointArea query;
  RoutePointRecord routePoints[kOprtRoutePoints];  // start, destination, stops 1 to 10
  int32_t replanRequest;                           // 0 at start
};
static_assert(sizeof(OprtPageTail) == 1156);
static_assert(offsetof(OprtPageTail, routePoints) == 144);
static_assert(offsetof(OprtPageTail, replanRequest) == 1152);

// What OprtShared::pageTable points at: the common button image, the 128
// pages and the tail.
struct OprtPageArea {
  kit::DibHeader* commonImage;  // "RoavelBtn_J_U"
  HBITMAP commonBitmap;
  OprtPage pages[kOprtPages];
  OprtPageTail tail;
  COLORREF focusFrameColour;  // key "RemoteCtlSelColor"
};

// The whole page table, allocated and zero-filled at load.
struct OprtPageTable {
  OprtHandle* owner;
  RouteTypeEntry routeTypes[kOprtRouteTypes];
  OprtPageArea area;
};

// The six parts of a button command text (584 bytes); each part keeps its
// leading marker.
struct CommandParts {
  char name[kOprtCommandSize];
  char animation[kOprtCommandSize];  // "^"
  char enable[kOprtCommandSize];     // "+" or "-"
  char jump[kOprtCommandSize];       // "#"
  char effect[kOprtCommandSize];     // "!"
  char freePart[kOprtCommandSize];   // "@", not read by the panel
  uint8_t unused[8];
};
static_assert(sizeof(CommandParts) == 584);
static_assert(offsetof(CommandParts, jump) == 288);
static_assert(offsetof(CommandParts, freePart) == 480);

// A named bar: an image with an optional text, a rectangle, the page on
// which it shows and the command a tap on it runs.
struct OprtBar {
  char command[32];  // tap command
  int32_t page;      // 0 every page, 32 the map page
  RECT rect;
  kit::DibHeader* image;
  kit::DibHeader* pressedImage;
  HBITMAP bitmap;
  HBITMAP pressedBitmap;
  int32_t textSize;     // pixels
  COLORREF textColour;  // 0x00BBGGRR
  BmpFont* font;        // the bar's strip font, or null
  int32_t blend;        // blend mode of the image
  int32_t hotKey;       // key code from the image description
  char text[128];
  RECT textRect;
  int32_t value;   // from the image description
  int32_t format;  // DrawText flags: 33, 36, 37 or 38
  int16_t scrollMode;  // -1 none
  int16_t scrollSpeed;
};

// A route marker strip: image, bitmap and height.
struct OprtMarker {
  kit::DibHeader* image;
  HBITMAP bitmap;
  int32_t height;
};

// The car's screen points, by view form; each form has a normal pair and a
// junction-view pair (carPointTable[form * 2 + pair]).
enum OprtCarForm : int32_t {
  OPRT_CAR_NORTH_2D = 0,
  OPRT_CAR_NORTH_3D = 1,
  OPRT_CAR_HEADING_2D = 2,
  OPRT_CAR_HEADING_3D = 3,
};
constexpr int32_t kOprtCarPairNormal = 0;
constexpr int32_t kOprtCarPairJunction = 1;

// The panel's shared record, one inside the library, zero-filled at load.
// "shell" marks what the shell writes; the rest is the panel's.
struct OprtShared {
  HMODULE panelModule;                 // shell: the loaded panel library
  HINSTANCE hostInstance;              // load, shell: the shell's instance handle
  char* skinPrefix;                    // load: the panel's 128-character skin prefix
  char userFolder[kOprtPathSize];      // shell: user configuration folder, backslash-terminated
  FrameHookFn drawMapCallback;         // shell: handed on to the core's view commands
  PaintHookFn paintOverlayCallback;    // shell: handed on to the core's view commands
  void* callbackPair;                  // shell: its {5001, context} pair
  int32_t currentPage;                 // 1 to 127, negative while the map page is shown
  int32_t focusedButton;               // 0 to 47
  OprtEventHookFn eventHook;           // shell
  OprtSpeakFn speak;                   // shell
  OprtQueryOpenFn queryOpen;           // shell
  OprtQueryCloseFn queryClose;         // shell
  OprtQueryLocateFn queryLocate;       // shell
  OprtWriteCfgLineFn writeHostCfgKey;  // shell: one line of the host program's .cfg file
  OprtSetCodePageFn setCodePage;       // shell: code page and region; reloads texts and skins
  OprtButtonDrawHookFn buttonDrawHook;  // shell
  QueryCursor* queryCursor;            // shell: the current place
  int32_t keyMode;     // arrow keys move 1 the map cursor (default), 2 the map
  int32_t cursorStep;  // pixels per arrow-key step of the map cursor (6)
  int32_t dragMode;    // 0 normal, 2 after "Zoom In Area"; the shell keeps its drag states here
  int32_t startPages[kOprtStartSlots];          // 1
  int32_t startButtons[kOprtStartSlots];        // 0
  int32_t variablePages[kOprtVariableSlots];    // 1
  int32_t variableButtons[kOprtVariableSlots];  // 0
  int32_t pageBeforeSimulation;
  int32_t buttonBeforeSimulation;
  int32_t noReloadRoutePage;  // key Page_NoReloadRoute (1)
  int32_t speedBarPresent;    // 1 when the skin has its imperial speed bar
  int32_t alertKind;          // shell: 0 none, 1 over the limit, 101, 102 cameras, 201 warning point
  int32_t alertLimit;         // shell: km/h
  int32_t onOverSpeed;        // 1
  int32_t onCameraSpeed;      // 1
  int32_t onCameraPeccancy;   // 1
  int32_t userDefWarnSpeed;
  int32_t highWayWarnSpeed;
  int32_t fastWayWarnSpeed;
  int32_t otherWayWarnSpeed;
  int32_t autoZoomCounter;    // -1 while automatic zoom is active, else ticks paused
  int32_t junctionViewState;  // 0, 1 normal; 2 the panel's junction view; 11 a plug-in's
  POINT carPoint;             // where the car is drawn now
  POINT carPointTable[8];     // [OprtCarForm * 2 + pair]
  int32_t pageCentreActive;   // 1 while a "PageMapCenter2DN_" page holds the view
  int32_t saved3DFlag;
  int32_t savedHeadingUp;
  POINT pageNorthPoints[4];   // copies of carPointTable[0..3] while pageCentreActive
  POINT pageHeadingPoints[4];  // copies of carPointTable[4..7]
  OprtPageArea* pageTable;    // load
  int32_t blendFloor;  // while non-zero images blend at least this much and the shell waits
  int32_t skipPaint;   // shell: 1 or 2 skips the shell's paint
  int32_t withTts;     // key With_TTS (1)
  int32_t ttsLanguage;  // key TTS_LANGUAGE_ID: 1 English
  int32_t ttsRole;      // language x 1000 + the speech library's role
  BmpFont* glyphFonts[kOprtGlyphFonts];
  float timeZoneHours;  // key T_diff; -10000.0 not set
  int32_t hour12;       // 1: 12-hour clock
  int32_t buttonSound;  // 0 or more plays button sounds, -1 silent
  SpeechRecognizer** speechRecognizer;  // shell
  char effectText[kOprtEffectTextSize];  // the "!" part of the last command split
  OprtServiceQueryFn serviceQuery;       // shell
  int32_t waypathType;
  int32_t waypathFogHeight;
  int32_t frameCounter;  // paint counter, 1 to 100,000
  OprtMarker startMarker;        // "P_StartEnd_S"
  OprtMarker destinationMarker;  // "P_StartEnd_D"
  OprtMarker stopMarkers[kOprtStopMarkers];  // "P_StartEnd_M1" to "P_StartEnd_M10"
  int32_t routeLineType;
  int32_t timerTicks;    // 0 to 1,000,000
  int32_t gpsFixSound;   // key Snd_Gps_A_V
  kit::DibHeader* pressImage;  // shown during a button's press flash
  HBITMAP pressBitmap;
  int32_t statBarRule;   // key Show_StatBar_NoRouteLine
  int32_t keptPages[kOprtKeptSlots];  // slots 1 to 8
  OprtDateTimeTextFn dateTimeText;         // load
  OprtDateTimeCommandFn dateTimeCommand;   // load
  int32_t showZoomZw;   // key Show_Zoom_ZW (1)
  int32_t pluginBusy;   // plug-ins: while above 0 the shell's worker waits
};

// The 34 operations, slot n at index n.
struct OprtOps {
  int32_t (*Oprt_OnTap)(int32_t keyFlags, int32_t x, int32_t y);              // 0
  int32_t (*Oprt_Reserved1)(void);                                            // 1
  int32_t (*Oprt_Init)(void);                                                 // 2
  void (*Oprt_OnTimer)(void);                                                 // 3
  OprtButton* (*Oprt_GetButton)(int32_t page, int32_t button);                // 4
  int32_t (*Oprt_SetCursorPoint)(int32_t flag, int32_t x, int32_t y);         // 5
  int32_t (*Oprt_Paint)(HDC dc, double scale);                                // 6
  int32_t (*Oprt_Reserved7)(void);                                            // 7
  int32_t (*Oprt_DrawNorthPointer)(HDC dc);                                   // 8
  int32_t (*Oprt_DrawStatBar)(HDC dc);                                        // 9
  int32_t (*Oprt_DrawStat2Bar)(HDC dc);                                       // 10
  int32_t (*Oprt_DrawNextTurn)(HDC dc);                                       // 11
  int32_t (*Oprt_RedrawButtons)(HDC dc);                                      // 12
  int32_t (*Oprt_DrawDistBar)(HDC dc);                                        // 13
  int32_t (*Oprt_OnKey)(const kit::MsgRecord* message);                       // 14
  int32_t (*Oprt_DrawMapCursor)(intptr_t ignored, HDC dc);                    // 15
  int32_t (*Oprt_GoToPage)(int32_t code, int32_t button);                     // 16
  int32_t (*Oprt_CheckPage)(void);                                            // 17
  int32_t (*Oprt_RunButton)(int32_t page, int32_t button, const char* text);  // 18
  int32_t (*Oprt_LoadUserCfg)(void);                                          // 19
  void (*Oprt_SetZoom)(double factor, intptr_t a, intptr_t b);                // 20
  int32_t (*Oprt_WriteCfgKey)(const char* key, const char* line);             // 21
  int32_t (*Oprt_WriteCfgKeys)(int32_t count, const char* const* keys,
                               const char* const* lines);                     // 22
  int32_t (*Oprt_SetDayNight)(int32_t digit);                                 // 23
  int32_t (*Oprt_SplitCommand)(const char* text, CommandParts* parts);        // 24
  void (*Oprt_ApplyEnableList)(const char* list, int32_t page, intptr_t ignored);  // 25
  int32_t (*Oprt_JumpByCondition)(char* list);                                // 26
  int32_t (*Oprt_DrawButton)(HDC dc, int32_t page, int32_t button);           // 27
  int32_t (*Oprt_DrawPage)(HDC dc, int32_t page);                             // 28
  int32_t (*Oprt_DrawImageRecord)(HDC dc, intptr_t ignored, OprtBar* bar);    // 29
  int32_t (*Oprt_LoadNamedBar)(const char* name, OprtBar* bar, int32_t page,
                               const char* command, int32_t fit);             // 30
  void (*Oprt_FreeNamedBar)(OprtBar* bar);                                    // 31
  int32_t (*Oprt_DrawScrolledImage)(HDC dc, const RECT* rect, int32_t mode, int32_t speed,
                                    const kit::DibHeader* image, HBITMAP bitmap,
                                    int32_t blend);                           // 32
  int32_t (*Oprt_SetDestName)(float lon, float lat, const char* name);        // 33
};
static_assert(sizeof(OprtOps) == kOprtOpsSlots * sizeof(void*));
static_assert(offsetof(OprtOps, Oprt_RunButton) == 18 * sizeof(void*));
static_assert(offsetof(OprtOps, Oprt_SetDestName) == 33 * sizeof(void*));

// The load handle, allocated by Load_RoavelOprtA and freed by Exit_RoavelOprtA.
struct OprtHandle {
  OprtShared* shared;
  OprtOps* ops;
  BaseApiRecord* base;  // the record passed to Load_RoavelOprtA
  void* showValue;      // the value-window library's handle once the panel showed a window
};
static_assert(sizeof(OprtHandle) == 4 * sizeof(void*));

// The exports of RoavelOprt_A_Dll, as the binder looks them up by name.
typedef OprtHandle* (*LoadRoavelOprtAFn)(BaseApiRecord* base, HINSTANCE hostInstance);
typedef int32_t (*ExitRoavelOprtAFn)(OprtHandle* handle);

// The speech language the panel keeps: English when its language is 1 or
// its role's thousands are 1 (a role of 1001 is English and female). The
// prompts are worded in it and the speech library speaks it.
constexpr int32_t kOprtSpeechEnglish = 1;
constexpr int32_t kOprtRolesPerLanguage = 1000;
inline bool Oprt_EnglishSpeech(const OprtShared* shared) {
  return shared && (shared->ttsLanguage == kOprtSpeechEnglish ||
                    shared->ttsRole / kOprtRolesPerLanguage == kOprtSpeechEnglish);
}
