// The traffic-message library is bound from the install folder only: a
// library of that name in a search folder is never loaded in its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "panel/base/panel.h"
#include "panel/base/traffic.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"

namespace {

namespace fs = std::filesystem;

std::string ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

TEST(PanelTraffic, TheLibraryIsBoundFromTheInstallFolderOnly) {
  const std::string standIn = std::string(ROAVEL_TMC_STAND_IN);
  ASSERT_TRUE(fs::exists(standIn));
  test::DeviceRoot root;
  const std::string search = root.Host("search");
  const std::string install = root.Host("install");
  fs::create_directories(search);
  fs::create_directories(install);
  fs::copy_file(standIn, search + "/Roavel_Tmc.so");
  Platform_AddLibraryFolder(search.c_str());
  {
    PanelTraffic traffic{};
    Traffic_Bind(&traffic);
    EXPECT_EQ(traffic.module, nullptr);  // only in a search folder: not loaded
    EXPECT_EQ(traffic.tick, -1);
  }
  fs::copy_file(standIn, install + "/Roavel_Tmc.so");
  Platform_Mount(u"\\Roavel", install.c_str());
  {
    PanelTraffic traffic{};
    Traffic_Bind(&traffic);
    EXPECT_NE(traffic.module, nullptr);
    EXPECT_NE(traffic.offLineNow, nullptr);
    Traffic_Release(&traffic);
    EXPECT_EQ(traffic.module, nullptr);
  }
  EXPECT_EQ(Panel_LoadInstallLibrary(u"..\\Roavel_Tmc.dll"), nullptr);
  Platform_Mount(u"\\Roavel", ProgramFolder().c_str());
}

}  // namespace
