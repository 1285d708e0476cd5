// The pending view request: the engine's second view request record, the
// last view command (view, type, a, b, c, p, fn, d). The thread that issues
// view commands writes it; the navigation worker reads it every cycle and
// rewrites single words of it (a zoom withdraws its type when it runs, a
// held pointer turns into a glide, a key pan speeds up).
//
// The first record holds the hooks the host gave its last map draw (view,
// type 0, p the frame hook, fn the paint hook, d their user word): frames
// the core presents on its own, the simulated drive's, are painted over with
// them as every frame the host asks for, so what the host draws over the map
// (its panel) stays on the screen while the car moves.
//
// Every word of both records is read and written atomically. A publication counts itself
// in the engine's first spare word (odd while it writes), withdraws the
// type (-1), writes the arguments and publishes the type last with release
// order; a reader takes the count and the type with acquire order before
// the arguments and checks the count after them, so it sees a whole
// request or none: a request read while it was being rewritten is dropped
// for that cycle, never applied half old and half new.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

inline constexpr intptr_t kViewRequestNone = -1;

// The engine's pending request (its second view request record).
ViewRequest* ViewRequest_Pending(MapEngine* engine);
// Publishes a command as the pending request.
void ViewRequest_Publish(MapEngine* engine, const ViewRequest& command);
// A whole copy of the pending request; false (with type kViewRequestNone)
// while it is being rewritten.
bool ViewRequest_Read(const MapEngine* engine, ViewRequest* copy);
// Remembers the hooks of a map draw in the first record (published as the
// pending request is, counted in the second spare word).
void ViewRequest_RememberDraw(MapEngine* engine, const ViewRequest& draw);
// A whole copy of the remembered draw; false while none was remembered or it
// is being rewritten.
bool ViewRequest_ReadDraw(const MapEngine* engine, ViewRequest* copy);
// Withdraws the pending type when it is still `type`; false when the
// request was replaced meanwhile.
bool ViewRequest_Take(MapEngine* engine, intptr_t type);
// Sets one argument word (a, b or c) of the pending request atomically;
// Replace only when it still holds `expected`.
void ViewRequest_Set(intptr_t* word, intptr_t value);
bool ViewRequest_Replace(intptr_t* word, intptr_t expected, intptr_t value);
