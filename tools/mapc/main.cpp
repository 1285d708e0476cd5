// roavel_mapc: compiles an OpenStreetMap extract into a map package.
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/place_list.h"

namespace {

// Goes to the usage errors only; the help text and the progress and failure messages spell the
// name out themselves, so a new name has to be put there too.
constexpr char kProgram[] = "roavel_mapc";

// The defaults quoted here (50 and 8 km, 1 metre, code page 936, the Unihan path) are not set in
// main: options left out keep what CompileOptions starts with, so a default changed there must be
// changed in this text as well.
constexpr char kHelp[] =
    "usage: roavel_mapc [options] <extract> <package>\n"
    "\n"
    "Compiles an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2) into a map package\n"
    "the navigator reads, and says what it kept and dropped.\n"
    "\n"
    "  <extract>   the extract, for example one downloaded from download.geofabrik.de\n"
    "              or cut with `osmium extract`\n"
    "  <package>   the package file to write; the navigator looks for it as\n"
    "              ROAVEL_MAP_A_2.PKG in its map folder\n"
    "\n"
    "What goes in: roads a car uses (motorway to service road) and ferries, with\n"
    "one-way, bridge, tunnel, roundabout, toll and speed limit (a roundabout:\n"
    "junction=roundabout or circular, or a closed road driven one way round that\n"
    "is not a service road); pedestrian streets (drawn, not routed); land use,\n"
    "water, parks, parking and buildings (height from height or building:levels);\n"
    "rivers and canals mapped as lines (widened to their width); the sea, closed\n"
    "from the coastline (natural=coastline, land on its left) against the\n"
    "extract's bounds (its header's, else the box of its nodes): where the coast\n"
    "leaves the data (the extract cut its way, or it ends near the bounds' edge) a\n"
    "straight line closes it to the nearest edge; a coast that ends far inside the\n"
    "box of the nodes gives no sea at all: cut such an extract with `osmium extract\n"
    "--bbox ... --strategy simple --set-bounds`); places and points of interest by\n"
    "category (those mapped as areas become a point inside the area).\n"
    "Paths, tracks, railways, streams, farmland and the like are dropped and\n"
    "counted by what they are (\"landuse: 3 (farmland 2, vineyard 1)\").\n"
    "\n"
    "Names: the first of several values (\"A;B\" gives A); a road without a name\n"
    "goes by its ref (\"CG-2\"), on the map and in route steps; road and area names of\n"
    "at most 30 bytes and point names of at most 40, a longer name cut at the end\n"
    "of a word when one ends within its last third. Each region map takes the name\n"
    "of the place inside it that counts most (a city before a town, a village, a\n"
    "suburb, a hamlet; then the larger population, then the nearest to its centre),\n"
    "at most 20 bytes, as the name the navigator shows and says for it.\n"
    "\n"
    "Options:\n"
    "  --region-km KM     side of the square cells the extract is cut into, one region\n"
    "                     map per cell that holds data (default 50; 0: one region map)\n"
    "  --margin-km KM     each region map also draws its neighbours' features within KM\n"
    "                     of its cell, so views near a border show both sides (default\n"
    "                     0; copies are drawn and searched, never routed, and route\n"
    "                     ends and a followed car never snap to a copied road)\n"
    "  --tile-km KM       largest tile of a region map and piece of sea (default 8;\n"
    "                     busy tiles are split further)\n"
    "  --unit METRES      metres in one map unit (default 1); coordinates are whole\n"
    "                     units, so this is the rounding of every position\n"
    "  --code-page N      the map code page of the names: 936, GBK (default), or a\n"
    "                     single-byte code page such as 1252 for a Western extract,\n"
    "                     1251 for Cyrillic; the package then carries MapCodePage.T\n"
    "                     and the navigator must be set to that code page\n"
    "  --transliterate    write every name in Latin letters (ASCII); characters the\n"
    "                     code page lacks are always transliterated\n"
    "  --name-key KEY     take names from tag KEY first, then from name (for example\n"
    "                     --name-key name:zh); may be given several times\n"
    "  --plain            write plain tables (version 2.0.0.1) instead of packed ones\n"
    "  --unihan FILE      the Unicode Han readings the pinyin table GB_PY_2.DAT is made\n"
    "                     from (default /usr/share/unicode/Unihan_Readings.txt.bz2, from\n"
    "                     Debian's unicode-data)\n"
    "  --no-pinyin        leave GB_PY_2.DAT out\n"
    "  --cameras FILE     also write the speed cameras (highway=speed_camera, with\n"
    "                     maxspeed and direction where tagged) into the camera package\n"
    "                     FILE, which the navigator reads as ROAVEL_PLM_A_2.PKG in its\n"
    "                     map folder: one table a region map\n"
    "  --camera-form F    versioned (default: type, longitude, latitude) or older (map\n"
    "                     units with the speed limit and the direction watched)\n"
    "  --no-places        leave out MapList.Dat, the place list written beside the\n"
    "                     package: the cities, towns, villages and administrative\n"
    "                     areas (boundary=administrative) the select-map dialog\n"
    "                     lists, under a tree of countries, the areas the region\n"
    "                     maps lie in, and the maps\n"
    "  --report FILE      also write the counts to FILE as \"key value\" lines\n"
    "  --letters FILE     also write the characters beyond ASCII that the names\n"
    "                     hold (as the code page writes them) to FILE, one a line\n"
    "                     with how often, the most used first: roavel_democity\n"
    "                     --letters gives the keyboard the accented letters of them\n"
    "  -q, --quiet        print nothing but errors\n"
    "  -h, --help         this text\n"
    "\n"
    "Example:\n"
    "  roavel_mapc andorra-latest.osm.pbf ROAVEL_MAP_A_2.PKG --code-page 1252\n";

}  // namespace

