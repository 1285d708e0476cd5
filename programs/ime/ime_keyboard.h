// The keyboard in use: a layout loaded by name from "ROAVEL_LOAD_A.PKG" (in
// the configured folder, else the program's) with its pictures, its text
// and the dictionary it names, then published into the shared block; the
// configured default when a name fails; the layout the dialog library asks
// for through the block; the window's rectangle for the layout.
//
// Threads: the window thread; a new layout forgets the strokes and the
// candidates under the context's `penLock`.
#pragma once

#include <string>

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

// Loads a layout by name (empty: the configured default); 1 on success.
int ImeKeyboard_Load(ImeContext* context, const std::string& name);
// The layout by name, else the configured default.
void ImeKeyboard_LoadOrDefault(ImeContext* context, const std::string& name);
// The layout the dialog library asks for, when it is another.
void ImeKeyboard_CheckRequest(ImeContext* context);
// The window's rectangle: the layout's place and the keyboard picture's
// size (10 x 10 at the top left without a picture).
RECT ImeKeyboard_Rect(const ImeContext* context);

}  // namespace ime
