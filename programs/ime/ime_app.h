// The input-method program: one hidden top-level window ("MyRoavelImeWnd"
// of class "MyRoavelImeWndCls_Exe") with a soft keyboard and a handwriting
// pad, attached by the dialog library to an edit window that receives the
// characters (ime_api.h). One instance runs at a time.
//
// Threads: the window thread runs everything but recognition; after each
// pen-up one pen-up thread waits "Pen_Wait_Time" for more strokes, then
// recognises the character and sends the best candidate. The strokes and
// the candidates are shared by the two under one lock; the pen-up wait word
// is atomic. The shared block is the dialog library's view: the program
// writes it, the dialog library writes only the requested layout name.
#pragma once

#include "platform/platform.h"

namespace ime {

// The program: 0 when another instance runs (its block untouched) or the
// window cannot be made; else the quit code of the message loop.
int ImeApp_Main(HINSTANCE instance);

}  // namespace ime
