// Full-frame blits of an 800 x 480 RGB565 back buffer: the opaque copy (one
// block move), the keyed and the blended paths, and the palette blits,
// against memcpy of the same bytes. Each per-pixel path runs twice: through
// the SSE2 row kernels (/1, what the system runs) and pixel by pixel (/0);
// each also through the SSE2 kernels alone, without the wide kernels the
// processor offers (/2: the 16-bit rows in AVX2's or AVX-512's vectors,
// the palette's wide lookups; /1 is the same where it lacks them), and
// with AVX2 at most (/3: what a processor without AVX-512 runs, the
// 16-bit rows in AVX2's vectors, the palette's rows through the pair
// lookups 16 pixels a step).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/shared_fixture.h"
#include "kit/blit.h"
#include "kit/blit_rows.h"
#include "kit/draw_surface.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 480;
constexpr COLORREF kNoKey = 0xFFFFFFFFu;

// A 16-bit frame with a pattern, a blank target, and an 8-bit frame with a
// palette; made once per run.
class Frames {
 public:
  friend Frames& SharedFixture<Frames>();
  ~Frames() {
    DeleteObject(source_);
    DeleteObject(target_);
    DeleteObject(eight_);
  }
  const DIBSECTION& source() const { return sourceSection_; }
  const DIBSECTION& target() const { return targetSection_; }
  const DIBSECTION& eight() const { return eightSection_; }
  const RGBQUAD* palette() const { return palette_; }
  size_t bytes() const { return static_cast<size_t>(sourceSection_.dsBm.bmWidthBytes) * kHeight; }

 private:
  Frames() {
    void* bits = nullptr;
    source_ = kit::Gfx_CreateDib565(kWidth, kHeight, &bits);
    auto* px = static_cast<uint16_t*>(bits);
    for (int32_t i = 0; i < kWidth * kHeight; ++i) px[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    target_ = kit::Gfx_CreateDib565(kWidth, kHeight, &bits);
    GetObject(source_, sizeof sourceSection_, &sourceSection_);
    GetObject(target_, sizeof targetSection_, &targetSection_);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[256];
    } info{};
    info.header = {40, kWidth, kHeight, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
      palette_[i] = info.colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    }
    eight_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* idx = static_cast<uint8_t*>(bits);
    for (int32_t i = 0; i < kWidth * kHeight; ++i) idx[i] = static_cast<uint8_t>(i * 40503u >> 8);
    GetObject(eight_, sizeof eightSection_, &eightSection_);
  }
  HBITMAP source_ = nullptr, target_ = nullptr, eight_ = nullptr;
  DIBSECTION sourceSection_{}, targetSection_{}, eightSection_{};
  RGBQUAD palette_[256];
};

void Done(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(SharedFixture<Frames>().bytes()));
}

void BM_Memcpy800x480(benchmark::State& state) {
  const Frames& f = SharedFixture<Frames>();
  for (auto _ : state) {
    std::memcpy(f.target().dsBm.bmBits, f.source().dsBm.bmBits, f.bytes());
    benchmark::ClobberMemory();
  }
  Done(state);
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a frame's blit takes 10 us to 1.4 ms, so 70 to 8,000 frames, a
// figure the machine's load moves more than the count does.
BENCHMARK(BM_Memcpy800x480)->MinTime(0.1);

// Mode 2 over the whole frame: one block move.
void BM_Blit16Opaque800x480(benchmark::State& state) {
  const Frames& f = SharedFixture<Frames>();
  for (auto _ : state) {
    kit::Gfx_Blit16(&f.target(), 0, 0, kWidth, kHeight, &f.source(), 0, 0, SRCCOPY, 2, kNoKey);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_Blit16Opaque800x480)->MinTime(0.1);

// The row kernels on (1) or off (0) for one benchmark; 2 is the kernels
// without the wide ones (SSE2 only), 3 the kernels up to AVX2.
int32_t WidestOf(int64_t arg) {
  return arg == 2 ? 128 : arg == 3 ? 256 : kit::blit_rows::kWidestVectors;
}

class Kernels {
 public:
  explicit Kernels(const benchmark::State& state)
      : was_(kit::Gfx_SetBlitRowKernels(state.range(0) != 0)),
        wideWas_(kit::blit_rows::SetWidestVectors(WidestOf(state.range(0)))) {}
  ~Kernels() {
    kit::Gfx_SetBlitRowKernels(was_);
    kit::blit_rows::SetWidestVectors(wideWas_);
  }

 private:
  bool was_;
  int32_t wideWas_;
};

// Mode 1 with a key.
void BM_Blit16Keyed800x480(benchmark::State& state) {
  const Frames& f = SharedFixture<Frames>();
  const Kernels kernels(state);
  for (auto _ : state) {
    kit::Gfx_Blit16(&f.target(), 0, 0, kWidth, kHeight, &f.source(), 0, 0, SRCCOPY, 1, 0x00FF00FF);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_Blit16Keyed800x480)->Arg(1)->Arg(3)->Arg(2)->Arg(0)->MinTime(0.1);

// The half mix (mode 128), and a weighted blend (mode 200).
void BM_Blit16Half800x480(benchmark::State& state) {
  const Frames& f = SharedFixture<Frames>();
  const Kernels kernels(state);
  for (auto _ : state) {
    kit::Gfx_Blit16(&f.target(), 0, 0, kWidth, kHeight, &f.source(), 0, 0, SRCCOPY, 128, kNoKey);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_Blit16Half800x480)->Arg(1)->Arg(3)->Arg(2)->Arg(0)->MinTime(0.1);

void BM_Blit16Weighted800x480(benchmark::State& state) {
  const Frames& f = SharedFixture<Frames>();
  const Kernels kernels(state);
  for (auto _ : state) {
    kit::Gfx_Blit16(&f.target(), 0, 0, kWidth, kHeight, &f.source(), 0, 0, SRCCOPY, 200, kNoKey);
    benchmark::ClobberMemory();
  }
  Done(state);
}
BENCHMARK(BM_Blit16Weighted800x480)->Arg(1)->Arg(3)->Arg(2)->Arg(0)->MinTime(0.1);

// Palette blits: opaque, keyed (the key is the colour of entry 7) and the
// half mix.
void PaletteBlit(benchmark::State& state, int32_t mode, COLORREF key) {
  const Frames& f = SharedFixture<Frames>();
  const Kernels kernels(state);
  for (auto _ : state) {
    kit::Gfx_BlitPal8(&f.target(), 0, 0, kWidth, kHeight, &f.eight(), 0, 0, SRCCOPY, mode, key, 256,
                      f.palette());
    benchmark::ClobberMemory();
  }
  Done(state);
}
void BM_BlitPal8Opaque800x480(benchmark::State& state) { PaletteBlit(state, 2, kNoKey); }
void BM_BlitPal8Keyed800x480(benchmark::State& state) { PaletteBlit(state, 1, RGB(49, 248, 7)); }
void BM_BlitPal8Half800x480(benchmark::State& state) { PaletteBlit(state, 128, kNoKey); }
BENCHMARK(BM_BlitPal8Opaque800x480)->Arg(1)->Arg(3)->Arg(2)->Arg(0)->MinTime(0.1);
BENCHMARK(BM_BlitPal8Keyed800x480)->Arg(1)->Arg(3)->Arg(2)->Arg(0)->MinTime(0.1);
BENCHMARK(BM_BlitPal8Half800x480)->Arg(1)->Arg(2)->Arg(0)->MinTime(0.1);

}  // namespace
