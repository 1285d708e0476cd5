// The main job: binds the core library by its file name as the shell does,
// shows what its base API record hands out, lists a package archive, and
// when the map package lies beside it, starts the navigator on it, saves its
// state, and starts it again to show what the restart restored. What it
// writes (the navigator's settings and start marker, the cross-map data)
// stays in the package's folder: the device root is that folder too.
//
//   roavel_demo <package file>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

constexpr char kUsage[] =
    "usage: roavel_demo <package file>\n"
    "\n"
    "Binds the core library (RoavelBaseDll) by its file name as the shell does and\n"
    "prints what its base API record hands out, then lists the package archive.\n"
    "When the demo city's map package \"ROAVEL_MAP_A_2.PKG\" lies beside it, it\n"
    "starts the navigator on it, moves the view, sets a route, saves the settings,\n"
    "starts it again and prints what the restart restored.\n"
    "\n"
    "Everything it writes stays in the package's folder: the settings and the start\n"
    "marker in nav/, the cross-map data beside the map package.\n"
    "\n"
    "Example (after scripts/demo.sh):\n"
    "  roavel_demo build/release/demo/DEMO.PKG\n";

// The table's two reserved slots: part of the fixed layout, never given a
// function.
constexpr int kReservedSlots[] = {offsetof(BaseApiTable, reserved79) / sizeof(void*),
                                  offsetof(BaseApiTable, reserved80) / sizeof(void*)};

bool Reserved(int slot) {
  for (int r : kReservedSlots)
    if (slot == r) return true;
  return false;
}

// One line on the table: how many slots hold a function, that the reserved
// ones are empty by design, and any other slot the core left empty (a
// fault: a caller of that slot would find nothing).
std::string SlotsLine(const BaseApiTable* table) {
  auto* slots = reinterpret_cast<void* const*>(table);
  int filled = 0;
  std::string missing;
  for (int i = 0; i < kBaseApiSlots; ++i) {
    filled += slots[i] != nullptr;
    if (!slots[i] && !Reserved(i)) missing += (missing.empty() ? "" : ", ") + std::to_string(i);
  }
  std::string line = std::to_string(filled) + " of " + std::to_string(kBaseApiSlots) +
                     " slots hold a function; slots " + std::to_string(kReservedSlots[0]) + " and " +
                     std::to_string(kReservedSlots[1]) + " are reserved and stay empty";
  if (!missing.empty()) line += "; no function in slot(s) " + missing;
  return line;
}

bool ShowCore() {
  HMODULE module = LoadLibraryW(u"RoavelBaseDll.dll");
  if (!module) {
    std::printf("Load Base Fail %u\n", GetLastError());
    return false;
  }
  auto load = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module, "Load_RoavelBase"));
  auto exit = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module, "Exit_RoavelBase"));
  if (!load || !exit) return false;
  BaseApiRecord* r = load();
  r->module = module;
  r->shared->module = module;
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("core library     %s\n", utf8);
  std::printf("base API record  navigator %p, engine %p\n", static_cast<void*>(r->nav),
              static_cast<void*>(r->engine));
  std::printf("shared blocks    route %p, gps %p, catalogue %p, drawing state %p\n",
              static_cast<void*>(r->shared->route), static_cast<void*>(r->shared->gps),
              static_cast<void*>(r->shared->catalog), static_cast<void*>(r->shared->draw));
  std::printf("base API table   %s\n", SlotsLine(r->api).c_str());
  std::printf("slot 4 echoes    %ld; slot 108 answers %d\n",
              static_cast<long>(r->api->Api_Echo4(2026)), r->api->Api_ReturnMinusOne108());
  exit();
  FreeLibrary(module);
  return true;
}

// Lists a package through the kit's reader, the file reached by a device path.
bool ListPackage(const std::string& hostFile) {
  size_t slash = hostFile.rfind('/');
  std::string folder = slash == std::string::npos ? "." : hostFile.substr(0, slash);
  std::string file = slash == std::string::npos ? hostFile : hostFile.substr(slash + 1);
  Platform_Mount(u"\\Demo", folder.c_str());
  std::string device = "\\Demo\\" + file + ",";  // a comma: the archive, not a plain file
  kit::PkgArchive* pkg = kit::Pkg_Open(nullptr, device.c_str(), "rb");
  if (!pkg) {
    std::printf("cannot open %s\n", device.c_str());
    return false;
  }
  std::printf("\npackage %s: \"%s\", %d entries, %d groups\n", file.c_str(), pkg->header,
              pkg->entryCount, pkg->groupCount);
  for (int32_t i = 0; i < pkg->entryCount; ++i) {
    const kit::PkgEntry& e = pkg->entries[i];
    std::printf("  %-40.63s %10u bytes at %u\n", e.name, e.size, e.offset);
  }
  kit::Pkg_Close(pkg);
  return true;
}

