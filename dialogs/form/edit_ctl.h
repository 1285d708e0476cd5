// The dialogs' text fields: a wrapper of the edit window ("Roavel_Edit", a
// subclass of the system's "Edit" that passes every message on) with an own
// buffer for right-to-left text: at code page 1256 the dialog keeps the
// text itself, a placeholder space last, and the core draws it into the
// window; elsewhere the window keeps the text.
//
// Threads: the window thread. Records live from Load to Exit; the windows
// only during a DoModal.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

inline constexpr WCHAR kEditClass[] = u"Roavel_Edit";
inline constexpr int32_t kEditFirstId = 1001;

EditCtl* EditCtl_Create(MsgDlgHandle* owner);
void EditCtl_Free(EditCtl* edit);
void EditCtl_Show(EditCtl* edit);
int32_t EditCtl_Hide(EditCtl* edit);
bool EditCtl_Visible(const EditCtl* edit);
// At most min(max, 128) - 1 characters of the text, as 8-bit map text;
// returns the length (at 1256 the clamped max).
int32_t EditCtl_GetTextAnsi(EditCtl* edit, char* out, int32_t max);
// The same in UTF-16.
int32_t EditCtl_GetTextWide(EditCtl* edit, WCHAR* out, int32_t max);
// Sets the text and puts the caret at its end (before a last space).
int32_t EditCtl_SetTextWide(EditCtl* edit, const WCHAR* text);
// Code page 1256: a typed character into the own buffer before its
// placeholder, backspace deletes the one before it.
int32_t EditCtl_OnCharOwn(EditCtl* edit, const MSG* message);
void EditCtl_Clear(EditCtl* edit);
bool EditCtl_HasFocus(const EditCtl* edit);
LRESULT EditCtl_Send(EditCtl* edit, UINT message, WPARAM wParam, LPARAM lParam);

// The procedure of "Roavel_Edit" and its registration from the system's
// class information (false when "Edit" is unknown).
bool EditClass_Register(HINSTANCE instance);
void EditClass_Unregister(HINSTANCE instance);
LRESULT EditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
