// The recognizer's dictionary: one file read whole into the context at a
// layout load that names it while none is loaded, and kept for the process.
//
// Threads: the window thread loads it before the first stroke; the pen-up
// thread reads it after.
#pragma once

#include <string>

#include "programs/ime/ime_context.h"

namespace ime {

// The dictionary at `path`, else the file of that name in the program's
// folder; refused when larger than the recognizer takes or when its classes
// do not hold together. Tried at each call while none is loaded; once one
// is, later calls do nothing. When no dictionary loads and a file was found
// and refused, the user is told once in a message window naming it (the
// pad says so too).
void ImeDictionary_Load(ImeContext* context, const std::string& path);

}  // namespace ime
