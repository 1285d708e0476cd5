// LZ77 decoding of packed skin pictures against zlib's inflate of the same
// bytes: an 8-bit palette picture and a 24-bit one, 800 x 480 each.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/lz77.h"
#include "platform/platform.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/lz77_writer.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;

// Flat panels, rounded buttons with a gradient and a little noise, as skins
// have them.
int Shade(int32_t x, int32_t y, std::mt19937& rng) {
  bool button = ((x / 100) + (y / 60)) % 3 == 0;
  int base = button ? 40 + (y % 60) * 2 : (x / 200) * 30;
  return base + (button && rng() % 8 == 0 ? 1 : 0);
}

std::string Picture(int bits) {
  std::mt19937 rng(5);
  tools::BmpPicture p;
  p.width = kWidth;
  p.height = kHeight;
  for (int i = 0; i < 256; ++i) p.palette.push_back(RGB(i, 255 - i, (i * 3) % 256));
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      int s = Shade(x, y, rng);
      if (bits == 8)
        p.indexes.push_back(static_cast<uint8_t>(s));
      else
        p.colours.push_back(RGB(s, (s * 2 + x / 8) % 256, (255 - s + y / 4) % 256));
    }
  }
  return bits == 8 ? tools::Bmp_Write8(p) : tools::Bmp_WriteRgb(p, bits);
}

struct DataSet {
  std::string raw;
  std::string stream;  // LZ77 bit stream
  std::vector<uint8_t> deflated;
  std::vector<uint8_t> out;

  explicit DataSet(int bits) : raw(Picture(bits)), stream(tools::Lz77_Pack(raw)), out(raw.size()) {
    uLongf size = compressBound(raw.size());
    deflated.resize(size);
    if (compress2(deflated.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
      std::abort();
    deflated.resize(size);
  }
};

DataSet& Data(int64_t bits) {
  static DataSet eight(8), rgb(24);
  return bits == 8 ? eight : rgb;
}

void Finish(benchmark::State& state, const DataSet& d, bool ok, size_t stored) {
  if (!ok || std::memcmp(d.out.data(), d.raw.data(), d.raw.size()) != 0)
    state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.raw.size()));
  state.counters["stored%"] = 100.0 * static_cast<double>(stored) / static_cast<double>(d.raw.size());
}

void BM_Lz77Decode(benchmark::State& state) {
  DataSet& d = Data(state.range(0));
  const std::vector<uint8_t> in(d.stream.begin(), d.stream.end());
  bool ok = true;
  for (auto _ : state) {
    int32_t produced = 0;
    ok &= kit::Lz77_Decode(in.data(), static_cast<int32_t>(in.size()), d.out.data(),
                           static_cast<int32_t>(d.out.size()), &produced) &&
          produced == static_cast<int32_t>(d.raw.size());
    benchmark::ClobberMemory();
  }
  Finish(state, d, ok, in.size());
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a member takes 0.1 to 1.7 ms, so 60 to 1,000 members, a figure
// the machine's load moves more than the count does.
BENCHMARK(BM_Lz77Decode)->ArgName("bits")->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond)->MinTime(0.1);

void BM_Lz77PeerInflate(benchmark::State& state) {
  DataSet& d = Data(state.range(0));
  bool ok = true;
  for (auto _ : state) {
    uLongf size = d.out.size();
    ok &= uncompress(d.out.data(), &size, d.deflated.data(), d.deflated.size()) == Z_OK &&
          size == d.raw.size();
  }
  Finish(state, d, ok, d.deflated.size());
}
BENCHMARK(BM_Lz77PeerInflate)->ArgName("bits")->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond)->MinTime(0.1);

}  // namespace
