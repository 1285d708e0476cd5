#include "core/map/huffman.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/map/mem_pool.h"
#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"

namespace {

constexpr int kMaxLeaves = 256;
constexpr int kMaxNodes = 2 * kMaxLeaves - 1;
constexpr uint32_t kBlockHead = 5;  // symbol count and n - 1
constexpr uint32_t kLeafEntry = 5;  // weight and symbol
constexpr uint32_t kChunkBuffer = kHuffChunk + 32;
constexpr size_t kMemberSlack = 16;  // extra bytes of a member output
constexpr size_t kBufferSlack = 1;   // extra bytes of a memory output

int32_t g_memberBusy = 0;  // Huff_ReadMember and its heap variant
int32_t g_bufferBusy = 0;  // Huff_DecodeBuffer

// A node of the decoding tree; indexes instead of pointers, -1 for none.
struct HuffNode {
  uint32_t weight;
  uint8_t symbol;
  uint8_t bit;  // the branch bit from the parent
  uint8_t hasParent;
  int16_t parent;
  int16_t child[2];  // -1 in leaves
};

struct HuffTree {
  HuffNode nodes[kMaxNodes];
  int count;   // nodes made, leaves first; a parent is made after its children
  int leaves;
  int root;    // -1 without leaves
};

// Builds the tree from the stored leaf entries (entries are taken while their
// weight is non-zero): the last node of the list goes under bit 0 and the
// second-last under bit 1 of a new node, which is inserted after every node
// of equal or greater weight.
void Huff_BuildTree(HuffTree& tree, const uint8_t* entries, int n) {
  tree.count = 0;
  int16_t list[kMaxLeaves];
  int size = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t weight = kit::LoadLeU32(entries + kLeafEntry * i);
    if (weight == 0) break;
    tree.nodes[tree.count] = {weight, entries[kLeafEntry * i + 4], 0, 0, -1, {-1, -1}};
    list[size++] = static_cast<int16_t>(tree.count++);
  }
  tree.leaves = size;
  // Leaves stored by falling weight (as the writer stores them) keep the
  // list so through every insertion: the place is then found by halving,
  // which gives the place the scan from the end gives.
  bool falling = true;
  for (int i = 1; i < size; ++i) falling = falling && tree.nodes[list[i]].weight <= tree.nodes[list[i - 1]].weight;
  while (size > 1) {
    int16_t x = list[size - 1], y = list[size - 2];
    auto made = static_cast<int16_t>(tree.count++);
    HuffNode& node = tree.nodes[made];
    node = {tree.nodes[x].weight + tree.nodes[y].weight, 0, 0, 0, -1, {x, y}};
    tree.nodes[x].bit = 0;
    tree.nodes[y].bit = 1;
    for (int16_t c : {x, y}) {
      tree.nodes[c].parent = made;
      tree.nodes[c].hasParent = 1;
    }
    size -= 2;
    int at = size;
    if (falling) {
      int low = 0;
      while (low < at) {
        const int mid = (low + at) / 2;
        if (tree.nodes[list[mid]].weight < node.weight) {
          at = mid;
        } else {
          low = mid + 1;
        }
      }
    } else {
      while (at > 0 && tree.nodes[list[at - 1]].weight < node.weight) --at;
    }
    std::memmove(list + at + 1, list + at, sizeof(list[0]) * (size - at));
    list[at] = made;
    ++size;
  }
  int root = size ? 0 : -1;
  while (root >= 0 && tree.nodes[root].hasParent) root = tree.nodes[root].parent;
  tree.root = root;
}

// Heights of all nodes (a leaf 0); the root's is the longest code.
void Heights(const HuffTree& tree, uint8_t* height) {
  for (int i = 0; i < tree.count; ++i) {
    const HuffNode& n = tree.nodes[i];
    height[i] = n.child[0] < 0 ? 0
                               : static_cast<uint8_t>(
                                     1 + std::max(height[n.child[0]], height[n.child[1]]));
  }
}

// Lookup tables that give the leaf reached by the next bits in one step per
// table level. An entry is a leaf (symbol, bits taken at this level) or a
// link to the table of the node reached after the level's bits.
constexpr int kRootBits = 11;
constexpr int kSmallRootBits = 8;
constexpr int kSubBits = 8;
constexpr uint32_t kLink = 0x80000000u;

