/*
 * Packs bytes greedily into a bit stream of literals and back references. At each position the
 * packer asks the match finder for the longest earlier copy, writes one token, then enters the
 * bytes covered into the hash chains before moving on. Finder and packer must agree on where the
 * window starts, since a match's position is counted from there.
 */
#include "tools/lib/lz77_writer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tools/lib/byte_writer.h"

namespace tools {

namespace {

constexpr size_t kWindow = 1024;
constexpr size_t kMinMatch = 2;  // 15 bits against 18 for two literals
// Caps the candidates tried per position; a lower cap can miss longer matches but the stream stays
// valid.
constexpr int kChainDepth = 96;
constexpr uint32_t kNoPos = UINT32_MAX;

constexpr int kHashBits = 12;

// A hash of the two bytes at i; candidates are compared byte by byte.
uint32_t Key(std::string_view d, size_t i) {
  uint32_t pair =
      static_cast<uint8_t>(d[i]) | static_cast<uint32_t>(static_cast<uint8_t>(d[i + 1])) << 8;
  return (pair * 2654435761u) >> (32 - kHashBits);
}

// Hash chains over two-byte prefixes; `prev` links each position to the
// previous one with the same hash.
class MatchFinder {
 public:
  explicit MatchFinder(std::string_view d)
      : d_(d), head_(size_t{1} << kHashBits, kNoPos), prev_(d.size(), kNoPos) {}

  void Insert(size_t i) {
    // The last byte starts no pair, so it is never entered.
    if (i + 1 >= d_.size()) return;
    uint32_t k = Key(d_, i);
    prev_[i] = head_[k];
    head_[k] = static_cast<uint32_t>(i);
  }

  // The longest match for position `p` whose source lies in the window and
  // ends at or before `p`; length 0 when none.
  void Find(size_t p, size_t* from, size_t* length) const {
    *length = 0;
    if (p + 1 >= d_.size()) return;
    size_t windowStart = p > kWindow ? p - kWindow : 0;
    int depth = kChainDepth;
    // Chains run from newest to oldest, so the first candidate before the window ends the walk.
    for (uint32_t c = head_[Key(d_, p)]; c != kNoPos && c >= windowStart && depth-- > 0;
         c = prev_[c]) {
      // The source may not run into p. For "aaaa" this gives two literals, then a match of length
      // 2 at position 0.
      size_t limit = std::min(p - c, d_.size() - p);
      size_t n = 0;
      while (n < limit && d_[c + n] == d_[p + n]) ++n;
      // On a tie the nearer candidate stays.
      if (n > *length) {
        *length = n;
        *from = c;
      }
    }
  }

 private:
  std::string_view d_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

}  // namespace

void Lz77BitWriter::Bits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i, ++bits_) {
    if (bits_ % 8 == 0) bytes_.push_back('\0');
    if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (bits_ % 8)));
  }
}

void Lz77BitWriter::Literal(uint8_t byte) {
  Bits(0, 1);
  Bits(byte, 8);
}

void Lz77BitWriter::Match(uint32_t position, uint32_t length) {
  if (length < 1) throw std::invalid_argument("a match copies at least one byte");
  Bits(1, 1);
  Bits(position, 10);
  // Length 20 gives k = 2 and remainder 3, as 8 * 2 + 3 + 1 = 20.
  uint32_t k = (length - 1) / 8;
  for (uint32_t i = 0; i < k; ++i) Bits(1, 1);
  Bits(0, 1);
  Bits((length - 1) % 8, 3);
}

std::string Lz77_Pack(std::string_view data) {
  Lz77BitWriter w;
  MatchFinder finder(data);
  size_t p = 0;
  while (p < data.size()) {
    size_t from = 0, length = 0;
    finder.Find(p, &from, &length);
    if (length >= kMinMatch) {
      size_t windowStart = p > kWindow ? p - kWindow : 0;
      w.Match(static_cast<uint32_t>(from - windowStart), static_cast<uint32_t>(length));
    } else {
      // Find may have returned 0 or 1; one literal always advances by one byte.
      length = 1;
      w.Literal(static_cast<uint8_t>(data[p]));
    }
    for (size_t i = 0; i < length; ++i) finder.Insert(p + i);
    p += length;
  }
  return w.bytes();
}

std::string Lz77_Container(uint32_t unpackedSize, uint32_t packedSize, std::string_view stream) {
  ByteWriter w;
  w.Bytes("LZ77");
  w.U32(unpackedSize);
  w.U32(packedSize);
  w.Bytes(stream);
  return w.bytes();
}

std::string Lz77_Wrap(std::string_view data) {
  std::string stream = Lz77_Pack(data);
  return Lz77_Container(static_cast<uint32_t>(data.size()), static_cast<uint32_t>(stream.size()),
                        stream);
}

}  // namespace tools
