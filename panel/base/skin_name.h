// Names and paths of the skin, built from the skin prefix and from names
// that may come from the skin's own data (sound names, the chosen skin
// folder, announcer folders). Every text is bounded by its buffer: a result
// that would not fit is refused, never cut into another name.
//
// Threads: any; pure text functions with no state.
#pragma once

#include <cstddef>
#include <cstdint>

// printf into `out`; false (and `out` empty) when the result does not fit.
bool Skin_Format(char* out, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Copies at most capacity - 1 bytes of `text` and terminates; false when
// the text was cut. A null text copies as empty.
bool Text_Copy(char* out, size_t capacity, const char* text);

// A name from data that may become one part of a path: not empty, shorter
// than `limit` bytes, without folder separators ('\\', '/'), without a
// drive colon and without "..".
bool Skin_SafeName(const char* name, size_t limit);
