/*
 * Finds or writes the demo city package on the first call and hands later callers the same path.
 */
#include "tests/shell/shell_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

// A folder removed when the program ends.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "roavel-shell-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so dir can take the name only after it succeeds.
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    dir = t;
  }
  ~Scratch() {
    // The error_code overload reports file errors without throwing; an exception leaving this
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Scratch& Folder() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

const std::string& DemoCityPackage() {
  static const std::string path = [] {
#ifdef ROAVEL_DEMO_PACKAGE
    // Written once for the build tree.
    if (fs::exists(ROAVEL_DEMO_PACKAGE)) return std::string(ROAVEL_DEMO_PACKAGE);
#endif
    // Folder() is first called here, so no scratch folder is made when the build tree's package
    // exists.
    const fs::path file = Folder().dir / "demo" / "ROAVEL_MAP_A_2.PKG";
    fs::create_directories(file.parent_path());
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), file.string());
    return file.string();
  }();
  return path;
}

}  // namespace shelltest
