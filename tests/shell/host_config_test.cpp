// The host program's configuration as the shell reads it at start, on the
// real core bound by name: the keys of the ".cfg" file and their defaults,
// the GPS port line of the ".txt" file, the memory division, the test marker
// (only a plain name, only a file that is a marker), the wake-up program's
// installation, and one key line written back.
#include "shell/context/host_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "common/config_writer.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/context/test_marker.h"
#include "shell/context_records.h"
#include "shell/links/lib_binders.h"
#include "tests/support/shell_rig.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

// A shell context with the core bound and nothing started.
struct Context {
  // Made with the struct, so it may be null; the tests look at it, or at the reader's result,
  // before they go on.
  NavCoreContext* c = NavCore_CreateContext();
  ~Context() {
    if (!c) return;
    // The context is freed last, because the core's binding and the record holder are both reached
    // through it.
    Lib_FreeBase(c);
    NavCore_FreeRecords(c->holder);
    NavCore_FreeContext(c);
  }
  ShellSettings* s() const { return c->settings; }
  // Goes through the bound core's shared blocks, so it can be used only until the destructor
  // unbinds the core.
  MapCatalog* catalog() const { return c->base->shared->catalog; }
};

struct CodePageCase {
  const char* what;
  // Written to the file in this order, which matters where a key comes twice or one line overrides
  // another.
  std::vector<tools::CfgKey> keys;
  // -1 stands for a value that no key has set.
  int32_t codePage, region;
};

// In the first case the CodePage line carries two fields, 1256 and 98001, so the region is already
// set when the Region line offers 86001, and it stays 98001.
TEST(HostConfig, CodePageAndRegionFromTheirKeys) {
  const CodePageCase cases[] = {
      {"both on the code page's line; a later Region line is ignored",
       {{"CodePage", {"1256", "98001"}}, {"Region", {"86001"}}}, 1256, 98001},
      {"the code page alone, then the region", {{"CodePage", {"936"}}, {"Region", {"86001"}}}, 936, 86001},
      {"later lines win", {{"CodePage", {"936"}}, {"CodePage", {"952"}}}, 952, -1},
      {"neither: taken from the view setup later", {}, -1, -1},
  };
  for (const CodePageCase& k : cases) {
    // Device and context are new for each case, so no value is carried over. The context is
    // declared second and therefore destroyed first, while the device still exists.
    Device d({kCore});
    d.WriteConfig(k.keys);
    Context ctx;
    ASSERT_NE(ctx.c, nullptr);
    EXPECT_EQ(NavCore_ReadConfig(ctx.s()), 1) << k.what;
    EXPECT_EQ(ctx.s()->codePage, k.codePage) << k.what;
    EXPECT_EQ(ctx.s()->region, k.region) << k.what;
  }
}

