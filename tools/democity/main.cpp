// roavel_democity: writes the demo city's map package.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/lib/camera_table.h"
#include "tools/lib/dialog_skin_maker.h"
#include "tools/lib/install_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/place_list.h"
#include "tools/mapmake/source_file.h"
#include "tools/lib/text_codes.h"

namespace {

constexpr char kHelp[] =
    "usage: roavel_democity [--unihan FILE | --no-pinyin] [--plain] [--size N] <package>\n"
    "       roavel_democity [options] --install <folder>\n"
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
    "  --install DIR   write a whole install folder for roavel_nav instead: the map\n"
    "                  and camera packages and the place list MapList.Dat in\n"
    "                  DIR/map/, the operator panel's demo skin ROAVEL_OPRT_A.PKG and\n"
    "                  the dialogs' skin ROAVEL_MSG_A.PKG (as roavel_skinmake draws\n"
    "                  them) and the map font map.ft with its fallback map.fta\n"
    "                  (DejaVu Sans, WenQuanYi Micro Hei) in DIR/cn/, the\n"
    "                  navigator's language folder, and\n"
    "                  roavel_nav.cfg and roavel_nav.txt (code page 936 with region\n"
    "                  86001, the shared GPS block on, the GPS port line of a\n"
    "                  serial receiver)\n"
    "  --size N        add N named shops, restaurants, hotels, banks and offices to\n"
    "                  every block of the city (about N x 940 named places): a\n"
    "                  large city for benchmarks; 0, the default, adds none\n";

void SaveSkin(const tools::SkinFiles& skin, const char* header, const std::filesystem::path& path) {
  tools::PkgWriter package;
  package.SetHeaderText(header);
  for (const auto& [name, bytes] : skin.members) package.Add(name, bytes);
  package.Save(path.string());
}

// The navigator's language folder under the install folder for the code
// page 936 with region 86001 the configuration names: the skin folder the
// panel and the dialogs read their packages from.
constexpr char kLanguageFolder[] = "cn";
constexpr char kMapFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kMapFontFallback[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The panel's demo skin and the dialogs' skin in the language folder, with
// the city's square and station as the dialogs' fixed places; false without
// a label font.
bool WriteSkin(const std::string& install) {
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  if (font.empty() || !face.Open(font)) return false;
  tools::SkinFiles skin, dialogs;
  tools::SkinOptions options;
  options.lz77 = true;
  tools::DialogSkinLayout layout;
  layout.places = {{u"清河广场", u"112.30", u"30.00"}, {u"火车站", u"112.33", u"30.01"}};
  if (!tools::MakeSkin(tools::DemoSkin(800, 480), tools::DaySkinPalette(), face, options, &skin) ||
      !tools::MakeDialogSkin(layout, tools::DaySkinPalette(), face, options, &dialogs))
    return false;
  const std::filesystem::path folder = std::filesystem::path(install) / kLanguageFolder;
  std::filesystem::create_directories(folder);
  SaveSkin(skin, "ROAVEL_OPRT_A skin", folder / "ROAVEL_OPRT_A.PKG");
  SaveSkin(dialogs, "ROAVEL_MSG_A skin", folder / "ROAVEL_MSG_A.PKG");
  return true;
}

// The TrueType font of the language folder the navigator's text engine
// opens ("map.ft", DejaVu Sans) and its fallback for the characters it lacks
// ("map.fta", WenQuanYi Micro Hei); false when either is missing.
bool WriteFonts(const std::string& install) {
  const std::filesystem::path folder = std::filesystem::path(install) / kLanguageFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto copy = [&](const char* from, const char* name) {
    return std::filesystem::copy_file(from, folder / name,
                                      std::filesystem::copy_options::overwrite_existing, error);
  };
  return copy(kMapFont, "map.ft") && copy(kMapFontFallback, "map.fta");
}

}  // namespace

int main(int argc, char** argv) {
  mapmake::DemoCityOptions options;
  options.unihanPath = mapmake::kDefaultUnihanPath;
  bool unihanGiven = false;
  std::string out;
  std::string install;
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
    } else if (a == "--install" && i + 1 < argc && out.empty() && install.empty()) {
      install = argv[++i];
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
    } else if (a.empty() || a[0] == '-' || !out.empty() || !install.empty()) {
      std::cerr << "roavel_democity: unexpected " << a << "\n" << kHelp;
      return 2;
    } else {
      out = a;
    }
  }
  if (!install.empty()) {
    std::filesystem::create_directories(std::filesystem::path(install) / "map");
    out = (std::filesystem::path(install) / "map" / "ROAVEL_MAP_A_2.PKG").string();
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
    if (!install.empty()) {
      tools::WriteHostConfig(install, tools::kHostProgram,
                             {{"CodePage", {"936", "86001"}}, {"ShareGpsData", {"1"}}, {"TOPMOST", {"0"}}},
                             tools::PortLine{});
      if (!WriteSkin(install))
        std::cerr << "roavel_democity: no label font for the skins (Debian fonts-wqy-microhei)\n";
      if (!WriteFonts(install))
        std::cerr << "roavel_democity: no map font for the navigator's texts (Debian fonts-dejavu-core "
                     "and fonts-wqy-microhei)\n";
      std::cout << "roavel_democity: " << install << ": the install folder of roavel_nav\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "roavel_democity: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
