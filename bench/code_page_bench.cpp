// GBK text to UTF-16 and back through the map code page, against glibc's
// iconv on the same 1 MB of Chinese text in the same pieces.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/shared_fixture.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "platform/gbk.h"
#include "tools/lib/code_page_writer.h"

namespace {

constexpr size_t kTextBytes = 1u << 20;
constexpr size_t kPieceBytes = 510;  // the longest text one conversion takes

// 1 MB of GB2312 characters with some ASCII, cut into pieces at character
// boundaries, each also as UTF-16; and a table with code page 936 loaded.
class Fixture {
 public:
  friend Fixture& SharedFixture<Fixture>();
  ~Fixture() { kit::CodePageTable_Destroy(table_); }
  kit::CodePageTable* table() const { return table_; }
  const std::vector<std::string>& gbk() const { return gbk_; }
  const std::vector<std::u16string>& wide() const { return wide_; }

 private:
  Fixture() {
    std::mt19937 rng(7);
    std::string piece;
    for (size_t total = 0; total < kTextBytes;) {
      std::string c;
      if (rng() % 8 == 0) {
        c = std::string(1, static_cast<char>('0' + rng() % 10));
      } else {
        c = {static_cast<char>(0xB0 + rng() % 40), static_cast<char>(0xA1 + rng() % 94)};
      }
      if (piece.size() + c.size() > kPieceBytes) {
        gbk_.push_back(piece);
        piece.clear();
      }
      piece += c;
      total += c.size();
    }
    gbk_.push_back(piece);
    table_ = kit::CodePageTable_Create();
    std::string file = tools::CodePageFileWriter().Build();
    table_->map = kit::CodePageMap_Parse(file.data(), file.size());
    table_->mapCount = 1;
    table_->codePage = kit::kCodePageGbk;
    WCHAR out[kit::kCodePageText];
    for (const std::string& p : gbk_) {
      kit::CodePage_AnsiToWide(table_, p.c_str(), static_cast<int32_t>(p.size()), out);
      wide_.emplace_back(out);
    }
  }
  kit::CodePageTable* table_ = nullptr;
  std::vector<std::string> gbk_;
  std::vector<std::u16string> wide_;
};

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

void BM_AnsiToWide_CodePage(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  WCHAR out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::string& p : f.gbk()) {
      kit::CodePage_AnsiToWide(f.table(), p.data(), static_cast<int32_t>(p.size()), out);
      benchmark::DoNotOptimize(out);
    }
  }
  CountBytes(state);
}
BENCHMARK(BM_AnsiToWide_CodePage);

void BM_AnsiToWide_Iconv(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no CP936 in iconv");
    return;
  }
  WCHAR out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::string& p : f.gbk()) {
      char* in = const_cast<char*>(p.data());
      size_t inLeft = p.size(), outLeft = sizeof out - 2;
      char* o = reinterpret_cast<char*>(out);
      iconv(cd, &in, &inLeft, &o, &outLeft);
      *reinterpret_cast<WCHAR*>(o) = 0;
      benchmark::DoNotOptimize(out);
    }
  }
  iconv_close(cd);
  CountBytes(state);
}
BENCHMARK(BM_AnsiToWide_Iconv);

void BM_WideToAnsi_CodePage(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  char out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::u16string& p : f.wide()) {
      kit::CodePage_WideToAnsi(f.table(), p.c_str(), out);
      benchmark::DoNotOptimize(out);
    }
  }
  CountBytes(state);
}
BENCHMARK(BM_WideToAnsi_CodePage);

void BM_WideToAnsi_Iconv(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  iconv_t cd = iconv_open("CP936", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no CP936 in iconv");
    return;
  }
  char out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::u16string& p : f.wide()) {
      // iconv is given the length; the code page conversion finds the zero itself.
      char* in = reinterpret_cast<char*>(const_cast<char16_t*>(p.data()));
      size_t inLeft = p.size() * 2, outLeft = sizeof out - 1;
      char* o = out;
      iconv(cd, &in, &inLeft, &o, &outLeft);
      *o = '\0';
      benchmark::DoNotOptimize(out);
    }
  }
  iconv_close(cd);
  CountBytes(state);
}
BENCHMARK(BM_WideToAnsi_Iconv);

}  // namespace
