#include "kit/lz77.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/lib/lz77_writer.h"

namespace {

using tools::Lz77BitWriter;

std::vector<uint8_t> Heap(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct Decoded {
  bool ok;
  std::string bytes;
};

// Decodes from an exactly sized heap copy into an exactly sized heap buffer,
// so that any read or write past either shows under the sanitizer.
Decoded Decode(const std::string& stream, int32_t capacity) {
  std::vector<uint8_t> in = Heap(stream);
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  int32_t produced = -1;
  bool ok = kit::Lz77_Decode(in.data(), static_cast<int32_t>(in.size()), out.data(), capacity,
                             &produced);
  EXPECT_GE(produced, 0);
  EXPECT_LE(produced, capacity);
  return {ok, std::string(out.begin(), out.begin() + produced)};
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Runs of a few symbols: compresses well, with matches of every length.
std::string Runs(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s.append(rng() % 40 + 1, static_cast<char>('a' + rng() % 4));
  s.resize(n);
  return s;
}

TEST(Lz77Decode, TwoBytesHoldOneLiteral) {
  Decoded d = Decode(std::string("\x82\x00", 2), 4);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.bytes, "A");
}

TEST(Lz77Decode, EmptyStreamProducesNothing) {
  Decoded empty = Decode("", 1);
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.bytes, "");
}

TEST(Lz77Decode, OneByteHoldsNoWholeToken) {
  for (char b : {'\x00', '\xFF'}) EXPECT_FALSE(Decode(std::string(1, b), 4).ok) << int{b};
}

TEST(Lz77Decode, LengthCodes) {
  struct Case {
    uint32_t bits;
    int count;
    int64_t length;
    int64_t used;
  } cases[] = {
      {0b0000, 4, 1, 4},         // 0 then 000
      {0b1110, 4, 8, 4},         // 0 then 111
      {0b111011, 6, 24, 6},      // 110 then 111: 8 x 2 + 7 + 1
      {0b0000101, 7, 10, 5},     // 10 then 001, two bits left over
  };
  for (const Case& c : cases) {
    Lz77BitWriter w;
    w.Bits(c.bits, c.count);
    std::vector<uint8_t> s = Heap(w.bytes());
    int64_t used = 0;
    EXPECT_EQ(kit::Lz77_GetLength(&used, s.data(), 0, c.count), c.length) << c.bits;
    EXPECT_EQ(used, c.used) << c.bits;
  }
}

TEST(Lz77Decode, LengthCodeCutByTheEndIsRefused) {
  struct Case {
    uint8_t bits;
    int64_t end;
  } cases[] = {{0b0, 3}, {0b1, 4}, {0b011, 4}, {0b1111, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> s = {c.bits};
    int64_t used = 0;
    EXPECT_EQ(kit::Lz77_GetLength(&used, s.data(), 0, c.end), -1) << int{c.bits};
  }
}

TEST(Lz77Decode, MatchPositionsCountFromTheWindowStart) {
  // Before 1,024 bytes exist, D = 0 is the first byte.
  Lz77BitWriter early;
  for (char ch : std::string("xyz")) early.Literal(static_cast<uint8_t>(ch));
  early.Match(0, 2);
  EXPECT_EQ(Decode(early.bytes(), 5).bytes, "xyzxy");

  // After 1,500 bytes the window starts at byte 476.
  std::string text = RandomBytes(1500, 7);
  Lz77BitWriter late;
  for (char ch : text) late.Literal(static_cast<uint8_t>(ch));
  late.Match(0, 3);
  late.Match(1023, 1);
  Decoded d = Decode(late.bytes(), 1504);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytes.substr(1500, 3), text.substr(476, 3));
  // The window moved by 3 bytes: position 1023 is now output byte 479 + 1023.
  EXPECT_EQ(d.bytes[1503], d.bytes[479 + 1023]);
}

TEST(Lz77Decode, RandomBytesRoundTrip) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{1023}, size_t{1024}, size_t{1025},
                   size_t{70000}}) {
    for (uint32_t seed : {1u, 2u}) {
      for (const std::string& data : {RandomBytes(n, seed), Runs(n, seed)}) {
        std::string stream = tools::Lz77_Pack(data);
        Decoded d = Decode(stream, static_cast<int32_t>(data.size()));
        EXPECT_TRUE(d.ok) << n;
        EXPECT_EQ(d.bytes, data) << n << " " << seed;
      }
    }
  }
}

