// The generic message window: a small modal window of one background image
// and up to 16 image buttons, all described by a text layout ("<path>.T":
// "All" x, y, width, height; "Btn_..." image, id, key code, x, y, width,
// height; "Bmp_File" the background, beside the layout in its folder or
// package), that returns the id of the button pressed by pen or by key.
// The dialogs ask their confirmation questions with it, and the shell its
// own.
//
// Threads: the caller's window thread; its message loop nests inside the
// caller's. One window at a time in the process (a second call while one
// shows returns -1). While it shows, pen input for other windows is held
// back (the window is modal); a quit closes it and is passed on to the loop
// around it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

inline constexpr int32_t kMsgWndButtons = 16;
inline constexpr int32_t kMsgWndLayoutBytes = 2048;
inline constexpr WCHAR kMsgWndClass[] = u"RoavelGenMsgWnd";

// The id of the button pressed, or -1 when the layout cannot be read (a
// missing file, no "Bmp_File", a background that does not load) or the
// window closes without a choice. The window that had the keyboard focus
// has it again afterwards.
int32_t GenMsgWnd_DoModal(HINSTANCE instance, HWND parent, const char* layout, intptr_t unused);

// What a layout text holds (for tests of its parsing); at most 16 buttons.
struct MsgWndButtonEntry {
  char image[64];
  int32_t id;
  int32_t key;
  RECT rect;
};
struct MsgWndLayoutEntries {
  RECT all;
  int32_t buttonCount;
  MsgWndButtonEntry buttons[kMsgWndButtons];
  char background[64];  // empty: no "Bmp_File"
};
// Parses the layout text in place.
void GenMsgWnd_ParseLayout(char* text, MsgWndLayoutEntries* entries);
