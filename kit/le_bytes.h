// Little-endian integers and IEEE floats read from and written to byte images,
// byte by byte (no alignment is assumed): the one reader of every format the
// system reads.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <bit>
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

inline uint64_t LoadLeU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadLeU32(p)) | static_cast<uint64_t>(LoadLeU32(p + 4)) << 32;
}

inline float LoadLeF32(const uint8_t* p) { return std::bit_cast<float>(LoadLeU32(p)); }

inline double LoadLeF64(const uint8_t* p) { return std::bit_cast<double>(LoadLeU64(p)); }

inline void StoreLeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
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
