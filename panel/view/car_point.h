// Where the car is drawn on the screen: one point for each view form
// (north-up or heading-up, 2D or 3D), each with a normal and a junction-view
// pair, chosen on every paint.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

// The defaults from the map window's size: north-up 2D at the centre,
// heading-up 2D at three quarters down, both 3D forms at five sixths.
void Oprt_SetCarPointDefaults();
// Chooses the pair for the view's form; a change moves the view's car point,
// raises the redraw flag and invalidates the map window.
void Oprt_UpdateCarPoint();
