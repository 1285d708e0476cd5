// LZ77 bit streams and the "LZ77" container, written from their format.
//
// Stream: bits fill each byte from its least significant bit up; a field's
// first bit is its least significant one. A literal is 0 and 8 bits; a match
// is 1, 10 bits of position counted from the oldest byte of the 1,024-byte
// window (max(0, produced - 1024)), then k one-bits, a zero bit and 3 bits r
// for a length of 8k + r + 1. The last byte is padded with zero bits.
// Container: "LZ77", u32 unpacked size, u32 packed size, the stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// Token-level writer, also for hand-made (and broken) streams.
class Lz77BitWriter {
 public:
  void Bits(uint32_t value, int count);
  void Literal(uint8_t byte);
  // `position` is counted from the window's start; any length from 1 up.
  void Match(uint32_t position, uint32_t length);
  // The stream so far, its last byte padded.
  const std::string& bytes() const { return bytes_; }
  uint64_t bitCount() const { return bits_; }

 private:
  std::string bytes_;
  uint64_t bits_ = 0;
};

// Packs `data` with greedy matches found in the window.
std::string Lz77_Pack(std::string_view data);
// The container of `data`, packed.
std::string Lz77_Wrap(std::string_view data);
// A container with the given head fields around a stream (for broken ones).
std::string Lz77_Container(uint32_t unpackedSize, uint32_t packedSize, std::string_view stream);

}  // namespace tools
