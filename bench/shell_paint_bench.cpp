// The shell's paint against a bare frame of the core: the navigator started
// through the shell's own code on the demo city (800 x 480, the core bound
// by name as always), the map window painted the way the host's WM_PAINT
// paints it (OnPaint_SmartRoavelDll: the gates, the region map under the
// view centre, the draw callbacks), and the same frame drawn by the core's
// slot 22 with no callbacks. Sleeps run on the platform's quiet virtual
// clock, so each figure is the machine's own work; the difference is the
// shell's cost per paint.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/map_fixtures.h"
#include "bench/scratch_root.h"
#include "shell/context/nav_core.h"
#include "shell/context_records.h"
#include "shell/events/map_paint.h"
#include "shell/shutdown.h"
#include "shell/start.h"
#include "tools/lib/install_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr UINT_PTR kRunTimer = 1;

std::string ProgramPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

void RunFor(HWND window, DWORD ms) {
  SetTimer(window, kRunTimer, ms, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == window && m.wParam == kRunTimer) break;
    DispatchMessageW(&m);
  }
  KillTimer(window, kRunTimer);
}

// The navigator on the demo city through the shell, for one benchmark: its
// install folder in a scratch root of its own, ready and painting; the
// navigator is shut down, the program's own folder the install folder again
// (libraries are looked for there: the next benchmark's host loads the core
// from it) and the real clock back when it goes.
struct Navigator {
  ScratchRoot root;
  HWND main = nullptr, map = nullptr;
  NavCoreContext* c = nullptr;
  explicit Navigator(const DemoCityFolder& city) {
    const fs::path install = fs::path(root.dir()) / "Roavel";
    fs::create_directories(install / "map");
    fs::create_symlink(city.root.Host(tools::kMapPackageFile), install / "map" / tools::kMapPackageFile);
    fs::create_symlink(fs::path(ProgramPath()).parent_path() / "RoavelBaseDll.so", install / "RoavelBaseDll.so");
    tools::WriteHostConfig(install.string(), fs::path(ProgramPath()).filename().string(),
                           {{"CodePage", {"936", "86001"}}}, {});
    Platform_SetInstallFolder(install.c_str());
    Platform_SetScreenSize(kWidth, kHeight);
    Platform_UseQuietClock(1);
    WNDCLASSW w{};
    w.lpfnWndProc = DefWindowProcW;
    w.lpszClassName = u"BenchNavMain";
    RegisterClassW(&w);
    main = CreateWindowExW(0, u"BenchNavMain", u"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    map = CreateWindowExW(0, u"BenchNavMain", u"", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, main, nullptr,
                          nullptr, nullptr);
    c = NavCore_CreateContext();
    if (!c) return;
    NavCore_Start(c->holder, u"Roavel", nullptr);
    NavCore_SetupView(c->holder, main, map, nullptr, u"\\Roavel\\", 936, 86001, 0);
    for (int i = 0; i < 500 && !NavCore_Running(c); ++i) RunFor(main, 10);
    // City zoom: three steps in, as a driver would.
    for (int i = 0; i < 3; ++i) {
      c->base->api->Api_ViewCommand(c->base->shared->view->mainView, 4, 1, 0, 0, nullptr, nullptr, nullptr);
      RunFor(main, 800);
    }
  }
  ~Navigator() {
    if (c) NavCore_Exit(c);
    DestroyWindow(main);
    Platform_SetInstallFolder(fs::path(ProgramPath()).parent_path().c_str());
    Platform_UseRealClock();
  }
};

// The navigator of one benchmark, or null with the benchmark failed.
std::unique_ptr<Navigator> Started(benchmark::State& state) {
  const DemoCityFolder* city = SharedFixtureFor<DemoCityFolder>(state);
  if (!city) return nullptr;
  auto n = Own<Navigator>(state, *city);
  if (n && (!n->c || !NavCore_Running(n->c))) {
    state.SkipWithError("the navigator did not start");
    return nullptr;
  }
  return n;
}

void ShellPaint(benchmark::State& state) {
  const auto started = Started(state);
  if (!started) return;
  Navigator& n = *started;
  HDC dc = GetDC(n.map);
  for (auto _ : state) {
    NavCore_Store(n.c->base->shared->view->redrawFlag, 1);
    benchmark::DoNotOptimize(NavCore_OnPaint(n.c, n.map, dc));
  }
  ReleaseDC(n.map, dc);
}
BENCHMARK(ShellPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void CoreFrame(benchmark::State& state) {
  const auto started = Started(state);
  if (!started) return;
  Navigator& n = *started;
  const BaseApiRecord* base = n.c->base;
  MapView* view = base->shared->view->mainView;
  HDC dc = GetDC(n.map);
  base->api->MapView_SetTargetDC(view, dc);  // slot 21
  for (auto _ : state) {
    NavCore_Store(base->shared->view->redrawFlag, 1);
    benchmark::DoNotOptimize(base->api->NavMap_Draw(view, nullptr, nullptr, nullptr));  // slot 22
  }
  ReleaseDC(n.map, dc);
}
BENCHMARK(CoreFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
