// The pending view request: the engine's second view request record, the
// last view command (view, type, a, b, c, p, fn, d). The thread that issues
// view commands writes it; the navigation worker reads it every cycle and
// rewrites single words of it (a zoom withdraws its type when it runs, a
// held pointer turns into a glide, a key pan speeds up).
//
// Every word is read and written atomically. A writer withdraws the type
// (-1) first, writes the arguments and publishes the type last with release
// order; a reader takes the type with acquire order before the arguments,
// so a reader that sees a type sees the arguments written with it, and a
// request read while it was being rewritten is dropped, not half-applied.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

inline constexpr intptr_t kViewRequestNone = -1;

// The engine's pending request (its second view request record).
ViewRequest* ViewRequest_Pending(MapEngine* engine);
// Publishes a request: type withdrawn, arguments, then the type.
void ViewRequest_Publish(ViewRequest* request, const ViewRequest& command);
// A consistent copy; false (with type kViewRequestNone) while it is being
// rewritten.
bool ViewRequest_Read(const ViewRequest* request, ViewRequest* copy);
// Withdraws the type when it is still `type`; false when the request was
// replaced meanwhile.
bool ViewRequest_Take(ViewRequest* request, intptr_t type);
// Sets one argument word (a, b or c) atomically; Replace only when it still
// holds `expected`.
void ViewRequest_Set(intptr_t* word, intptr_t value);
bool ViewRequest_Replace(intptr_t* word, intptr_t expected, intptr_t value);
