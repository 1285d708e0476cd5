// The input-method program MyRoavelIM as the dialog library sees it: its
// window's class and title, the window commands it takes, and the shared
// block "RoavelImeState" through which the dialog library asks for a
// keyboard layout and sees whether the user is writing.
//
// The block is 19,540 bytes of shared memory (mode 0600, this user's); the
// program zero-fills it when it starts and owns every field but the
// requested layout name, which the dialog library writes. Integers are
// little-endian; texts are 8-bit and zero-terminated within their field.
//
// Threads and processes: the program writes the block on its window thread
// and the dialog library reads it on its own. No busy word guards it: the
// point count is one aligned 32-bit word, only a hint that the user is
// writing; the requested layout is written by the dialog library and echoed
// by the program once loaded, and a torn name fails the program's name
// check (Ime_ValidLayoutName), so the default layout is loaded instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/session_tag.h"

namespace ime {

inline constexpr WCHAR kWindowClass[] = u"MyRoavelImeWndCls_Exe";
inline constexpr WCHAR kWindowTitle[] = u"MyRoavelImeWnd";
inline constexpr WCHAR kProgramFile[] = u"MyRoavelIM.exe";
inline constexpr WCHAR kStateName[] = u"RoavelImeState";
inline constexpr size_t kStateSize = 19540;

// A named object of the input method as it is named in this process's
// session: `name`, followed by a dot and the session's tag inside a session
// (platform/session_tag.h). Each navigator on a desktop is a device of its
// own, with its own input method.
inline std::u16string InSession(const WCHAR* name) {
  std::u16string named = name;
  WCHAR tag[64] = {};
  if (Platform_SessionTag(tag, 64) > 0) named += u"." + std::u16string(tag);
  return named;
}

// The block's name as both sides map it, so that one navigator's input
// method never reads the layout another asked for, nor zeroes the block of
// one already running.
inline std::u16string StateName() { return InSession(kStateName); }

// WM_COMMAND ids (wParam compared whole).
inline constexpr WPARAM kCommandEnd = 40001;     // the program ends
inline constexpr WPARAM kCommandAttach = 40003;  // lParam: the edit window that takes the characters
// Message of a command key, to the program's own window (wParam, lParam: its numbers).
inline constexpr UINT kMessageCommandKey = 40002;

// Fields of the block the dialog library uses.
inline constexpr size_t kPointCountAt = 4808;      // int32: above 0 while the user writes
inline constexpr size_t kRequestedLayoutAt = 19472;  // the layout wanted, at most 15 characters
inline constexpr size_t kLayoutNameSize = 16;

// What the program sends the attached edit window: WM_CHAR with the
// character and lParam 1, then WM_KEYDOWN 0 with lParam 1. The edit window
// takes these two, and no other message, from the program's process.
inline constexpr UINT kMessagesToEdit[] = {0x0102u /* WM_CHAR */, 0x0100u /* WM_KEYDOWN */};

}  // namespace ime
