// A real drive matched to the roads: the GPS track of ../shared/data/gps,
// converted to NMEA by gpsbabel, read sentence by sentence by roavel_nmea
// --match over the compiled Andorra map. The share of fixes put on a road
// is checked and printed, and the matched points are drawn over the map
// (test_output/nmea/andorra_matched_drive.png) for a person to judge: the
// fixes as red rings, the points on the roads as blue dots joined in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

std::string Beside(const char* program) {
  return (fs::read_symlink("/proc/self/exe").parent_path() / program).string();
}

struct Fix {
  double lat, lon;
  bool matched;
  std::string road;
  double roadLat, roadLon;
};

double Number(const std::string& line, const std::string& key) {
  const size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size() + 3);
}

std::vector<Fix> Fixes(const std::string& output) {
  std::vector<Fix> fixes;
  std::regex road("\"road\":(null|\"([^\"]*)\")");
  size_t at = 0;
  for (size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = output.substr(at, end - at);
    std::smatch m;
    if (!std::regex_search(line, m, road)) continue;
    Fix f{Number(line, "lat"), Number(line, "lon"), m[1] != "null", m[2], 0, 0};
    if (f.matched) {
      f.roadLat = Number(line, "roadLat");
      f.roadLon = Number(line, "roadLon");
    }
    fixes.push_back(f);
  }
  return fixes;
}

POINT Screen(MapView* view, double lon, double lat) {
  POINT p{};
  int32_t x = 0, y = 0;
  if (MapView_LonLatToScreen(view, &x, &y, static_cast<float>(lon), static_cast<float>(lat))) p = {x, y};
  return p;
}

void Draw(render::MapSession& session, const std::vector<Fix>& fixes, const std::string& png) {
  MapView* view = session.View();
  HDC dc = view->screenDC;
  HPEN red = CreatePen(0, 2, 0x000000FF), blue = CreatePen(0, 3, 0x00FF0000);
  HBRUSH fill = CreateSolidBrush(0x00FF0000);
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (const Fix& f : fixes) {
    const POINT p = Screen(view, f.lon, f.lat);
    Ellipse(dc, p.x - 6, p.y - 6, p.x + 7, p.y + 7);
  }
  std::vector<POINT> line;
  for (const Fix& f : fixes)
    if (f.matched) line.push_back(Screen(view, f.roadLon, f.roadLat));
  SelectObject(dc, blue);
  if (line.size() >= 2) Polyline(dc, line.data(), static_cast<int>(line.size()));
  SelectObject(dc, fill);
  for (const POINT& p : line) Ellipse(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(fill);
  EXPECT_TRUE(Platform_SavePng(dc, png.c_str()));
}

TEST(RealDrive, TheAndorraTrackIsMatchedToItsRoads) {
  const fs::path extract = fs::path(ROAVEL_SHARED_DATA) / "osm" / "andorra.osm.pbf";
  const fs::path track = fs::path(ROAVEL_SHARED_DATA) / "gps" / "andorra_for_map_matching.gpx";
  if (!fs::exists(extract) || !fs::exists(track)) GTEST_SKIP() << "../shared/data is absent";
  if (Shell("command -v gpsbabel > /dev/null") != 0) GTEST_SKIP() << "gpsbabel is missing";
  test::DeviceRoot root;
  mapmake::CompileOptions options;
  options.input = extract.string();
  options.output = root.Host(tools::kMapPackageFile);
  options.codePage = 1252;
  options.pinyin = false;
  mapmake::CompileOsm(options);

  // The track has neither times nor fix types, and gpsbabel writes a point
  // without a fix type as 'V' (no fix): each point gets a 3D fix, the
  // points times five seconds apart, and speeds and courses from them.
  std::string gpx = test::ReadHostFile(track.string());
  gpx = std::regex_replace(gpx, std::regex("<ele>"), "<fix>3d</fix><sat>8</sat><ele>");
  test::WriteHostFile(root.Host("drive.gpx"), gpx);
  ASSERT_EQ(Shell("gpsbabel -i gpx -f " + root.Host("drive.gpx") +
                  " -x track,faketime=f20260101120000+5 -x track,course,speed -o nmea -F " +
                  root.Host("drive.nmea")),
            0);
  ASSERT_EQ(Shell(Beside("roavel_nmea") + " --match " + root.dir() + " " + root.Host("drive.nmea") +
                  " > " + root.Host("out") + " 2> " + root.Host("err")),
            0)
      << test::ReadHostFile(root.Host("err"));
  const std::vector<Fix> fixes = Fixes(test::ReadHostFile(root.Host("out")));
  ASSERT_GE(fixes.size(), 20u);
  int matched = 0;
  std::string sequence;
  std::string last = "-";
  for (const Fix& f : fixes) {
    matched += f.matched;
    const std::string name = f.matched ? (f.road.empty() ? "(unnamed)" : f.road) : "(none)";
    if (name != last) sequence += (sequence.empty() ? "" : " > ") + name;
    last = name;
  }
  const double share = 100.0 * matched / static_cast<double>(fixes.size());
  std::printf("real drive: %d of %zu fixes matched to a road (%.1f%%): %s\n", matched, fixes.size(),
              share, sequence.c_str());
  EXPECT_GE(share, 90.0);

  render::SessionOptions o;
  o.dataFolder = root.dir();
  o.width = 800;
  o.height = 600;
  render::MapSession session(o);
  double minLon = 180, maxLon = -180, minLat = 90, maxLat = -90;
  for (const Fix& f : fixes) {
    minLon = std::min(minLon, f.lon), maxLon = std::max(maxLon, f.lon);
    minLat = std::min(minLat, f.lat), maxLat = std::max(maxLat, f.lat);
  }
  render::ViewSettings v;
  v.centre = render::CentreKind::kLonLat;
  v.x = (minLon + maxLon) / 2;
  v.y = (minLat + maxLat) / 2;
  v.widthMetres = std::max(300.0, (maxLon - minLon) * 82000 * 1.6);
  session.SetView(v);
  ASSERT_TRUE(session.Render());
  const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "nmea";
  fs::create_directories(dir);
  Draw(session, fixes, (dir / "andorra_matched_drive.png").string());
}

}  // namespace
