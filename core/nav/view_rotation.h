// Rotation of the main view and of the guidance panel's second view: a
// rotation value (radians, the base plus a delta) and its sine and cosine
// that the views read through their bound variables; and the heading-up
// switch of the main view.
//
// Threads: the window thread through the base API and the simulated drive;
// no busy word: the views read the values in place when they draw.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// Slot 14: value = rotation base + delta; when it differs from the stored
// value it is stored with the sine and cosine of (6.28318 - value), or 0
// and 1 for a value of exactly 0.
void Nav_RotateMainView(NavContext* nav, float delta);
// Slot 129: the same on the GuidePanelState's rotation.
void Nav_RotateSecondView(NavContext* nav, float delta);
// Slot 116: stores the heading-up flag; turning it off rotates the main
// view back to its base and asks for a redraw. The map window is
// invalidated either way. Returns the stored value.
int32_t Nav_SetHeadingUp(NavContext* nav, int32_t value);
