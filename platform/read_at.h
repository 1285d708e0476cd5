// A reader's positional read (Platform_OpenReader) compiled into the caller:
// a read the system completes at once costs the caller one system call and
// no call into the platform library. Readers that read one file many times
// in small pieces use it (the package reader): measured on our machines,
// every function frame between the reader and the system call adds some
// tens of nanoseconds to each read (the returns that follow a system call
// are not predicted), which at 4 KB pieces is several per cent.
// Anything else (a short, interrupted or failed read, an argument out of
// range) goes to Platform_ReadAt, which reads again from the start.
// Any thread may call it: it keeps no state of its own, and a reader's
// positional reads do not move a shared file pointer.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdint>

#include "platform/win_file.h"

inline int64_t Platform_ReadAtInline(intptr_t reader, void* buffer, DWORD count, uint64_t offset) {
  if (reader >= 0 && reader <= INT_MAX && buffer && count > 0 &&
      offset <= static_cast<uint64_t>(INT64_MAX)) {
    const ssize_t n = ::pread(static_cast<int>(reader), buffer, count, static_cast<off_t>(offset));
    if (n == static_cast<ssize_t>(count)) return n;
  }
  return Platform_ReadAt(reader, buffer, count, offset);
}
