// GBK text to UTF-16 and back through the map code page, against glibc's
// iconv on the same 1 MB of Chinese text in the same pieces. The text holds
// only characters both convert (GB2312's filled cells and digits); the
// fixture checks that iconv converts every piece in full and that both give
// the same output, and each run checks its own results.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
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
  // Whether both sides convert every piece in full and alike.
  bool agree() const { return agree_; }
  size_t textBytes() const {
    size_t n = 0;
    for (const std::string& p : gbk_) n += p.size();
    return n;
  }
  size_t wideUnits() const {
    size_t n = 0;
    for (const std::u16string& w : wide_) n += w.size();
    return n;
  }

 private:
  Fixture() {
    std::mt19937 rng(7);
    std::string piece;
    for (size_t total = 0; total < kTextBytes;) {
      std::string c;
      if (rng() % 8 == 0) {
        c = std::string(1, static_cast<char>('0' + rng() % 10));
      } else {
        const auto lead = static_cast<char>(0xB0 + rng() % 40);
        const auto trail = static_cast<char>(0xA1 + rng() % 94);
        // Row D7 of GB2312 ends at D7F9: its last five cells are empty.
        if (static_cast<uint8_t>(lead) == 0xD7 && static_cast<uint8_t>(trail) > 0xF9) continue;
        c = {lead, trail};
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
    agree_ = BothAgree();
  }

  // Whether iconv converts every piece in full both ways and gives what the
  // code page gives.
  bool BothAgree() const {
    iconv_t toWide = iconv_open("UTF-16LE", "CP936"), toGbk = iconv_open("CP936", "UTF-16LE");
    bool same = toWide != reinterpret_cast<iconv_t>(-1) && toGbk != reinterpret_cast<iconv_t>(-1);
    for (size_t i = 0; same && i < gbk_.size(); ++i) {
      std::u16string wide(kit::kCodePageText, u'\0');
      char* in = const_cast<char*>(gbk_[i].data());
      size_t inLeft = gbk_[i].size(), outLeft = wide.size() * 2;
      char* o = reinterpret_cast<char*>(wide.data());
      same = iconv(toWide, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
      wide.resize(wide.size() - outLeft / 2);
      same = same && wide == wide_[i];
      std::string narrow(kit::kCodePageText, '\0');
      in = reinterpret_cast<char*>(const_cast<char16_t*>(wide_[i].data()));
      inLeft = wide_[i].size() * 2;
      outLeft = narrow.size();
      o = narrow.data();
      same = same && iconv(toGbk, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) &&
             inLeft == 0;
      narrow.resize(narrow.size() - outLeft);
      same = same && narrow == gbk_[i];
    }
    if (toWide != reinterpret_cast<iconv_t>(-1)) iconv_close(toWide);
    if (toGbk != reinterpret_cast<iconv_t>(-1)) iconv_close(toGbk);
    return same;
  }
  kit::CodePageTable* table_ = nullptr;
  std::vector<std::string> gbk_;
  std::vector<std::u16string> wide_;
  bool agree_ = false;
};

// False (and the run marked) when the two sides do not convert the text alike.
bool Comparable(benchmark::State& state, const Fixture& f) {
  if (f.agree()) return true;
  state.SkipWithError("iconv and the code page do not convert the text alike");
  return false;
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

void BM_AnsiToWide_CodePage(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  if (!Comparable(state, f)) return;
  WCHAR out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::string& p : f.gbk()) {
      kit::CodePage_AnsiToWide(f.table(), p.data(), static_cast<int32_t>(p.size()), out);
      benchmark::DoNotOptimize(out);
    }
  }
  // The conversion checked once more, outside the timing: every piece whole.
  size_t units = 0;
  for (const std::string& p : f.gbk()) {
    kit::CodePage_AnsiToWide(f.table(), p.data(), static_cast<int32_t>(p.size()), out);
    units += std::char_traits<char16_t>::length(out);
  }
  if (units != f.wideUnits()) state.SkipWithError("the code page converted less than the text");
  CountBytes(state);
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a pass over the text takes 1 to 4 ms, so 25 to 100 passes, a
// figure the machine's load moves more than the count does.
BENCHMARK(BM_AnsiToWide_CodePage)->MinTime(0.1);

void BM_AnsiToWide_Iconv(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no CP936 in iconv");
    return;
  }
  WCHAR out[kit::kCodePageText];
  bool full = Comparable(state, f);
  for (auto _ : state) {
    for (const std::string& p : f.gbk()) {
      char* in = const_cast<char*>(p.data());
      size_t inLeft = p.size(), outLeft = sizeof out - 2;
      char* o = reinterpret_cast<char*>(out);
      full &= iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
      *reinterpret_cast<WCHAR*>(o) = 0;
      benchmark::DoNotOptimize(out);
    }
  }
  iconv_close(cd);
  if (!full) state.SkipWithError("iconv stopped before the end of a piece");
  CountBytes(state);
}
BENCHMARK(BM_AnsiToWide_Iconv)->MinTime(0.1);

void BM_WideToAnsi_CodePage(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  if (!Comparable(state, f)) return;
  char out[kit::kCodePageText];
  for (auto _ : state) {
    for (const std::u16string& p : f.wide()) {
      kit::CodePage_WideToAnsi(f.table(), p.c_str(), out);
      benchmark::DoNotOptimize(out);
    }
  }
  size_t bytes = 0;
  for (const std::u16string& p : f.wide()) {
    kit::CodePage_WideToAnsi(f.table(), p.c_str(), out);
    bytes += std::strlen(out);
  }
  if (bytes != f.textBytes()) state.SkipWithError("the code page converted less than the text");
  CountBytes(state);
}
BENCHMARK(BM_WideToAnsi_CodePage)->MinTime(0.1);

void BM_WideToAnsi_Iconv(benchmark::State& state) {
  Fixture& f = SharedFixture<Fixture>();
  iconv_t cd = iconv_open("CP936", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no CP936 in iconv");
    return;
  }
  char out[kit::kCodePageText];
  bool full = Comparable(state, f);
  for (auto _ : state) {
    for (const std::u16string& p : f.wide()) {
      // iconv is given the length; the code page conversion finds the zero itself.
      char* in = reinterpret_cast<char*>(const_cast<char16_t*>(p.data()));
      size_t inLeft = p.size() * 2, outLeft = sizeof out - 1;
      char* o = out;
      full &= iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
      *o = '\0';
      benchmark::DoNotOptimize(out);
    }
  }
  iconv_close(cd);
  if (!full) state.SkipWithError("iconv stopped before the end of a piece");
  CountBytes(state);
}
BENCHMARK(BM_WideToAnsi_Iconv)->MinTime(0.1);

}  // namespace
