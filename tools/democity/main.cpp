// roavel_democity: writes the demo city's map package.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/lib/camera_table.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/place_list.h"
#include "tools/mapmake/source_file.h"
#include "tools/lib/text_codes.h"

namespace {

constexpr char kHelp[] =
    "usage: roavel_democity [--unihan FILE | --no-pinyin] [--plain] [--size N] <package>\n"
    "\n"
    "Writes the demo city, a small synthetic city with Chinese street names in two\n"
    "region maps and the overview map, to <package> (the navigator reads it as\n"
    "ROAVEL_MAP_A_2.PKG). The city is the same on every run. Its speed cameras go\n"
    "beside it into ROAVEL_PLM_A_2.PKG, the camera package of the map folder.\n"
    "\n"
    "  --unihan FILE   the Unicode Han readings for the pinyin table GB_PY_2.DAT\n"
    "                  (default /usr/share/unicode/Unihan_Readings.txt.bz2; the table\n"
    "                  is left out with a warning when the file is missing)\n"
    "  --no-pinyin     leave GB_PY_2.DAT out\n"
    "  --plain         plain tables (version 2.0.0.1) instead of packed ones\n"
    "  --size N        add N named shops, restaurants, hotels, banks and offices to\n"
    "                  every block of the city (about N x 940 named places): a\n"
    "                  large city for benchmarks; 0, the default, adds none\n";

}  // namespace

int main(int argc, char** argv) {
  mapmake::DemoCityOptions options;
  options.unihanPath = mapmake::kDefaultUnihanPath;
  bool unihanGiven = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--unihan" && i + 1 < argc) {
      options.unihanPath = argv[++i];
      unihanGiven = true;
    } else if (a == "--no-pinyin") {
      options.unihanPath.clear();
    } else if (a == "--plain") {
      options.version = "2.0.0.1";
    } else if (a == "--size" && i + 1 < argc) {
      try {
        options.size = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        options.size = -1;
      }
      if (options.size < 0) {
        std::cerr << "roavel_democity: --size wants a whole number of 0 or more\n";
        return 2;
      }
    } else if (a.empty() || a[0] == '-' || !out.empty()) {
      std::cerr << "roavel_democity: unexpected " << a << "\n" << kHelp;
      return 2;
    } else {
      out = a;
    }
  }
  if (out.empty()) {
    std::cerr << kHelp;
    return 2;
  }
  if (!options.unihanPath.empty() && !unihanGiven && !std::filesystem::exists(options.unihanPath)) {
    std::cerr << "roavel_democity: " << options.unihanPath
              << " is missing (Debian package unicode-data): no pinyin table\n";
    options.unihanPath.clear();
  }
  try {
    mapmake::DemoCityReport report;
    tools::MapPackage package = mapmake::DemoCityPackage(options, &report);
    tools::SaveMapPackage(package, out);
    const std::filesystem::path cameras =
        std::filesystem::path(out).parent_path() / tools::kCameraPackageName;
    tools::SaveBytes(cameras.string(), tools::CameraPackage(mapmake::DemoCityCameras()));
    // The city's places for the select-map dialog, with postcodes of their own.
    mapmake::PlaceListOptions placeOptions;
    placeOptions.countryName = tools::GbkOf(u"中国");
    placeOptions.areaName = tools::GbkOf(u"清河市");
    tools::MapListModel places = mapmake::PlaceList(
        package, "", placeOptions, [](const std::string& utf8) { return tools::GbkOf(tools::Utf16Of(utf8)); },
        nullptr);
    for (size_t i = 0; i < places.places.size(); ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "4340%02d", static_cast<int>(i % 100));
      places.places[i].code = code;
    }
    mapmake::SavePlaceList(places, placeOptions,
                           (std::filesystem::path(out).parent_path() / "MapList.Dat").string());
    std::cout << "roavel_democity: " << out << ": " << report.build.regionMaps
              << " region maps and the overview map, " << report.build.tiles << " tiles;";
    for (const auto& [what, n] : report.generated) std::cout << " " << what << " " << n << ",";
    std::cout << (report.pinyinTable ? " with" : " without") << " the pinyin table; "
              << report.search.nameEntries << " names indexed, " << report.search.crossings / 2
              << " crossroads, " << report.search.houseNumbers << " house numbers\n";
  } catch (const std::exception& e) {
    std::cerr << "roavel_democity: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