// A fast entry, per root index: the bits the one or two codes the index
// begins with take (bits 0 to 5, the low bits a shift count keeps), how
// many codes they are (6 and 7) and their symbols (8 to 23); 0 where the
// first code is longer than the root table, which the links then decode.
constexpr uint32_t kFastLengthMask = 63;
constexpr int kFastCountShift = 6;
constexpr int kFastSymbolShift = 8;
// Lookups a word of the stream serves: each takes at most the root table's
// 11 bits, and a word loaded at any bit holds 57.
constexpr int kFastLookups = 4;
// Symbols a block holds per root entry at least for its fast entries to be
// made.
constexpr uint64_t kFastPerEntry = 4;

class HuffTable {
 public:
  // `height` holds the heights of the tree's nodes. A block of few symbols
  // gets a root table of about as many entries: filling 2,048 entries for
  // a few hundred symbols costs more than the links of its rare long codes.
  void Build(const HuffTree& tree, const uint8_t* height, uint64_t symbols) {
    const int fit = std::max<int>(kSmallRootBits, std::bit_width(symbols));
    rootBits_ = std::min<int>({kRootBits, height[tree.root], fit});
    entries_.assign(size_t{1} << rootBits_, 0);
    Fill(tree, height, 0, rootBits_, tree.root, 0, 0);
    // The fast entries cost about a decoded symbol each to make: a block of
    // fewer symbols than kFastPerEntry a root entry decodes without them.
    if (symbols >= kFastPerEntry * entries_.size()) BuildFast();
  }

  // The tables as plain values, for a decode loop to keep in registers.
  struct View {
    const uint32_t* entries;
    const uint32_t* fast;  // null when not made
    uint32_t rootMask;

    // The symbol the low bits of `bits` code for, and the code's length.
    uint8_t Lookup(uint64_t bits, unsigned* length) const {
      uint32_t e = entries[bits & rootMask];
      unsigned used = 0;
      while (e & kLink) {
        unsigned skip = (e >> 24) & 31;
        used += skip;
        bits >>= skip;
        e = entries[(e & 0xFFFFF) + (bits & ((1u << ((e >> 20) & 15)) - 1))];
      }
      *length = used + ((e >> 8) & 31);
      return static_cast<uint8_t>(e);
    }
  };
  View view() const {
    return {entries_.data(), fast_.empty() ? nullptr : fast_.data(), (1u << rootBits_) - 1};
  }

 private:
  // The fast entries from the root table: a second code is taken along when
  // its bits follow the first's within the root table's bits (the entry of
  // the bits past the first code, the bits past the table's top being zero,
  // is its leaf when it is no longer than the bits left).
  void BuildFast() {
    const size_t size = size_t{1} << rootBits_;
    fast_.resize(size);
    for (size_t i = 0; i < size; ++i) {
      const uint32_t first = entries_[i];
      if (first & kLink) {
        fast_[i] = 0;
        continue;
      }
      const unsigned length = (first >> 8) & 31;
      const uint32_t second = entries_[i >> length];
      const unsigned secondLength = (second >> 8) & 31;
      const bool pair = length < static_cast<unsigned>(rootBits_) && !(second & kLink) &&
                        secondLength <= rootBits_ - length;
      fast_[i] = pair ? (length + secondLength) | 2u << kFastCountShift |
                            ((first & 0xFF) | (second & 0xFF) << 8) << kFastSymbolShift
                      : length | 1u << kFastCountShift | (first & 0xFF) << kFastSymbolShift;
    }
  }

  // Fills the entries of a table of `bits` bits at `base` for the subtree of
  // `node`, reached from the table's node by `depth` bits forming `prefix`.
  void Fill(const HuffTree& tree, const uint8_t* height, size_t base, int bits, int node,
            int depth, uint32_t prefix) {
    const HuffNode& n = tree.nodes[node];
    if (n.child[0] < 0) {
      for (uint32_t i = prefix; i < (1u << bits); i += 1u << depth)
        entries_[base + i] = n.symbol | static_cast<uint32_t>(depth) << 8;
    } else if (depth == bits) {
      int sub = std::min<int>(kSubBits, height[node]);
      size_t at = entries_.size();
      entries_.resize(at + (size_t{1} << sub), 0);
      entries_[base + prefix] = kLink | static_cast<uint32_t>(bits) << 24 |
                                static_cast<uint32_t>(sub) << 20 | static_cast<uint32_t>(at);
      Fill(tree, height, at, sub, node, 0, 0);
    } else {
      Fill(tree, height, base, bits, n.child[0], depth + 1, prefix);
      Fill(tree, height, base, bits, n.child[1], depth + 1, prefix | 1u << depth);
    }
  }

