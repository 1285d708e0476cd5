// The traffic overlay plug-in on the navigator's own map: Andorra
// (../shared/data/osm) compiled by the map compiler, its roads written as
// traffic links by roavel_traffic's writer (every link red), Tflow bound to
// the shell's service function and its draw-layer handler installed as the
// bus manager installs it. A frame with the overlay hidden and one with it
// shown: the pixels that change lie on the links' lines, and the hidden
// frame shows roads there.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "plugins/tflow/tflow.h"
#include "shell/links/plug_bus_host.h"
#include "shell/worker/service_query.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/lib/traffic_writer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/osm_reader.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

intptr_t DrawLayer(int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale) {
  return Tflow_OnDrawLayer(kind, layer, phase, dc, scale);
}

// The shell's exports the service function hands out come from its shared
// library; this static shell answers those two itself through the core.
GisBase* CurrentBase() {
  NavCoreContext* c = NavCore_Global();
  return c->base->api->Map_GetBaseRecord(c->base->shared->catalog->currentMap);  // slot 25
}
int32_t LonLatToMap(float* x, float* y, float lon, float lat) {
  NavCoreContext* c = NavCore_Global();
  return c->base->api->Map_LonLatToMap(c->base->shared->catalog->currentMap, x, y, lon, lat) ? 1 : 0;  // slot 40
}
intptr_t Service(int32_t code, intptr_t argument) {
  if (code == SVC_GET_CURRENT_MAP_BASE) return reinterpret_cast<intptr_t>(&CurrentBase);
  if (code == SVC_GET_GXY_FROM_JWXY) return reinterpret_cast<intptr_t>(&LonLatToMap);
  return NavCore_ServiceQuery(code, argument);
}