// The decoder reads tokens from a 64-bit window while 16 bytes of stream
// are left and copies matches 16 bytes at a time while the output has room:
// long matches (length codes longer than the window), matches near the
// output's end, literals in long stretches and tokens across the last 16
// bytes all decode as the packed bytes were.
TEST(Lz77Decode, WindowAndCopyEdgesRoundTrip) {
  std::string longRuns;
  for (size_t run : {size_t{300}, size_t{344}, size_t{345}, size_t{1000}, size_t{5000}}) {
    longRuns.append(run, static_cast<char>('a' + run % 7));
    longRuns += RandomBytes(17, static_cast<uint32_t>(run));
  }
  const std::string cases[] = {
      longRuns,
      RandomBytes(5000, 9) + std::string(3000, 'z'),  // ends in a long match
      std::string(40, 'q') + RandomBytes(3, 4),        // a short stream: the bit reader alone
      Runs(20000, 11) + RandomBytes(33, 12),           // literals across the stream's end
  };
  for (const std::string& data : cases) {
    const std::string stream = tools::Lz77_Pack(data);
    Decoded d = Decode(stream, static_cast<int32_t>(data.size()));
    EXPECT_TRUE(d.ok) << data.size();
    EXPECT_EQ(d.bytes, data) << data.size();
    // One byte too little room: refused, nothing written past the buffer.
    Decoded shorter = Decode(stream, static_cast<int32_t>(data.size()) - 1);
    EXPECT_FALSE(shorter.ok) << data.size();
  }
}

TEST(Lz77Decode, EncoderFindsMatches) {
  std::string data = Runs(100000, 3);
  EXPECT_LT(tools::Lz77_Pack(data).size(), data.size() / 4);
}

// Corrupt streams stop with a failure; what was produced before stays.
TEST(Lz77Decode, CorruptStreamsFail) {
  struct Case {
    const char* what;
    std::function<void(Lz77BitWriter&)> build;
    int32_t capacity;
    size_t produced;
  } cases[] = {
      {"a match before any byte exists", [](Lz77BitWriter& w) { w.Match(0, 1); }, 8, 0},
      {"a match past the bytes produced",
       [](Lz77BitWriter& w) {
         w.Literal('a');
         w.Literal('b');
         w.Match(2, 1);
       },
       8, 2},
      {"a match running past the bytes produced",
       [](Lz77BitWriter& w) {
         w.Literal('a');
         w.Literal('b');
         w.Match(0, 3);
       },
       8, 2},
      {"literals beyond the output size",
       [](Lz77BitWriter& w) {
         for (int i = 0; i < 5; ++i) w.Literal('q');
       },
       3, 3},
      {"a match beyond the output size",
       [](Lz77BitWriter& w) {
         for (int i = 0; i < 40; ++i) w.Literal(static_cast<uint8_t>(i));
         w.Match(0, 40);
       },
       60, 40},
      {"a huge length code",
       [](Lz77BitWriter& w) {
         w.Literal('a');
         w.Match(0, 8 * 4000);
       },
       100, 1},
      {"a literal cut by the end",  // 8 literals end at bit 72; a flag at 72 < 80 - 7
       [](Lz77BitWriter& w) {
         for (int i = 0; i < 8; ++i) w.Literal('l');
         w.Bits(0, 1);
         w.Bits(0x7F, 7);
       },
       20, 8},
      {"a match position cut by the end",  // 6 literals end at bit 54 < 64 - 7
       [](Lz77BitWriter& w) {
         for (int i = 0; i < 6; ++i) w.Literal('p');
         w.Bits(1, 1);
         w.Bits(0x1FF, 9);
       },
       20, 6},
      {"a length code cut by the end",
       [](Lz77BitWriter& w) {
         w.Literal('a');
         w.Bits(1, 1);
         w.Bits(0, 10);
         w.Bits(0xF, 4);  // ones up to the end of the third byte
       },
       20, 1},
  };
  for (const Case& c : cases) {
    Lz77BitWriter w;
    c.build(w);
    Decoded d = Decode(w.bytes(), c.capacity);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_EQ(d.bytes.size(), c.produced) << c.what;
  }
}

