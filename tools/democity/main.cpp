// roavel_democity: writes the demo city's map package.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lib/camera_table.h"
#include "tools/lib/code_page_writer.h"
#include "tools/lib/dealer_writer.h"
#include "tools/lib/command_line.h"
#include "tools/lib/dialog_skin_maker.h"
#include "tools/lib/install_writer.h"
#include "tools/lib/traffic_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/route_list_skin_maker.h"
#include "tools/lib/satview_skin_maker.h"
#include "tools/lib/settings_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/splash_skin.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/place_list.h"
#include "tools/mapmake/source_file.h"
#include "tools/lib/text_codes.h"

namespace {

// The one usage text of the tool: the option parser receives it, and main prints it to the error
// stream when the package name is empty. The "with --install" and "with --english" conditions it
// gives are enforced in main after parsing, so a change to one of them has to be made in both
// places.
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
    "                  them), the satellite window's ROAVEL_SAT_VIEW_A.PKG, the\n"
    "                  route list's ROAVEL_ROUTE_LIST_A.PKG and the\n"
    "                  map font map.ft with its fallback map.fta (DejaVu Sans,\n"
    "                  WenQuanYi Micro Hei) and the dealer directory (the city's\n"
    "                  car services as category _A, its fuel stations as _B: the\n"
    "                  files Vek_Nam_A.chr, Vek_FP_A.fp and so on) in DIR/cn/, the\n"
    "                  navigator's language folder, the loading package\n"
    "                  ROAVEL_LOAD_A.PKG in DIR (the splash shown while the\n"
    "                  navigator starts, the input method's keyboards), and\n"
    "                  roavel_nav.cfg and roavel_nav.txt (code page 936 with region\n"
    "                  86001, the shared GPS block on, the GPS port line of a\n"
    "                  serial receiver), and the traffic overlay's files in\n"
    "                  DIR/Tflow/: each region map's roads as links (<map>.bi1)\n"
    "                  with a traffic state for each (<map>.com)\n"
    "  --english       with --install: the install folder of a map of Western\n"
    "                  names (code page 1252) compiled into DIR/map/ afterwards\n"
    "                  (scripts/install.sh does): the skins, labelled in English\n"
    "                  alone, and the map fonts in the English language folder\n"
    "                  DIR/eng/, the configuration's code page 1252 (or\n"
    "                  --code-page's) with region 44001, and neither the demo\n"
    "                  city's dealer directory nor its traffic files\n"
    "  --handwriting SCRIPT  with --install: what the input method's handwriting\n"
    "                  pad writes, by the script of the map's names: chinese (the\n"
    "                  default; Chinese characters and digits, its key 写), latin\n"
    "                  (the default with --english; Latin letters and digits, its\n"
    "                  key Write) or none (a script the dictionary cannot write,\n"
    "                  the default with Cyrillic letters: no pad and no key to\n"
    "                  it on the keyboards)\n"
    "  --code-page N   with --english: the map's single-byte code page (1252 by\n"
    "                  default) for the configuration; it picks the letters of the\n"
    "                  input method's keyboard: 1251 the Cyrillic letters in the\n"
    "                  Russian rows, with keys to the Latin letters and the digits\n"
    "                  (and no handwriting pad), any other the Latin letters\n"
    "  --letters FILE  with --english: the letters file roavel_mapc --letters wrote\n"
    "                  for the map of the install; the accented letters its names\n"
    "                  use get a page of the input method's keyboard (a key on\n"
    "                  the Latin letters, labelled with the three most used, opens\n"
    "                  it)\n"
    "  --traffic DIR   write the traffic overlay's files into DIR (with --install\n"
    "                  instead of DIR/Tflow/)\n"
    "  --route LON,LAT,LON,LAT  with --install: the navigator's settings file\n"
    "                  SysPara.prm holding a route from the first point to the\n"
    "                  second (degrees, inside the city), as the navigator saves\n"
    "                  one; the navigator plans it again when asked (the key F3\n"
    "                  of the demo skin, \"Fastest\")\n"
    "  --size N        add N named shops, restaurants, hotels, banks and offices to\n"
    "                  every block of the city (about N x 940 named places): a\n"
    "                  large city for benchmarks; 0, the default, adds none\n";

// Packs the finished members of a skin into one archive, in the order the skin maker left them,
// and writes the file only once the last is added. The loading package does not pass through here,
// since its maker fills a PkgWriter directly.
void SaveSkin(const tools::SkinFiles& skin, const char* header, const std::filesystem::path& path) {
  tools::PkgWriter package;
  package.SetHeaderText(header);
  for (const auto& [name, bytes] : skin.members) package.Add(name, bytes);
  package.Save(path.string());
}

// The navigator's language folder under the install folder for the code
// page 936 with region 86001 the configuration names: the skin folder the
// panel and the dialogs read their packages from; for a Western map (code
// page 1252, region 44001) the English one.
constexpr char kLanguageFolder[] = "cn";
constexpr char kEnglishFolder[] = "eng";
// Debian's install paths of the two fonts. WriteFonts copies the files unchanged and alters only
// their names, so the fallback stays a TrueType collection although it ends up as map.fta.
constexpr char kMapFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kMapFontFallback[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The panel's demo skin and the dialogs' skin in the language folder, with
// the city's square and station as the dialogs' fixed places; false without
// a label font.
bool WriteSkin(const std::string& install, bool english, tools::KeyboardHandwriting handwriting,
               tools::KeyboardLetters letters, const std::u16string& accents) {
  // The face is opened before any folder or package is made, so a machine without a label font
  // gets false and no skin files at all. It then serves all the skins and the loading package
  // below.
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  // The empty path is tested first, so Open is not called without a font to open.
  if (font.empty() || !face.Open(font)) return false;
  tools::SkinFiles skin, dialogs;
  // One set of options goes to every maker below, which keeps the packing and the label language
  // the same across the packages of an install.
  tools::SkinOptions options;
  options.lz77 = true;
  options.english = english;
  tools::DialogSkinLayout layout;
  // The fixed places are points of the demo city, given as name, longitude and latitude text. An
  // English install holds another map, compiled later, so its layout keeps the default places.
  if (!english) layout.places = {{u"清河广场", u"112.30", u"30.00"}, {u"火车站", u"112.33", u"30.01"}};
  // Both skins are built in memory before the folder is created, so a failure of either leaves
  // nothing on disk.
  if (!tools::MakeSkin(tools::DemoSkin(800, 480), tools::DaySkinPalette(), face, options, &skin) ||
      !tools::MakeDialogSkin(layout, tools::DaySkinPalette(), face, options, &dialogs))
    return false;
  const std::filesystem::path folder = std::filesystem::path(install) / (english ? kEnglishFolder : kLanguageFolder);
  std::filesystem::create_directories(folder);
  SaveSkin(skin, "ROAVEL_OPRT_A skin", folder / "ROAVEL_OPRT_A.PKG");
  SaveSkin(dialogs, "ROAVEL_MSG_A skin", folder / "ROAVEL_MSG_A.PKG");
  // From here each skin is built and saved in turn. A false return below therefore comes after the
  // panel's and the dialogs' packages are already written.
  tools::SkinFiles satview;
  if (!tools::MakeSatviewSkin({}, tools::DaySkinPalette(), face, options, &satview)) return false;
  SaveSkin(satview, "ROAVEL_SAT_VIEW_A skin", folder / "ROAVEL_SAT_VIEW_A.PKG");
  tools::SkinFiles routeList;
  if (!tools::MakeRouteListSkin({}, tools::DaySkinPalette(), face, options, &routeList)) return false;
  SaveSkin(routeList, "ROAVEL_ROUTE_LIST_A skin", folder / "ROAVEL_ROUTE_LIST_A.PKG");
  // The loading package of the install folder: the navigator's splash
  // while it starts and the input method's keyboards.
  tools::PkgWriter loading;
  // The screen size repeats the 800 by 480 given to DemoSkin above; change the two together to
  // keep the splash and the panel alike. Handwriting, letters and accents matter only to this
  // package, as it holds the keyboards.
  tools::Splash_MakeLoadingPackage("RoavelHwr.dic", 800, 480, face, options, &loading, handwriting, letters,
                                   accents);
  // This package goes into the install folder itself, not the language folder, so its path is
  // built from install again.
  loading.Save((std::filesystem::path(install) / "ROAVEL_LOAD_A.PKG").string());
  return true;
}

// The TrueType font of the language folder the navigator's text engine
// opens ("map.ft", DejaVu Sans) and its fallback for the characters it lacks
// ("map.fta", WenQuanYi Micro Hei); false when either is missing.
bool WriteFonts(const std::string& install, bool english) {
  // The same folder choice as in WriteSkin. It is created here again because WriteSkin can return
  // false before it has made it.
  const std::filesystem::path folder = std::filesystem::path(install) / (english ? kEnglishFolder : kLanguageFolder);
  std::error_code error;
  // With an error code the filesystem calls report failure instead of throwing. If the folder
  // cannot be made, the copies below fail too and the caller gets false, which it turns into a
  // warning.
  std::filesystem::create_directories(folder, error);
  // Overwriting lets the tool run again on an existing install folder; without that option
  // copy_file would report an error for a file already there.
  const auto copy = [&](const char* from, const char* name) {
    return std::filesystem::copy_file(from, folder / name,
                                      std::filesystem::copy_options::overwrite_existing, error);
  };
  // The fallback is copied only after the main font succeeded, so a missing DejaVu Sans leaves
  // neither file newly written.
  return copy(kMapFont, "map.ft") && copy(kMapFontFallback, "map.fta");
}

// The settings file with a route between two points of the city: its
// region maps by the border between them (catalogue entries 1 west, 2 east;
// entry 0 is the overview map), the view on the start.
// The traffic overlay's files for each region map: its car roads as links
// in map units ("<map>.bi1") and a state for each ("<map>.com", cycling
// through the statuses so that every colour shows). Returns the links.
size_t WriteTraffic(const tools::MapPackage& package, const std::string& to) {
  const std::filesystem::path folder(to);
  std::filesystem::create_directories(folder);
  size_t total = 0;
  for (const tools::RegionMap& map : package.maps) {
    // The overview map gets no traffic files; its roads are not counted in the total either.
    if (map.overview) continue;
    const std::vector<tools::TrafficLink> links = tools::RoadTrafficLinks(map);
    // The number of states is taken from the links just made, so the .com file has one state for
    // each link of the .bi1 file. Writing one file without the other would break that pairing.
    const auto count = static_cast<int32_t>(links.size());
    tools::WriteTrafficFile((folder / (map.name + ".bi1")).string(), tools::LinkIndexBytes(links));
    tools::WriteTrafficFile((folder / (map.name + ".com")).string(),
                            tools::TrafficStateBytes(tools::CyclingStates(count)));
    total += links.size();
  }
  return total;
}

// Writes SysPara.prm for a single route leg. r must hold four numbers: start longitude, start
// latitude, end longitude, end latitude. They are read without a check here; main rejects any
// other count while parsing and calls this only when a route was given.
bool WriteRoute(const std::string& install, const std::vector<double>& r) {
  // Each point with the catalogue index of the region map that holds it.
  const auto index = [](double lon) {
    // Longitude alone decides the map, as the border runs north to south. A point exactly on the
    // centre longitude belongs to the east map.
    return lon < mapmake::kDemoCentreLon ? mapmake::kDemoWestIndex : mapmake::kDemoEastIndex;
  };
  tools::SettingsFile f;
  // The current map follows the start point only. For a route from west to east, mapName is the
  // west map while the two points below carry the west and the east index.
  f.mapName = index(r[0]) == mapmake::kDemoWestIndex ? mapmake::kDemoWestMap : mapmake::kDemoEastMap;
  f.centreLon = static_cast<float>(r[0]);
  f.centreLat = static_cast<float>(r[1]);
  // The extent of the saved view in degrees, centred on the start point set above.
  f.widthDegrees = 0.12f;
  f.heightDegrees = 0.16f;
  // One leg joins two points, so this count and the two entries in points must change together.
  f.legCount = 1;
  f.points = {{index(r[0]), static_cast<float>(r[0]), static_cast<float>(r[1])},
              {index(r[2]), static_cast<float>(r[2]), static_cast<float>(r[3])}};
  // Binary mode keeps the bytes from newline translation, and truncation drops the rest of a
  // longer, older settings file.
  std::ofstream out(std::filesystem::path(install) / "SysPara.prm", std::ios::binary | std::ios::trunc);
  const std::string bytes = tools::Settings_WriteFile(f);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state in which the write does nothing, so this one
  // test covers both steps.
  return static_cast<bool>(out);
}

}  // namespace

// Options are only collected while parsing; the rules between them are checked afterwards, so
// their order on the command line does not matter to those checks. Then the defaults are filled
// in, the output path is settled, and the city is generated and written. The usage and letters
// file checks come before the first folder is created.
int main(int argc, char** argv) {
  mapmake::DemoCityOptions options;
  options.unihanPath = mapmake::kDefaultUnihanPath;
  // Tells a path the user chose from the default one, which matters when the file is missing: only
  // the default is dropped with a warning.
  bool unihanGiven = false;
  std::string out;
  std::string install;
  std::string traffic;
  std::vector<double> route;
  std::vector<std::string> files;
  bool english = false;
  std::string handwriting;
  std::string lettersFile;
  // Zero stands for "not given". The option accepts 1 to 65535, so a user cannot enter that value.
  int32_t codePage = 0;
  tools::OptionParser parser("roavel_democity", kHelp);
  parser
      .Value({"--unihan"}, [&](const std::string&, const std::string& v) {
        options.unihanPath = v;
        unihanGiven = true;
      })
      .Flag({"--no-pinyin"}, [&] { options.unihanPath.clear(); })
      .Flag({"--english"}, [&] { english = true; })
      .Text({"--install"}, &install)
      .Value({"--handwriting"}, [&](const std::string&, const std::string& v) {
        if (v != "chinese" && v != "latin" && v != "none")
          throw std::invalid_argument("--handwriting wants chinese, latin or none");
        handwriting = v;
      })
      .Value({"--code-page"}, [&](const std::string& a, const std::string& v) {
        const double n = tools::OptionNumber(a, v);
        // Written as a negated range so that a NaN fails as well. The range is tested before the
        // cast, because converting a double outside int's range is undefined. The second test
        // refuses fractions: 1251.5 casts to 1251 and differs.
        if (!(n >= 1 && n <= 65535) || n != static_cast<int>(n))
          throw std::invalid_argument("--code-page wants a code page number");
        codePage = static_cast<int32_t>(n);
      })
      .Text({"--letters"}, &lettersFile)
      .Text({"--traffic"}, &traffic)
      .Flag({"--plain"}, [&] { options.version = "2.0.0.1"; })
      .Value({"--route"}, [&](const std::string& a, const std::string& v) {
        std::stringstream in(v);
        // A repeated --route replaces the earlier one; without the clear, the second would add to
        // the first and fail the count of four.
        route.clear();
        // Splits at the commas, so 112.30,30.00,112.33,30.01 gives four numbers, while
        // 112.30,30.00 gives two and is refused below.
        for (std::string field; std::getline(in, field, ',');) route.push_back(tools::OptionNumber(a, field));
        if (route.size() != 4) throw std::invalid_argument("--route wants LON,LAT,LON,LAT");
      })
      .Value({"--size"}, [&](const std::string& a, const std::string& v) {
        const double n = tools::OptionNumber(a, v);
        // The same test as for --code-page, except that 0 is allowed. The upper bound also keeps
        // the value within an int for the cast.
        if (!(n >= 0 && n <= 1000000) || n != static_cast<int>(n))
          throw std::invalid_argument("--size wants a whole number of 0 or more");
        options.size = static_cast<int>(n);
      });
  // A negative status means parsing succeeded and the run goes on; zero or more is the exit code
  // to leave with.
  if (const int status = parser.Parse(argc, argv, &files); status >= 0) return status;
  // Exactly one target is allowed. A package alone or --install alone counts 1; neither gives 0,
  // and both together give 2, so each of these ends in the usage error.
  if (files.size() + (install.empty() ? 0 : 1) != 1)
    return tools::UsageError("roavel_democity", "give the package to write, or --install and a folder");
  if (!route.empty() && install.empty())
    return tools::UsageError("roavel_democity", "--route goes with --install");
  if (english && install.empty())
    return tools::UsageError("roavel_democity", "--english goes with --install");
  if (!handwriting.empty() && install.empty())
    return tools::UsageError("roavel_democity", "--handwriting goes with --install");
  // This check must stay ahead of the default below, which would otherwise make an omitted code
  // page look like a given one.
  if (codePage != 0 && !english)
    return tools::UsageError("roavel_democity", "--code-page goes with --english");
  if (!lettersFile.empty() && !english)
    return tools::UsageError("roavel_democity", "--letters goes with --english");
  // From here codePage holds a real value, used for the keyboard letters, the accent table and the
  // configuration.
  if (codePage == 0) codePage = english ? 1252 : 936;
  const tools::KeyboardLetters letters = tools::Keyboard_LettersOf(codePage);
  // Only a pad the user asked for is refused. An omitted --handwriting is still empty here and
  // becomes "none" in the next step, so the two steps cannot be swapped.
  if (letters == tools::KeyboardLetters::kCyrillic && !handwriting.empty() && handwriting != "none")
    return tools::UsageError("roavel_democity", "the handwriting pad writes no Cyrillic: --handwriting none");
  // The script of the keyboard goes first: --english alone gives latin, --english with code page
  // 1251 gives none, and no --english gives chinese.
  if (handwriting.empty())
    handwriting = letters == tools::KeyboardLetters::kCyrillic ? "none" : english ? "latin" : "chinese";
  // The option's own check and the default above leave just three possible words, so whatever is
  // neither latin nor none is chinese.
  const tools::KeyboardHandwriting pad = handwriting == "latin" ? tools::KeyboardHandwriting::kLatin
                                         : handwriting == "none" ? tools::KeyboardHandwriting::kNone
                                                                 : tools::KeyboardHandwriting::kChinese;
  // The accented letters of the map's names, small where the code page
  // has the small form.
  std::u16string accents;
  // Without --letters the accents stay empty. A file that cannot be read as a letters file ends
  // the run here, before anything is written.
  if (!lettersFile.empty()) {
    std::vector<std::pair<char32_t, int64_t>> used;
    if (!tools::Keyboard_ReadLettersFile(lettersFile, &used)) {
      std::cerr << "roavel_democity: " << lettersFile << ": not a letters file of roavel_mapc --letters\n";
      return 1;
    }
    std::vector<uint32_t> codes;
    // The table is looked up by a name such as CP1252. When there is none, the codes are emptied
    // so that no partial table reaches the accent selection.
    if (!tools::SingleByteCodes("CP" + std::to_string(codePage), &codes)) codes.clear();
    accents = tools::Keyboard_AccentLetters(used, codes);
  }
  // The count check above lets only one of these two branches apply: a package argument is used as
  // it stands, while an install folder gets the fixed name the navigator reads.
  if (!files.empty()) out = files[0];
  if (!install.empty()) {
    std::filesystem::create_directories(std::filesystem::path(install) / "map");
    out = (std::filesystem::path(install) / "map" / "ROAVEL_MAP_A_2.PKG").string();
  }
  // An empty string passed as the package still counts as one argument above, so it is caught
  // here.
  if (out.empty()) {
    std::cerr << kHelp;
    return 2;
  }
  // A missing default file only costs the pinyin table: clearing the path has the same effect as
  // --no-pinyin. A path given with --unihan is left as it is, without this warning.
  if (!options.unihanPath.empty() && !unihanGiven && !std::filesystem::exists(options.unihanPath)) {
    std::cerr << "roavel_democity: " << options.unihanPath
              << " is missing (Debian package unicode-data): no pinyin table\n";
    options.unihanPath.clear();
  }
  // An exception from the generator or a writer ends the run with its message and exit code 1.
  // Files saved before it stay on disk.
  try {
    mapmake::DemoCityReport report;
    // Fills the report along with the package. The package is kept because the place list, the
    // traffic files and the dealer directory are all derived from it below.
    tools::MapPackage package = mapmake::DemoCityPackage(options, &report);
    tools::SaveMapPackage(package, out);
    // The camera package lies in the map package's folder. For a bare file name the parent path is
    // empty, and the result is a file in the current folder.
    const std::filesystem::path cameras =
        std::filesystem::path(out).parent_path() / tools::kCameraPackageName;
    tools::SaveBytes(cameras.string(), tools::CameraPackage(mapmake::DemoCityCameras()));
    // The city's places for the select-map dialog, with postcodes of their own.
    mapmake::PlaceListOptions placeOptions;
    // The place list's texts are stored in GBK: the two names here are converted directly, and the
    // package's UTF-8 names go through UTF-16 in the function passed below.
    placeOptions.countryName = tools::GbkOf(u"中国");
    placeOptions.areaName = tools::GbkOf(u"清河市");
    tools::MapListModel places = mapmake::PlaceList(
        package, "", placeOptions, [](const std::string& utf8) { return tools::GbkOf(tools::Utf16Of(utf8)); },
        nullptr);
    for (size_t i = 0; i < places.places.size(); ++i) {
      char code[16];
      // The remainder keeps the number at two digits and the code at six: place 7 gets 434007,
      // place 105 gets 434005.
      std::snprintf(code, sizeof code, "4340%02d", static_cast<int>(i % 100));
      places.places[i].code = code;
    }
    // Written beside the map package in both modes, not just for an install.
    mapmake::SavePlaceList(places, placeOptions,
                           (std::filesystem::path(out).parent_path() / "MapList.Dat").string());
    // The default folder applies only to an install of the demo city. An explicit --traffic is
    // kept, and it also works without --install or with --english; if the folder stays empty, no
    // traffic files are written.
    if (!install.empty() && traffic.empty() && !english) traffic = (std::filesystem::path(install) / "Tflow").string();
    if (!traffic.empty()) {
      const size_t links = WriteTraffic(package, traffic);
      std::cout << "roavel_democity: " << links << " traffic links in " << traffic << "\n";
    }
    // An English install is meant for another map, so the demo city's dealers would not fit it.
    if (!install.empty() && !english) {
      // The dealer directory beside the dialogs' skin: the city's car
      // services and fuel stations.
      const size_t dealers = tools::WriteDealerDirectory(
          package, (std::filesystem::path(install) / kLanguageFolder).string(), tools::DealerTextForm::kFixed);
      std::cout << "roavel_democity: " << dealers << " dealers in the dealer directory\n";
    }
    // The summary comes after the map, cameras, place list, traffic and dealers are written, so a
    // failure in any of them shows the error instead of these counts.
    std::cout << "roavel_democity: " << out << ": " << report.build.regionMaps
              << " region maps and the overview map, " << report.build.tiles << " tiles;";
    for (const auto& [what, n] : report.generated) std::cout << " " << what << " " << n << ",";
    std::cout << (report.pinyinTable ? " with" : " without") << " the pinyin table; "
              << report.search.nameEntries << " names indexed, " << report.search.crossings / 2
              << " crossroads, " << report.search.houseNumbers << " house numbers\n";
    if (!install.empty()) {
      // The region follows --english and not the code page: --english with code page 1251 still
      // writes region 44001.
      tools::WriteHostConfig(install, tools::kHostProgram,
                             {{"CodePage", {std::to_string(codePage), english ? "44001" : "86001"}},
                              {"ShareGpsData", {"1"}},
                              {"TOPMOST", {"0"}}},
                             tools::PortLine{});
      // This step and the two after it only warn when they return false. The install goes on with
      // the remaining files, and the exit code is still 0.
      if (!WriteSkin(install, english, pad, letters, accents))
        std::cerr << "roavel_democity: no label font for the skins (Debian fonts-wqy-microhei)\n";
      // WriteRoute is reached only with a route given, which guarantees it the four numbers it
      // reads; without one, no settings file is written and no warning appears.
      if (!route.empty() && !WriteRoute(install, route))
        std::cerr << "roavel_democity: " << install << ": no settings file written\n";
      if (!WriteFonts(install, english))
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