// Works in two stages, each with its own try block: the command line is read in full before
// anything is compiled, and a mistake in it ends in a usage error; then the compiler runs,
// followed by the place list, the letters and the report, where a failure gives exit code 1. The
// heap settings come before both, so they hold before the compiler starts a thread or takes a
// large block.
int main(int argc, char** argv) {
  // One heap for every thread: the extract's decoding threads would each
  // keep an arena of freed buffers, a sixth of the compiler's peak memory
  // at 50 times Andorra, for no measurable speed.
  mallopt(M_ARENA_MAX, 1);
  // Blocks from 1 MiB up are mapped on their own and given back when
  // freed. By default the threshold rises to the largest block freed so
  // far: after the first pass freed its lists of node ids (megabytes
  // each), every later list grown by doubling was carved from the heap,
  // and the holes it left kept the building's memory about 25 MB above
  // what it held at 50 copies of Andorra. From 256 KiB up, the pages
  // mapped afresh cost a tenth more system time for the same peak.
  constexpr int kMappedFromBytes = 1024 * 1024;
  // Setting the threshold also stops glibc from adjusting it by itself, so it stays at 1,048,576
  // bytes for the whole run.
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
  mapmake::CompileOptions options;
  std::vector<std::string> files, nameKeys;
  std::string reportFile, lettersFile;
  // One switch for the whole place list: when false, the compiler is given nowhere to collect
  // areas and places, and no list is built or saved.
  bool quiet = false, places = true;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Hands over the loop's own index by address, so that taking an option's value also moves
      // the loop past it. Call it once for each option that has a value, and not at all for a
      // plain switch.
      auto value = [&] { return tools::OptionValue(argc, argv, &i); };
      if (a == "-h" || a == "--help") {
        // Returns at once: arguments after the help option are not looked at, and what was set
        // before it has no effect.
        std::cout << kHelp;
        return 0;
      } else if (a == "--region-km") {
        options.regionKm = tools::OptionNumber(a, value());
      } else if (a == "--margin-km") {
        options.marginKm = tools::OptionNumber(a, value());
      } else if (a == "--tile-km") {
        options.tileKm = tools::OptionNumber(a, value());
      } else if (a == "--unit") {
        options.metresPerUnit = tools::OptionNumber(a, value());
      } else if (a == "--code-page") {
        options.codePage = static_cast<int32_t>(tools::OptionNumber(a, value()));
      } else if (a == "--transliterate") {
        options.transliterate = true;
      } else if (a == "--name-key") {
        // Collected rather than replaced, in the order given, which is the order of preference.
        // The options that hold one value keep the last one given.
        nameKeys.push_back(value());
      } else if (a == "--plain") {
        options.plain = true;
      } else if (a == "--unihan") {
        options.unihanPath = value();
      } else if (a == "--no-pinyin") {
        options.pinyin = false;
      } else if (a == "--cameras") {
        options.cameraOutput = value();
      } else if (a == "--camera-form") {
        const std::string form = value();
        // Checked here, inside the first try block, so a misspelt form is a usage error before any
        // work starts. The choice below can then take everything but "older" as versioned.
        if (form != "versioned" && form != "older")
          throw std::invalid_argument("--camera-form: versioned or older, not " + form);
        options.cameraForm = form == "older" ? mapmake::CameraForm::Older
                                             : mapmake::CameraForm::Versioned;
      } else if (a == "--no-places") {
        places = false;
      } else if (a == "--report") {
        reportFile = value();
      } else if (a == "--letters") {
        lettersFile = value();
      } else if (a == "-q" || a == "--quiet") {
        quiet = true;
      } else {
        // Whatever matches no option above ends up here. The files keep their order, which is all
        // that tells the extract from the package.
        tools::AddFileArgument(a, &files);
      }
    }
  } catch (const std::exception& e) {
    return tools::UsageError(kProgram, e.what());
  }
  // Counted after the loop, so options may stand before, between or after the two files, as in the
  // help's example, where --code-page comes last.
  if (files.size() != 2)
    return tools::UsageError(kProgram, "give the extract and the package to write");
  options.input = files[0];
  options.output = files[1];
  // Without --name-key the compiler's own list of keys stays. Otherwise "name" goes last as the
  // fallback: --name-key name:zh --name-key name:en gives name:zh, name:en, name, so an object
  // with neither translation can still take its plain name.
  if (!nameKeys.empty()) {
    nameKeys.push_back("name");
    options.nameKeys = nameKeys;
  }
  try {
    // The place list's areas are read with the features, in the same passes.
    mapmake::PlaceAreas areas;
    if (places) options.placeAreas = &areas;
    tools::MapPackage package;
    // The options hold plain pointers to areas, package and named, which are locals of this block.
    // They must outlive the compile, and the place list reads them afterwards.
    options.package = &package;
    std::vector<mapmake::NamingPlace> named;
    if (places) options.places = &named;
    // Must come before everything below: it fills the locals the options point to, and the report
    // that the letters and the count file are written from. If it throws, none of those other
    // files is begun.
    mapmake::CompileReport report = mapmake::CompileOsm(options);
    if (!quiet) {
      std::cout << "roavel_mapc: " << options.input << " -> " << options.output << "\n";
      mapmake::PrintReport(report, std::cout);
    }
    if (places) {
      // Made with the same code page and transliteration setting as the compile, so that the list
      // spells a name the way the package does. Its code page member also gives the table names
      // are compared with.
      mapmake::NameEncoder encoder(options.codePage, options.transliterate);
      mapmake::PlaceListOptions placeOptions;
      placeOptions.codePage = options.codePage;
      placeOptions.compare = mapmake::CompareTableOf(encoder.CodePageMember());
      // Empties named, to which options.places still points, so options must not be used for
      // another compile after this. The ranking is itself held by pointer and has to live until
      // the list is saved.
      const mapmake::NamingPlaces ranking(std::move(named));
      placeOptions.ranking = &ranking;
      mapmake::PlaceListStats stats;
      // The callback encodes each name for the list and holds it to kMapListNameBytes, the list's
      // own limit rather than one of the map's. The stats are filled on the way, for the message
      // below.
      const tools::MapListModel model = mapmake::PlaceList(
          package, areas, placeOptions,
          [&](const std::string& utf8) { return encoder.Encode(utf8, tools::kMapListNameBytes); }, &stats);
      // A package at out/A.PKG puts the list at out/MapList.Dat; a bare A.PKG has an empty parent
      // path, which gives MapList.Dat in the working directory. The name is fixed, so two packages
      // compiled into one folder share the same list path.
      const std::filesystem::path list = std::filesystem::path(options.output).parent_path() / "MapList.Dat";
      mapmake::SavePlaceList(model, placeOptions, list.string());
      if (!quiet)
        std::cout << "place list " << list.string() << ": " << model.places.size() << " places ("
                  << stats.places << " place points, " << stats.areas << " administrative areas, "
                  << stats.duplicates << " border copies left out), tree of " << stats.level1 << " / "
                  << stats.level2 << " / " << stats.level3 << " entries\n";
    }
    if (!lettersFile.empty()) {
      // Through a temporary file: a failed write keeps an older one whole.
      const std::string temporary = lettersFile + ".tmp";
      // Binary, because the text is already in the bytes of the map's code page and must not be
      // altered on the way out.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << mapmake::NameLettersText(report.names);
      out.close();
      // Tested only after close, since buffered bytes may fail to reach the disk as late as that.
      // A failed open sets the same state, so this one test covers opening, writing and closing.
      if (!out) throw std::runtime_error("cannot write " + lettersFile);
      // The temporary file lies beside its target and so on the same file system, where a rename
      // can replace the old file in one step.
      std::filesystem::rename(temporary, lettersFile);
    }
    // Reached only when the compile, the place list and the letters have succeeded, so a run that
    // fails earlier leaves an existing report untouched.
    if (!reportFile.empty()) {
      std::ofstream out(reportFile);
      mapmake::WriteReportLines(report, out);
      if (!out) throw std::runtime_error("cannot write " + reportFile);
    }
  } catch (const std::exception& e) {
    // Printed even with --quiet, which holds back only the normal output. Files finished before
    // the failure stay: when the letters cannot be written, the place list is already in place.
    std::cerr << "roavel_mapc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
