// LZ77 bit streams and the "LZ77" container that package entries may be
// packed in.
//
// Container (integers 32-bit little-endian): "LZ77", u32 unpacked size, u32
// packed size, then the packed size's bytes of bit stream.
//
// Bit stream: bit n is bit (n mod 8) of byte n / 8; a field of several bits
// has its first bit as its least significant one. Tokens follow each other
// from bit 0 while at least 8 unread bits remain (the last up to 7 bits are
// padding):
//   0, then 8 bits        a literal byte;
//   1, then 10 bits D,    a match: D counts from the oldest byte of the
//   then a length code    1,024-byte window (output byte max(0, P - 1024) + D
//                         when P bytes exist); the length code is k one-bits,
//                         a zero bit and 3 bits r, for a length of 8k + r + 1.
// A match copies bytes that already exist: its source lies wholly inside the
// output produced so far.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

inline constexpr char kLz77Mark[] = "LZ77";
inline constexpr int32_t kLz77HeadSize = 12;
inline constexpr int32_t kLz77Window = 1024;
// A bit stream produces less than 8 bytes per bit it holds: an unpacked size
// above 64 x packed size + 8 cannot be honest.
inline constexpr int64_t kLz77MaxRatio = 64;
inline constexpr int64_t kLz77RatioSlack = 8;

// Bit `bit` of the stream; the caller keeps `bit` inside it.
inline int32_t Lz77_GetBit(const uint8_t* stream, int64_t bit) {
  return (stream[bit >> 3] >> (bit & 7)) & 1;
}

// The match length coded at `bit`, with the bits its code takes in
// *bitsUsed; -1 when the code runs past `endBit`.
int64_t Lz77_GetLength(int64_t* bitsUsed, const uint8_t* stream, int64_t bit, int64_t endBit);

// Decodes `packedSize` bytes of bit stream into `out`, which holds
// `capacity` bytes; *produced receives the bytes decoded. Returns false for a
// corrupt stream (a token cut off by the end, a match outside the bytes
// produced so far, or output beyond `capacity`); nothing is ever written past
// `capacity` nor read past the stream. Short matches are copied 16 bytes at a
// time, so bytes of `out` past the decoded ones may change.
bool Lz77_Decode(const uint8_t* stream, int32_t packedSize, uint8_t* out, int32_t capacity,
                 int32_t* produced);

// Whether the bytes begin with the container's mark.
bool Lz77_IsContainer(const uint8_t* bytes, int64_t size);

// Unpacks a container of `size` bytes into a new malloc'ed buffer of
// *unpackedSize bytes (at least one byte is allocated). Null when the head is
// cut, the packed size passes the container's end, the unpacked size is more
// than the stream can produce or above `maxUnpacked`, or the stream is
// corrupt or produces fewer bytes than the head says.
uint8_t* Lz77_Unwrap(const uint8_t* bytes, int64_t size, int32_t maxUnpacked,
                     int32_t* unpackedSize);

}  // namespace kit