TEST(HostConfig, FoldersWindowAndWordsWithTheirDefaults) {
  Device d({kCore});
  {
    Context defaults;
    // One key is set to show that the file was read; everything else checked in this block must
    // then be a default.
    d.WriteConfig({{"StartScale", {"2.5"}}});
    ASSERT_EQ(NavCore_ReadConfig(defaults.s()), 1);
    EXPECT_STREQ(defaults.catalog()->installDir, "\\Roavel\\");
    EXPECT_STREQ(defaults.catalog()->mapDir, "\\Roavel\\map\\");
    EXPECT_STREQ(defaults.catalog()->startMarkerDir, "\\Roavel\\");
    // The folder's name is spelled out in its code page 936 bytes, so the comparison does not
    // depend on this source file's encoding.
    EXPECT_STREQ(defaults.catalog()->baseDir, "\\\xB4\xA2\xB4\xE6\xBF\xA8\\") << "\\储存卡\\";
    EXPECT_STREQ(defaults.c->base->shared->track->folder, "\\TCE\\") << "the install folder's sibling";
    EXPECT_EQ(defaults.s()->startScale, 2.5f);
    EXPECT_EQ(defaults.c->state->coorPW, 1);
    EXPECT_EQ(defaults.s()->window.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(defaults.c->base->shared->draw->backWidth, GetSystemMetrics(SM_CXSCREEN));
  }
  // A second file for the same device, read by a fresh context. The first one is gone by now, so
  // its defaults cannot show through.
  d.WriteConfig({{"MapPath0", {"\\Maps\\"}},
                 {"RecentMapPath", {"\\Recent\\"}},
                 {"TCE_Path", {"\\Tracks\\"}},
                 {"ROAVELRECT", {"10", "20", "330", "260"}},
                 {"CoorPW", {"0"}},
                 {"fTest_DXY", {"0.5", "-0.25"}},
                 {"TOPMOST", {"-4"}},
                 {"SendOprtBtn_Net", {"1"}},
                 {"ExecPath", {std::string(70, 'x')}}});  // longer than its field: not taken
  Context set;
  ASSERT_EQ(NavCore_ReadConfig(set.s()), 1);
  EXPECT_STREQ(set.catalog()->mapDir, "\\Maps\\");
  EXPECT_STREQ(set.catalog()->startMarkerDir, "\\Recent\\");
  EXPECT_STREQ(set.c->base->shared->track->folder, "\\Tracks\\");
  // The 70-character ExecPath was refused, so the install folder keeps its default instead of a
  // cut-off path.
  EXPECT_STREQ(set.catalog()->installDir, "\\Roavel\\");
  const RECT w = set.s()->window;
  // RECT has no comparison of its own, hence the tuples. The extra parentheses keep their commas
  // from splitting the macro's arguments.
  EXPECT_EQ((std::tuple{w.left, w.top, w.right, w.bottom}), (std::tuple{10, 20, 330, 260}));
  // The back buffer takes the window's size, not its right and bottom edges: 330 - 10 = 320 wide
  // and 260 - 20 = 240 high.
  EXPECT_EQ(set.c->base->shared->draw->backWidth, 320);
  EXPECT_EQ(set.c->base->shared->draw->backHeight, 240);
  EXPECT_EQ(set.c->state->coorPW, 0);
  EXPECT_EQ(set.c->state->testDx, 0.5f);
  EXPECT_EQ(set.c->state->testDy, -0.25f);
  EXPECT_EQ(set.c->state->topmost, -4);
  EXPECT_EQ(set.c->state->sendOprtBtnNet, 1);
}

// The key works as a switch and not as an amount: "2" still asks for 64, and "0" asks for nothing.
TEST(HostConfig, TheMemoryDivisionIsAskedForUnlessTheKeySaysNo) {
  const struct {
    std::vector<tools::CfgKey> keys;
    int64_t asked;
  } cases[] = {{{}, 64}, {{{"SetMemoryDiv", {"0"}}}, -1}, {{{"SetMemoryDiv", {"2"}}}, 64}};
  for (const auto& k : cases) {
    Device d({kCore});
    d.WriteConfig(k.keys);
    // Set before the context is made, so that a request from here on replaces the mark.
    SetSystemMemoryDivision(static_cast<DWORD>(-1));  // marks "not asked since"
    Context ctx;
    ASSERT_EQ(NavCore_ReadConfig(ctx.s()), 1);
    const int64_t last = Platform_LastMemoryDivision();
    // The mark reads back as 0xFFFFFFFF in 64 bits, not as -1, so it is turned into the table's -1
    // before comparing.
    EXPECT_EQ(last == 0xFFFFFFFF ? -1 : last, k.asked);
  }
  // Without a configuration file the division is asked for too.
  Device d({kCore});
  tools::WriteHostConfig(d.Install(), ProgramName(), {}, {});
  fs::remove(d.Install(ProgramName() + ".cfg"));
  SetSystemMemoryDivision(static_cast<DWORD>(-1));
  Context ctx;
  // Still 1 without the ".cfg" file; the cases of the next test get their 0 from the ".txt" file.
  EXPECT_EQ(NavCore_ReadConfig(ctx.s()), 1);
  EXPECT_EQ(Platform_LastMemoryDivision(), 64);
}

struct PortCase {
  const char* what;
  std::string text;  // the ".txt" file, or "" for none
  // 1 when the port line was taken, 0 when not; with 0 the expected values below are not compared.
  int32_t result;
  std::string source, port;
  int32_t baud;
  std::string title, program;
};

// The port line is the file's second line. Its first three fields are required, and one that is
// missing or too long refuses the whole line. Later fields are optional: a 64-character title is
// left empty while the program after it is still read.
TEST(HostConfig, TheGpsPortLine) {
  const PortCase cases[] = {
      {"a whole line", "x\r\nQX_GPS_01,COM3:,9600,Btn,Title,\\Prog.exe,NoAct,e,f,\r\n", 1,
       "QX_GPS_01", "COM3:", 9600, "Title", "\\Prog.exe"},
      {"ended after the baud rate's comma: no further fields", "x\r\nQX_NET_01,NET,0,\r\n", 1,
       "QX_NET_01", "NET", 0, "", ""},
      {"a field without its comma is not read", "x\nQX_GPS_01,COM1:,4800,Btn,Title", 1, "QX_GPS_01",
       "COM1:", 4800, "", ""},
      {"fewer than three fields: not a port line", "x\r\nQX_GPS_01,COM1:\r\n", 0, "", "", 0, "", ""},
      {"no second line", "QX_GPS_01,COM1:,4800,\r\n", 0, "", "", 0, "", ""},
      {"a port name longer than kept", "x\r\nQX_GPS_01," + std::string(20, 'p') + ",4800,\r\n", 0, "",
       "", 0, "", ""},
      {"a further field longer than kept is left empty",
       "x\r\nQX_GPS_01,COM1:,4800,b," + std::string(64, 't') + ",\\P,\r\n", 1, "QX_GPS_01", "COM1:",
       4800, "", "\\P"},
      {"no file", "", 0, "", "", 0, "", ""},
  };
  for (const PortCase& k : cases) {
    Device d({kCore});
    d.WriteConfig({});
    const std::string txt = d.Install(ProgramName() + ".txt");
    // The "no file" case needs the file gone, whatever the device's set-up has put there.
    if (k.text.empty()) fs::remove(txt);
    else test::WriteHostFile(txt, k.text);
    Context ctx;
    EXPECT_EQ(NavCore_ReadConfig(ctx.s()), k.result) << k.what;
    if (k.result != 1) continue;
    // Wrapped in std::string so that the characters are compared and not the addresses of the
    // arrays.
    EXPECT_EQ(std::string(ctx.s()->sourceName), k.source) << k.what;
    EXPECT_EQ(std::string(ctx.s()->portName), k.port) << k.what;
    EXPECT_EQ(ctx.s()->baudRate, k.baud) << k.what;
    EXPECT_EQ(std::string(ctx.s()->portFields[kPortFieldCompanionTitle]), k.title) << k.what;
    EXPECT_EQ(std::string(ctx.s()->portFields[kPortFieldCompanionPath]), k.program) << k.what;
  }
}

// 32 bytes: 13 of text with its line end, then 19 zeros. The zeros are added by count, since a
// literal would end at the first one.
const std::string kMarker = std::string("TestKesmore\r\n") + std::string(19, '\0');

TEST(HostConfig, TheTestMarkerIsAPlainNameAndOnlyAMarkerIsWrittenOrDeleted) {
  struct Case {
    const char* what;
    std::string name;
    // Also what the file must still hold at the end if it is not deleted.
    std::string before;  // the file's contents before the start; "" none
    bool written;        // a marker after the start
    bool deleted;        // gone once the ticks have passed
  } cases[] = {
      {"a new marker comes and goes", "Dead.txt", "", true, true},
      {"an old marker is written again and deleted", "Dead.txt", kMarker, true, true},
      {"another file of that name is neither overwritten nor deleted", "Dead.txt", "precious", false,
       false},
      {"a name with a folder is not taken", "..\\Victim.txt", "", false, false},
      {"a name with a drive is not taken", "C:Victim.txt", "", false, false},
  };
  for (const Case& k : cases) {
    Device d({kCore});
    d.WriteConfig({{"TestPath", {"\\Roavel\\"}},
                   {"TestDeadFileName", {k.name}},
                   {"TestDeadTime_FromStart", {"5"}}});
    const std::string file = d.Install("Dead.txt");
    if (!k.before.empty()) test::WriteHostFile(file, k.before);
    // Lies one folder above the install folder, where "..\Victim.txt" would lead from TestPath. It
    // must come through every case unchanged.
    test::WriteHostFile(d.root() + "/Victim.txt", "victim");
    Context ctx;
    ASSERT_EQ(NavCore_ReadConfig(ctx.s()), 1);
    const bool isMarker = fs::exists(file) && test::ReadHostFile(file) == kMarker;
    EXPECT_EQ(isMarker, k.written) << k.what;
    const bool there = fs::exists(file);
    // The tick count is set by hand instead of waiting. With a time of 5, tick 5 is still too
    // early and tick 6 is the first that deletes.
    NavCore_Store(ctx.c->state->timerTicks, 5);
    NavCore_DeleteTestMarker(ctx.c);
    EXPECT_EQ(fs::exists(file), there) << k.what << ": not before the time has passed";
    NavCore_Store(ctx.c->state->timerTicks, 6);
    NavCore_DeleteTestMarker(ctx.c);
    // A plain name has its time reset to -1 once it has passed, even where the file was no marker
    // and stays. A refused name leaves the 5 from the key untouched.
    EXPECT_EQ(ctx.c->state->testDeadTime, k.name.find_first_of("\\:") == std::string::npos ? -1 : 5)
        << k.what;
    if (k.deleted) {
      EXPECT_FALSE(fs::exists(file)) << k.what;
    } else if (!k.before.empty()) {
      EXPECT_EQ(test::ReadHostFile(file), k.before) << k.what;
    }
    EXPECT_EQ(test::ReadHostFile(d.root() + "/Victim.txt"), "victim") << k.what;
  }
}

TEST(HostConfig, TheWakeUpProgramIsInstalledOnceAndRegisteredForTheWakeUp) {
  Device d({kCore});
  d.WriteConfig({});
  test::WriteHostFile(d.Install("RoavelWakeUp.exe"), "wake up");
  {
    // The block ends the first start completely before the second one below.
    Context ctx;
    ASSERT_EQ(NavCore_ReadConfig(ctx.s()), 1);
  }
  EXPECT_EQ(test::ReadHostFile(d.root() + "/Windows/RoavelWakeUp.exe"), "wake up");
  EXPECT_EQ(test::ReadHostFile(d.root() + "/Windows/RunAppAtEvent.txt"), "11,\\Windows\\RoavelWakeUp.exe\n");
  // A newer program in the install folder does not replace the installed one.
  test::WriteHostFile(d.Install("RoavelWakeUp.exe"), "newer");
  // Removed so that a second registration would show up as a new file.
  fs::remove(d.root() + "/Windows/RunAppAtEvent.txt");
  {
    Context ctx;
    ASSERT_EQ(NavCore_ReadConfig(ctx.s()), 1);
  }
  EXPECT_EQ(test::ReadHostFile(d.root() + "/Windows/RoavelWakeUp.exe"), "wake up");
  EXPECT_FALSE(fs::exists(d.root() + "/Windows/RunAppAtEvent.txt")) << "registered only with the copy";
}

TEST(HostConfig, AKeyLineIsWrittenIntoTheHostProgramsFile) {
  Device d({kCore});
  d.WriteConfig({{"TOPMOST", {"0"}}, {"StartScale", {"1"}}});
  Context ctx;
  ASSERT_NE(ctx.c, nullptr);
  EXPECT_EQ(NavCore_WriteHostCfgLine("TOPMOST", "TOPMOST,-4,"), 1);
  // The old TOPMOST line is dropped and the new one goes to the end, after StartScale; the heading
  // line stays first.
  EXPECT_EQ(test::ReadHostFile(d.Install(ProgramName() + ".cfg")),
            "// Roavel \r\nStartScale,1,\r\nTOPMOST,-4,\r\n");
  // A line break inside the text would add a second key, here ExecPath, so the call refuses it
  // with 0. A null key gives -1 instead.
  EXPECT_EQ(NavCore_WriteHostCfgLine("TOPMOST", "TOPMOST,1,\r\nExecPath,\\x\\,"), 0);
  EXPECT_EQ(NavCore_WriteHostCfgLine(nullptr, "x,"), -1);
  EXPECT_EQ(NavCore_HostFile(ctx.c, "cfg"), "\\Roavel\\" + ProgramName() + ".cfg");
}

}  // namespace
