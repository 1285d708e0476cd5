/*
 * Keeps two texts in fixed fields of one heap record, made by PathPair_Create and freed by
 * PathPair_Destroy.
 */
#include "kit/path_pair.h"

#include <cstdlib>
#include <cstring>

#include "kit/zeroed.h"

namespace kit {

namespace {

void CopyText(char* field, const char* text) {
  if (!text) return;
  // Looks at no more than 127 bytes, which leaves room for the zero.
  size_t n = strnlen(text, kPathPairText - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

}  // namespace

PathPair* PathPair_Create(MapEngine* engine) {
  auto* pair = Zeroed<PathPair>();
  if (pair) pair->engine = engine;
  return pair;
}

void PathPair_Destroy(PathPair* pair) { std::free(pair); }

int32_t PathPair_Check(const PathPair*) { return 1; }

void PathPair_Set(PathPair* pair, const char* current, const char* next) {
  if (!pair) return;
  CopyText(pair->current, current);
  CopyText(pair->next, next);
}

void PathPair_Get(const PathPair* pair, char* current, char* next) {
  if (!pair) return;
  // Copies the whole field, so even a short text needs a 128-byte buffer.
  if (current) std::memcpy(current, pair->current, kPathPairText);
  if (next) std::memcpy(next, pair->next, kPathPairText);
}

}  // namespace kit
