// The input-method program: one hidden top-level window ("MyRoavelImeWnd"
// of class "MyRoavelImeWndCls_Exe") with a soft keyboard and a handwriting
// pad, attached by the dialog library to an edit window that receives the
// characters (ime_api.h). One instance runs at a time.
//
// Threads: the window thread runs everything but recognition; after each
// pen-up one pen-up thread waits "Pen_Wait_Time" for more strokes, then
// recognises the character and sends the best candidate. The strokes and
// the candidates are shared by the two under one lock; the pen-up wait word
// is atomic (ime_context.h names each field's guard). The shared block is
// the dialog library's view: the program writes it, the dialog library
// writes only the requested layout name.
//
// The files, from the records up (each calls only the ones before it):
//   ime_api.h, ime_layout, hwr  what the dialog library sees; layout texts
//                               parsed; the recognizer
//   ime_context.h               the context record, its threads and guards
//   ime_block                   the shared block: fields, mapping, publishing
//   ime_text, ime_target        8-bit texts and files; characters to the edit window
//   ime_pictures, ime_dictionary  the keyboard's pictures; the recognizer's dictionary
//   ime_keyboard                the layout in use, loaded and switched
//   ime_keys, ime_candidates    keys pressed and focused; candidates tapped and drawn
//   ime_pen_up, ime_pad         the pen-up thread; strokes on the pad
//   ime_paint, ime_window       the window's picture; its class, window and procedure
//   ime_app.cpp                 the composition root: ImeApp_Main
#pragma once

#include "platform/platform.h"

namespace ime {

// The program: 0 when another instance runs (its block untouched) or the
// window cannot be made; else the quit code of the message loop.
int ImeApp_Main(HINSTANCE instance);

}  // namespace ime