// ---- The navigator across a restart ----

constexpr char kMapPackage[] = "ROAVEL_MAP_A_2.PKG";
constexpr int kGisBaseRecord = 216;  // one region map: name at 84, extent at 96, boxes at 184

struct Region {
  char name[12];
  int32_t extent;
  float box[4];         // map units
  float boxDegrees[4];  // min lon, min lat, max lon, max lat
};

// The region maps of the package's "GisBase" member.
std::vector<Region> ReadRegions() {
  std::vector<Region> regions;
  const std::string path = std::string("\\Demo\\") + kMapPackage + ",GisBase";
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  if (a && a->current >= 0) {
    const int32_t size = static_cast<int32_t>(a->entries[a->current].size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (kit::Pkg_Read(a, nullptr, -1, bytes.data(), size) == size)
      for (int32_t at = 0; at + kGisBaseRecord <= size; at += kGisBaseRecord) {
        const uint8_t* r = bytes.data() + at;
        Region g{};
        std::memcpy(g.name, r + 84, sizeof g.name - 1);
        g.extent = kit::LoadLeI32(r + 96);
        for (int i = 0; i < 4; ++i) g.box[i] = kit::LoadLeF32(r + 184 + 4 * i);
        for (int i = 0; i < 4; ++i) g.boxDegrees[i] = kit::LoadLeF32(r + 200 + 4 * i);
        regions.push_back(g);
      }
  }
  kit::Pkg_Close(a);
  return regions;
}

class Core {
 public:
  Core() : module_(LoadLibraryW(u"RoavelBaseDll.dll")) {
    if (!module_) return;
    load_ = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module_, "Load_RoavelBase"));
    exit_ = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module_, "Exit_RoavelBase"));
  }
  ~Core() {
    if (record_) exit_();
    if (module_) FreeLibrary(module_);
  }
  // Loads the core and fills what the shell fills before slot 33: the data
  // directory, the back buffer, the folders, and the catalogue as the
  // region catalogue's load writes it; then starts the navigator.
  BaseApiRecord* Start(const std::vector<Region>& regions) {
    if (!load_ || !exit_ || !(record_ = load_())) return nullptr;
    BaseApiRecord* r = record_;
    r->module = r->shared->module = module_;
    r->api->MapEngine_SetDataDir(r->engine, "\\Demo\\");  // slot 31
    r->shared->draw->backWidth = 480;
    r->shared->draw->backHeight = 272;
    r->api->MapEngine_Start(r->engine);  // slot 32
    MapCatalog* c = r->shared->catalog;
    std::strcpy(c->installDir, "\\Demo\\");
    std::strcpy(c->mapDir, "\\Demo\\");
    std::strcpy(c->startMarkerDir, "\\Demo\\nav\\");
    std::strcpy(r->shared->track->folder, "\\Demo\\nav\\");
    for (size_t i = 0; i < regions.size() && i < kCatalogEntries; ++i) {
      RegionEntry& e = c->entries[i];
      std::memcpy(e.name, regions[i].name, sizeof e.name);
      e.extent = regions[i].extent;
      std::memcpy(e.box, regions[i].box, sizeof e.box);
    }
    c->firstKindCount = static_cast<int32_t>(std::min<size_t>(regions.size(), kCatalogEntries));
    r->api->NavEngine_Start(r->nav);  // slot 33
    return r;
  }
  void Exit() {
    if (record_) exit_();
    record_ = nullptr;
  }

 private:
  HMODULE module_;
  LoadRoavelBaseFn load_ = nullptr;
  ExitRoavelBaseFn exit_ = nullptr;
  BaseApiRecord* record_ = nullptr;
};