  int rootBits_ = 0;
  std::vector<uint32_t> entries_;
  std::vector<uint32_t> fast_;
};

enum class Step { kDone, kMore, kFail };

// One decode: the tree's tables and the position, which survives between chunks.
struct HuffDecoder {
  HuffTree tree;
  HuffTable table;
  bool oneLeaf;
  uint64_t symbolCount;
  uint64_t decoded;
  uint64_t bitPos;  // from the start of the block, header included
};

// Reads the block's head from its first `available` bytes and builds the
// tree; false when the block is refused.
bool Huff_Start(HuffDecoder& d, const uint8_t* block, uint64_t available, uint64_t packedSize,
                uint32_t rawSize) {
  if (packedSize < kBlockHead || available < kBlockHead) return false;
  d.symbolCount = kit::LoadLeU32(block);
  int n = block[4] + 1;
  uint64_t head = kBlockHead + kLeafEntry * static_cast<uint64_t>(n);
  if (packedSize < head || available < head || d.symbolCount > rawSize) return false;
  Huff_BuildTree(d.tree, block + kBlockHead, n);
  if (d.tree.leaves == 0) return false;
  d.oneLeaf = d.tree.leaves == 1;
  d.decoded = 0;
  d.bitPos = 8 * head;
  // What the block can produce bounds the raw size, so that a few bytes
  // never ask for a huge zero-filled output: one leaf repeats its symbol up
  // to kHuffOneLeafMax times; otherwise every symbol takes a bit at least.
  const uint64_t most = d.oneLeaf ? kHuffOneLeafMax : 8 * (packedSize - head);
  if (rawSize > most) return false;
  if (d.oneLeaf) return true;
  uint8_t height[kMaxNodes];
  Heights(d.tree, height);
  if (height[d.tree.root] > kHuffMaxCodeBits) return false;
  d.table.Build(d.tree, height, d.symbolCount);
  return true;
}

// Decodes from `buf`, which holds `len` bytes of the block from byte `start`
// on (the last bytes of the block when `last`). Short of the last chunk it
// stops where fewer than 4 bytes remain, for the next chunk to go on.
Step Huff_Decode(HuffDecoder& d, const uint8_t* buf, size_t len, uint64_t start, bool last,
                 uint8_t* out) {
  if (d.oneLeaf) {
    std::memset(out + d.decoded, d.tree.nodes[d.tree.root].symbol, d.symbolCount - d.decoded);
    d.decoded = d.symbolCount;
    return Step::kDone;
  }
  uint64_t pos = d.bitPos - 8 * start;  // bit position within buf
  uint64_t count = d.symbolCount, n = d.decoded;
  const HuffTable::View table = d.table.view();
  Step step = Step::kDone;
  // Whole words of 57 bits or more: kFastLookups fast entries a word while
  // the output has room for two symbols from each; a code longer than the
  // root table is decoded on its own from a fresh word.
  while (table.fast && n + 2 * kFastLookups <= count && (pos >> 3) + 8 <= len) {
    uint64_t w = kit::LoadLeU64(buf + (pos >> 3)) >> (pos & 7);
    bool whole = true;
    for (int k = 0; k < kFastLookups; ++k) {
      const uint32_t e = table.fast[w & table.rootMask];
      if (!e) {
        whole = false;
        break;
      }
      // Both symbol bytes stored whatever the count: a second that is no
      // symbol is written over by the next.
      kit::StoreLeU16(out + n, static_cast<uint16_t>(e >> kFastSymbolShift));
      n += (e >> kFastCountShift) & 3;
      w >>= e & kFastLengthMask;
      pos += e & kFastLengthMask;
    }
    if (!whole && (pos >> 3) + 8 <= len) {
      unsigned length;
      out[n++] = table.Lookup(kit::LoadLeU64(buf + (pos >> 3)) >> (pos & 7), &length);
      pos += length;
    }
  }
  // Whole words, one code a lookup, up to the output's last symbols.
  while (n < count && (pos >> 3) + 8 <= len) {
    uint64_t w = kit::LoadLeU64(buf + (pos >> 3)) >> (pos & 7);
    unsigned used = 0, length;
    do {
      out[n++] = table.Lookup(w, &length);
      w >>= length;
      used += length;
    } while (used <= 32 && n < count);
    pos += used;
  }
  // The last bytes, one code at a time.
  while (n < count) {
    size_t b = pos >> 3, left = len - b;
    if (!last && left < 4) {
      step = Step::kMore;
      break;
    }
    uint64_t w = 0;
    for (size_t k = 0; k < left; ++k) w |= static_cast<uint64_t>(buf[b + k]) << (8 * k);
    unsigned length;
    uint8_t symbol = table.Lookup(w >> (pos & 7), &length);
    if (length > 8 * left - (pos & 7)) {
      step = Step::kFail;  // the stream ends inside the code
      break;
    }
    out[n++] = symbol;
    pos += length;
  }
  d.decoded = n;
  d.bitPos = 8 * start + pos;
  return step;
}

