// Damaged map packages through the commands' own paths: the bytes of a
// province's border costs, of a map's link table, of the package directory
// and of the style member damaged, the way a copy gone wrong damages them.
// A route is either found and told as its steps add up, or refused with a
// reason; a frame without its style is reported undrawn. Never a wrong
// result reported as success.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/view/map_view.h"
#include "kit/le_bytes.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/region_city.h"
#include "tools/mapmake/demo_city.h"
#include "tools/render/map_session.h"
#include "tools/route/route_planner.h"

namespace {

namespace fs = std::filesystem;

// A package entry's data: its offset and size fields in the directory.
struct Entry {
  size_t field;  // where the entry's offset field lies in the package
  uint32_t offset, size;
};

Entry EntryOf(const std::string& package, const std::string& name) {
  const size_t at = package.find(name + std::string(1, '\0'));
  if (at == std::string::npos) throw std::runtime_error("no entry " + name);
  const auto* p = reinterpret_cast<const uint8_t*>(package.data()) + at + 64;
  return {at + 64, kit::LoadLeU32(p), kit::LoadLeU32(p + 4)};
}

// Two entries' data swapped in the package directory (their offset and
// size fields; the names stay).
void SwapData(std::string* p, const std::string& a, const std::string& b) {
  const Entry ea = EntryOf(*p, a), eb = EntryOf(*p, b);
  const std::string fa = p->substr(ea.field, 8), fb = p->substr(eb.field, 8);
  p->replace(ea.field, 8, fb);
  p->replace(eb.field, 8, fa);
}

void PutU16(std::string* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>(v >> 8);
}

uint32_t U32(const std::string& b, size_t at) {
  return kit::LoadLeU32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

// Every cell of map `j`'s matrices in a plain province file (the offsets of
// the file's own form).
void ForEachCell(const std::string& pkg, const Entry& file, int j,
                 const std::function<void(size_t at)>& cell) {
  const size_t base = file.offset;
  const uint32_t m = U32(pkg, base);
  std::vector<uint32_t> n(m);
  uint64_t N = 0, S = 0;
  for (uint32_t k = 0; k < m; ++k) {
    n[k] = U32(pkg, base + 4 + 12 * m + 4 * k);
    N += n[k];
    S += static_cast<uint64_t>(n[k]) * n[k];
  }
  const uint32_t A = U32(pkg, base + 4 + 16 * m + 40);
  uint64_t before = 0;
  for (int k = 0; k < j; ++k) before += static_cast<uint64_t>(n[k]) * n[k];
  for (uint32_t i = 0; i < A; ++i) {
    const size_t matrix = base + 4 * (A + 4 * m + 12) + 2 * (i * S + 4 * N) + 2 * before;
    for (uint64_t c = 0; c < static_cast<uint64_t>(n[j]) * n[j]; ++c) cell(matrix + 2 * c);
  }
}

// The lengths of a route's steps against its total.
double StepMetres(const routeplan::Route& r) {
  double sum = 0;
  for (const routeplan::Step& s : r.steps) sum += s.metres;
  return sum;
}

// A lattice city cut into three region maps in a row: a route from the
// first map to the last crosses the one between.
class DamagedCity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tools::RegionCityOptions o;
    o.mapsX = 3;
    o.mapsY = 1;
    o.version = "2.0.0.1";  // plain province files: their cells lie where the form says
    city_ = new tools::RegionCity(tools::MakeRegionCity(o));
    bytes_ = new std::string(tools::MapPackageBytes(city_->package));
  }
  static void TearDownTestSuite() {
    delete city_;
    delete bytes_;
  }
  // The route from the first map to the last over a package.
  routeplan::Route Across(const std::string& package) {
    test::DeviceRoot root;
    test::WriteHostFile(root.Host("ROAVEL_MAP_A_2.PKG"), package);
    routeplan::RoutePlanner planner(root.dir());
    const tools::MapPoint a = city_->At(2, 5.1), b = city_->At(22, 6.1);
    return planner.PlanInUnits("00000002", a.x, a.y, b.x, b.y, 2, "00000004");
  }
  static std::string Province() {
    for (const auto& [name, bytes] : city_->package.members)
      if (name.rfind("pv_", 0) == 0) return name;
    return "";
  }
  static inline tools::RegionCity* city_ = nullptr;
  static inline std::string* bytes_ = nullptr;
};

