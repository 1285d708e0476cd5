// Package reads against plain pread of the same bytes, and entry lookup in a
// large table against a flat case-free scan.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "kit/pkg.h"
#include "tools/lib/pkg_writer.h"

namespace {

constexpr size_t kEntryBytes = 64u << 20;
constexpr int kTableEntries = 20000;
constexpr size_t kMaxPiece = 1u << 20;  // the largest piece read

// Scratch archives in a folder made the device root, written once per run.
class Fixture {
 public:
  friend Fixture& SharedFixture<Fixture>();
  ~Fixture() {
    kit::Pkg_Close(big_);
    kit::Pkg_Close(table_);
    ::close(fd_);
  }
  kit::PkgArchive* big() const { return big_; }
  kit::PkgArchive* table() const { return table_; }
  int fd() const { return fd_; }
  off_t dataAt() const { return dataAt_; }
  // The one buffer both sides read into, page-aligned, so neither gains by
  // where its buffer happens to fall.
  char* buffer() { return buffer_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  Fixture() {
    std::string data(kEntryBytes, '\0');
    std::mt19937 rng(1);
    for (char& c : data) c = static_cast<char>(rng());
    tools::PkgWriter big;
    big.Add("head.bin", "head");
    big.Add("big.bin", data);
    big.Save(root_.Host("big.pkg"));
    dataAt_ = static_cast<off_t>(big.DataAt(1));
    big_ = kit::Pkg_Open(nullptr, "\\big.pkg,big.bin", "rb");
    fd_ = ::open(root_.Host("big.pkg").c_str(), O_RDONLY);

    tools::PkgWriter table;
    table.SetGroupIndex("2.0.0.2");
    for (int i = 0; i < kTableEntries; ++i) {
      names_.push_back("Map" + std::to_string(100000 + i * 7) + ".mhw");
      table.Add(names_.back(), "x");
    }
    table.Save(root_.Host("table.pkg"));
    table_ = kit::Pkg_Open(nullptr, "\\table.pkg,none", "rb");
    if (!big_ || !table_ || fd_ < 0) std::abort();
    // Both sides read the same bytes at the same file offsets.
    if (big_->entryCount != 2 || big_->entries[1].offset != static_cast<uint64_t>(dataAt_) ||
        big_->entries[1].size != kEntryBytes)
      std::abort();
  }

  ScratchRoot root_;
  kit::PkgArchive* big_ = nullptr;
  kit::PkgArchive* table_ = nullptr;
  int fd_ = -1;
  off_t dataAt_ = 0;
  std::vector<std::string> names_;
  alignas(4096) char buffer_[kMaxPiece];
};

void BM_PkgRead(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  const auto piece = static_cast<int32_t>(state.range(0));
  char* buf = f.buffer();
  for (auto _ : state) {
    kit::Pkg_Seek(f.big(), nullptr, 1, 0, 0);
    size_t total = 0;
    int32_t n;
    while ((n = kit::Pkg_Read(f.big(), nullptr, 1, buf, piece)) > 0) total += static_cast<size_t>(n);
    if (total != kEntryBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a pass takes 0.03 ms to half a second, so the 1 MB reads make 40
// passes, the 4 KB ones 3 and the 256-byte ones one, the lookups thousands, a
// figure the machine's load moves more than the count does.
BENCHMARK(BM_PkgRead)->Arg(1 << 20)->Arg(4 << 10)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(0.1);

void BM_Pread(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  const auto piece = static_cast<size_t>(state.range(0));
  char* buf = f.buffer();
  for (auto _ : state) {
    size_t total = 0;
    while (total < kEntryBytes) {
      ssize_t n = ::pread(f.fd(), buf, std::min(piece, kEntryBytes - total),
                          f.dataAt() + static_cast<off_t>(total));
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    if (total != kEntryBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntryBytes));
}
BENCHMARK(BM_Pread)->Arg(1 << 20)->Arg(4 << 10)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(0.1);

// Arg 1: the last entry (a hit after a scan of the whole table); 0: a miss.
const char* Query(bool hit) {
  static const std::string last = "table.pkg," + SharedFixture<Fixture>().names().back();
  return hit ? last.c_str() : "table.pkg,Map100003.mhw";
}

void BM_PkgFindEntry(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  const char* query = Query(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(kit::Pkg_FindEntry(f.table(), query, 0, -1));
}
BENCHMARK(BM_PkgFindEntry)->ArgName("hit")->Arg(1)->Arg(0)->MinTime(0.1);

// The peer: a flat scan comparing whole names without case.
void BM_FlatCaseFreeScan(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  const char* query = std::strchr(Query(state.range(0) != 0), ',') + 1;
  const kit::PkgArchive* a = f.table();
  for (auto _ : state) {
    int32_t found = -1;
    for (int32_t i = 0; i < a->entryCount && found < 0; ++i)
      if (::strncasecmp(a->entries[i].name, query, kit::kPkgNameSize) == 0) found = i;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FlatCaseFreeScan)->ArgName("hit")->Arg(1)->Arg(0)->MinTime(0.1);

}  // namespace
