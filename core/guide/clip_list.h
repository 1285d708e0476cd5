// Clip lists: the names of recorded clips in the order they are spoken,
// each followed by a backquote, in a fixed field of the route record or the
// voice player. A name is appended whole or not at all, so a full field
// never ends in half a name and never runs past its end.
//
// Threads: whoever owns the field (the navigation worker).
//
// No busy word of its own: the owner's word guards the field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace guide {

class ClipList {
 public:
  // Writes into `field` of `capacity` bytes (at least 1), emptied.
  ClipList(char* field, size_t capacity);
  // Appends the name formatted from `format` and the backquote. False, with
  // the list unchanged, when the name is empty or would not fit.
  bool Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Names that did not fit.
  int32_t dropped() const { return dropped_; }
  size_t length() const { return length_; }

 private:
  char* field_;
  size_t capacity_;
  size_t length_ = 0;
  int32_t dropped_ = 0;
};

}  // namespace guide
