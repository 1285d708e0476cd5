// What the stand-in libraries of the shell's tests were asked, one line a
// call, appended to the file the environment variable ROAVEL_FAKE_LOG
// names (every stand-in of a run writes the one file, in call order).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

inline void FakeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void FakeLog(const char* format, ...) {
  const char* path = std::getenv("ROAVEL_FAKE_LOG");
  if (!path) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  std::strcat(line, "\n");
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line, std::strlen(line));
  (void)written;
  ::close(fd);
}
