/*
 * Builds Huffman codes from byte counts and writes packed data with the table needed to read it
 * back. Packing counts the bytes, derives a code within the length limit, writes the leaves and
 * the bit stream as a block, and puts both sizes in front. The block holds leaf weights and
 * symbols but no codes, so a reader has to rebuild the same tree; leaf order and the handling of
 * equal weights are therefore part of the format.
 */
#include "tools/lib/huffman_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/lib/byte_writer.h"

namespace tools {
namespace {

struct TreeNode {
  uint32_t weight;  // 32-bit as in the format
  int parent = -1;
  int bit = 0;  // branch bit from the parent
};

// Collects bits least significant first.
class BitSink {
 public:
  // Fewer than 8 bits are left over between calls, so with codes of up to 32 bits the 64-bit
  // accumulator cannot overflow. Bits above `count` must be zero, or they would spoil the next
  // code.
  void Put(uint32_t bits, int count) {
    acc_ |= static_cast<uint64_t>(bits) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // Fills the last byte up with zero bits; the raw size in the block tells where the data ends.
  std::string Finish() {
    if (fill_ > 0) out_.push_back(static_cast<char>(acc_ & 0xFF));
    acc_ = 0;
    fill_ = 0;
    return std::move(out_);
  }

 private:
  uint64_t acc_ = 0;
  int fill_ = 0;
  std::string out_;
};

int LongestCode(const HuffmanCode& code) {
  return *std::max_element(code.length.begin(), code.length.end());
}

}  // namespace

// Expects the leaves heaviest first, as it merges the last two of the list each time. Weights 5,
// 2, 1, 1 merge to 5, 2, 2, then 5, 4, then the root, giving code lengths 1, 2, 3, 3. A single
// leaf gets length 0.
HuffmanCode HuffmanCodeOf(const std::vector<HuffmanLeaf>& leaves) {
  if (leaves.empty() || leaves.size() > 256) throw std::invalid_argument("1 to 256 leaves");
  std::vector<TreeNode> nodes;
  std::vector<int> list;
  for (const HuffmanLeaf& leaf : leaves) {
    list.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({leaf.weight});
  }
  while (list.size() > 1) {
    int last = list.back();
    int secondLast = list[list.size() - 2];
    list.resize(list.size() - 2);
    int merged = static_cast<int>(nodes.size());
    nodes.push_back({nodes[last].weight + nodes[secondLast].weight});
    nodes[last].parent = merged;
    nodes[last].bit = 0;
    nodes[secondLast].parent = merged;
    nodes[secondLast].bit = 1;
    // After every node whose weight is not below the merged one.
    auto place = std::find_if(list.rbegin(), list.rend(), [&](int i) {
      return nodes[i].weight >= nodes[merged].weight;
    });
    // The base of the reverse iterator is the place just behind the node found, or the front when
    // no node is as heavy.
    list.insert(place.base(), merged);
  }
  HuffmanCode code;
  code.leaves = leaves;
  for (size_t i = 0; i < leaves.size(); ++i) {
    int length = 0;
    uint32_t bits = 0;
    for (int n = static_cast<int>(i); nodes[n].parent >= 0; n = nodes[n].parent) {
      // Walking up: the bit found last is the root's branch, the first sent.
      bits = (bits << 1) | static_cast<uint32_t>(nodes[n].bit);
      ++length;
    }
    code.length[leaves[i].symbol] = static_cast<uint8_t>(std::min(length, 255));
    // A code over 32 bits does not fit the field; its length stays recorded, so writing such a
    // symbol is refused later.
    code.bits[leaves[i].symbol] = length <= 32 ? bits : 0;
  }
  return code;
}

HuffmanCode HuffmanBuildCode(const std::array<uint64_t, 256>& counts) {
  std::vector<std::pair<uint64_t, int>> present;
  for (int s = 0; s < 256; ++s) {
    if (counts[s]) present.push_back({counts[s], s});
  }
  if (present.empty()) throw std::invalid_argument("no symbols");
  // Stable, so symbols with equal counts stay in ascending order and the result is the same on
  // each run.
  std::stable_sort(present.begin(), present.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint64_t> weights;
  for (const auto& p : present) weights.push_back(p.first);
  for (;;) {
    uint64_t total = 0;
    for (uint64_t w : weights) total += w;
    // The root's weight is the sum of all leaves, so this bound keeps every 32-bit merge from
    // wrapping.
    if (total <= UINT32_MAX) {
      std::vector<HuffmanLeaf> leaves;
      for (size_t i = 0; i < weights.size(); ++i)
        leaves.push_back({static_cast<uint32_t>(weights[i]), static_cast<uint8_t>(present[i].second)});
      HuffmanCode code = HuffmanCodeOf(leaves);
      if (LongestCode(code) <= kHuffmanMaxCodeBits) return code;
    }
    // Halving keeps the order and every weight above zero.
    for (uint64_t& w : weights) w = (w + 1) / 2;
  }
}

std::string HuffmanBlock(const HuffmanCode& code, std::string_view raw) {
  if (raw.size() > UINT32_MAX) throw std::invalid_argument("raw data above 4 GiB");
  ByteWriter w;
  w.U32(static_cast<uint32_t>(raw.size()));
  // Stored less one, so that 256 leaves fit a byte.
  w.U8(static_cast<uint8_t>(code.leaves.size() - 1));
  for (const HuffmanLeaf& leaf : code.leaves) {
    w.U32(leaf.weight);
    w.U8(leaf.symbol);
  }
  BitSink sink;
  for (char c : raw) {
    auto s = static_cast<uint8_t>(c);
    // Handled apart because the only symbol has length 0, which the check below would refuse.
    if (code.leaves.size() == 1) {
      if (s != code.leaves[0].symbol) throw std::invalid_argument("symbol without a leaf");
      continue;  // one leaf takes no bits
    }
    if (code.length[s] == 0 || code.length[s] > 32)
      throw std::invalid_argument("symbol without a writable code");
    sink.Put(code.bits[s], code.length[s]);
  }
  w.Bytes(sink.Finish());
  return w.bytes();
}

std::string HuffmanStretch(uint32_t rawSize, std::string_view block) {
  if (block.size() > UINT32_MAX) throw std::invalid_argument("block above 4 GiB");
  ByteWriter w;
  w.U32(rawSize);
  w.U32(static_cast<uint32_t>(block.size()));
  w.Bytes(block);
  return w.bytes();
}

std::string HuffmanPack(std::string_view raw) {
  // Without symbols no code can be built, so empty input becomes two zero sizes and no block.
  if (raw.empty()) return HuffmanStretch(0, {});
  std::array<uint64_t, 256> counts{};
  for (char c : raw) ++counts[static_cast<uint8_t>(c)];
  return HuffmanStretch(static_cast<uint32_t>(raw.size()),
                        HuffmanBlock(HuffmanBuildCode(counts), raw));
}

}  // namespace tools
