// The map compiler: an OpenStreetMap extract in, a map package out. Reads
// and sorts the extract (osm_reader.h), chooses the package's projection for
// the extract's area, writes the names in the map code page, builds the
// region maps and the overview map (package_builder.h), names each region
// map after the most important place inside it (region_texts.h), adds the code-page,
// pinyin and style members and the search indexes (search_indexes.h: names
// keyed by their initials, the crossroads of named roads that share a node,
// house numbers) and saves the package.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/lib/pinyin_writer.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/osm_reader.h"
#include "tools/mapmake/package_builder.h"
#include "tools/mapmake/region_texts.h"
#include "tools/mapmake/search_indexes.h"
#include "tools/mapmake/source_file.h"
#include "tools/mapmake/speed_cameras.h"

namespace mapmake {

struct CompileOptions {
  std::string input;               // the extract
  std::string output;              // the package file
  double metresPerUnit = 1.0;
  double regionKm = 50;            // side of a region map's cell; 0: one region map
  double marginKm = 0;             // neighbours' features drawn near a border
  double tileKm = 8;               // largest tile side
  bool plain = false;              // version 2.0.0.1 (plain tables) instead of 2.0.0.2
  int32_t codePage = kGbkCodePage;
  bool transliterate = false;
  std::vector<std::string> nameKeys = {"name"};
  std::string unihanPath = kDefaultUnihanPath;
  bool pinyin = true;              // GB_PY_2.DAT, with code page 936
  // When given, the package written is also handed back here (checks
  // compare the network written with what the engine plans on).
  tools::MapPackage* package = nullptr;
  // When given, the extract's named places are handed back here too (the
  // place list leads each map's places with its most important).
  std::vector<NamingPlace>* places = nullptr;
  // When given, the extract's administrative areas and countries for the
  // place list are handed back here, read in the same passes as the features.
  PlaceAreas* placeAreas = nullptr;
  std::string cameraOutput;        // the camera package to write; empty: none
  CameraForm cameraForm = CameraForm::Versioned;
};

struct CompileReport {
  OsmCounts osm;
  BuildStats build;
  NameStats names;
  int namedMaps = 0;  // region maps named after a place inside them
  int32_t codePage = 0;
  tools::GisJcRecord projection{};
  bool codePageTable = false;
  bool pinyinTable = false;
  tools::PinyinTableStats pinyin;
  SearchIndexStats search;
  CameraStats cameras;
  int64_t packageBytes = 0;
  double seconds = 0;
};

// Throws std::invalid_argument for bad options and std::runtime_error when
// the input cannot be read or the package written.
CompileReport CompileOsm(const CompileOptions& options);

// The report for people: what was kept (by class, named, in the region maps
// and the overview) and what was dropped, with counts.
void PrintReport(const CompileReport& report, std::ostream& out);
// The same counts as "key value" lines for scripts and checks.
void WriteReportLines(const CompileReport& report, std::ostream& out);

}  // namespace mapmake
