// The dialog library's own records: skin elements (layouts, edit
// descriptors, page buttons, skin buttons, cells), the per-dialog form with
// its focus ring and paint state, the common skin and the module that holds
// one of everything, the dialog kinds' operations, and the library's context
// record (g_dlg), the one place its state lives.
//
// Threads: the host's window thread; nothing here is shared with another
// thread except the timer's posted-step word and the switch's owner, which
// are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/strip_font.h"
#include "dialogs/msgdlg_api.h"
#include "dialogs/records/keyboard_cover.h"
#include "kit/list_ctl.h"
#include "kit/point_list.h"
#include "platform/platform.h"

struct VoicePicker;

namespace kit {
struct DibHeader;
struct PkgArchive;
}  // namespace kit

inline constexpr int32_t kDlgEdits = 2;
inline constexpr int32_t kDlgCells = 8;
inline constexpr int32_t kDlgRing = 16;
inline constexpr int32_t kSkinGoMapButtons = 16;
inline constexpr int32_t kSkinTabSlots = 32;
inline constexpr int32_t kEditOwnChars = 128;
inline constexpr int32_t kEditTextChars = 128;       // read at most 127 characters
inline constexpr int32_t kSkinTextFileBytes = 10240;  // layouts and text tables
inline constexpr int32_t kSkinRegionFileBytes = 1024;
inline constexpr int32_t kKeyboardNameSize = 16;
inline constexpr int32_t kWaveNameSize = 32;
inline constexpr int32_t kSkinPrefixSize = 256;
inline constexpr int32_t kTextTableRows = 64;
inline constexpr int32_t kTextTableField = 128;
inline constexpr int32_t kResultRowsRoom = 259;
inline constexpr int32_t kResultRowsKept = 256;
inline constexpr char kMsgDlgPackage[] = "ROAVEL_MSG_A.PKG";
inline constexpr UINT kDlgFormatLeft = 36;   // DrawText flags: one line, vertically centred
inline constexpr UINT kDlgFormatCentre = 37;
inline constexpr UINT kDlgFormatRight = 38;
inline constexpr COLORREF kSkinKeyColour = 0xFFFFFF;  // white is transparent in skin images
inline constexpr DWORD kDlgFlashMs = 100;

// A loaded image: its header (kit::DibHeader) and bitmap.
struct DlgImage {
  kit::DibHeader* header;
  HBITMAP bitmap;
};

struct DlgLayout {
  DlgImage background;
  COLORREF backColour;
  COLORREF textColour;
  RECT client;  // filled at every paint
};

struct EditCtl {
  MsgDlgHandle* owner;
  HWND window;  // made at each DoModal: ids 1001 and 1002
  RECT rect;
  WCHAR own[kEditOwnChars];  // the text at code page 1256, a placeholder space last
};

struct EditDesc {
  EditCtl* edit;
  RECT rect;
  COLORREF backColour;
  COLORREF textColour;
  HBRUSH brush;
  char keyboard[kKeyboardNameSize];  // the wanted keyboard layout
};

// A layout's previous or next page button: the list control's button (its
// headers and bitmaps: up, down, disabled; its click sound: the wave name)
// and the button's name.
struct PageButton {
  kit::ListCtlButton button;
  char name[16];
};

// A dialog's list: the core's list control and what its layout adds.
struct DlgList {
  kit::ListCtl list;
  COLORREF backColour;
  char onSelWave[kWaveNameSize];    // "OnSel_Wave"
  char onSelNoWave[kWaveNameSize];  // "OnSel_No_Wave"
};

struct SkinButton {
  char caption[128];  // map code page text
  RECT rect;
  RECT textRect;
  int32_t textSize;     // pixels, 0 the default size
  int32_t value400;     // read and kept
  BmpFont* font;        // the button's strip font, or null
  COLORREF normalColour;
  COLORREF pressedColour;
  int32_t blitMode;
  int32_t keyCode;      // the key that presses it, 0 none
  int32_t pressed;      // 1 pressed
  DlgImage up;
  DlgImage down;
  int32_t value1;
  int32_t value2;
  int32_t shown;        // -1 hidden, 0 or more shown
  int32_t myTab;        // tab index 0 to 31, -1 none
  int32_t nextTabKey;
  int32_t nextTab;
  int32_t lastTabKey;
  int32_t lastTab;
  char wave[kWaveNameSize];
  char name[64];
};

