// Little-endian integers read from byte images, byte by byte (no alignment
// is assumed).
#pragma once

#include <cstdint>

namespace kit {

inline uint16_t LoadLeU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t LoadLeU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t LoadLeI32(const uint8_t* p) { return static_cast<int32_t>(LoadLeU32(p)); }

}  // namespace kit
