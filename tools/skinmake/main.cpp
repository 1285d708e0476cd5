// roavel_skinmake: draws the demo panel skin and writes it as the skin
// package the panel reads, "ROAVEL_OPRT_A.PKG", and optionally as loose files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/lib/dialog_skin_maker.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/route_list_skin_maker.h"
#include "tools/lib/satview_skin_maker.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/splash_skin.h"

namespace {

constexpr char kProgram[] = "roavel_skinmake";

constexpr char kHelp[] =
    "usage: roavel_skinmake <package> [--night] [--size WxH] [--lz77] [--rgb24]\n"
    "                       [--loose FOLDER] [--font FILE] [--dialogs PACKAGE]\n"
    "                       [--keyboards PACKAGE [--dictionary PATH]]\n"
    "\n"
    "Draws the demo skin of the operator panel and writes it to <package>, which\n"
    "the panel reads as ROAVEL_OPRT_A.PKG in its skin folder (the install folder\n"
    "followed by the skin folder, for example Skin\\). The skin holds the map\n"
    "page (zoom in and out, menu, the GPS state, city, road, distance, time,\n"
    "speed, scale and north bars), the menu and its search, route, map mode and\n"
    "settings pages, their page files (RoavelOprtNN.T), every button's pictures\n"
    "in its normal, pressed, focused and disabled states with their descriptions\n"
    "(.B and .R), the bars' pictures and places, a strip font for the scale bar,\n"
    "and the panel's settings (RoavelOprt_Cfg.Cfg). Labels are Chinese and English,\n"
    "rendered with FreeType from wqy-microhei (Debian fonts-wqy-microhei).\n"
    "\n"
    "  --night         the night palette (default: the day palette)\n"
    "  --size WxH      the screen the skin is laid out for: 800x480 (the default)\n"
    "                  or larger, up to 4096x4096\n"
    "  --lz77          pictures packed in LZ77 containers\n"
    "  --rgb24         pictures as 24-bit bitmaps (default: 8-bit with a palette\n"
    "                  and an alpha plane)\n"
    "  --loose FOLDER  also write every member as a loose file into FOLDER\n"
    "  --font FILE     the label font (default: wqy-microhei, else DejaVu Sans)\n"
    "  --dialogs PACKAGE  also draw the dialogs' skin into PACKAGE, which the\n"
    "                  dialogs read as ROAVEL_MSG_A.PKG in the same skin folder:\n"
    "                  the common dialog layout (edit field, list, OK, Cancel),\n"
    "                  the tabs and labels, the select-map layout with its soft\n"
    "                  keyboard row, the message windows, the text tables\n"
    "                  (with --loose, its members go beside the panel's)\n"
    "  --satview PACKAGE  also draw the satellite window's skin into PACKAGE,\n"
    "                  read as ROAVEL_SAT_VIEW_A.PKG in the language folder (cn\\,\n"
    "                  eng\\): the status page GpsInfo and the map page GpsInfo_Map\n"
    "  --routelist PACKAGE  also draw the route list's skin into PACKAGE, read as\n"
    "                  ROAVEL_ROUTE_LIST_A.PKG in the language folder: RouteList_A\n"
    "                  (the rows, paging, re-plan and OK buttons, the zoom\n"
    "                  buttons on the map) with its marks and turn icons\n"
    "  --keyboards PACKAGE  also draw the loading package of the install folder\n"
    "                  into PACKAGE (ROAVEL_LOAD_A.PKG): the input method's\n"
    "                  keyboard layouts RoavelKB (letters), RoavelKBNum\n"
    "                  (a number pad) and RoavelKBHw (the handwriting pad and its\n"
    "                  ten candidates), each a picture, a pressed picture and a\n"
    "                  text, and the navigator's loading splash\n"
    "                  RoavelShow_LoadRoavel_A (a title picture of the screen's\n"
    "                  size and a bar of ten cells the navigator moves on while\n"
    "                  it starts)\n"
    "  --dictionary PATH  the handwriting dictionary RoavelKBHw names (a device\n"
    "                  path; default RoavelHwr.dic, looked for beside MyRoavelIM)\n"
    "\n"
    "Example: roavel_skinmake build/release/demo/Skin/ROAVEL_OPRT_A.PKG --lz77\n";

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes as they are; text mode would change line ends on some platforms. A
  // file that cannot be opened also comes back as false, since writing to a failed stream leaves
  // it failed.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes a package through a temporary file renamed over the old one.
bool SaveArchive(const std::string& out, const tools::PkgWriter& package) {
  // The temporary name lies in the folder of the target, Skin/A.PKG.tmp for Skin/A.PKG, so the
  // rename stays within one folder.
  const std::string temporary = out + ".tmp";
  try {
    // A bare file name has an empty parent path, for which there is no folder to create.
    if (std::filesystem::path(out).has_parent_path())
      std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    package.Save(temporary);
    // Reached only after Save has returned. If Save throws, a package already at this path is left
    // as it was.
    std::filesystem::rename(temporary, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    // Drops what a failed save or rename left behind. Removing a file that was never created is no
    // error.
    std::filesystem::remove(temporary);
    return false;
  }
  return true;
}

// For skins held as a list of members, which go into the package in the order the skin holds them.
// The header text is the caller's, since each package names itself differently.
bool SavePackage(const std::string& out, const char* header, const tools::SkinFiles& skin) {
  tools::PkgWriter package;
  package.SetHeaderText(header);
  for (const auto& [name, bytes] : skin.members) package.Add(name, bytes);
  return SaveArchive(out, package);
}

bool SaveLoadingPackage(const std::string& out, const std::string& dictionary, int32_t width, int32_t height,
                        const tools::LabelFace& face, const tools::SkinOptions& options) {
  // The splash maker fills the package writer itself and leaves no SkinFiles behind, so this goes
  // straight to SaveArchive. For the same reason its members are not among the loose files.
  tools::PkgWriter package;
  tools::Splash_MakeLoadingPackage(dictionary, width, height, face, options, &package);
  return SaveArchive(out, package);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool night = false;
  tools::SkinOptions options;
  // The default font path can be empty when no label font is found; that is reported after
  // parsing, so --font can still supply one.
  std::string loose, dialogs, satview, routeList, keyboards, dictionary = "RoavelHwr.dic", font = tools::SkinLabelFontPath();
  // Doubles because OptionPair fills doubles. They are range-checked as such and cut to whole
  // pixels where they are used.
  double width = 800, height = 480;
  // The option helpers report bad input by throwing, and the catch below turns that into a usage
  // error before anything is drawn or written.
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Help ends the run as soon as it is met, so arguments after it are not looked at, while a
      // faulty one before it is reported first.
      if (a == "--help" || a == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
      } else if (a == "--night") {
        night = true;
      } else if (a == "--lz77") {
        options.lz77 = true;
      } else if (a == "--rgb24") {
        options.rgb24 = true;
      } else if (a == "--size") {
        // OptionValue takes the next argument and moves i past it, so the loop does not read it as
        // an option. 1024x600 is split at the x into width 1024 and height 600.
        tools::OptionPair(a, tools::OptionValue(argc, argv, &i), 'x', &width, &height);
      } else if (a == "--loose") {
        loose = tools::OptionValue(argc, argv, &i);
      } else if (a == "--dialogs") {
        dialogs = tools::OptionValue(argc, argv, &i);
      } else if (a == "--satview") {
        satview = tools::OptionValue(argc, argv, &i);
      } else if (a == "--routelist") {
        routeList = tools::OptionValue(argc, argv, &i);
      } else if (a == "--keyboards") {
        keyboards = tools::OptionValue(argc, argv, &i);
      } else if (a == "--dictionary") {
        dictionary = tools::OptionValue(argc, argv, &i);
      } else if (a == "--font") {
        font = tools::OptionValue(argc, argv, &i);
      } else {
        // Whatever is not a known option goes to the helper that gathers file names; the count is
        // checked after the loop.
        tools::AddFileArgument(a, &files);
      }
    }
  } catch (const std::exception& e) {
    return tools::UsageError(kProgram, e.what());
  }
  if (files.size() != 1) return tools::UsageError(kProgram, "one package to write");
  // The demo's layout needs the room of its design size: below it, bars and
  // buttons would overlap or shrink under a finger's size.
  if (width < 800 || height < 480 || width > 4096 || height > 4096)
    return tools::UsageError(kProgram, "--size between 800x480 and 4096x4096");
  // One opened face serves all the skins drawn below, so a missing font ends the run before any
  // package is written. The empty path is tested first and is not passed to Open.
  tools::LabelFace face;
  if (font.empty() || !face.Open(font)) {
    std::fprintf(stderr, "%s: no label font (install fonts-wqy-microhei or give --font)\n", kProgram);
    return 1;
  }
  // The panel skin is drawn into memory here but saved near the end, so a failure in drawing it
  // leaves no output of any kind.
  const tools::SkinDescription description =
      tools::DemoSkin(static_cast<int32_t>(width), static_cast<int32_t>(height));
  tools::SkinFiles skin;
  if (!tools::MakeSkin(description, night ? tools::NightSkinPalette() : tools::DaySkinPalette(),
                       face, options, &skin))
    return 1;
  // Declared outside the condition because the saving and the loose files further down read it.
  // Without --dialogs it stays empty and adds nothing to the loose folder.
  tools::SkinFiles dialogSkin;
  if (!dialogs.empty()) {
    tools::DialogSkinLayout layout;
    // Each extra skin is laid out for the same screen size, and takes the same palette choice, as
    // the panel, so the windows match it.
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    if (!tools::MakeDialogSkin(layout, night ? tools::NightSkinPalette() : tools::DaySkinPalette(), face,
                               options, &dialogSkin))
      return 1;
  }
  // Drawn and saved in one condition: || skips the saving when the drawing fails. Nothing later
  // needs these members, so they do not appear among the loose files.
  tools::SkinFiles satviewSkin;
  if (!satview.empty()) {
    tools::SatviewSkinLayout layout;
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    if (!tools::MakeSatviewSkin(layout, night ? tools::NightSkinPalette() : tools::DaySkinPalette(), face,
                                options, &satviewSkin) ||
        !SavePackage(satview, "ROAVEL_SAT_VIEW_A skin", satviewSkin))
      return 1;
  }
  if (!routeList.empty()) {
    tools::RouteListSkinLayout layout;
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    // Lives only inside this block, because the route list is written as a package at once and not
    // as loose files.
    tools::SkinFiles routeListSkin;
    if (!tools::MakeRouteListSkin(layout, night ? tools::NightSkinPalette() : tools::DaySkinPalette(), face,
                                  options, &routeListSkin) ||
        !SavePackage(routeList, "ROAVEL_ROUTE_LIST_A skin", routeListSkin))
      return 1;
  }
  // Its own option alone decides whether this package is made; the dictionary path is passed along
  // as text and the file it names is not opened here.
  if (!keyboards.empty() && !SaveLoadingPackage(keyboards, dictionary, static_cast<int32_t>(width),
                                                static_cast<int32_t>(height), face, options))
    return 1;
  // The panel package is saved first and the dialogs' after it, so a failure here stops before the
  // dialogs are written. Packages from --satview, --routelist and --keyboards are already on disk
  // by then and remain.
  if (!SavePackage(files[0], "ROAVEL_OPRT_A skin", skin) ||
      (!dialogs.empty() && !SavePackage(dialogs, "ROAVEL_MSG_A skin", dialogSkin)))
    return 1;
  const std::string out = files[0];
  if (!loose.empty()) {
    std::filesystem::create_directories(loose);
    // Panel members are written first, then the dialogs' into the same folder. Since WriteFile
    // truncates, a name present in both would end with the dialogs' bytes.
    for (const tools::SkinFiles* files : {&skin, &dialogSkin})
      for (const auto& [name, bytes] : files->members)
        if (!WriteFile(loose + "/" + name, bytes)) {
          // Stops at the first member that fails; the packages and the loose files written before
          // it stay.
          std::fprintf(stderr, "%s: cannot write %s/%s\n", kProgram, loose.c_str(), name.c_str());
          return 1;
        }
  }
  // The count covers the panel package alone; members of the other packages are not added to it.
  std::printf("%s: %zu members, %s palette, %dx%d\n", out.c_str(), skin.members.size(),
              night ? "night" : "day", static_cast<int>(width), static_cast<int>(height));
  return 0;
}
