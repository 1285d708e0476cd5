// A dialog's time from DoModal to its first painted frame: the dialog
// library loaded by file name over the real core (as the tests' host loads
// it), the skin our maker draws (read from its package at every DoModal),
// the select-map dialog over 200 places; the time runs from the call until
// the first frame is composed in the back buffer, just before its copy to
// the window. The peer, in the same run, makes a window of the same size
// and composes one 800 x 480 frame for it (a copy between two bitmaps): the
// least any window pays before its first copy. The copy of a frame to a
// window, which both then pay alike, is measured on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/shared_fixture.h"
#include "platform/platform.h"
#include "tests/dialogs/dialog_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct DialogBenchData {
  std::unique_ptr<test::DialogHost> host;
  DialogBenchData() {
    test::SkinOptions skin;
    skin.fromMaker = true;
    const tools::MapListModel places = test::TestPlaces(193);
    host = std::make_unique<test::DialogHost>(skin, &places);
  }
};

Clock::time_point g_firstPaint;
bool g_painted = false;
MsgDlgHostContext* g_host = nullptr;

int32_t FirstPaintHook(int32_t event, HDC, void*, intptr_t, intptr_t) {
  if (event == MSGDLG_DRAW_END && !g_painted) {
    g_painted = true;
    g_firstPaint = Clock::now();
    if (g_host && g_host->dialogWindow) PostMessageW(g_host->dialogWindow, WM_DESTROY, 0, 0);
  }
  return -1;
}

void BM_DialogOpenToFirstPaint(benchmark::State& state) {
  const auto owned = Own<DialogBenchData>(state);
  if (!owned) return;
  DialogBenchData& d = *owned;
  g_host = d.host->host();
  g_host->drawHook = FirstPaintHook;
  for (auto _ : state) {
    g_painted = false;
    const Clock::time_point start = Clock::now();
    d.host->handle()->ops->MsgDlgA_DoModal(d.host->handle(), MSGDLG_SELECT_MAP);
    if (!g_painted) {
      state.SkipWithError("the dialog did not paint");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(g_firstPaint - start).count());
  }
  g_host->drawHook = nullptr;
  g_host = nullptr;
}
BENCHMARK(BM_DialogOpenToFirstPaint)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

LRESULT Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

void RegisterPlainClass() {
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = Plain;
    c.lpszClassName = u"BenchPlainWindow";
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
}

// An 800 x 480 16-bit picture selected into a memory DC of its own.
struct ScreenDib {
  ScreenDib() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 800;
    info.bmiHeader.biHeight = -480;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~ScreenDib() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  ScreenDib(const ScreenDib&) = delete;
  ScreenDib& operator=(const ScreenDib&) = delete;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

// The peer: a window of the screen's size and one frame composed for it.
void BM_PlainWindowOpenToFirstFrame(benchmark::State& state) {
  const auto same = Own<DialogBenchData>(state);  // the same screen and platform state
  if (!same) return;
  RegisterPlainClass();
  ScreenDib frame;
  ScreenDib backBuffer;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    HWND w = CreateWindowExW(0, u"BenchPlainWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr,
                             nullptr, nullptr, nullptr);
    BitBlt(backBuffer.dc, 0, 0, 800, 480, frame.dc, 0, 0, SRCCOPY);
    const Clock::time_point end = Clock::now();
    DestroyWindow(w);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_PlainWindowOpenToFirstFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// What both pay next: one 800 x 480 frame copied to a window.
void BM_FrameCopyToWindow(benchmark::State& state) {
  const auto same = Own<DialogBenchData>(state);
  if (!same) return;
  RegisterPlainClass();
  ScreenDib frame;
  HWND w = CreateWindowExW(0, u"BenchPlainWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr,
                           nullptr, nullptr, nullptr);
  for (auto _ : state) {
    HDC dc = GetDC(w);
    BitBlt(dc, 0, 0, 800, 480, frame.dc, 0, 0, SRCCOPY);
    ReleaseDC(w, dc);
  }
  DestroyWindow(w);
}
BENCHMARK(BM_FrameCopyToWindow)->Unit(benchmark::kMillisecond);

}  // namespace
