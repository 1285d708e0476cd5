// The keyboard's pictures (the keys, the pressed keys, the brush) read from
// the layout package into the keyboard's DCs, freed, and the pressed
// picture shown over a rectangle of the window for a press.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

inline constexpr DWORD kPressShownMs = 100;  // a pressed key or candidate stays shown

// The picture at a package path ("<package>,<entry>") into `picture`
// (freed first); true when it was read.
bool ImePictures_Load(ImeContext* context, const std::string& path, HDC dc, ImePicture* picture);
void ImePictures_Free(ImePicture* picture);
// The keyboard's DCs given their own bitmaps back and the three pictures freed.
void ImePictures_Release(ImeContext* context);
// A rectangle of the pressed-keys picture copied to the window, or the
// window's pixels there inverted without one.
void ImePictures_ShowPressed(ImeContext* context, const RECT& r);

}  // namespace ime
