// The operator panel at 800 x 480 with the demo skin (as roavel_skinmake
// draws it, LZ77-packed): painting the map page over the screen against a
// memcpy of one RGB565 frame (the goal is under 1 ms), a page switch that
// loads the new page's pictures from the skin package (goal under 20 ms),
// and the dispatcher's throughput on commands it runs and on names it does
// not know.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/shared_fixture.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/commands/dispatcher.h"
#include "panel/module/panel_paint.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_maker.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 480;

// The demo skin's members, made once.
struct DemoSkinFiles {
  tools::SkinFiles skin;
  bool made = false;
  DemoSkinFiles() {
    tools::LabelFace face;
    tools::SkinOptions options;
    options.lz77 = true;
    made = face.Open(tools::SkinLabelFontPath()) &&
           tools::MakeSkin(tools::DemoSkin(kWidth, kHeight), tools::DaySkinPalette(), face, options, &skin);
  }
};

// A panel loaded with the demo skin over fake core records, for one
// benchmark (the panel library is unloaded when it goes).
class LoadedPanel {
 public:
  LoadedPanel() {
    Platform_SetScreenSize(kWidth, kHeight);
    const DemoSkinFiles& files = SharedFixture<DemoSkinFiles>();
    if (!files.made) return;
    for (const auto& [name, bytes] : files.skin.members) rig_.skin.Add(name, bytes);
    rig_.WriteSkin();
    ready_ = rig_.Load() != nullptr;
  }
  paneltest::PanelRig& rig() { return rig_; }
  bool ready() const { return ready_; }

 private:
  paneltest::PanelRig rig_;
  bool ready_ = false;
};

// The panel of one benchmark, or null with the benchmark failed.
std::unique_ptr<LoadedPanel> Loaded(benchmark::State& state) {
  auto p = Own<LoadedPanel>(state);
  if (p && !p->ready()) {
    state.SkipWithError("no demo skin (label font missing)");
    return nullptr;
  }
  return p;
}

void FrameMemcpy(benchmark::State& state) {
  std::vector<uint16_t> from(kWidth * kHeight, 0x4E89), to(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size() * 2));
}
BENCHMARK(FrameMemcpy);

void PaintMapPage(benchmark::State& state) {
  const auto loaded = Loaded(state);
  if (!loaded) return;
  LoadedPanel& p = *loaded;
  p.rig().ops()->Oprt_GoToPage(-1, 0);
  HDC dc = GetDC(nullptr);
  for (auto _ : state) p.rig().ops()->Oprt_Paint(dc, 2.0);
  ReleaseDC(nullptr, dc);
}
BENCHMARK(PaintMapPage)->Unit(benchmark::kMicrosecond);

// The whole map page during a drive, into the frame's memory DC as the core
// hands it over: the bars with their texts, the next turn with its gauge
// and the turn after it, the clock; with argument 1 in 3D, with the sky and
// its fog. The goal is under 1.5 ms at 800 x 480 (FrameMemcpy is the peer).
void PaintMapPageDriving(benchmark::State& state) {
  const auto loaded = Loaded(state);
  if (!loaded) return;
  LoadedPanel& p = *loaded;
  paneltest::PanelRig& rig = p.rig();
  SharedBlocks* core = rig.core();
  RouteResult result{};
  RouteRecord* route = core->route;
  route->legCount = 1;
  route->currentResult = &result;
  route->remainingLength = 4260.0f;
  route->remainingTime = 0.12f;
  route->nextManeuverDistance = 350.0f;
  ManeuverEntry* m = core->maneuvers;
  m[0] = ManeuverEntry{};
  m[0].valid = 1;
  m[0].routeStep = 3;
  m[0].turnClass = 1;
  m[0].spokenDistances[0] = 500.0f;
  m[0].maneuverDistance = 350.0f;
  m[1] = m[0];
  m[1].turnClass = 3;
  m[1].maneuverDistance = 620.0f;
  core->gps->status = 'A';
  core->gps->speed = 48;
  core->gps->satellitesUsed = 7;
  int32_t threeD = static_cast<int32_t>(state.range(0));
  int32_t* kept = core->view->perspective;
  core->view->perspective = &threeD;
  rig.ops()->Oprt_GoToPage(-1, 0);
  void* bits = nullptr;
  HBITMAP frame = kit::Gfx_CreateDib565(kWidth, kHeight, &bits);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, frame);
  for (auto _ : state) {
    core->gps->speed = static_cast<int16_t>(40 + state.iterations() % 20);
    rig.ops()->Oprt_Paint(memory, 2.0);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(frame);
  core->view->perspective = kept;
  route->legCount = 0;
  route->currentResult = nullptr;
}
BENCHMARK(PaintMapPageDriving)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each switch leaves a page whose pictures are then released and enters
// one whose pictures load from the package.
void PageSwitchFromPackage(benchmark::State& state) {
  const auto loaded = Loaded(state);
  if (!loaded) return;
  LoadedPanel& p = *loaded;
  HDC dc = GetDC(nullptr);
  int32_t page = 2;
  for (auto _ : state) {
    p.rig().ops()->Oprt_GoToPage(page, 1);
    p.rig().ops()->Oprt_RedrawButtons(dc);
    page = page == 5 ? 2 : page + 1;
  }
  ReleaseDC(nullptr, dc);
  p.rig().ops()->Oprt_GoToPage(-1, 0);
}
BENCHMARK(PageSwitchFromPackage)->Unit(benchmark::kMillisecond);

void DispatchCommands(benchmark::State& state) {
  const auto loaded = Loaded(state);  // the dispatcher's tables come with the panel
  if (!loaded) return;
  const char* const commands[] = {"Key Move Map", "Key Move Mouse+3-4", "No such name", "DoNothing",
                                  "Short Time_OnlyType", "Zoom In Area#7|9"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Oprt_Dispatch(commands[i], nullptr));
    i = (i + 1) % (sizeof commands / sizeof commands[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DispatchCommands);

}  // namespace
