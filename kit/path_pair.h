// PathPair: the map engine's pair of texts that base-API slots 5 and 7 write
// and read. Each text holds at most 127 characters and its zero.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

struct MapEngine;

namespace kit {

constexpr int kPathPairText = 128;

struct PathPair {
  MapEngine* engine;  // back pointer
  char current[kPathPairText];
  char next[kPathPairText];
};

PathPair* PathPair_Create(MapEngine* engine);
void PathPair_Destroy(PathPair* pair);
int32_t PathPair_Check(const PathPair* pair);
// Copies both texts in; a null text leaves its field, a longer one is cut to 127 bytes.
void PathPair_Set(PathPair* pair, const char* current, const char* next);
// Copies both texts out into buffers of kPathPairText bytes; null buffers are skipped.
void PathPair_Get(const PathPair* pair, char* current, char* next);

}  // namespace kit
