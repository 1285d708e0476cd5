// The in-memory screen inside the platform library (win_screen.cpp): one
// RGB565 bitmap that every window DC draws into, this process's own or,
// in a session, its picture kept in the session.
//
// Threads: any; the screen has its own lock.
#pragma once

#include <memory>

#include "platform/internal/gdi_object.h"

namespace platform::gdi {
// The in-memory screen.
std::shared_ptr<Bitmap> ScreenBitmap();
// The session started: the screen becomes this process's picture in it.
void ScreenJoinsSession();
// The session ended: a screen of the process's own, of the same size.
void ScreenLeavesSession();
}  // namespace platform::gdi
