// The system's "Edit" window class: a one-line text field. It keeps its
// text as the window text, a caret with a selection, and a font; it takes
// typed characters (WM_CHAR: printable ones replace the selection, 8 deletes
// backwards) and the caret keys (left, right, home, end, delete), a pen tap
// focuses it and places the caret, and it paints itself in the colours and
// brush its parent answers to WM_CTLCOLOREDIT (white and black without),
// scrolled so that the caret stays in view. The caret is drawn while the
// field has the focus. Libraries subclass it through GetClassInfoW and
// CallWindowProcW as on the device.
//
// Threads: the window's own thread, as every window procedure.
#pragma once

#include "platform/win_window.h"

// Edit styles.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u  // kept; the field shows one line
#define ES_AUTOHSCROLL 0x0080u

#define WM_SETFONT 0x0030u  // wParam: the font; lParam: redraw
#define WM_GETFONT 0x0031u
#define WM_CTLCOLOREDIT 0x0133u  // to the parent: wParam the DC, lParam the field; answer a brush

// EM_GETSEL: the selection's start and end (low and high word), also stored
// at the DWORDs wParam and lParam point to when given. EM_SETSEL: start in
// wParam, end in lParam (-1: the end of the text), clamped to the text; a
// start of -1 leaves a caret at the end of the selection.
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u

#define VK_HOME 0x24u
#define VK_END 0x23u
#define VK_DELETE 0x2Eu

// The class's window procedure (for tests; windows are made by class name).
PLATFORM_API LRESULT Platform_EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
