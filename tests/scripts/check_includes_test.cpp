// The include check of the test command (scripts/check-includes.sh), run over
// a small tree of its own: which include of which folder it lets pass, which
// it refuses and why, and its exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(ROAVEL_SOURCE_DIR) + "/scripts/check-includes.sh";

// A set, because the order in which the script walks the folders does not matter; a line printed
// twice would count once.
struct CheckRun {
  std::set<std::string> lines;  // what it printed, one offending include each
  // Stays -1 when the script could not be started and is set to -1 when a signal ended it, so
  // neither can be taken for the 0 or 1 the tests expect.
  int status = -1;
};

// Runs the script on `dir` through the shell and splits its standard output into lines. The quotes
// keep paths with spaces in one piece, and error output is dropped so that only the reported
// includes are compared.
CheckRun CheckTree(const std::string& dir) {
  CheckRun run;
  FILE* p = popen(("'" + kScript + "' '" + dir + "' 2>/dev/null").c_str(), "r");
  if (!p) return run;
  char buffer[1024];
  std::string out;
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  // pclose waits for the script and returns a wait status, not the exit code itself, so it has to
  // be unpacked. It comes after the loop has read to the end of the output.
  const int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t at = 0;
  // Cuts at each newline: for "a\nb\n" it takes "a" from 0 to 1, then "b" from 2 to 3, and stops
  // at 4. Text after the last newline is not kept, and no output leaves the set empty.
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    run.lines.insert(out.substr(at, end - at));
  return run;
}

// One file of the tree that includes one header, and the check's answer:
// empty when it lets the include pass, else the reason it prints.
struct IncludeCase {
  // Path below the tree's root; its folder decides which rules apply.
  const char* file;
  // Written between the quotes as it stands. The table's headers are not created for it, so the
  // answer has to come from the path alone.
  const char* header;
  // Compared word for word, so rewording a message in the script means changing it here too.
  const char* refusal;
};

// All the cases are written into one tree, so each `file` must be unique or a later case would
// overwrite an earlier one. Several come in pairs that mark both sides of a rule: shell may
// include panel/oprt_api.h but not panel/page.h, and panel may not include shell/shell_api.h in
// return.
const IncludeCase kCases[] = {
    {"core/draw/down.cpp", "core/view/map_view.h", ""},
    {"core/draw/down2.cpp", "core/map/map_context.h", ""},
    {"core/map/records.h", "core/nav_records.h", ""},
    {"core/map/kit.h", "kit/pkg.h", ""},
    {"core/map/platform.h", "platform/platform.h", ""},
    {"core/view/same.cpp", "core/view/map_view.h", ""},
    {"core/map/up.h", "core/view/map_view.h", "points upward: core/map includes core/view"},
    {"core/draw/up.cpp", "core/nav/nav_context.h", "points upward: core/draw includes core/nav"},
    {"core/gps/across.h", "core/route/route_record.h",
     "points across: core/gps includes core/route of its own level"},
    {"core/api/chief.cpp", "core/base_api.h", ""},
    {"core/nav/chief.cpp", "core/base_api.h", "only api includes the chief header"},
    {"core/misc/nowing.h", "core/map/map_engine.h",
     "core/misc is not a layer (scripts/check-includes.sh lists them)"},
    {"core/map/internal.cpp", "platform/internal/utf.h", "platform/internal is the platform's own"},
    {"core/map/tools.cpp", "tools/lib/pkg_writer.h",
     "the core includes only itself, the kit and the platform"},
    {"kit/core.h", "core/base_api.h", "the kit includes only itself and the platform"},
    {"kit/platform.cpp", "platform/platform.h", ""},
    {"platform/kit.cpp", "kit/pkg.h", "the platform includes only itself"},
    {"platform/own.cpp", "platform/internal/utf.h", ""},
    {"shell/chief.cpp", "core/base_api.h", ""},
    {"shell/wing.cpp", "core/map/map_engine.h",
     "another deliverable includes only the core's top headers"},
    {"shell/panel.cpp", "panel/page.h", "includes another deliverable (panel)"},
    {"shell/common.cpp", "common/dates.h", ""},
    {"common/core.cpp", "core/base_api.h", ""},
    {"common/wing.cpp", "core/map/map_engine.h",
     "another deliverable includes only the core's top headers"},
    {"kit/common.cpp", "common/dates.h", "the kit includes only itself and the platform"},
    {"host/common.cpp", "common/strip_font.h", ""},
    {"host/inner.cpp", "shell/nav_core.h", "includes another deliverable (shell)"},
    {"shell/bind.cpp", "panel/oprt_api.h", ""},
    {"host/bind.cpp", "shell/shell_api.h", ""},
    {"dialogs/across.cpp", "panel/oprt_api.h", ""},
    {"panel/module/deep.cpp", "panel/base/paint.h", ""},
    {"panel/base/up.cpp", "panel/module/paint.h",
     "points upward: panel/base includes panel/module"},
    {"panel/draw/across.cpp", "panel/view/paint.h",
     "points across: panel/draw includes panel/view of its own level"},
    {"panel/pages/chief.cpp", "panel/oprt_api.h", ""},
    {"panel/oprt_root.cpp", "panel/module/paint.h", ""},
    {"panel/wing/deep.cpp", "panel/base/paint.h",
     "panel/wing is not a layer (scripts/check-includes.sh lists them)"},
    {"panel/up.cpp", "shell/shell_api.h", "points upward: panel includes the chief header of shell"},
    {"panel/inner.cpp", "dialogs/page/page_api.h", "includes another deliverable (dialogs)"},
    {"panel/common.cpp", "common/cfg_writer.h", ""},
    {"common/up.cpp", "panel/oprt_api.h", "points upward: common includes the chief header of panel"},
    {"common/self.cpp", "common/strip_font.h", ""},
    {"windows/Satview/own.cpp", "windows/Satview/window.h", ""},
    {"windows/Satview/chief.cpp", "dialogs/msgdlg_api.h", ""},
    {"windows/Satview/other.cpp", "windows/Battery/power.h",
     "includes another deliverable (windows/Battery)"},
    {"tools/lib/any.cpp", "core/map/map_context.h", ""},
    {"tests/core/any.cpp", "core/view/render_frame.h", ""},
    {"bench/any.cpp", "core/draw/layer_draw.h", ""},
    {"tests/platform/internal.cpp", "platform/internal/utf.h",
     "platform/internal is the platform's own"},
};

