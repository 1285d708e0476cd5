// Little-endian integers and floats read from and written to byte images,
// byte by byte (no alignment is assumed).
#pragma once

#include <cstdint>
#include <cstring>

namespace kit {

inline uint16_t LoadLeU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t LoadLeU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t LoadLeI32(const uint8_t* p) { return static_cast<int32_t>(LoadLeU32(p)); }

inline float LoadLeF32(const uint8_t* p) {
  uint32_t bits = LoadLeU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

inline void StoreLeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void StoreLeF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  StoreLeU32(p, bits);
}

}  // namespace kit
