// The pending view request: the engine's second view request record, the
// last view command (view, type, a, b, c, p, fn, d). The thread that issues
// view commands writes it; the navigation worker reads it every cycle and
// rewrites single words of it (a zoom withdraws its type when it runs, a
// held pointer turns into a glide, a key pan speeds up).
//
// Every word is read and written atomically. A publication counts itself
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
// Withdraws the pending type when it is still `type`; false when the
// request was replaced meanwhile.
bool ViewRequest_Take(MapEngine* engine, intptr_t type);
// Sets one argument word (a, b or c) of the pending request atomically;
// Replace only when it still holds `expected`.
void ViewRequest_Set(intptr_t* word, intptr_t value);
bool ViewRequest_Replace(intptr_t* word, intptr_t expected, intptr_t value);
