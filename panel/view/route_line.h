// The route line's style: the skin's route-line style number n (key
// "RouteLineType", the route-line buttons) handed to the engine, which reads
// "RoavelOprt_RouteLine<n>.shw" of the skin for its route and trace lines.
//
// Threads: the host's window thread, like the rest of the panel; no busy
// word (the engine takes its own while it loads the style).
#pragma once

// Engine control 15 with the main view, the style number and the skin
// prefix, when the number is above 0 (0 keeps the engine's own style).
void Oprt_ApplyRouteLine();
