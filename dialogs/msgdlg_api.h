// The dialog library's chief header: what Load_RoavelMsgDlg_A hands to the
// shell (MsgDlgHandle with its four operations, MsgDlgOps), the host record
// the shell fills with its callbacks and both sides use for the dialog code,
// the resume flag, the edit text and the results (MsgDlgHostContext), the
// result row of the search dialogs (ResultRow) and the dialog codes with
// their arithmetic.
//
// The host record holds pointers, so its size follows the pointer size: the
// shell, the plug-ins and this library reach its fields by name, in the
// device's order; the text fields keep their sizes. ResultRow has no
// pointer and keeps its 112-byte layout.
//
// Threads: every operation runs on the host's window thread, except the
// timer operation, which may be called from any thread (the shell's worker):
// off the window thread it only posts the step to the dialog window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/query_cursor.h"
#include "core/base_api.h"
#include "platform/win_types.h"

struct MsgDlgHandle;
struct SpeechRecognizer;  // the shell's speech-recognition binding

// Dialog codes: one integer selects the dialog to open.
enum MsgDlgCode : int32_t {
  MSGDLG_RECENT = 4,             // recent destinations
  MSGDLG_FAVOURITES = 5,         // favourites query (also 138)
  MSGDLG_NEARBY_INDEX = 6,       // the code after Load
  MSGDLG_NEARBY_FIRST = 7,       // nearby POI 7 to 135 (category = code - 7)
  MSGDLG_NEARBY_LAST = 135,
  MSGDLG_ADDRESS_INDEX = 136,
  MSGDLG_SELECT_MAP = 137,
  MSGDLG_FAVOURITES_TAB = 138,
  MSGDLG_NAME_FIRST = 146,       // name query 146 to 274 (category = code - 146)
  MSGDLG_NAME_LAST = 274,
  MSGDLG_ROAD = 275,
  MSGDLG_ROAD_CROSS = 289,
  MSGDLG_ROAD_CROSS2 = 290,
  MSGDLG_FAVOURITE_ADD = 291,
  MSGDLG_FAVOURITE_ADD_ALIAS = 297,  // shown as 291
  MSGDLG_FAVOURITE_MENU = 296,
  MSGDLG_TRACKS = 304,
  MSGDLG_DEALER_LIST_FIRST = 306,    // 306, 316, ... 656
  MSGDLG_DEALER_DETAIL_FIRST = 308,  // 308, 318, ... 658
  MSGDLG_DEALER_LAST = 658,
  MSGDLG_HOUSE_NUMBER = 2705,
  MSGDLG_POST_MAP = 2706,
  MSGDLG_PLUGIN_SEARCH = 2807,
  MSGDLG_VOICE_FIRST = 10000,        // voice variants of a dialog
  MSGDLG_VOICE_LAST = 19999,
};
inline constexpr int32_t kMsgDlgDealerStep = 10;
inline constexpr int32_t kMsgDlgDealerCategories = 36;
inline constexpr int32_t kMsgDlgShellCodeLow = 2807;   // codes outside 2807..4807 are the shell's
inline constexpr int32_t kMsgDlgShellCodeHigh = 4807;

// The name query of a category of the address index ("TxIndex" row n).
inline int32_t MsgDlg_NameQueryCode(int32_t category) { return MSGDLG_NAME_FIRST + category; }
// The nearby list of a category.
inline int32_t MsgDlg_NearbyCode(int32_t category) { return MSGDLG_NEARBY_FIRST + category; }
// The dealer list and detail of a category (0 to 35).
inline int32_t MsgDlg_DealerListCode(int32_t category) {
  return MSGDLG_DEALER_LIST_FIRST + kMsgDlgDealerStep * category;
}
inline int32_t MsgDlg_DealerDetailCode(int32_t category) {
  return MSGDLG_DEALER_DETAIL_FIRST + kMsgDlgDealerStep * category;
}
// The dealer category of a list or detail code, -1 for another code.
inline int32_t MsgDlg_DealerCategory(int32_t code) {
  for (int32_t first : {MSGDLG_DEALER_LIST_FIRST, MSGDLG_DEALER_DETAIL_FIRST}) {
    const int32_t n = code - first;
    if (n >= 0 && n % kMsgDlgDealerStep == 0 && n / kMsgDlgDealerStep < kMsgDlgDealerCategories)
      return n / kMsgDlgDealerStep;
  }
  return -1;
}
inline bool MsgDlg_IsVoiceCode(int32_t code) {
  return code >= MSGDLG_VOICE_FIRST && code <= MSGDLG_VOICE_LAST;
}
// A code the shell opens (the plug-ins' search list and codes up to 4807 are not).
inline bool MsgDlg_IsShellCode(int32_t code) {
  return code < kMsgDlgShellCodeLow || code > kMsgDlgShellCodeHigh;
}
// The code a dialog shows for the code it was opened with.
inline int32_t MsgDlg_ShownCode(int32_t code) {
  return code == MSGDLG_FAVOURITE_ADD_ALIAS ? MSGDLG_FAVOURITE_ADD : code;
}