void PrintState(const BaseApiRecord* r) {
  const MapCatalog* c = r->shared->catalog;
  const NavViewState* v = r->shared->view;
  const RouteRecord* route = r->shared->route;
  const int32_t i = c->currentIndex;
  std::printf("  region map       entry %d of %d, \"%.11s\"\n", i, c->firstKindCount,
              i >= 0 && i < kCatalogEntries ? c->entries[i].name : "");
  std::printf("  view             centre %.5f, %.5f; %.4f degrees wide\n", v->centreLon, v->centreLat,
              v->visibleWidthDeg);
  if (route->legCount <= 0) {
    std::printf("  route            none\n");
  } else {
    std::printf("  route            %d leg: %.5f, %.5f (map %d) to %.5f, %.5f (map %d)%s\n",
                route->legCount, route->routePoints[0].lon, route->routePoints[0].lat,
                route->startMapIndex, route->routePoints[1].lon, route->routePoints[1].lat,
                route->planDestMapIndex, route->replanFlag ? ", to be planned again" : "");
  }
  std::printf("  guidance panel   %s\n", r->shared->guidePanel->userWanted ? "wanted" : "not wanted");
}

bool ShowNavigator(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::vector<Region> regions = ReadRegions();
  if (regions.size() < 2) {
    std::printf("\nno map package with region maps in %s: the navigator is not started\n",
                folder.c_str());
    return true;
  }
  const fs::path nav = fs::path(folder) / "nav";
  fs::create_directories(nav);
  fs::remove(nav / "SysPara.prm");
  fs::remove(nav / "RecentTest");

  const Region& city = regions[1];
  const float lon = (city.boxDegrees[0] + city.boxDegrees[2]) / 2;
  const float lat = (city.boxDegrees[1] + city.boxDegrees[3]) / 2;
  {
    Core core;
    BaseApiRecord* r = core.Start(regions);
    if (!r) return false;
    std::printf("\nnavigator, first start (no settings saved yet)\n");
    PrintState(r);
    // The user moves to the city, sets a route across it and wants the
    // guidance panel; the shell saves the settings (slot 78).
    r->shared->catalog->currentIndex = 1;
    NavViewState* v = r->shared->view;
    v->centreLon = lon;
    v->centreLat = lat;
    v->visibleWidthDeg = 0.02f;
    RouteRecord* route = r->shared->route;
    route->legCount = 1;
    route->startMapIndex = 1;
    route->planDestMapIndex = 1;
    route->routePoints[0] = {lon - 0.004f, lat - 0.003f};
    route->routePoints[1] = {lon + 0.005f, lat + 0.002f};
    r->shared->guidePanel->userWanted = 1;
    const int32_t saved = r->api->Settings_Save(r->nav, 1);
    std::printf("  saved            %s (%ju bytes)\n", saved ? "SysPara.prm" : "nothing",
                static_cast<uintmax_t>(saved ? fs::file_size(nav / "SysPara.prm") : 0));
    core.Exit();
  }
  Core core;
  BaseApiRecord* r = core.Start(regions);
  if (!r) return false;
  std::printf("\nnavigator, after a restart\n");
  PrintState(r);
  std::printf("  start marker     %s\n", fs::exists(nav / "RecentTest") ? "present while the start is in progress" : "absent");
  // The worker runs its cycles (100 ms each); the start marker goes after 35.
  const auto begin = std::chrono::steady_clock::now();
  while (fs::exists(nav / "RecentTest") &&
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(20))
    Sleep(100);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - begin)
                      .count();
  std::printf("  worker           running; start marker removed after %lld ms (35 cycles)%s\n",
              static_cast<long long>(ms), fs::exists(nav / "RecentTest") ? " - NOT removed" : "");
  const char* base = r->shared->route->firstOpenedMap
                         ? r->shared->catalog->entries[r->shared->route->firstOpenedMapIndex].name
                         : "none";
  std::printf("  base map         \"%.11s\" opened by the worker\n", base);
  float lead = 0;
  r->api->BaseApi_Control(22, r->nav, nullptr, &lead, 0);
  int32_t show3D = 0;
  r->api->BaseApi_Control(3, r->shared->view->mainView, nullptr, &show3D, 0);
  std::printf("  control requests guidance lead time %.1f s (22); 3D switch of the main view %d (3)\n",
              lead, show3D);
  core.Exit();
  std::printf("  exit             the worker stopped and joined\n");
  return !fs::exists(nav / "RecentTest");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "%s%s", argc == 2 ? "roavel_demo: unknown option\n" : "", kUsage);
    return 2;
  }
  const std::string file = argv[1];
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  // Device paths the core writes to (the memory pool's temporary files among
  // them) land in the package's folder, not beside the program.
  Platform_SetDeviceRoot(folder.c_str());
  bool ok = ShowCore();
  ok = ListPackage(file) && ok;
  ok = ShowNavigator(folder) && ok;
  return ok ? 0 : 1;
}