// The output of a decode: the caller's buffer, or one allocated here and
// released again unless the decode succeeds.
class Output {
 public:
  Output(uint8_t** cell, size_t capacity, bool fromPool)
      : cell_(cell), capacity_(capacity), fromPool_(fromPool), owned_(!*cell) {}
  ~Output() {
    if (owned_ && !kept_ && *cell_) Release();
  }
  // Room for `size` bytes of output; an allocated buffer gets `slack` zeroed
  // bytes more.
  bool Prepare(uint64_t size, size_t slack) {
    if (!owned_) return size <= capacity_;
    size_t bytes = static_cast<size_t>(size) + slack;
    void* block = fromPool_ ? MemPool_Alloc(MemPool_Shared(), bytes) : std::malloc(bytes);
    if (!block) return false;
    *cell_ = static_cast<uint8_t*>(block);
    std::memset(*cell_ + size, 0, slack);
    return true;
  }
  uint8_t* data() const { return *cell_; }
  void Keep() { kept_ = true; }

 private:
  void Release() {
    if (fromPool_) {
      void* block = *cell_;
      MemPool_Free(MemPool_Shared(), &block);
    } else {
      std::free(*cell_);
    }
    *cell_ = nullptr;
  }
  uint8_t** cell_;
  size_t capacity_;
  bool fromPool_;
  bool owned_;
  bool kept_ = false;
};

// Fills what the symbols left of the raw size and hands the output over.
void Finish(const HuffDecoder& d, Output& out, uint32_t raw, uint32_t* rawSize) {
  std::memset(out.data() + d.symbolCount, 0, raw - d.symbolCount);
  out.Keep();
  *rawSize = raw;
}

bool ReadExact(kit::PkgArchive* archive, void* buffer, uint32_t count) {
  return kit::Pkg_Read(archive, nullptr, -1, buffer, static_cast<int32_t>(count)) ==
         static_cast<int32_t>(count);
}

// The chunk buffer of a member decode, from the shared pool: a chunk and its
// carry, or the whole block when it is shorter (a small member's buffer then
// comes from the heap rather than a fresh mapping).
class ChunkBuffer {
 public:
  explicit ChunkBuffer(uint32_t packed)
      : data_(MemPool_Alloc(MemPool_Shared(),
                            std::min<size_t>(packed, kHuffChunk) + (kChunkBuffer - kHuffChunk))) {}
  ~ChunkBuffer() { MemPool_Free(MemPool_Shared(), &data_); }
  uint8_t* data() const { return static_cast<uint8_t*>(data_); }

 private:
  void* data_;
};

void Report(HuffProgressFn progress, void* context, uint64_t total, uint64_t done) {
  if (progress) progress(context, total, done);
}

