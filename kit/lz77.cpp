/*
 * Decodes bit streams of literals and matches, and unpacks the container around them. Lz77_Unwrap
 * checks the sizes in the head, allocates the output and hands the stream to Lz77_Decode. That
 * runs two loops over one shared bit position and output count: a fast one on 64-bit windows while
 * enough input lies ahead, then a bitwise one for the tail. Both refuse a token before writing it
 * if it breaks a bound.
 */
#include "kit/lz77.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/le_bytes.h"

namespace kit {

namespace {

constexpr int kLiteralBits = 8;
constexpr int kPositionBits = 10;
constexpr int kRemainderBits = 3;

// `count` (at most 16) bits from `bit` on; the caller has checked that they
// lie inside the stream.
uint32_t ReadField(const uint8_t* stream, int64_t bit, int count) {
  // Ten bits from bit 13 take 3 bits of byte 1 and 7 of byte 2; the mask drops the eighth. No byte
  // past the field's last one is loaded.
  int64_t at = bit >> 3;
  int have = 8 - static_cast<int>(bit & 7);
  uint32_t v = static_cast<uint32_t>(stream[at]) >> (bit & 7);
  while (have < count) {
    v |= static_cast<uint32_t>(stream[++at]) << have;
    have += 8;
  }
  return v & ((1u << count) - 1);
}

}  // namespace

int64_t Lz77_GetLength(int64_t* bitsUsed, const uint8_t* stream, int64_t bit, int64_t endBit) {
  int64_t k = 0;
  for (;;) {
    // Tested for each bit, so a run of ones up to the end gives -1 instead of reading on.
    if (bit + k >= endBit) return -1;
    if (!Lz77_GetBit(stream, bit + k)) break;
    ++k;
  }
  int64_t remainderAt = bit + k + 1;
  if (remainderAt + kRemainderBits > endBit) return -1;
  *bitsUsed = k + 1 + kRemainderBits;
  // Bits 1, 1, 0 and then r = 5 give 8 * 2 + 5 + 1 = 22, with 6 bits used.
  return 8 * k + ReadField(stream, remainderAt, kRemainderBits) + 1;
}

bool Lz77_Decode(const uint8_t* stream, int32_t packedSize, uint8_t* out, int32_t capacity,
                 int32_t* produced) {
  const int64_t endBit = 8 * static_cast<int64_t>(packedSize);
  const int64_t lastStart = endBit - 7;  // a token starts only below this bit
  int64_t bit = 0;
  int32_t n = 0;
  bool ok = true;
  // Tokens that start at least kWordSlack bytes before the end are read from
  // a 64-bit little-endian window (57 usable bits after the shift); the
  // last ones, and match lengths longer than the window holds, bit by bit.
  constexpr int64_t kWordSlack = 16;
  // Negative for short streams, which then go wholly through the bitwise loop.
  const int64_t wordEnd = static_cast<int64_t>(packedSize) - kWordSlack;
  while (bit < lastStart && (bit >> 3) < wordEnd) {
    const uint64_t word = LoadLeU64(stream + (bit >> 3)) >> (bit & 7);
    if ((word & 1) == 0) {
      // Literals, as many as the window holds.
      uint64_t rest = word;
      // Room for six literals of 9 bits; the 3 bits left over end the inner loop.
      int left = 57;
      bool full = false;
      do {
        if (n >= capacity) {
          full = true;
          break;
        }
        out[n++] = static_cast<uint8_t>(rest >> 1);
        bit += 1 + kLiteralBits;
        rest >>= 1 + kLiteralBits;
        left -= 1 + kLiteralBits;
      } while (left >= 1 + kLiteralBits && (rest & 1) == 0);
      if (full) {
        ok = false;
        break;
      }
      continue;
    }
    // With n = 1500 and D = 20 the source starts at 476 + 20 = 496.
    const int64_t from = (n > kLz77Window ? n - kLz77Window : 0) +
                         static_cast<int64_t>((word >> 1) & ((1u << kPositionBits) - 1));
    const uint64_t code = word >> (1 + kPositionBits);
    const int ones = std::countr_one(code);
    constexpr int kWindowBits = 57 - 1 - kPositionBits;
    int64_t length, used;
    // Holds for up to 42 ones (42 + 1 + 3 = 46), a length of at most 344. Zeros shifted in at the
    // window's top can only end a run of 46 or more, which takes the other branch.
    if (ones + 1 + kRemainderBits <= kWindowBits) {
      length = 8 * int64_t{ones} + static_cast<int64_t>((code >> (ones + 1)) & 7) + 1;
      used = ones + 1 + kRemainderBits;
    } else {
      length = Lz77_GetLength(&used, stream, bit + 1 + kPositionBits, endBit);
    }
    // Since the source must end at or before n, a match never overlaps its own output, and memcpy
    // is allowed.
    if (length < 0 || from + length > n || length > capacity - n) {
      ok = false;
      break;
    }
    bit += 1 + kPositionBits + used;
    uint8_t* to = out + n;
    const uint8_t* src = out + from;
    // The last chunk may write up to 15 bytes past the match: a length of 17 writes 32.
    if (length + 15 <= capacity - n) {
      // 16 bytes at a time through a register: every byte of the match is
      // read before this copy writes (from + length <= n); the bytes past
      // the match are written over by what follows.
      for (int64_t k = 0; k < length; k += 16) {
        uint8_t chunk[16];
        std::memcpy(chunk, src + k, 16);
        std::memcpy(to + k, chunk, 16);
      }
    } else {
      std::memcpy(to, src, static_cast<size_t>(length));
    }
    n += static_cast<int32_t>(length);
  }
  // A failure in the first loop skips this one, but *produced still gets the count so far.
  while (ok && bit < lastStart) {
    if (!Lz77_GetBit(stream, bit)) {
      if (bit + 1 + kLiteralBits > endBit || n >= capacity) {
        ok = false;
        break;
      }
      out[n++] = static_cast<uint8_t>(ReadField(stream, bit + 1, kLiteralBits));
      bit += 1 + kLiteralBits;
      continue;
    }
    if (bit + 1 + kPositionBits > endBit) {
      ok = false;
      break;
    }
    int64_t from = (n > kLz77Window ? n - kLz77Window : 0) +
                   ReadField(stream, bit + 1, kPositionBits);
    // Moved past D first, so `used` covers the length code alone.
    bit += 1 + kPositionBits;
    int64_t used = 0;
    int64_t length = Lz77_GetLength(&used, stream, bit, endBit);
    if (length < 0 || from + length > n || length > capacity - n) {
      ok = false;
      break;
    }
    bit += used;
    std::memcpy(out + n, out + from, static_cast<size_t>(length));
    n += static_cast<int32_t>(length);
  }
  *produced = n;
  return ok;
}

bool Lz77_IsContainer(const uint8_t* bytes, int64_t size) {
  return size >= 4 && std::memcmp(bytes, kLz77Mark, 4) == 0;
}

uint8_t* Lz77_Unwrap(const uint8_t* bytes, int64_t size, int32_t maxUnpacked,
                     int32_t* unpackedSize) {
  if (!Lz77_IsContainer(bytes, size) || size < kLz77HeadSize) return nullptr;
  const uint32_t unpacked = LoadLeU32(bytes + 4);
  const uint32_t packed = LoadLeU32(bytes + 8);
  // Tested before allocating: 2 packed bytes allow at most 64 * 2 + 8 = 136 unpacked. The limits
  // also keep the casts to int32_t below lossless.
  if (packed > size - kLz77HeadSize || packed > static_cast<uint32_t>(INT32_MAX) ||
      maxUnpacked < 0 || unpacked > static_cast<uint32_t>(maxUnpacked) ||
      unpacked > kLz77MaxRatio * packed + kLz77RatioSlack)
    return nullptr;
  // malloc(0) may return null, which would look like a failed allocation.
  auto* out = static_cast<uint8_t*>(std::malloc(unpacked > 0 ? unpacked : 1));
  if (!out) return nullptr;
  int32_t produced = 0;
  // Excess output already fails on the capacity, so the comparison catches streams that end short.
  if (!Lz77_Decode(bytes + kLz77HeadSize, static_cast<int32_t>(packed), out,
                   static_cast<int32_t>(unpacked), &produced) ||
      produced != static_cast<int32_t>(unpacked)) {
    std::free(out);
    return nullptr;
  }
  *unpackedSize = static_cast<int32_t>(unpacked);
  return out;
}

}  // namespace kit
