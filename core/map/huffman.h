// Huffman-coded members: packed stretches of a static Huffman code over byte
// symbols, decoded from a package member in 1 MB chunks or from memory.
//
// Packed stretch (integers little-endian):
//   0  u32 raw size      bytes after decoding
//   4  u32 packed size   bytes of the block that follows
//   8  block:
//        0       u32 symbol count (the raw size)
//        4       u8  n - 1, n the number of leaf entries (1 to 256)
//        5       n leaf entries {u32 weight, u8 symbol}, weights non-increasing;
//                a zero weight ends the list early
//        5 + 5n  the bit stream
// The decoding tree is built from the stored order without sorting: the last
// two nodes of the list merge into one (the last under bit 0, the second-last
// under bit 1), which goes into the list after every node of equal or greater
// weight. Bits are taken least significant first, bit p of the stream being
// bit p mod 8 of byte p div 8; one bit per tree level from the root. A block
// of one leaf repeats its symbol without taking bits.
//
// Refused (the call fails, the raw-size cell holds 0 and no byte is written
// outside the output): a symbol count above the raw size, a raw size above a
// caller's buffer, a stream that ends before the last symbol or lies outside
// the stretch, codes longer than kHuffMaxCodeBits, a block without leaves, a
// block of one leaf whose raw size is above kHuffOneLeafMax, and a block of
// several leaves whose raw size is above the number of its stream's bits
// (the most symbols it can produce).
// A symbol count below the raw size decodes that many symbols; the rest of
// the raw size is zero-filled.
//
// Threads: the member readers admit one decode at a time, the memory decoder
// another (busy flags polled every 10 ms and 1 ms).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {
struct PkgArchive;
}

inline constexpr uint32_t kHuffHeaderSize = 8;
inline constexpr int kHuffMaxCodeBits = 25;
inline constexpr uint32_t kHuffChunk = 1048576;
inline constexpr uint64_t kHuffOneLeafMax = 16u << 20;

// Progress of a member decode: total = packed size, done = bytes of the
// block consumed so far; 64-bit so that callers scale them without overflow.
typedef void (*HuffProgressFn)(void* context, uint64_t total, uint64_t done);

// Decodes the packed stretch at the read position of the archive's current
// entry. When *output is null a buffer of raw size + 16 bytes is allocated
// (from the shared memory pool when fromPool is set, else the heap) and stored
// there; it is released again on failure. Otherwise *output is the caller's
// buffer of `capacity` bytes, filled in place. The raw size goes to *rawSize
// (0 when nothing was decoded). A packed size of 0 decodes nothing and gives
// a 16-byte zeroed buffer. Returns 1, or 0 on failure.
int32_t Huff_ReadMember(kit::PkgArchive** archive, uint8_t** output, size_t capacity,
                        uint32_t* rawSize, int32_t fromPool, HuffProgressFn progress,
                        void* context);
// The same with a heap buffer and no progress.
int32_t Huff_ReadMemberMalloc(kit::PkgArchive** archive, uint8_t** output, size_t capacity,
                              uint32_t* rawSize);
// Decodes the whole packed stretch held in `stretch` (`length` bytes). When
// *output is null a heap buffer of raw size + 1 bytes is allocated and stored;
// otherwise it is the caller's buffer of `capacity` bytes. A raw size of 0
// decodes nothing. Returns 1 when it decoded, else 0.
int32_t Huff_DecodeBuffer(const uint8_t* stretch, size_t length, uint8_t** output,
                          size_t capacity, uint32_t* rawSize);
// Reads the 8-byte stretch header at the read position without decoding;
// returns 1, or 0 when 8 bytes could not be read.
int32_t Huff_ReadHeader(kit::PkgArchive** archive, uint8_t header[kHuffHeaderSize]);

// done × span / total in 64-bit arithmetic (0 when total is 0): progress
// scaled to a range such as 0 to 500.
uint32_t Huff_ProgressScale(uint64_t total, uint64_t done, uint32_t span);
