// The loading splash through the value-window library as built: shown by
// the view setup, stepped, taken down by the first run on the worker and
// the library let go at exit; its skin from the loading package or from
// loose files, and an install folder with no room for the package's name.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "shell/display/splash.h"
#include "shell/events/nav_events.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/skin_pictures.h"
#include "tools/lib/pkg_writer.h"
#include "windows/show_value/show_value_window.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;

constexpr char kShowValue[] = "RoavelShowValue_A_Dll";

// The splash's members: a ground, ten cells over 0 .. 100.
std::vector<std::pair<std::string, std::string>> SplashMembers() {
  auto members = test::TenCellPictures(kSplashLayout);
  members.emplace_back(std::string(kSplashLayout) + ".T",
                       tools::LevelLayoutFileText(test::TenCellLayout("loading", 200, 200)));
  return members;
}

// The loading package of a folder, with or without the splash.
void WriteLoadingPackage(const std::string& folder, bool withSplash) {
  tools::PkgWriter package;
  package.Add("RoavelKB.T", "keyboard");
  if (withSplash)
    for (const auto& [name, bytes] : SplashMembers()) package.Add(name, bytes);
  package.Save(folder + "/ROAVEL_LOAD_A.PKG");
}

void WriteLooseSplash(const std::string& folder) {
  for (const auto& [name, bytes] : SplashMembers()) test::WriteHostFile(folder + "/" + name, bytes);
}

float LitValue(const ShowValueParams& p) { return p.record ? p.record->params.value : -1.0f; }

class Splash : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(Splash, ShowsFromTheViewSetupStepsAndGoesAtTheFirstRunAndTheLibraryAtExit) {
  Device d({kCore, kShell, kShowValue});
  d.WriteConfig({{"CodePage", {"936", "86001"}}});
  d.LinkMap(DemoCityPackage());
  WriteLoadingPackage(d.Install(), true);
  HostWindows windows;
  windows.PaintWith(StaticPaint);
  NavCoreContext* c = NavCore_CreateContext();
  ASSERT_NE(c, nullptr);
  NavCore_Start(c->holder, u"Roavel", nullptr);
  NavCore_SetupView(c->holder, windows.main(), windows.map(), windows.guide(), u"\\Roavel\\", 936, 86001, 0);
  ShowValueParams* p = &c->settings->splash;
  ASSERT_NE(c->splash, nullptr) << "the library bound";
  const HWND window = p->window;
  ASSERT_TRUE(IsWindowVisible(window)) << "shown by the view setup";
  EXPECT_STREQ(p->skinFolder, "\\Roavel\\ROAVEL_LOAD_A.PKG,");
  EXPECT_STREQ(p->layout, kSplashLayout);
  EXPECT_EQ(p->minimum, 0.0f);
  EXPECT_EQ(p->maximum, 100.0f) << "the layout's last section";
  EXPECT_EQ(p->step, 10.0f) << "over its ten cells";

  // The steps, here on this thread while the clock stands (the voice
  // thread's every 600 ms, which a start this quick may never reach).
  struct Step {
    const char* what;
    float before, lit, after;
  } steps[] = {
      {"the first step shows the minimum", 0.0f, 0.0f, 2.5f},
      {"a quarter of the step each time", 2.5f, 2.5f, 5.0f},
      {"at the maximum it stays", 100.0f, 100.0f, 102.5f},
      {"past the maximum it starts again at the minimum", 102.5f, 0.0f, 2.5f},
  };
  // The voice thread, started by the view setup, is held at its first wait.
  windows.Hold();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    p->value = s.before;
    p->direction = 0;
    NavCore_SplashStep(c, p);
    EXPECT_EQ(LitValue(*p), s.lit);
    EXPECT_EQ(p->record->params.direction, 1);
    EXPECT_EQ(p->value, s.after);
  }

  // The first run (on the worker) takes it down through its own thread.
  ASSERT_GE(windows.RunUntil([&] { return NavCore_Running(c); }, 5000), 0);
  windows.RunUntil([&] { return !IsWindow(window); }, 1000);
  EXPECT_FALSE(IsWindow(window)) << "gone once the navigator runs";
  EXPECT_EQ(NavCore_Exit(c), 1);
  EXPECT_EQ(GetModuleHandleW(u"RoavelShowValue_A_Dll"), nullptr) << "unloaded at exit";
}

