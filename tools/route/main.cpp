// roavel_route: plans a route in a map package through the navigator's
// planning entry and prints its steps.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/lib/pkg_writer.h"
#include "tools/route/huge_page_heap.h"
#include "tools/route/route_planner.h"

namespace {

constexpr char kProgram[] = "roavel_route";
constexpr int kOwnMappingFrom = 96 << 10;  // bytes
constexpr size_t kHeapHugePages = 2;

constexpr char kHelp[] =
    "usage: roavel_route <data folder> --from LON,LAT --to LON,LAT [options]\n"
    "\n"
    "Starts the navigator's map engine on <data folder> (the folder that holds the\n"
    "map package ROAVEL_MAP_A_2.PKG, as roavel_democity or roavel_mapc write it),\n"
    "plans a route the way the navigator does, and prints one step a line: the\n"
    "turn onto the road, its name, its length and its time, then\n"
    "\n"
    "  total: <metres> m, <seconds> s\n"
    "\n"
    "Positions are longitude,latitude in degrees (WGS-84), for example read off\n"
    "roavel_search or any web map. Each is put on its nearest road, also across\n"
    "the border of its region map when a neighbouring map's road is nearer. The\n"
    "points may lie in different region maps of a package cut into regions: the\n"
    "route crosses their borders. The turn words are the guidance's turn classes.\n"
    "\n"
    "Options:\n"
    "  --from LON,LAT       the start\n"
    "  --to LON,LAT         the destination\n"
    "  --via LON,LAT        a point to pass on the way, in order; up to five\n"
    "  --fastest            the quickest route by road speeds (the default)\n"
    "  --shortest           the shortest route in metres\n"
    "  --avoid-major        quickest, keeping off highways, motorways and fastways\n"
    "  --prefer-motorways   quickest, preferring motorways and fastways\n"
    "  --avoid-highways     quickest, keeping off highways\n"
    "  --prefer-highways    quickest, preferring highways\n"
    "  --gpx FILE           also write the route as GPX (a track and the steps)\n"
    "  --geojson FILE       also write the route as GeoJSON (a line and the steps)\n"
    "  --code-page N        the map code page (default 936; a package that carries\n"
    "                       MapCodePage.T is read as 1252 unless given)\n"
    "  -q, --quiet          print only the total line\n"
    "  -h, --help           this text\n"
    "\n"
    "Each end goes on the nearest road from which the other end can be reached: an\n"
    "end inside a pocket of streets no car road joins to the rest, or on a one-way\n"
    "road that leads nowhere, goes on the nearest road outside it (up to 1 km\n"
    "farther). When the route begins or ends more than 50 m from a point given, a\n"
    "note on standard error says how far. It exits with 1 and says why when no\n"
    "route is found (\"no route reaches the destination\" when no road near the\n"
    "two points joins them).\n"
    "\n"
    "Examples, on the demo city of scripts/demo.sh and on a compiled extract:\n"
    "  roavel_route build/release/demo --from 112.27,30.01 --to 112.33,29.99\n"
    "  roavel_route maps --from 1.5343,42.5076 --to 1.5975,42.5433 --shortest --gpx r.gpx\n";

routeplan::LonLat ParsePoint(const std::string& option, const std::string& text) {
  routeplan::LonLat p;
  tools::OptionLonLat(option, text, &p.lon, &p.lat);
  return p;
}

std::string Padded(const std::string& s, size_t width) {
  // Width in terminal columns, not bytes: Chinese characters (three-byte
  // sequences) take two.
  size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) == 0x80 ? 0 : (c >= 0xE0 ? 2 : 1);
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::vector<routeplan::LonLat> vias;
  routeplan::LonLat from{}, to{};
  bool haveFrom = false, haveTo = false, quiet = false;
  int32_t type = 2, codePage = 0;
  std::string gpx, geojson;
  tools::OptionParser options(kProgram, kHelp);
  options
      .Value({"--from"}, [&](const std::string& a, const std::string& v) { from = ParsePoint(a, v); haveFrom = true; })
      .Value({"--to"}, [&](const std::string& a, const std::string& v) { to = ParsePoint(a, v); haveTo = true; })
      .Value({"--via"}, [&](const std::string& a, const std::string& v) { vias.push_back(ParsePoint(a, v)); })
      .Text({"--gpx"}, &gpx)
      .Text({"--geojson"}, &geojson)
      .Value({"--code-page"}, [&](const std::string& a, const std::string& v) {
        codePage = static_cast<int32_t>(tools::OptionNumber(a, v));
      })
      .Flag({"-q", "--quiet"}, [&] { quiet = true; })
      .Others([&](const std::string& a) {
        // A route type by its name: --fastest, --shortest, ...
        const int32_t t = a.size() > 2 && a.compare(0, 2, "--") == 0 ? routeplan::RouteTypeOf(a.substr(2)) : 0;
        if (t) type = t;
        return t != 0;
      });
  if (const int status = options.Parse(argc, argv, &files); status >= 0) return status;
  if (files.size() != 1) return tools::UsageError(kProgram, "give the data folder");
  if (!haveFrom || !haveTo) return tools::UsageError(kProgram, "give --from and --to");
  if (vias.size() > 5) return tools::UsageError(kProgram, "at most five --via points");
  std::vector<routeplan::LonLat> stops{from};
  stops.insert(stops.end(), vias.begin(), vias.end());
  stops.push_back(to);
  // The engine's records of a command (some 3 MB, the navigation context's
  // 1.4 MB among them) land in two huge pages, each first written at the
  // cost of one fault where small pages cost one each. Without them: the
  // heap grows by what is asked, no more, so the core's large zero-filled
  // records come from fresh pages, which the allocator leaves as the system
  // zeroed them instead of writing zeros over pages it holds in reserve; and
  // records of 96 KB and more come from their own mappings (the region
  // catalogue's 98 KB, of which a command uses a few entries, is then not
  // written over page by page).
  routeplan::HugePageHeap_Reserve(kHeapHugePages);
  mallopt(M_TOP_PAD, 0);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  try {
    routeplan::RoutePlanner planner(files[0], codePage);
    // Degrees of the points and steps only for the files that hold them.
    planner.KeepPositions(!gpx.empty() || !geojson.empty());
    const routeplan::Route route = planner.Plan(stops, type);
    if (!route.found) {
      std::fprintf(stderr, "%s: no route: %s\n", kProgram, route.failure.c_str());
      return 1;
    }
    if (!quiet) {
      for (const routeplan::Step& s : route.steps) {
        char figures[64];
        std::snprintf(figures, sizeof figures, "%8ld m %6ld s", std::lround(s.metres), std::lround(s.seconds));
        std::printf("%s %s%s\n", Padded(s.turn, 13).c_str(), Padded(s.road.empty() ? "-" : s.road, 32).c_str(),
                    figures);
      }
    }
    std::printf("total: %ld m, %ld s\n", std::lround(route.metres), std::lround(route.seconds));
    // A stop the route does not come near is told, on standard error so
    // that --quiet output stays one line.
    for (size_t i = 0; i < route.offMetres.size(); ++i) {
      const long metres = std::lround(route.offMetres[i]);
      if (route.offMetres[i] <= routeplan::kStopToldMetres) continue;
      const bool moved = i < route.moved.size() && route.moved[i];
      const char* why = !moved ? "its nearest road"
                        : i == 0 ? "no route to the destination leaves its nearest road"
                                 : "no route from the start reaches its nearest road";
      if (i == 0)
        std::fprintf(stderr, "%s: note: the route begins %ld m from the start given (%s)\n", kProgram, metres, why);
      else if (i + 1 == route.offMetres.size())
        std::fprintf(stderr, "%s: note: the route ends %ld m from the destination given (%s)\n", kProgram, metres,
                     why);
      else
        std::fprintf(stderr, "%s: note: the route passes %ld m from via point %zu (%s)\n", kProgram, metres, i, why);
    }
    if (!gpx.empty()) tools::SaveBytes(gpx, routeplan::GpxOf(route));
    if (!geojson.empty()) tools::SaveBytes(geojson, routeplan::GeoJsonOf(route));
    // The route is told: the process ends here and the system takes its
    // memory back in one step. Taking the core down first, unmapping its
    // blocks one by one, cost as much as planning the route.
    std::_Exit(std::fflush(stdout) == 0 ? 0 : 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return 1;
  }
  return 0;
}
