// The map folders the benchmarks draw and drive on, each made once a run
// through SharedFixture: the demo city's package, and the Andorra extract
// (../shared/data) compiled by the map compiler when it is present. Both in
// scratch folders removed at exit.
#pragma once

#include <filesystem>
#include <string>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"

inline const std::string kAndorraExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

struct DemoCityFolder {
  ScratchRoot root;
  DemoCityFolder() {
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), root.Host(tools::kMapPackageFile));
  }
};

struct AndorraFolder {
  ScratchRoot root;
  bool present = std::filesystem::exists(kAndorraExtract);
  AndorraFolder() {
    if (!present) return;
    mapmake::CompileOptions options;
    options.input = kAndorraExtract;
    options.output = root.Host(tools::kMapPackageFile);
    options.codePage = 1252;
    options.pinyin = false;
    mapmake::CompileOsm(options);
  }
};