// Builds the whole table as one tree and runs the script once. Comparing the full sets catches an
// include refused by mistake as well as one wrongly let through.
TEST(CheckIncludes, EachFolderIncludesDownwardOrWithinItsDeliverable) {
  test::DeviceRoot tree;
  std::set<std::string> expected;
  for (const IncludeCase& c : kCases) {
    const fs::path file = fs::path(tree.dir()) / c.file;
    fs::create_directories(file.parent_path());
    test::WriteHostFile(file.string(), "// a file of the tree\n#include <vector>\n#include \"" +
                                           std::string(c.header) + "\"\n");
    // An empty refusal has the terminating zero as its first character. For core/map/up.h the
    // expected line is: core/map/up.h:3: #include "core/view/map_view.h": points upward: core/map
    // includes core/view.
    if (c.refusal[0])
      expected.insert(std::string(c.file) + ":3: #include \"" + c.header + "\": " + c.refusal);
  }
  const CheckRun run = CheckTree(tree.dir());
  // One refused include is enough for exit code 1, however many the tree holds.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, expected);
}

// The passing side: exit code 0 and no output, with a forbidden include placed under build to show
// that the folder is skipped.
TEST(CheckIncludes, ATreeThatKeepsTheRulesPassesAndBuildTreesAreNotRead) {
  test::DeviceRoot tree;
  for (const char* folder : {"core/map", "core/view", "build/asan/core/map"})
    fs::create_directories(fs::path(tree.dir()) / folder);
  test::WriteHostFile(tree.Host("core/view/view.cpp"), "#include \"core/map/map.h\"\n");
  // Core/map including core/view is refused as pointing upward in the table above, so if build
  // were read this copy would turn the exit code to 1.
  test::WriteHostFile(tree.Host("build/asan/core/map/copy.h"), "#include \"core/view/view.h\"\n");
  const CheckRun run = CheckTree(tree.dir());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.lines.empty());
}

}  // namespace
