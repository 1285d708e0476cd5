// Names of features as the searches hand them on: a feature's name bytes
// (no terminator in the tables) copied into a caller's field of fixed size,
// cut to fit and always terminated.
//
// Threads: none; no busy word (a copy into the caller's field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies at most `room` - 1 of the `length` bytes and a zero; nothing for
// no room.
inline void Name_Copy(char* dest, size_t room, const char* name, size_t length) {
  if (room == 0) return;
  const size_t n = length < room - 1 ? length : room - 1;
  if (n) std::memcpy(dest, name, n);
  dest[n] = '\0';
}
