/*
 * Bounded text helpers for building skin paths and for checking names before they become part of
 * one.
 */
#include "panel/base/skin_name.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool Skin_Format(char* out, size_t capacity, const char* format, ...) {
  if (!out || capacity == 0) return false;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, capacity, format, args);
  va_end(args);
  // The count excludes the terminator: with capacity 8, seven characters fit and eight are
  // refused.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool Text_Copy(char* out, size_t capacity, const char* text) {
  if (!out || capacity == 0) return false;
  if (!text) text = "";
  const size_t n = strnlen(text, capacity);
  // "abcdef" into 4 bytes: strnlen stops at 4, 3 are kept, and the answer is false.
  const size_t kept = n < capacity ? n : capacity - 1;
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return kept == n;
}

bool Skin_SafeName(const char* name, size_t limit) {
  if (!name || !name[0]) return false;
  const size_t n = strnlen(name, limit);
  // Also proves that a terminator lies within the limit before the searches below read the whole
  // name.
  if (n >= limit) return false;
  if (std::strpbrk(name, "\\/:")) return false;
  return std::strstr(name, "..") == nullptr;
}
