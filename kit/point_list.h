// A named list of 60-byte point records mirrored in its own file.
#pragma once

#include <cstdint>

namespace kit {

// One point: two float coordinates and 52 bytes of caller data.
struct PointRecord {
  float x;
  float y;
  uint8_t data[52];
};
static_assert(sizeof(PointRecord) == 60);

struct PointList {
  char path[128];  // "FriendMap" after init or reset
  int32_t count;
  PointRecord* records;  // count records, owned
  int32_t current;       // the record PointList_Replace overwrites
  PointRecord pending;   // what append, insert and replace copy in
};

}  // namespace kit