TEST_F(DamagedCity, ARouteIsToldAsItsStepsAddUpOrRefusedWithAReason) {
  const routeplan::Route intact = Across(*bytes_);
  ASSERT_TRUE(intact.found) << intact.failure;
  std::printf("intact: %.0f m in %zu steps\n", intact.metres, intact.steps.size());
  EXPECT_NEAR(intact.metres, StepMetres(intact), 1 + intact.metres / 1000);

  struct Case {
    const char* what;
    std::function<void(std::string*)> damage;
    bool found;  // refused otherwise
  } cases[] = {
      {"every cost across the middle map below its straight line",
       [](std::string* p) {
         ForEachCell(*p, EntryOf(*p, Province()), 1, [&](size_t at) { PutU16(p, at, 1); });
       },
       false},
      {"the middle map's costs from its first border node below their lines",
       [](std::string* p) {
         int k = 0;
         ForEachCell(*p, EntryOf(*p, Province()), 1, [&](size_t at) {
           if (k++ < 8) PutU16(p, at, 1);
         });
       },
       true},
      {"the first two maps' data swapped in the package directory",
       [](std::string* p) { SwapData(p, "00000002.mhw", "00000003.mhw"); }, false},
      {"the last two maps' data swapped in the package directory",
       [](std::string* p) { SwapData(p, "00000003.mhw", "00000004.mhw"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string package = *bytes_;
    c.damage(&package);
    ASSERT_NE(package, *bytes_);
    const routeplan::Route r = Across(package);
    std::printf("%s: %s %.0f m (steps %.0f m), %s\n", c.what, r.found ? "found" : "refused", r.metres,
                StepMetres(r), r.failure.c_str());
    EXPECT_EQ(r.found, c.found) << r.failure;
    if (r.found) {
      EXPECT_NEAR(r.metres, StepMetres(r), 1 + r.metres / 1000) << "the total is its steps'";
      EXPECT_GE(r.metres, intact.metres * 0.999) << "no shortcut an impossible cost makes";
    } else {
      EXPECT_FALSE(r.failure.empty());
    }
  }
}

// The demo city's style member damaged: the frame is not drawn and the
// render command says so.
TEST(DamagedStyle, AFrameWithoutItsStyleIsReportedUndrawn) {
  mapmake::DemoCityReport report;
  const std::string intact = tools::MapPackageBytes(mapmake::DemoCityPackage({}, &report));
  struct Case {
    const char* what;
    std::function<void(std::string*)> damage;
    bool drawn;
  } cases[] = {
      {"intact", [](std::string*) {}, true},
      {"the style member cut to half its size",
       [](std::string* p) {
         const Entry e = EntryOf(*p, "DAY");
         const uint32_t half = e.size / 2;
         std::memcpy(p->data() + e.field + 4, &half, 4);
       },
       false},
      {"the style member swapped with an icon strip",
       [](std::string* p) { SwapData(p, "DAY", "DAYM2.bmp"); }, false},
  };
  const std::string render = (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_render").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DeviceRoot root;
    std::string package = intact;
    c.damage(&package);
    test::WriteHostFile(root.Host("ROAVEL_MAP_A_2.PKG"), package);
    {
      render::SessionOptions o;
      o.dataFolder = root.dir();
      o.fonts = false;
      o.width = 160;
      o.height = 120;
      render::MapSession session(o);
      render::ViewSettings view;
      view.centre = render::CentreKind::kMapUnits;
      view.x = 13000;
      view.y = 6100;
      session.SetView(view);
      EXPECT_EQ(session.Render(), c.drawn);
      EXPECT_EQ(session.View()->styleRefused != 0, !c.drawn);
    }
    const std::string command = render + " --size 160x120 --at 13000,6100 " + root.dir() + " " +
                                root.Host("frame.png") + " 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) said.append(buf, n);
    const int status = WEXITSTATUS(pclose(pipe));
    EXPECT_EQ(status == 0, c.drawn) << said;
    EXPECT_EQ(fs::exists(root.Host("frame.png")), c.drawn);
    if (!c.drawn) {
      EXPECT_NE(said.find("style could not be read"), std::string::npos) << said;
    }
  }
}

}  // namespace
