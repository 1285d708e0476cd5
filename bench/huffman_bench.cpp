// Huffman decoding of a 10 MB member, from the package in chunks and from
// memory, against zlib's inflate of the same bytes and against memcpy.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/map/huffman.h"
#include "core/map/mem_pool.h"
#include "kit/pkg.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

constexpr size_t kRawBytes = 10u << 20;

// Records shaped like a layer table: a rising id, a small kind, coordinates
// that wander, a short name.
std::string TableBytes() {
  std::mt19937 rng(7);
  std::string out;
  out.reserve(kRawBytes + 64);
  int32_t id = 1000;
  float x = 116.0f, y = 39.0f;
  while (out.size() < kRawBytes) {
    id += 1 + static_cast<int32_t>(rng() % 3);
    x += static_cast<float>(static_cast<int>(rng() % 200) - 100) * 1e-5f;
    y += static_cast<float>(static_cast<int>(rng() % 200) - 100) * 1e-5f;
    uint16_t kind = static_cast<uint16_t>(rng() % 12);
    char name[8];
    for (char& c : name) c = static_cast<char>(0xB0 + rng() % 24);
    out.append(reinterpret_cast<const char*>(&id), 4);
    out.append(reinterpret_cast<const char*>(&kind), 2);
    out.append(reinterpret_cast<const char*>(&x), 4);
    out.append(reinterpret_cast<const char*>(&y), 4);
    out.append(name, 1 + rng() % 8);
  }
  out.resize(kRawBytes);
  return out;
}

// The member in a package in a folder made the device root, its zlib
// compression, and an output buffer; made once per run.
class Fixture {
 public:
  friend Fixture& SharedFixture<Fixture>();
  ~Fixture() {
    kit::Pkg_Close(archive_);
    MemPool_Exit(pool_);
  }
  kit::PkgArchive** archive() { return &archive_; }
  const std::string& raw() const { return raw_; }
  const std::string& packed() const { return packed_; }
  const std::vector<uint8_t>& deflated() const { return deflated_; }
  uint8_t* out() { return out_.data(); }
  size_t capacity() const { return out_.size(); }

 private:
  Fixture() : raw_(TableBytes()), packed_(tools::HuffmanPack(raw_)), out_(kRawBytes + 16) {
    pool_ = MemPool_Init();
    tools::PkgWriter w;
    w.Add("table.bin", packed_);
    w.Save(root_.Host("h.pkg"));
    archive_ = kit::Pkg_Open(nullptr, "\\h.pkg,table.bin", "rb");
    uLongf size = compressBound(kRawBytes);
    deflated_.resize(size);
    if (!archive_ || compress2(deflated_.data(), &size, reinterpret_cast<const Bytef*>(raw_.data()),
                               kRawBytes, Z_DEFAULT_COMPRESSION) != Z_OK)
      std::abort();
    deflated_.resize(size);
  }
  ScratchRoot root_;
  std::string raw_;
  std::string packed_;
  std::vector<uint8_t> deflated_;
  std::vector<uint8_t> out_;
  MemPool* pool_ = nullptr;
  kit::PkgArchive* archive_ = nullptr;
};

void Check(bool ok, benchmark::State& state, const uint8_t* out) {
  Fixture& f = SharedFixture<Fixture>();
  if (!ok || std::memcmp(out, f.raw().data(), kRawBytes) != 0) state.SkipWithError("wrong bytes");
}

void Finish(benchmark::State& state, size_t stored) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRawBytes);
  state.counters["stored%"] = 100.0 * static_cast<double>(stored) / kRawBytes;
}

void BM_HuffmanMemberInChunks(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  uint8_t* out = f.out();
  uint32_t size = 0;
  bool ok = true;
  for (auto _ : state) {
    kit::Pkg_Seek(*f.archive(), nullptr, -1, 0, 0);
    ok &= Huff_ReadMember(f.archive(), &out, f.capacity(), &size, 0, nullptr, nullptr) == 1;
  }
  Check(ok && size == kRawBytes, state, out);
  Finish(state, f.packed().size());
}
// Each row of this file runs 0.2 s of processor time where the library would
// run 0.5 s: a member takes 0.5 to 55 ms, so 4 to 400 members, a figure the
// machine's load moves more than the count does.
BENCHMARK(BM_HuffmanMemberInChunks)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_HuffmanInMemory(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  uint8_t* out = f.out();
  uint32_t size = 0;
  bool ok = true;
  const auto* in = reinterpret_cast<const uint8_t*>(f.packed().data());
  for (auto _ : state) ok &= Huff_DecodeBuffer(in, f.packed().size(), &out, f.capacity(), &size) == 1;
  Check(ok && size == kRawBytes, state, out);
  Finish(state, f.packed().size());
}
BENCHMARK(BM_HuffmanInMemory)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_ZlibInflate(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  bool ok = true;
  for (auto _ : state) {
    uLongf size = f.capacity();
    ok &= uncompress(f.out(), &size, f.deflated().data(), f.deflated().size()) == Z_OK &&
          size == kRawBytes;
  }
  Check(ok, state, f.out());
  Finish(state, f.deflated().size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_Memcpy(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  for (auto _ : state) {
    std::memcpy(f.out(), f.raw().data(), kRawBytes);
    benchmark::ClobberMemory();
  }
  Check(true, state, f.out());
  Finish(state, kRawBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace
