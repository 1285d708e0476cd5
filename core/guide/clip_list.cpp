// Clip lists appended whole or not at all.
#include "core/guide/clip_list.h"

#include <cstdarg>
#include <cstdio>

#include "core/guide/voice_clip.h"

namespace guide {

ClipList::ClipList(char* field, size_t capacity) : field_(field), capacity_(capacity) {
  field_[0] = 0;
}

bool ClipList::Add(const char* format, ...) {
  char name[64];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(name, sizeof name, format, args);
  va_end(args);
  // The name, its backquote and the terminator must fit.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof name || length_ + n + 2 > capacity_) {
    ++dropped_;
    return false;
  }
  for (int i = 0; i < n; ++i) field_[length_++] = name[i];
  field_[length_++] = kClipSeparator;
  field_[length_] = 0;
  return true;
}

}  // namespace guide