enum DlgCellKind : int32_t { kCellNone = 0, kCellKey = 1, kCellControl = 2 };

struct DlgCell {
  int32_t kind;
  DlgImage up;
  DlgImage down;
  DlgImage select;
  RECT rect;
  char name[32];
  int16_t display;  // 0, -1: no image; -2: the select image
  int16_t press;    // 1 up, -1 down
  int16_t key;      // the character a key cell types, or the control cell's action
  int16_t spare;
  char wave[kWaveNameSize];
  char variable[32];
};

struct DlgControl {
  int32_t kind;  // above 0: a text field that wants the keyboard
  HWND window;
  void* object;
};

struct DlgPaintState {
  HDC windowDc;  // of the paint in progress, null when none
  PAINTSTRUCT paint;
  HDC memoryDc;
  HGDIOBJ replaced;
  bool ownDc;
};

typedef int32_t (*DlgRepaintFn)(int32_t target);

struct DlgForm {
  int32_t paintedOnce;
  HWND window;
  EditCtl* primaryEdit;
  int32_t keyboardMode;  // layout key "First_ShowHideKB", 1 by default
  DlgCell cells[kDlgCells];
  EditDesc edits[kDlgEdits];
  MsgDlgHandle* owner;
  char savedKeyboard[kKeyboardNameSize];
  DlgPaintState paint;
  int32_t controlCount;
  int32_t focus;
  DlgControl ring[kDlgRing];
  DlgRepaintFn repaint;
  kit::ListCtl* currentList;
};

// The tabs and labels of every dialog.
struct CommonSkin {
  int32_t showTabs;
  int32_t nameCategory;  // the name query's category
  int32_t roadListFocus;
  SkinButton selectMap;
  SkinButton selectPoi;
  SkinButton selectFav;
  SkinButton selectRnt;
  SkinButton selectRds;
  SkinButton labMapName;
  SkinButton labRstNumb;
  SkinButton goMap[kSkinGoMapButtons];
  SkinButton* tabs[kSkinTabSlots];
};

struct MsgDlgModule {
  DlgForm mainForm;
  std::atomic<int32_t> switchFlag;
  std::atomic<DWORD> switchOwner;  // the thread in the switch
  HWND dialogWindow;
  DlgLayout layout;
  int32_t skinReload;  // -1: load at the next DoModal, 1 loaded
  bool skinLayoutFound;  // the common layout loaded with the skin (any of its files)
  int32_t result;      // of the DoModal running
  HFONT font;
  DlgList listTemplate;  // the common list layout every dialog's list starts from
  EditCtl* edits[kDlgEdits];
  PageButton prev;
  PageButton next;
  CommonSkin skin;
  int32_t keyboardShown;
  KeyboardCover keyboardCover;  // hidden while the first edit is covered
};

struct TextTableRow {
  char name[kTextTableField];
  char value[kTextTableField];
};
struct TextTable {
  int32_t count;
  TextTableRow rows[kTextTableRows];
};

struct MapListRow {
  char key[12];
  char caption[32];
  float lon;
  float lat;
};
struct MapListTable {
  int32_t count;
  MapListRow* rows;
};

// The words of the searches of the dialogs.
struct DlgSearchState {
  int32_t word0;  // -1 at every DoModal
  int32_t word1;
  char key[96];        // the normalised key of the current search
  char pinyinKey[96];  // the pinyin-initials key, empty when none
  char savedRoad[64];       // the road chosen in the crossing query's first step
  char crossPinyinKey[64];  // the crossing part's pinyin key, empty when none
  int32_t chosenRow;        // the dealer list's row the detail shows
};