TEST(TrafficOverlay, AndorrasRoadsAreColouredWhereTheMapDrawsThem) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  if (!fs::exists(extract)) GTEST_SKIP() << extract << " is absent";
  Platform_UseQuietClock(1);
  Device d({kCore, kPanel});
  d.WriteConfig({});
  mapmake::CompileOptions o;
  o.input = extract;
  o.output = d.root() + "/andorra.PKG";
  o.codePage = 1252;
  o.regionKm = 0;
  o.pinyin = false;
  mapmake::CompileOsm(o);
  ASSERT_TRUE(fs::exists(o.output));
  d.LinkMap(o.output);
  // The links: every road the compiler keeps, in reading order.
  std::vector<tools::TrafficLink> links;
  mapmake::OsmCounts counts;
  mapmake::ReadOsm(extract, {}, [&](mapmake::OsmFeature&& f) {
    if (f.kind != tools::FeatureKind::kRoad || f.points.size() < 2) return;
    tools::TrafficLink link{static_cast<int32_t>(links.size()), {}};
    for (const auto& p : f.points) link.points.emplace_back(static_cast<float>(p.lon), static_cast<float>(p.lat));
    links.push_back(std::move(link));
  }, &counts);
  ASSERT_GT(links.size(), 500u);
  {
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    NavCoreContext* c = s.c;
    SharedBlocks* shared = s.shared();
    GisBase* gis = c->base->api->Map_GetBaseRecord(shared->catalog->currentMap);  // slot 25
    ASSERT_TRUE(gis);
    const std::string city(gis->name, strnlen(gis->name, sizeof gis->name));
    ASSERT_TRUE(Traffic_CityCodeValid(city.c_str())) << city;
    // The user folder and the city's files in its "Tflow" folder.
    std::snprintf(c->panel->shared->userFolder, sizeof c->panel->shared->userFolder, "\\Roavel\\");
    fs::create_directories(d.Install("Tflow"));
    test::WriteHostFile(d.Install("Tflow/" + city + ".bin"), tools::LinkIndexBytes(links));
    std::vector<tools::TrafficState> states = tools::CyclingStates(static_cast<int32_t>(links.size()));
    for (tools::TrafficState& st : states) st.status = 1;
    test::WriteHostFile(d.Install("Tflow/" + city + ".com"), tools::TrafficStateBytes(states));
    Tflow_CallBusFunc(kBusPluginBind, &Service);
    ASSERT_EQ(Tflow_Init(), 1);
    TflowState* t = Tflow_State();
    for (int i = 0; i < 6; ++i) Tflow_OnRoavelThread(1000);
    ASSERT_TRUE(t->tables.load()) << "the city was taken";
    EXPECT_GT(t->tripletsApplied.load(), 500);
    // The draw-layer hook, as the bus manager installs it, and the view:
    // the render thread calls the one and reads the other, so it is held.
    s.windows.Hold();
    c->bus->table.slots[kHookDrawLayer] = reinterpret_cast<void*>(&DrawLayer);
    std::atomic_ref<BusHookTable*>(c->bus->bound).store(&c->bus->table);
    // Andorra la Vella at about 4 m a pixel.
    NavViewState* view = shared->view;
    view->centreLon = 1.5218f;
    view->centreLat = 42.5075f;
    c->base->api->Map_LonLatToMap(shared->catalog->currentMap, &view->centreX, &view->centreY, view->centreLon,
                                  view->centreLat);  // slot 40
    view->visibleWidthUnits = 3000.0f;
    view->visibleWidthDeg = 3000.0f / kWidthMetresPerDegree;
    auto frame = [&](int32_t shown) {
      t->shown.store(shown);
      for (int i = 0; i < 3; ++i) {
        NavView_AskRedraw(view);
        InvalidateRect(view->mapWindow, nullptr, FALSE);
        s.windows.RunFor(1500);
      }
      return ScreenPixels();
    };
    const std::vector<uint16_t> hidden = frame(0);
    const std::vector<uint16_t> shownFrame = frame(1);
    Platform_SavePng(GetDC(view->mapWindow), (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/traffic_andorra.png").c_str());
    EXPECT_GT(t->linksDrawn.load(), 500);
    LONG w = 0, h = 0;
    Platform_ScreenSize(&w, &h);
    // The links' lines on the screen, from the points the overlay drew.
    std::vector<uint8_t> near(static_cast<size_t>(w * h), 0);
    const TrafficIndex& index = *t->tables.load()->index;
    int samples = 0, onRoad = 0;
    std::map<uint16_t, int> colours;
    for (uint16_t p : hidden) ++colours[p];
    uint16_t background = 0;
    int most = 0;
    for (auto [p, n] : colours)
      if (n > most) most = n, background = p;
    for (const TrafficLinkRecord& l : index.links) {
      for (int32_t k = 0; k + 1 < l.pointCount; ++k) {
        int32_t x0, y0, x1, y1;
        const float* v = index.values.data() + l.firstValue + 2 * k;
        if (!c->base->api->MapView_MapToScreenPt(view->mainView, &x0, &y0, v[0], v[1]) ||
            !c->base->api->MapView_MapToScreenPt(view->mainView, &x1, &y1, v[2], v[3]))
          continue;
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int i = 0; i <= steps && steps < 4000; ++i) {
          const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
          for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
              if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) near[(y + dy) * w + x + dx] = 1;
          if (x >= 0 && x < w && y >= 0 && y < h) {
            ++samples;
            onRoad += hidden[y * w + x] != background;
          }
        }
      }
    }
    int changed = 0, changedNear = 0;
    for (size_t i = 0; i < hidden.size(); ++i) {
      if (hidden[i] == shownFrame[i]) continue;
      ++changed;
      changedNear += near[i];
    }
    EXPECT_GT(changed, 2000) << "the overlay drew";
    EXPECT_GT(changedNear, changed * 95 / 100) << "the overlay's pixels lie on the links";
    ASSERT_GT(samples, 1000);
    EXPECT_GT(onRoad, samples * 80 / 100) << "the hidden frame shows roads under the links";
    std::printf("links drawn %d, changed pixels %d (%d on the links), link pixels on roads %d of %d\n",
                t->linksDrawn.load(), changed, changedNear, onRoad, samples);
    Tflow_Close();
  }
  Platform_UseRealClock();
}

}  // namespace