// Decodes a member's block of `packed` bytes chunk by chunk into the output.
bool DecodeChunks(kit::PkgArchive* archive, HuffDecoder& d, uint32_t packed, uint32_t raw,
                  Output& out, HuffProgressFn progress, void* context) {
  ChunkBuffer chunk(packed);
  if (!chunk.data()) return false;
  uint8_t* buf = chunk.data();
  uint64_t start = 0, len = std::min(packed, kHuffChunk), read = len;
  if (!ReadExact(archive, buf, static_cast<uint32_t>(len))) return false;
  if (!Huff_Start(d, buf, len, packed, raw) || !out.Prepare(raw, kMemberSlack)) return false;
  for (;;) {
    Step step = Huff_Decode(d, buf, len, start, read == packed, out.data());
    if (step == Step::kFail) return false;
    if (step == Step::kDone) break;
    uint64_t consumed = d.bitPos >> 3;
    Report(progress, context, packed, consumed);
    uint64_t carry = start + len - consumed;
    std::memmove(buf, buf + (consumed - start), carry);
    uint32_t more = static_cast<uint32_t>(std::min<uint64_t>(packed - read, kHuffChunk));
    if (!ReadExact(archive, buf + carry, more)) return false;
    start = consumed;
    len = carry + more;
    read += more;
  }
  Report(progress, context, packed, packed);
  return true;
}

int32_t ReadMember(kit::PkgArchive** archive, uint8_t** output, size_t capacity,
                   uint32_t* rawSize, bool fromPool, HuffProgressFn progress, void* context) {
  if (!rawSize) return 0;
  *rawSize = 0;
  if (!archive || !*archive || !output) return 0;
  kit::BusyGuard busy(&g_memberBusy, 10);
  uint8_t head[kHuffHeaderSize];
  if (!ReadExact(*archive, head, kHuffHeaderSize)) return 0;
  uint32_t raw = kit::LoadLeU32(head), packed = kit::LoadLeU32(head + 4);
  Output out(output, capacity, fromPool);
  if (packed == 0) {
    if (!out.Prepare(0, kMemberSlack)) return 0;
    out.Keep();
    Report(progress, context, 0, 0);
    return 1;
  }
  // Not zero-filled: Huff_Start sets what the decode reads.
  std::unique_ptr<HuffDecoder> d(new HuffDecoder);
  if (!DecodeChunks(*archive, *d, packed, raw, out, progress, context)) return 0;
  Finish(*d, out, raw, rawSize);
  return 1;
}

}  // namespace

int32_t Huff_ReadMember(kit::PkgArchive** archive, uint8_t** output, size_t capacity,
                        uint32_t* rawSize, int32_t fromPool, HuffProgressFn progress,
                        void* context) {
  return ReadMember(archive, output, capacity, rawSize, fromPool != 0, progress, context);
}

int32_t Huff_ReadMemberMalloc(kit::PkgArchive** archive, uint8_t** output, size_t capacity,
                              uint32_t* rawSize) {
  return ReadMember(archive, output, capacity, rawSize, false, nullptr, nullptr);
}

int32_t Huff_DecodeBuffer(const uint8_t* stretch, size_t length, uint8_t** output,
                          size_t capacity, uint32_t* rawSize) {
  if (!rawSize) return 0;
  *rawSize = 0;
  if (!stretch || !output || length < kHuffHeaderSize) return 0;
  kit::BusyGuard busy(&g_bufferBusy, 1);
  uint32_t raw = kit::LoadLeU32(stretch), packed = kit::LoadLeU32(stretch + 4);
  if (raw < 1 || packed > length - kHuffHeaderSize) return 0;
  const uint8_t* block = stretch + kHuffHeaderSize;
  std::unique_ptr<HuffDecoder> d(new HuffDecoder);
  Output out(output, capacity, false);
  if (!Huff_Start(*d, block, packed, packed, raw) || !out.Prepare(raw, kBufferSlack)) return 0;
  if (Huff_Decode(*d, block, packed, 0, true, out.data()) != Step::kDone) return 0;
  Finish(*d, out, raw, rawSize);
  return 1;
}

int32_t Huff_ReadHeader(kit::PkgArchive** archive, uint8_t header[kHuffHeaderSize]) {
  return archive && *archive && header && ReadExact(*archive, header, kHuffHeaderSize) ? 1 : 0;
}

uint32_t Huff_ProgressScale(uint64_t total, uint64_t done, uint32_t span) {
  if (total == 0) return 0;
  return static_cast<uint32_t>(std::min(done, total) * span / total);
}
