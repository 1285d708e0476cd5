// A map session's view shown in the platform's desktop window and moved by
// hand: a host window over the whole screen takes the pen and key messages
// the desktop window makes of the mouse and keys and turns them into the
// view commands (drag, a pen held still for half a second glides toward
// it, arrow keys pan, + and Page Up zoom in, - and Page Down zoom out),
// presenting the view after each. Runs on the caller's thread until the
// desktop window is closed (or Escape is pressed).
#pragma once

#include <string>

#include "tools/render/map_session.h"

namespace render {

// False (with the reason in *error) when no desktop window can be opened.
bool RunScreenWindow(MapSession& session, const std::string& title, std::string* error);

}  // namespace render
