// The list control: the owner-drawn, skinned list box of the dialogs and
// small windows. A page of row slots drawn from bitmaps, item texts of up to
// 127 characters, a selection, two paging buttons with a click sound and a
// flash, keys and pen taps, and hooks through which the owner draws around
// and inside the rows.
//
// The record lives in the owner's memory; the owner fills the skin fields
// (row rectangles, bitmaps, colours, font, keys, sounds) and keeps the
// bitmaps. The control paints into the DC it is given and only invalidates
// its window after a change.
//
// Threads: the owner's window thread. One busy flag for all lists of the
// deliverable guards painting: a paint that finds it set is refused, not
// delayed.
#pragma once

#include <cstdint>

#include "kit/code_page.h"
#include "platform/platform.h"

namespace kit {

struct DibHeader;
struct ListCtl;

inline constexpr int32_t kListItems = 258;      // items a list holds
inline constexpr int32_t kListItemSize = 128;   // bytes of an item: 127 characters and a zero
inline constexpr int32_t kListRows = 64;        // row slots of a page
inline constexpr int32_t kListClickSize = 64;   // bytes of a button's click-sound name
inline constexpr int32_t kListSoundDirSize = 128;
inline constexpr UINT kListDrawFlags = DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;  // 292
inline constexpr COLORREF kListKeyColour = 0x00FFFFFF;  // transparent in row and button bitmaps
inline constexpr DWORD kListFeedbackMs = 100;           // the click's and the flash's pause

// Paint events the paint hook hears.
enum ListPaintEvent : int32_t {
  kListBeforeRows = 0,
  kListAfterRows = 1,
  kListAfterRows2 = 2,
  kListAfterButtons = 3,
  kListBeforeRow = 7,  // before each row slot of the page, before its background
  kListAfterRow = 8,
};

// Owner-draw modes: which rows hand their state word to the text hook.
enum ListOwnerDrawMode : int32_t { kListStateSelectedRow = 0, kListStateEveryRow = 1 };

// A paging button. Its bitmaps are kept per state in the order 1 (normal),
// 2 (pressed), 0 (alternative).
struct ListCtlButton {
  HWND window;  // set by ListCtl_SetWindow
  RECT rect;    // window coordinates
  DibHeader* headers[3];
  HBITMAP bitmaps[3];
  int32_t state;  // negative hides the button; 0, 1 or 2 picks its bitmap (others count as 1)
  int32_t key;    // the key that presses it, -1 for none
  int32_t spare[2];
  char clickSound[kListClickSize];  // file name in the list's sound directory
};

// One row slot of a page.
struct ListCtlRow {
  RECT rect;
  DibHeader* headerNormal;
  DibHeader* headerSelected;
  HBITMAP bitmapNormal;
  HBITMAP bitmapSelected;
};

// The owner's paint hook: (event, list, DC, row index, 0); the result is not used.
typedef int32_t (*ListPaintHook)(int32_t event, ListCtl* list, HDC dc, int32_t row, intptr_t zero);
// The owner's item text drawer, called in place of the built-in drawing:
// (code page table, DC, the row's state word or null, item text, its
// length, text rectangle, DrawText flags, the owner's value, text colour);
// the result is not used.
typedef int32_t (*ListTextHook)(CodePageTable* table, HDC dc, uint16_t* state, const char* text,
                                int32_t length, RECT* rect, UINT flags, int32_t ownerValue,
                                COLORREF colour);

struct ListCtl {
  HWND window;
  int32_t spare0;
  RECT listRect;  // a tap inside it is taken
  int32_t rowBlitMode;     // Gfx_BlitToDC mode of the row backgrounds
  int32_t buttonBlitMode;  // and of the buttons
  int32_t keySpare[2];
  int32_t keyLineUp;    // -1 for none
  int32_t keyLineDown;  // -1 for none
  ListCtlButton pageUp;
  ListCtlButton pageDown;
  // Row backgrounds for rows whose slot has none.
  DibHeader* headerNormal;
  DibHeader* headerSelected;
  HBITMAP bitmapNormal;
  HBITMAP bitmapSelected;
  int32_t initWord;    // 1 after init
  int32_t ownerValue;  // handed to the text hook
  HFONT font;
  COLORREF textNormal;
  COLORREF textSelected;
  int32_t selected;
  int32_t anchor;  // the item whose page is shown
  int32_t count;
  char items[kListItems][kListItemSize];
  int32_t rowsPerPage;  // 0: not laid out (nothing is painted); more than 64 counts as 64
  // The item text rectangle of a row: (left + x0, top + y0, left + x1, top + y1).
  int32_t textX0;
  int32_t textY0;
  int32_t textX1;
  int32_t textY1;
  ListCtlRow rows[kListRows];  // row k of the page uses slot k
  UINT drawFlags;
  ListPaintHook paintHook;
  ListTextHook textHook;
  void* spareHooks[2];
  int32_t* soundSwitch;  // the owner's switch: negative silences the clicks
  char soundDir[kListSoundDirSize];  // prefix of the click-sound names
  int32_t ownerDrawMode;             // see ListOwnerDrawMode; other values: no row
  uint16_t rowStates[kListRows];     // kept for the text hook, zeroed when the page or selection changes
};

// A window message as the list takes it.
struct MsgRecord {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Window 0, no bitmaps or headers, state 1, key -1.
void ListBtn_Reset(ListCtlButton* button);
// The state's bitmap with white transparent (TransparentBlt) at the
// button's corner; nothing for a hidden button. Returns the state.
int32_t ListBtn_Draw(ListCtlButton* button, HDC dc);

// Window 0, key codes -1, both buttons reset, the list-wide normal
// background and the font cleared, selection, anchor, count and rows per
// page 0, row slots and state words zeroed, DrawText flags 292.
void ListCtl_Init(ListCtl* list);
// The text, cut to 127 characters, at the end. Returns the new count, -1
// when 258 items are held.
int32_t ListCtl_Add(ListCtl* list, const char* text);
// The text at the index (below 0: at 0; past the end: appended); a full
// list loses its last item. Returns the new count, -1 for an index above 257.
int32_t ListCtl_Insert(ListCtl* list, int32_t index, const char* text);
// The selected index, -1 when the list is empty.
int32_t ListCtl_GetSel(ListCtl* list);
// The item's text, null outside the list.
char* ListCtl_GetItem(ListCtl* list, int32_t index);
// Selects the index (past the end: the last item, -1 for an empty list;
// below 0: 0) and shows its page; returns the selection.
int32_t ListCtl_SetSel(ListCtl* list, int32_t index);
void ListCtl_Clear(ListCtl* list);
int32_t ListCtl_GetCount(ListCtl* list);
// Paints the page and the buttons; 0, or -1 when the list is not laid out
// or another list is painting.
int32_t ListCtl_Paint(CodePageTable* table, ListCtl* list, HDC dc);
// Click and flash of the button, then the next page: 1 when it moved, 0 when
// the list is on its last page (or not laid out).
int32_t ListCtl_PageDown(ListCtl* list);
int32_t ListCtl_PageUp(ListCtl* list);
// Keys (line and page keys) and pen taps (buttons, rows, the list's
// rectangle). 1 when the list took the message.
int32_t ListCtl_OnMessage(ListCtl* list, const MsgRecord* message);
// The list's and its buttons' window; returns the list.
ListCtl* ListCtl_SetWindow(ListCtl* list, HWND window);

// Parts of the above, for their own tests.
void ListCtl_PaintRows(CodePageTable* table, ListCtl* list, HDC dc);
void ListCtl_GotoPage(ListCtl* list, int32_t page);
// Shows the button pressed for a moment on the window.
void ListCtl_FlashButton(ListCtl* list, ListCtlButton* button);
// Plays the sound directory's file of that name, when sounds are on.
void ListCtl_PlayClick(ListCtl* list, const char* name);
// A button's bitmap into a DC with the given blit mode; the state, or -1
// when it has no bitmap.
int32_t ListBtn_Blit(ListCtlButton* button, HDC dc, int32_t mode);

}  // namespace kit