TEST_F(Splash, ComesFromThePackageElseLooseFilesAndNeverWritesPastItsSkinField) {
  Device d({kCore, kShell, kShowValue});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;  // no loading package yet: no splash at the start
  ASSERT_GE(s.readyMs, 0);
  ASSERT_NE(s.c->splash, nullptr);
  EXPECT_EQ(s.c->settings->splash.window, nullptr);
  char* installDir = s.shared()->catalog->installDir;
  const std::string kept = installDir;
  // 46 characters: the folder fits the 64-byte field, the package after it not.
  const std::string longFolder = "\\Roavel\\" + std::string(37, 'f') + "\\";
  fs::create_directories(d.Install(std::string(37, 'f')));
  WriteLooseSplash(d.Install(std::string(37, 'f')));
  struct Case {
    const char* what;
    std::string folder;
    bool package, packageHasSplash, loose;
    const char* skin;  // null: no window
  } cases[] = {
      {"from the loading package", "\\Roavel\\", true, true, false, "\\Roavel\\ROAVEL_LOAD_A.PKG,"},
      {"a package without it: loose files", "\\Roavel\\", true, false, true, "\\Roavel\\"},
      {"no package: loose files", "\\Roavel\\", false, false, true, "\\Roavel\\"},
      {"neither: no splash", "\\Roavel\\", false, false, false, nullptr},
      {"no room for the package name: loose files", longFolder, false, false, true, longFolder.c_str()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove(d.Install("ROAVEL_LOAD_A.PKG"));
    for (const auto& [name, bytes] : SplashMembers()) fs::remove(d.Install(name));
    if (k.package) WriteLoadingPackage(d.Install(), k.packageHasSplash);
    if (k.loose) WriteLooseSplash(d.Install());
    ASSERT_LT(k.folder.size(), sizeof s.shared()->catalog->installDir);
    std::strcpy(installDir, k.folder.c_str());
    NavCore_Splash(s.c);
    ShowValueParams& p = s.c->settings->splash;
    if (!k.skin) {
      EXPECT_EQ(p.window, nullptr);
      EXPECT_EQ(p.record, nullptr);
      continue;
    }
    const HWND window = p.window;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_STREQ(p.skinFolder, k.skin);
    Splash_TakeDown(s.c);  // on its own thread: closed at once
    EXPECT_EQ(p.record, nullptr);
    EXPECT_FALSE(IsWindow(window));
  }
  std::strcpy(installDir, kept.c_str());
}

TEST_F(Splash, WithoutTheValueWindowLibraryItsParametersAreStillFilledAndNoWindowMade) {
  Device d({kCore, kShell});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  NavCore_Splash(s.c);
  const ShowValueParams& p = s.c->settings->splash;
  EXPECT_EQ(s.c->splash, nullptr);
  EXPECT_EQ(p.window, nullptr);
  EXPECT_STREQ(p.skinFolder, s.shared()->catalog->installDir) << "the install folder";
  EXPECT_STREQ(p.layout, kSplashLayout);
  EXPECT_EQ(p.maximum, 10.0f);
  EXPECT_EQ(p.step, 100.0f);
  EXPECT_EQ(p.direction, 1);
}

TEST_F(Splash, TheEndOfARoutesCalculationTakesTheSplashDown) {
  Device d({kCore, kPanel, kShowValue});
  d.WriteConfig({{"CodePage", {"936", "86001"}}});
  d.LinkMap(DemoCityPackage());
  WriteLoadingPackage(d.Install(), true);
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // The first run's splash gone, a splash up again (as while a route is
  // planned at the start).
  s.windows.RunFor(100);
  NavCore_Splash(s.c);
  const HWND window = s.c->settings->splash.window;
  ASSERT_TRUE(IsWindow(window));
  CallbackPair pair{kNavEventPairId, s.c};
  Guide_OnNaviEventHooked(&pair, NAVEV_PLAN_END, 0, 0);
  s.windows.RunFor(100);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(NavCore_Load(s.c->splashShown), 0);
  // A second end finds nothing to take down.
  Guide_OnNaviEventHooked(&pair, NAVEV_PLAN_END, 0, 0);
}

}  // namespace