// DoModal's results.
inline constexpr int32_t kMsgDlgAccepted = 1;
inline constexpr int32_t kMsgDlgClosed = 2;

// Events of the draw hook around a dialog's painting.
enum MsgDlgDrawEvent : int32_t {
  MSGDLG_DRAW_BEGIN = 1,
  MSGDLG_DRAW_END = 2,  // just before the copy to the window
  MSGDLG_DRAW_BEGIN2 = 3,
  MSGDLG_DRAW_AFTER_BACKGROUND = 4,
  MSGDLG_DRAW_BEFORE_PAGE_BUTTON = 5,
  MSGDLG_DRAW_AFTER_PAGE_BUTTON = 6,
  MSGDLG_DRAW_BEFORE_LIST = 7,
  MSGDLG_DRAW_AFTER_LIST = 8,
  MSGDLG_DRAW_LIST_EVENT = 9,
  MSGDLG_DRAW_BEFORE_CELL = 10,
  MSGDLG_DRAW_AFTER_CELL = 11,
};

// Callbacks the shell writes into the host record.
typedef int32_t (*MsgDlgSpeakFn)(void* context, int32_t restart, int32_t priority, const char* text,
                                 int32_t promptIndex);
typedef int32_t (*MsgDlgPlaceChosenFn)(void* context);
// A plug-in search's row: (feature id, or -2 for a plain row; text; x, y in
// map units) -> 1 to go on, 0 to stop.
typedef int32_t (*MsgDlgPlugRowFn)(int32_t featureId, const char* text, float x, float y);
// (user value, key text or null to stop, row callback or null).
typedef int32_t (*MsgDlgPlugSearchFn)(intptr_t userValue, const char* key, MsgDlgPlugRowFn row);
typedef int32_t (*MsgDlgEndHookFn)(int32_t result, int32_t dialogCode);
typedef intptr_t (*MsgDlgServiceFn)(int32_t code, intptr_t argument);
typedef int32_t (*MsgDlgDrawHookFn)(int32_t event, HDC dc, void* object, intptr_t zero1,
                                    intptr_t zero2);

inline constexpr int32_t kMsgDlgResultChars = 64;     // of resultText, its zero included
inline constexpr int32_t kMsgDlgAreaTextSize = 256;
inline constexpr int32_t kMsgDlgPlugLayoutSize = 32;
inline constexpr int32_t kMsgDlgRoadNameSize = 64;
inline constexpr char kMsgDlgPlugLayoutDefault[] = "RoavelQueryBus_A";
inline constexpr int32_t kServiceOprtShared = 32830;  // serviceLookup: the panel's OprtShared

