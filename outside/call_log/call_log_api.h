// The record the test libraries of outside/ keep of what the navigator asks
// of them: one text line a call, the newest kCallLogLines kept in memory for
// the tests that load the library (a navigator that runs for hours calls
// them with every prompt, so older lines go) and, when the environment
// names a file in ROAVEL_OUTSIDE_LOG,
// appended there as "<ms> <library>: <line>" for a run of roavel_nav, the
// milliseconds on the host's monotonic clock (shared by every library of
// the process, so the lines of two libraries can be timed against each
// other).
//
// Threads: any; one lock inside.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

namespace outside {

inline constexpr size_t kCallLogLines = 4096;

class CallLog {
 public:
  explicit CallLog(const char* library) : library_(library) {}
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> g(lock_);
    if (lines_.size() >= kCallLogLines) lines_.pop_front();
    lines_.emplace_back(line);
    if (const char* path = std::getenv("ROAVEL_OUTSIDE_LOG"); path && *path) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const double ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
      if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%.1f %s: %s\n", ms, library_, line);
        std::fclose(f);
      }
    }
  }
  // The lines kept, each ended by '\n', copied into out (cut to fit,
  // zero-terminated); returns the whole text's length.
  int Copy(char* out, int capacity) {
    std::string all;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (const std::string& l : lines_) all += l + "\n";
    }
    if (out && capacity > 0) {
      size_t n = std::min(all.size(), static_cast<size_t>(capacity - 1));
      std::memcpy(out, all.data(), n);
      out[n] = '\0';
    }
    return static_cast<int>(all.size());
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    lines_.clear();
  }

 private:
  const char* library_;
  std::mutex lock_;
  std::deque<std::string> lines_;
};

}  // namespace outside

#define OUTSIDE_EXPORT extern "C" __attribute__((visibility("default")))