// The dialog kinds, in the order their message handlers are asked.
enum DlgKindId : int32_t {
  kKindAddressIndex,
  kKindNearbyIndex,
  kKindFavQuery,
  kKindRoadName,
  kKindNearbyPoi,
  kKindRecent,
  kKindSelectMap,
  kKindTracks,
  kKindFavMenu,
  kKindFavEdit,
  kKindFavDelete,
  kKindDealerList,
  kKindDealerDetail,
  kKindHouseNumber,
  kKindPlugSearch,
  kDlgKinds,
  kKindNone = -1,
};

// A dialog kind's operations; a kind not built has none and its codes show
// the common skin alone. The seam through which the switch, the modal host
// and the timer step reach the dialogs above them: the library's load (the
// composition root, msgdlg_module.cpp) installs one table a kind in
// DlgGlobals::kinds.
struct DlgKindOps {
  // Makes the dialog for the code (its layout name given); null on failure.
  void* (*create)(MsgDlgHandle* handle, int32_t code, const char* layout, int32_t returnValue);
  void (*destroy)(void* dialog);
  // 0 when the dialog consumed the message.
  int32_t (*onMessage)(void* dialog, const MSG* message);
  // The timer step: above 0 when it ran; null for none.
  int32_t (*onTimer)(void* dialog);
  DlgForm* (*form)(void* dialog);
  // The dialog's list, or null.
  DlgList* (*list)(void* dialog);
  // Stops the dialog's running search or voice step; null for none.
  void (*stop)(void* dialog);
};

// The library's context record: one a process, zeroed by the exit. Every
// field belongs to the host's window thread (the thread that runs DoModal)
// unless its comment names another thread or a guard.
struct DlgGlobals {
  MsgDlgModule* module;
  MsgDlgHandle* handle;
  BaseApiRecord* core;
  SharedBlocks* shared;
  BaseApiTable* api;
  void* objects[kDlgKinds];            // the open dialog of each kind, null when closed
  const DlgKindOps* kinds[kDlgKinds];  // installed by the load
  MapListTable mapList;
  DlgSearchState search;
  HDC memoryDc;
  kit::PkgArchive* cache;
  bool skinDamageTold;  // a damaged skin package was told of
  // The skin package is there but is no package (refused whole: a count or
  // table its file does not hold); its path, empty while it is not.
  char skinRefused[kSkinPrefixSize];
  char prefix[kSkinPrefixSize];
  TextTable txIndex;
  TextTable txNearIndex;
  TextTable txRoads;
  kit::PointList recent;  // "RntAddr"
  bool recentOpen;
  bool recentDamageTold;  // a damaged "RntAddr" was told of (once a run)
  // A damaged dealer name or position file of category k was told of (bit
  // k; once a run).
  uint64_t dealerNamesTold;
  uint64_t dealerPositionsTold;
  ResultRow rows[kResultRowsRoom];
  HWND imeWindow;
  uint8_t* imeState;     // the input method's block while a search runs, else null
  HANDLE imeMapping;     // and its mapping
  WNDPROC systemEdit;    // the system's "Edit" procedure, under "Roavel_Edit" from load to exit
  int32_t tabTapBusy;    // busy word of the common skin's tabs: one tap handled at a time
  VoicePicker* hearing;  // the picker whose grammar the recogniser runs, null between runs
  int32_t timerBusy;     // busy word of the timer step
  int32_t timerTicks;
  int32_t timerPosted;  // a step posted to the window thread, not yet run (atomic_ref)
  // The run's window and its thread, read by timer calls from other threads
  // (atomic_ref): null and 0 while no DoModal runs.
  HWND timerWindow;
  DWORD windowThread;
  int32_t doModalDepth;
  char areaText[160];
};

extern DlgGlobals g_dlg;

// The private message that carries the timer step to the window thread.
inline constexpr UINT kMsgDlgTimerStep = WM_APP + 0x361;

// The current region map, null when none is open.
MapHandle Dlg_CurrentMap();
