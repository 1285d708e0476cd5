// Huffman-packed stretches written from their format:
//   u32 raw size, u32 packed size, then the block: u32 symbol count, u8 n - 1,
//   n leaf entries {u32 weight, u8 symbol} in non-increasing weight order,
//   and the bit stream (least significant bit first, root branch first).
// The reader builds its tree from the stored leaves alone: the last two nodes
// of the list merge, the last under bit 0, and the merged node goes after
// every node of equal or greater weight. The writer builds the same tree and
// scales its weights down until no code is longer than 25 bits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

inline constexpr int kHuffmanMaxCodeBits = 25;

struct HuffmanLeaf {
  uint32_t weight;
  uint8_t symbol;
};

// The code of a stretch: its leaves in stored order and each symbol's code.
struct HuffmanCode {
  std::vector<HuffmanLeaf> leaves;
  std::array<uint8_t, 256> length{};  // 0 for symbols without a leaf
  std::array<uint32_t, 256> bits{};   // the code, first bit in bit 0
};

// The code the reader rebuilds from `leaves` (stored order, as given).
HuffmanCode HuffmanCodeOf(const std::vector<HuffmanLeaf>& leaves);
// The code for symbol counts: leaves sorted by count (ties by symbol),
// weights halved until no code exceeds kHuffmanMaxCodeBits.
HuffmanCode HuffmanBuildCode(const std::array<uint64_t, 256>& counts);

// A whole packed stretch of `raw` (at most 4 GiB - 1 bytes). Empty input
// gives a stretch of packed size 0.
std::string HuffmanPack(std::string_view raw);
// The block of `raw` coded with `code` (every byte of raw needs a leaf).
std::string HuffmanBlock(const HuffmanCode& code, std::string_view raw);
// A stretch around a block.
std::string HuffmanStretch(uint32_t rawSize, std::string_view block);

}  // namespace tools