struct Unwrapped {
  bool ok;
  std::string bytes;
};

Unwrapped Unwrap(const std::string& container, int32_t maxUnpacked = 1 << 24) {
  std::vector<uint8_t> in = Heap(container);
  int32_t size = -1;
  uint8_t* out = kit::Lz77_Unwrap(in.data(), static_cast<int64_t>(in.size()), maxUnpacked, &size);
  Unwrapped u{out != nullptr, out ? std::string(reinterpret_cast<char*>(out), size) : ""};
  std::free(out);
  return u;
}

TEST(Lz77Wrapper, RoundTrip) {
  for (const std::string& data : {std::string(), RandomBytes(5000, 9), Runs(50000, 9)}) {
    Unwrapped u = Unwrap(tools::Lz77_Wrap(data));
    EXPECT_TRUE(u.ok);
    EXPECT_EQ(u.bytes, data);
  }
}

TEST(Lz77Wrapper, TheMostCompressibleDataStaysWithinTheSizeBound) {
  std::string zeros(1 << 20, '\0');
  std::string packed = tools::Lz77_Wrap(zeros);
  EXPECT_LT(static_cast<int64_t>(zeros.size()),
            kit::kLz77MaxRatio * static_cast<int64_t>(packed.size() - kit::kLz77HeadSize));
  EXPECT_EQ(Unwrap(packed).bytes, zeros);
}

TEST(Lz77Wrapper, BrokenContainersAreRefused) {
  const std::string data = Runs(3000, 4);
  const std::string stream = tools::Lz77_Pack(data);
  const auto n = static_cast<uint32_t>(data.size());
  const auto p = static_cast<uint32_t>(stream.size());
  struct Case {
    const char* what;
    std::string container;
    int32_t maxUnpacked;
  } cases[] = {
      {"no mark", "LZ78" + tools::Lz77_Container(n, p, stream).substr(4), 1 << 24},
      {"a cut head", tools::Lz77_Container(n, p, stream).substr(0, 11), 1 << 24},
      {"packed size past the entry", tools::Lz77_Container(n, p + 1, stream), 1 << 24},
      {"packed size far past the entry", tools::Lz77_Container(n, 0xFFFFFFFFu, stream), 1 << 24},
      {"a stream that falls short", tools::Lz77_Container(n + 1, p, stream), 1 << 24},
      {"a stream that runs over", tools::Lz77_Container(n - 1, p, stream), 1 << 24},
      {"a cut stream", tools::Lz77_Container(n, p / 2, stream), 1 << 24},
      // Refused before any buffer is allocated.
      {"more than the stream can produce", tools::Lz77_Container(64 * 2 + 9, 2, "\x82\x00"),
       INT32_MAX},
      {"a huge unpacked size", tools::Lz77_Container(0x7FFFFFF0u, p, stream), INT32_MAX},
      {"above the caller's limit", tools::Lz77_Container(n, p, stream), static_cast<int32_t>(n - 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Unwrap(c.container, c.maxUnpacked).ok) << c.what;
  // Bytes after the stream are left alone.
  EXPECT_EQ(Unwrap(tools::Lz77_Container(n, p, stream + "tail")).bytes, data);
}

TEST(Lz77Wrapper, RecognisedByItsMarkOnly) {
  const uint8_t mark[] = {'L', 'Z', '7', '7'};
  EXPECT_TRUE(kit::Lz77_IsContainer(mark, 4));
  EXPECT_FALSE(kit::Lz77_IsContainer(mark, 3));
  const uint8_t other[] = {'l', 'Z', '7', '7'};
  EXPECT_FALSE(kit::Lz77_IsContainer(other, 4));
}

}  // namespace
