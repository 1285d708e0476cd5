// One region map's catalogue record, "GisBase" (216 bytes; record n of the
// map package's member describes map n), byte for byte as in the member.
// The core opens and routes by its name, boxes and extent; the libraries
// above it read its texts in the map code page: the panel shows the caption
// and the region name, the shell speaks the spoken name when the map becomes
// current and copies the province, region and map names into its place
// queries. Its texts may lack a zero within their fields.
//
// Threads: a copy read whole; no busy word.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kGisBaseSize = 216;
inline constexpr int kMapNameSize = 12;
inline constexpr int kGisBaseTextSize = 21;  // each of the four texts before the name

// The first 84 bytes: four texts of 21 bytes. The province (also read by the
// route wing, which takes it up to 31 bytes) starts at 21.
struct GisBaseTexts {
  char caption[kGisBaseTextSize];     // 0
  char province[kGisBaseTextSize];    // 21
  char spokenName[kGisBaseTextSize];  // 42
  char regionName[kGisBaseTextSize];  // 63
};
static_assert(sizeof(GisBaseTexts) == 84);

struct GisBase {
  union {
    uint8_t shellPart[84];
    GisBaseTexts texts;
  };
  char name[kMapNameSize];
  int32_t extent;  // chooses the road-match distance
  uint8_t reserved[64];
  char styleName[16];  // the map's default style member
  float lengthFactor;  // of routing arcs
  float box[4];        // map units: min x, min y, max x, max y
  float boxDegrees[4];
};
static_assert(sizeof(GisBase) == kGisBaseSize);
static_assert(offsetof(GisBase, texts.province) == 21);
static_assert(offsetof(GisBase, texts.spokenName) == 42);
static_assert(offsetof(GisBase, texts.regionName) == 63);
static_assert(offsetof(GisBase, name) == 84);
static_assert(offsetof(GisBase, extent) == 96);
static_assert(offsetof(GisBase, styleName) == 164);
static_assert(offsetof(GisBase, lengthFactor) == 180);
static_assert(offsetof(GisBase, box) == 184);
static_assert(offsetof(GisBase, boxDegrees) == 200);
