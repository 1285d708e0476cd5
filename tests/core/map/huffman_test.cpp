/*
 * Checks that packed Huffman stretches decode to the bytes they were made from, and that damaged
 * ones are refused. A test gets a stretch from the writer or builds one with Block, sends it
 * through DecodeInMemory or a Members package, and Taken turns the reader's output into a string
 * or nothing. A stretch is an eight-byte header, raw size then packed size, followed by a block:
 * symbol count, leaf list and bit stream. Later tests cover progress calls, pool output, decoding
 * on several threads and the writer's own code lengths.
 */
#include "core/map/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/map/mem_pool.h"
#include "kit/pkg.h"
#include "tests/support/test_support.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

using tools::HuffmanLeaf;

// Bytes with a skewed distribution, as tables of small numbers have.
std::string Skewed(size_t n, uint32_t seed, double spread = 12.0) {
  // The fixed seed gives the same bytes on each run. At a spread of 1.5 about half of them are 0
  // (1 - e^(-1/1.5) is 0.49), which makes for very short codes.
  std::mt19937 rng(seed);
  std::exponential_distribution<double> dist(1.0 / spread);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(static_cast<uint32_t>(dist(rng)) & 0xFF);
  return s;
}

std::string AsString(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// What a reader allocated and decoded, taken and freed; a reader that failed
// must have written neither a buffer nor a size.
std::optional<std::string> Taken(bool ok, uint8_t* out, uint32_t raw) {
  // Callers preset raw to 12345, so it is 0 here only when the reader cleared it.
  if (!ok) {
    EXPECT_EQ(raw, 0u);
    EXPECT_EQ(out, nullptr);
    return std::nullopt;
  }
  std::string s = AsString(out, raw);
  std::free(out);
  return s;
}

// Decodes a stretch in memory into a fresh heap buffer.
std::optional<std::string> DecodeInMemory(const std::string& stretch) {
  uint8_t* out = nullptr;
  uint32_t raw = 12345;
  // A null output pointer with capacity 0 makes the reader allocate the buffer, which Taken
  // releases with std::free.
  const bool ok = Huff_DecodeBuffer(reinterpret_cast<const uint8_t*>(stretch.data()),
                                    stretch.size(), &out, 0, &raw);
  return Taken(ok, out, raw);
}

// A package of members under a fresh device root, read through one archive
// record, with a memory pool for the member reader's chunks.
class Members {
 public:
  Members() : pool_(MemPool_Init()) {}
  ~Members() {
    // The archive closes while the pool still exists. root_ is a member, so it is destroyed after
    // this body, when the package is no longer open.
    kit::Pkg_Close(archive_);
    MemPool_Exit(pool_);
  }
  void Add(const std::string& name, const std::string& data) { writer_.Add(name, data); }
  void Save() {
    writer_.SetHeaderText("huffman test");
    writer_.Save(root_.Host("h.pkg"));
  }
  kit::PkgArchive** Open(const std::string& name) {
    // The record from an earlier Open is passed back in and replaced by the result, so one Members
    // can open its member again and the destructor closes a single record.
    archive_ = kit::Pkg_Open(archive_, ("\\h.pkg," + name).c_str(), "rb");
    EXPECT_NE(archive_, nullptr);
    EXPECT_GE(archive_->current, 0);
    return &archive_;
  }
  // Decodes the stretch at the member's read position into a heap buffer.
  std::optional<std::string> Decode(HuffProgressFn progress = nullptr, void* context = nullptr) {
    uint8_t* out = nullptr;
    uint32_t raw = 12345;
    // The 0 after the size asks for heap output, which Taken can free; the pool test passes 1
    // there.
    const bool ok = Huff_ReadMember(&archive_, &out, 0, &raw, 0, progress, context);
    return Taken(ok, out, raw);
  }
  MemPool* pool() const { return pool_; }

 private:
  test::DeviceRoot root_;
  MemPool* pool_;
  tools::PkgWriter writer_;
  kit::PkgArchive* archive_ = nullptr;
};

std::optional<std::string> DecodeAsMember(const std::string& stretch) {
  Members m;
  m.Add("s", stretch);
  m.Save();
  m.Open("s");
  return m.Decode();
}

// A block written by hand: symbol count, leaves in the given order, stream.
std::string Block(uint32_t count, const std::vector<HuffmanLeaf>& leaves, const std::string& stream) {
  tools::ByteWriter w;
  w.U32(count);
  // The leaf count is stored less one, so 256 leaves fit a byte as 255. An empty list would wrap
  // to 255 as well, so at least one leaf must be given.
  w.U8(static_cast<uint8_t>(leaves.size() - 1));
  for (const HuffmanLeaf& l : leaves) {
    w.U32(l.weight);
    w.U8(l.symbol);
  }
  w.Bytes(stream);
  return w.bytes();
}

TEST(Huffman, RoundTripsThroughBothReaders) {
  std::string fib;  // counts that force the writer to scale its weights
  uint64_t a = 1, b = 1;
  // The runs are 1, 1, 2, 3, 5 and so on bytes long; from symbol 23 on, whose number would be
  // 46368, they are held at 40000. The rare low symbols get the long codes.
  for (int s = 0; s < 30; ++s, std::swap(a, b), b += a) fib.append(std::min<uint64_t>(a, 40000), static_cast<char>(s));
  struct Case {
    const char* what;
    std::string raw;
  } cases[] = {
      {"one byte", "x"},
      {"one symbol repeated", std::string(70000, 'z')},
      {"two symbols", "abbabbbbbbbbbbbbbbbbbabababaaaaab"},
      {"all 256 symbols", [] {
         std::string s;
         for (int r = 0; r < 7; ++r)
           for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
         return s;
       }()},
      {"skewed", Skewed(200000, 1)},
      // Codes of a few bits, two of them a lookup, up to an odd last one.
      {"short codes, an odd count", Skewed(20001, 3, 1.5)},
      {"short codes, an even count", Skewed(8192, 4, 1.5)},
      {"steep counts", fib},
      // Codes longer than the root table's bits at every place in a word of
      // short ones, and in the output's last symbols.
      {"steep counts shuffled", [&fib] {
         std::string s = fib;
         std::shuffle(s.begin(), s.end(), std::mt19937(11));
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::string stretch = tools::HuffmanPack(c.raw);
    EXPECT_EQ(DecodeInMemory(stretch), c.raw) << c.what;
    EXPECT_EQ(DecodeAsMember(stretch), c.raw) << c.what;
  }
}

TEST(Huffman, EqualWeightsBreakTiesByStoredOrder) {
  // Two leaves: the last stored one is reached by bit 0.
  std::string two = Block(2, {{1, 'A'}, {1, 'B'}}, "\x01");  // bits 1, 0
  // The stream is read from the low bit of each byte: 0x01 gives 1 for A, then 0 for B.
  EXPECT_EQ(DecodeInMemory(tools::HuffmanStretch(2, two)), "AB");
  // {A 2, B 1, C 1}: B and C merge into a node of weight 2 that goes after A,
  // so the root has it under bit 0: A = 1, B = 01, C = 00 (root bit first).
  std::string three = Block(3, {{2, 'A'}, {1, 'B'}, {1, 'C'}}, "\x05");  // 1, 0 1, 0 0
  // 0x05 is 101 in binary; from the low bit up it reads 1, then 0 1, then 0 0.
  EXPECT_EQ(DecodeInMemory(tools::HuffmanStretch(3, three)), "ABC");
  // The writer builds the same codes.
  tools::HuffmanCode code = tools::HuffmanCodeOf({{2, 'A'}, {1, 'B'}, {1, 'C'}});
  EXPECT_EQ(code.length['A'], 1);
  EXPECT_EQ(code.bits['A'], 1u);
  EXPECT_EQ(code.length['B'], 2);
  EXPECT_EQ(code.bits['B'], 2u);
  EXPECT_EQ(code.bits['C'], 0u);
}

// A lone leaf needs no choice at a node, so the stream is empty and the symbol count alone says
// how often to repeat; the weight of 9 plays no part.
TEST(Huffman, OneLeafRepeatsItsSymbolWithoutBits) {
  std::string block = Block(5, {{9, 'q'}}, "");
  EXPECT_EQ(DecodeInMemory(tools::HuffmanStretch(5, block)), "qqqqq");
  // A zero weight ends the list: the second entry is no leaf.
  block = Block(4, {{9, 'q'}, {0, 'r'}}, "");
  EXPECT_EQ(DecodeInMemory(tools::HuffmanStretch(4, block)), "qqqq");
}

TEST(Huffman, AShortSymbolCountLeavesZeros) {
  std::string block = Block(3, {{9, 'q'}}, "");
  // The header promises six bytes and the block codes three; the output still has the promised
  // size, with the rest zero.
  EXPECT_EQ(DecodeInMemory(tools::HuffmanStretch(6, block)), std::string("qqq\0\0\0", 6));
}

// Leaves with Fibonacci weights make a chain: n leaves, codes of n - 1 bits.
std::vector<HuffmanLeaf> Chain(int leaves) {
  std::vector<HuffmanLeaf> out;
  uint32_t a = 1, b = 1;
  // Each leaf goes in at the front, which stores the heaviest first, the order the writer keeps
  // too. Symbol 0, with weight 1, ends up last and gets one of the two longest codes.
  for (int i = 0; i < leaves; ++i, std::swap(a, b), b += a) out.insert(out.begin(), {a, static_cast<uint8_t>(i)});
  return out;
}

// A stretch of every symbol of `leaves` once, coded with their tree.
std::string EverySymbolOnce(const std::vector<HuffmanLeaf>& leaves) {
  std::string raw;
  // Each symbol appears once whatever its weight, so even the longest code is used without the
  // huge input its weights would stand for.
  for (const HuffmanLeaf& l : leaves) raw.push_back(static_cast<char>(l.symbol));
  tools::HuffmanCode code = tools::HuffmanCodeOf(leaves);
  return tools::HuffmanStretch(static_cast<uint32_t>(raw.size()), tools::HuffmanBlock(code, raw));
}

// 26 leaves give a longest code of 25 bits, which must decode; one more leaf gives 26 bits, which
// both readers must refuse although the stretch is otherwise well formed.
TEST(Huffman, CodesOf25BitsDecodeAndLongerAreRefused) {
  ASSERT_EQ(tools::HuffmanCodeOf(Chain(26)).length[0], 25);
  EXPECT_TRUE(DecodeInMemory(EverySymbolOnce(Chain(26))).has_value());
  ASSERT_EQ(tools::HuffmanCodeOf(Chain(27)).length[0], 26);
  EXPECT_FALSE(DecodeInMemory(EverySymbolOnce(Chain(27))).has_value());
  EXPECT_FALSE(DecodeAsMember(EverySymbolOnce(Chain(27))).has_value());
}

void PatchU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(Huffman, CorruptStretchesFailCleanly) {
  const std::string raw = Skewed(5000, 7);
  const std::string good = tools::HuffmanPack(raw);
  const uint32_t packed = static_cast<uint32_t>(good.size() - 8);
  // Eight bytes of header, four of symbol count, one of leaf count, then five for each leaf.
  // good[12] holds the leaf count less one.
  const size_t head = 8 + 5 + 5 * (static_cast<uint8_t>(good[12]) + 1);
  struct Case {
    const char* what;
    std::function<std::string()> make;
  } cases[] = {
      {"no header", [&] { return good.substr(0, 7); }},
      {"symbol count above the raw size",
       [&] {
         std::string s = good;
         PatchU32(s, 8, 5001);
         return s;
       }},
      {"stream cut short",
       [&] {
         std::string s = good.substr(0, good.size() - 1);
         // The packed size shrinks with the data, so the header agrees and the decoder itself has
         // to notice that the bits run out.
         PatchU32(s, 4, packed - 1);
         return s;
       }},
      {"packed size beyond the data",
       [&] {
         std::string s = good;
         PatchU32(s, 4, packed + 1);
         return s;
       }},
      {"leaf entries beyond the block",
       [&] {
         std::string s = good;
         PatchU32(s, 4, static_cast<uint32_t>(head - 8 - 1));
         return s;
       }},
      {"block shorter than its head", [&] { return tools::HuffmanStretch(1, std::string("\x01\0\0", 3)); }},
      {"no leaves", [&] {
         return tools::HuffmanStretch(3, Block(3, {{0, 'a'}, {4, 'b'}}, "\xff"));
       }},
      {"one leaf asking for too much",
       [&] {
         uint32_t n = static_cast<uint32_t>(kHuffOneLeafMax + 1);
         return tools::HuffmanStretch(n, Block(n, {{1, 'a'}}, ""));
       }},
      {"one leaf asking beyond the raw size",
       [&] { return tools::HuffmanStretch(3, Block(4, {{1, 'a'}}, "")); }},
      {"more symbols than stream bits",
       [&] {
         return tools::HuffmanStretch(17, Block(17, {{1, 'a'}, {1, 'b'}}, std::string(2, '\0')));
       }},
      {"raw size of 1 GiB from one leaf and one symbol",
       [&] { return tools::HuffmanStretch(1u << 30, Block(1, {{1, 'a'}}, "")); }},
      {"raw size beyond the bits of the stream",
       [&] { return tools::HuffmanStretch(17, Block(16, {{1, 'a'}, {1, 'b'}}, std::string(2, '\0'))); }},
      {"huge raw size with few symbols",
       [&] {
         std::string s = good;
         // Raising the count along with the raw size keeps the count from exceeding it, so the
         // comparison of the two cannot be what refuses the stretch.
         PatchU32(s, 8, 0xFFFFFFF0u);
         PatchU32(s, 0, 0xFFFFFFF0u);
         return s;
       }},
  };
  for (const Case& c : cases) {
    std::string s = c.make();
    EXPECT_FALSE(DecodeInMemory(s).has_value()) << c.what;
    EXPECT_FALSE(DecodeAsMember(s).has_value()) << c.what;
  }
}

TEST(Huffman, CallersBufferComesWithItsCapacity) {
  const std::string raw = Skewed(3000, 3);
  const std::string stretch = tools::HuffmanPack(raw);
  const auto* in = reinterpret_cast<const uint8_t*>(stretch.data());
  std::vector<uint8_t> buffer(raw.size() + 8, 0xEE);
  uint8_t* cell = buffer.data();
  uint32_t size = 0;
  // Too small by one: refused, nothing written.
  EXPECT_EQ(Huff_DecodeBuffer(in, stretch.size(), &cell, raw.size() - 1, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(cell, buffer.data());
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), static_cast<long>(buffer.size()));
  // Just large enough: filled in place, not replaced, nothing beyond written.
  EXPECT_EQ(Huff_DecodeBuffer(in, stretch.size(), &cell, raw.size(), &size), 1);
  EXPECT_EQ(cell, buffer.data());
  EXPECT_EQ(size, raw.size());
  EXPECT_EQ(AsString(cell, size), raw);
  EXPECT_EQ(buffer[raw.size()], 0xEE);

  Members m;
  m.Add("s", stretch);
  m.Save();
  // The decode above left the raw bytes here, so the buffer is refilled; otherwise a refused read
  // that wrote the same bytes would go unseen.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_EQ(Huff_ReadMember(m.Open("s"), &cell, raw.size() - 1, &size, 0, nullptr, nullptr), 0);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(Huff_ReadMember(m.Open("s"), &cell, raw.size(), &size, 0, nullptr, nullptr), 1);
  EXPECT_EQ(cell, buffer.data());
  EXPECT_EQ(AsString(cell, size), raw);
  EXPECT_EQ(buffer[raw.size()], 0xEE);
}

struct Progress {
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  static void Record(void* self, uint64_t total, uint64_t done) {
    static_cast<Progress*>(self)->calls.push_back({total, done});
  }
};

TEST(Huffman, ThreeMegabyteMemberDecodesTheSameByChunksAndInOnePass) {
  const std::string raw = Skewed(3 << 20, 11, 60.0);
  const std::string stretch = tools::HuffmanPack(raw);
  const uint64_t packed = stretch.size() - 8;
  ASSERT_GT(packed, 2u * kHuffChunk);  // three chunks at least

  Members m;
  m.Add("big", stretch);
  m.Save();
  m.Open("big");
  Progress progress;
  EXPECT_EQ(m.Decode(&Progress::Record, &progress), raw);
  EXPECT_EQ(DecodeInMemory(stretch), raw);

  ASSERT_GE(progress.calls.size(), 3u);
  uint64_t previous = 0;
  for (auto [total, done] : progress.calls) {
    EXPECT_EQ(total, packed);
    EXPECT_GT(done, previous);
    previous = done;
  }
  EXPECT_EQ(progress.calls.back().second, packed);
  EXPECT_EQ(Huff_ProgressScale(packed, progress.calls.back().second, 500), 500u);
}

TEST(Huffman, MemberReaderStopsAtTheStretchEnd) {
  // Two stretches back to back in one member: the first decode must leave the
  // read position where the second begins.
  const std::string first = Skewed(1500000, 21, 80.0), second = Skewed(4000, 22);
  Members m;
  m.Add("two", tools::HuffmanPack(first) + tools::HuffmanPack(second));
  m.Save();
  m.Open("two");
  EXPECT_EQ(m.Decode(), first);
  // No Open comes between the two decodes. A reader that works by chunks has to give back, or not
  // take, the bytes past the first stretch, or this decode would start in the wrong place.
  EXPECT_EQ(m.Decode(), second);
}

TEST(Huffman, EmptyStretches) {
  Members m;
  m.Add("e", tools::HuffmanPack(""));
  m.Save();
  uint8_t* out = nullptr;
  uint32_t raw = 7;
  Progress progress;
  EXPECT_EQ(Huff_ReadMember(m.Open("e"), &out, 0, &raw, 0, &Progress::Record, &progress), 1);
  EXPECT_EQ(raw, 0u);
  ASSERT_NE(out, nullptr);  // still allocated
  // An empty result still has at least 16 bytes, and the sixteenth is zero.
  EXPECT_EQ(out[15], 0);
  std::free(out);
  // In memory a raw size below 1 decodes nothing.
  EXPECT_FALSE(DecodeInMemory(tools::HuffmanPack("")).has_value());
}

TEST(Huffman, PoolOutputAndHeaderPeek) {
  const std::string raw = Skewed(100000, 5);
  const std::string stretch = tools::HuffmanPack(raw);
  Members m;
  m.Add("s", stretch);
  m.Save();
  kit::PkgArchive** archive = m.Open("s");
  uint8_t header[kHuffHeaderSize];
  ASSERT_EQ(Huff_ReadHeader(archive, header), 1);
  EXPECT_EQ(AsString(header, 8), stretch.substr(0, 8));
  // The header peek moved the read position on, and Huff_ReadMember reads the header itself, so
  // the member is rewound first.
  kit::Pkg_Seek(*archive, nullptr, -1, 0, 0);

  uint8_t* out = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(Huff_ReadMember(archive, &out, 0, &size, 1, nullptr, nullptr), 1);
  EXPECT_EQ(AsString(out, size), raw);
  auto* slots = m.pool()->slots;  // a large output lives in the pool
  // A slot whose view is the output pointer proves that the pool holds it, which is why
  // MemPool_Free releases it and not std::free.
  EXPECT_NE(std::find_if(slots, slots + kMemPoolSlots, [&](auto& s) { return s.view == out; }),
            slots + kMemPoolSlots);
  void* block = out;
  MemPool_Free(m.pool(), &block);

  kit::Pkg_Seek(*archive, nullptr, -1, 0, 0);
  out = nullptr;
  ASSERT_EQ(Huff_ReadMemberMalloc(archive, &out, 0, &size), 1);
  EXPECT_EQ(AsString(out, size), raw);
  std::free(out);
}

// The result is done × span / total, so 500 of 1000 over a span of 500 is 250. A total of 0 gives
// 0 instead of a division by zero.
TEST(Huffman, ProgressScalesIn64Bits) {
  struct Case {
    uint64_t total, done;
    uint32_t span, scaled;
  } cases[] = {
      {0, 0, 500, 0},
      {1000, 500, 500, 250},
      {20000000, 10000000, 500, 250},  // done × 500 passes 32 bits
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1000, 1000},
      {100, 200, 500, 500},  // never beyond the span
  };
  for (const Case& c : cases) EXPECT_EQ(Huff_ProgressScale(c.total, c.done, c.span), c.scaled);
}

TEST(Huffman, DecodesOneAtATimeAcrossThreads) {
  constexpr int kThreads = 6;
  std::vector<std::string> raws, stretches;
  Members m;
  for (int t = 0; t < kThreads; ++t) {
    raws.push_back(Skewed(1200000 + 1000 * t, 100 + t, 90.0));
    stretches.push_back(tools::HuffmanPack(raws.back()));
    m.Add("m" + std::to_string(t), stretches.back());
  }
  m.Save();
  struct Watch {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    static void Call(void* self, uint64_t, uint64_t) {
      auto* w = static_cast<Watch*>(self);
      // fetch_add returns the earlier count, so anything but 0 means another decode is inside its
      // callback. The 2 ms sleep widens the window in which an overlap would be caught.
      if (w->inside.fetch_add(1) != 0) w->overlapped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      w->inside.fetch_sub(1);
    }
  } watch;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread opens a record of its own from the same package file, since a record carries
      // the read position that decoding moves.
      kit::PkgArchive* archive =
          kit::Pkg_Open(nullptr, ("\\h.pkg,m" + std::to_string(t)).c_str(), "rb");
      uint8_t* out = nullptr;
      uint32_t size = 0;
      if (Huff_ReadMember(&archive, &out, 0, &size, 0, &Watch::Call, &watch) &&
          AsString(out, size) == raws[t])
        ++good;
      std::free(out);
      kit::Pkg_Close(archive);
      if (DecodeInMemory(stretches[t]) == raws[t]) ++good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 2 * kThreads);
  EXPECT_FALSE(watch.overlapped);
}

// The cost of a textbook Huffman tree: repeatedly merge the two lightest.
uint64_t TextbookCost(std::vector<uint64_t> weights) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q(weights.begin(), weights.end());
  uint64_t cost = 0;
  // Each merge puts one more bit on every symbol below it, so the sums add up to the coded length
  // in bits: weights 1, 1, 2 cost 2 + 4 = 6, which is also 2 + 2 + 2 by code lengths 2, 2, 1.
  while (q.size() > 1) {
    uint64_t a = q.top();
    q.pop();
    uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

TEST(HuffmanWriter, TotalCostEqualsATextbookTree) {
  std::mt19937 rng(42);
  for (int trial = 0; trial < 300; ++trial) {
    std::array<uint64_t, 256> counts{};
    int symbols = 2 + static_cast<int>(rng() % 255);
    std::vector<uint64_t> weights;
    for (int i = 0; i < symbols; ++i) {
      uint64_t w = 1 + rng() % (trial % 2 ? 5 : 100000);  // many ties, or few
      // Two draws may hit the same symbol and add up, so the weights are collected from the counts
      // afterwards and not in this loop.
      counts[rng() % 256] += w;
    }
    for (uint64_t c : counts)
      if (c) weights.push_back(c);
    if (weights.size() < 2) continue;
    tools::HuffmanCode code = tools::HuffmanBuildCode(counts);
    uint64_t cost = 0;
    for (int s = 0; s < 256; ++s) cost += counts[s] * code.length[s];
    // Ties may give different code lengths, but the total is the same for every optimal tree, so
    // only the total is compared.
    ASSERT_EQ(cost, TextbookCost(weights)) << trial;
    for (size_t i = 1; i < code.leaves.size(); ++i)
      ASSERT_GE(code.leaves[i - 1].weight, code.leaves[i].weight);  // stored order
  }
}

TEST(HuffmanWriter, StreamLengthIsTheTreeCost) {
  const std::string raw = Skewed(77777, 9);
  std::array<uint64_t, 256> counts{};
  for (char c : raw) ++counts[static_cast<uint8_t>(c)];
  tools::HuffmanCode code = tools::HuffmanBuildCode(counts);
  uint64_t bits = 0;
  for (int s = 0; s < 256; ++s) bits += counts[s] * code.length[s];
  std::string block = tools::HuffmanBlock(code, raw);
  EXPECT_EQ(block.size(), 5 + 5 * code.leaves.size() + (bits + 7) / 8);
}

TEST(HuffmanWriter, SteepCountsAreHeldWithin25Bits) {
  std::array<uint64_t, 256> counts{};
  uint64_t a = 1, b = 1;
  // Without a limit, 60 Fibonacci counts would make a chain with codes of 59 bits, far beyond what
  // the decoder takes.
  for (int s = 0; s < 60; ++s, std::swap(a, b), b += a) counts[s] = a;
  tools::HuffmanCode code = tools::HuffmanBuildCode(counts);
  EXPECT_LE(*std::max_element(code.length.begin(), code.length.end()), tools::kHuffmanMaxCodeBits);
  // The stored weights rebuild the same code, and the stretch decodes.
  tools::HuffmanCode again = tools::HuffmanCodeOf(code.leaves);
  EXPECT_EQ(again.length, code.length);
  EXPECT_EQ(again.bits, code.bits);
  std::string raw;
  // The text uses each symbol one to three times; following the counts themselves would take over
  // four trillion bytes.
  for (int s = 0; s < 60; ++s) raw.append(1 + s % 3, static_cast<char>(s));
  std::string stretch = tools::HuffmanStretch(static_cast<uint32_t>(raw.size()), tools::HuffmanBlock(code, raw));
  EXPECT_EQ(DecodeInMemory(stretch), raw);
}

}  // namespace