// Shared by the shell, this library and (through the shell's service codes)
// the plug-ins; zeroed by Load. "shell" marks what the shell writes.
struct MsgDlgHostContext {
  HINSTANCE instance;   // load: every window of the library
  HMODULE module;       // shell: the loaded library
  int32_t plusKey;      // shell: a key-down of this code types '+' into the focused edit
  RECT dialogRect;      // the dialog window's place (screen); empty: the map window's
  HWND dialogWindow;    // the open dialog window, null when none
  int32_t dialogCode;   // the dialog on screen; 6 after Load
  float viewPointX;     // map point of the view's reference point at the first open
  float viewPointY;
  int32_t resumeFlag;      // shell: 1 or more reopens lastDialogCode with its text and row
  int32_t lastDialogCode;  // at the last accept or close
  WCHAR resultText[kMsgDlgResultChars];  // the first edit's text at accept
  uint8_t reserved1[128];
  int32_t resultRow;    // the list's selection at accept, 0 when none
  int32_t resultItem;   // a chosen tab value, or go-to-map button value + 10000
  int32_t resultData;   // the second value that belongs to resultItem
  int32_t searchWord;   // its address is the user value of every core search
  MsgDlgHandle* ownerHandle;  // the search callbacks reach the library through it
  MsgDlgSpeakFn speak;                // shell
  QueryOpenFn mapListOpen;            // shell: the place query engine
  QueryCloseFn mapListClose;
  QueryLocateFn mapListSelect;
  QueryRunFn mapListEnumerate;
  QuerySeekIndexFn mapListFindCode;
  MsgDlgPlaceChosenFn onMapChosen;      // shell
  MsgDlgPlaceChosenFn onPostMapChosen;  // shell
  QueryCursor* currentMap;              // shell: its current place
  int32_t chosenRegionCode;             // the region code of a chosen row
  char chosenAreaText[kMsgDlgAreaTextSize];  // and its area text
  char chosenRoadName[kMsgDlgRoadNameSize];  // the road of the last road row shown (house numbers)
  int32_t plugChosenRow;                // the plug-in search's chosen row, -1 none
  intptr_t plugUserValue;               // shell
  char plugLayoutName[kMsgDlgPlugLayoutSize];  // shell
  MsgDlgPlugSearchFn plugSearch;               // shell
  int32_t plugAddRecent;                       // shell: 0 or more keeps a chosen row as recent
  SpeechRecognizer** speechRecognizer;         // shell
  float* timeZone;      // shell: the panel's time-zone hours
  int32_t* twelveHour;  // shell: the panel's 12-hour flag
  int32_t* waveSwitch;  // shell: 0 or more plays button and list prompts
  MsgDlgEndHookFn onDialogEnd;     // shell: at the end of every DoModal
  MsgDlgServiceFn serviceLookup;   // shell: its service function
  int32_t openedByShell;           // 1 when DoModal had a shell's code
  MsgDlgDrawHookFn drawHook;       // shell: around the dialogs' painting
  uint8_t reserved2[8];
};
static_assert(sizeof(MsgDlgHostContext::resultText) == 128);
static_assert(sizeof(MsgDlgHostContext::chosenAreaText) == 256);
static_assert(sizeof(MsgDlgHostContext::plugLayoutName) == 32);

// The library's four operations, slot n at index n.
struct MsgDlgOps {
  int32_t (*MsgDlgA_ReloadSkin)(void);                                     // 0
  int32_t (*MsgDlgA_DoModal)(MsgDlgHandle* handle, int32_t code);          // 1
  int32_t (*MsgDlgA_Stub)(void);                                           // 2
  int32_t (*MsgDlgA_OnTimer)(intptr_t a, intptr_t b, intptr_t c, intptr_t d);  // 3
};
static_assert(sizeof(MsgDlgOps) == 4 * sizeof(void*));

// The load handle, allocated by Load_RoavelMsgDlg_A, freed by Exit_RoavelMsgDlg_A.
struct MsgDlgHandle {
  HINSTANCE instance;         // Load's second argument
  MsgDlgHostContext* host;
  MsgDlgOps* ops;
  BaseApiRecord* core;
};
static_assert(sizeof(MsgDlgHandle) == 4 * sizeof(void*));

// One result row of a search dialog (112 bytes).
inline constexpr int32_t kResultRowTextSize = 78;
inline constexpr int32_t kResultRowTextMax = 77;  // bytes of text
struct ResultRow {
  float distance;  // km from the reference point; -1.0 until computed
  float x;         // map units
  float y;
  int32_t extra;   // feature id (top byte: layer - 100), map code, -1 for a fixed place
  char text[kResultRowTextSize];  // map code page text, at most 77 bytes and a zero
  uint8_t region[3];              // region code, 0xFF bytes when none
  uint8_t marker;                 // 0xFF
  int32_t matchPosition;  // byte offset of the match, -1 none
  int32_t nameLength;     // bytes of the name
  int32_t areaPending;    // 1 while the area names are still to be appended; -1 in a reset table
};
static_assert(sizeof(ResultRow) == 112);
static_assert(offsetof(ResultRow, text) == 16);
static_assert(offsetof(ResultRow, region) == 94);
static_assert(offsetof(ResultRow, matchPosition) == 100);

// The exports, as the binder looks them up by name.
typedef MsgDlgHandle* (*LoadRoavelMsgDlgAFn)(BaseApiRecord* core, HINSTANCE instance);
typedef int32_t (*ExitRoavelMsgDlgAFn)(MsgDlgHandle* handle);
