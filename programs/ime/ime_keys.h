// The keys of the keyboard: a key pressed (a plain key sends its character
// to the edit window, a switch key loads another layout, a command key
// sends the window its command message), a key tapped with the pen, and
// the focus moved and pressed with the arrow and return keys.
//
// Threads: the window thread.
#pragma once

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

void ImeKeys_Press(ImeContext* context, int index);
// A tap on key `index`: the strokes forgotten, the key focused, shown
// pressed for a moment and pressed.
void ImeKeys_Tap(ImeContext* context, int index);
// VK_LEFT and VK_RIGHT move the focus along the keys, VK_UP and VK_DOWN to
// the key above or below (wrapping round), VK_RETURN presses it.
void ImeKeys_OnKey(ImeContext* context, WPARAM key);

}  // namespace ime
