// The city bar over a map compiled by roavel_mapc: the region name of the
// current map's catalogue record, as the compiler wrote it from the
// extract's places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/pkg.h"
#include "panel/base/panel.h"
#include "panel/indicators/bar_set.h"
#include "tests/panel/panel_rig.h"

namespace {

using paneltest::PanelRig;

// A small extract: a town and the city beside it, and a road.
constexpr char kExtract[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n"
    "<node id=\"1\" version=\"1\" lat=\"42.50\" lon=\"1.50\"/>\n"
    "<node id=\"2\" version=\"1\" lat=\"42.51\" lon=\"1.52\"/>\n"
    "<node id=\"3\" version=\"1\" lat=\"42.505\" lon=\"1.51\"><tag k=\"place\" v=\"town\"/>"
    "<tag k=\"name\" v=\"Escaldes-Engordany\"/><tag k=\"population\" v=\"14000\"/></node>\n"
    "<node id=\"4\" version=\"1\" lat=\"42.506\" lon=\"1.505\"><tag k=\"place\" v=\"city\"/>"
    "<tag k=\"name\" v=\"Sant Julià de Lòria\"/></node>\n"
    "<way id=\"10\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/>"
    "<tag k=\"highway\" v=\"primary\"/><tag k=\"name\" v=\"Avinguda\"/></way>\n"
    "</osm>\n";

std::string Command(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The first record of the "GisBase" member of the package at the device
// root.
std::string FirstRecord() {
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, "\\ROAVEL_MAP_A_2.PKG,GisBase", "rb");
  if (!a || a->current < 0) {
    kit::Pkg_Close(a);
    return {};
  }
  std::vector<char> record(216);
  const int32_t got = kit::Pkg_Read(a, nullptr, -1, record.data(), static_cast<int32_t>(record.size()));
  kit::Pkg_Close(a);
  return got == 216 ? std::string(record.data(), record.size()) : std::string();
}

TEST(PanelCityBar, ShowsTheRegionNameTheCompilerGaveTheCurrentMap) {
  const struct {
    const char* codePage;
    std::string city;
  } cases[] = {{"936",
                "Sant Juli\xA8\xA4 de"},  // GBK: à and ò take two bytes; cut at the word
               {"1252", "Sant Juli\xE0 de L\xF2ria"}};
  for (const auto& c : cases) {
    PanelRig rig;
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    test::WriteHostFile(rig.Host("x.osm"), kExtract);
    const std::string line = "'" + Command("roavel_mapc") + "' -q --no-places --no-pinyin --code-page " +
                             c.codePage + " '" + rig.Host("x.osm") + "' '" + rig.Host("ROAVEL_MAP_A_2.PKG") +
                             "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    const std::string record = FirstRecord();
    ASSERT_EQ(record.size(), 216u);
    rig.SetBaseRecord(record);
    Oprt_UpdateBars();
    EXPECT_EQ(std::string(Bars_Role(BAR_CITY)->text), c.city) << c.codePage;
    EXPECT_EQ(record.substr(63, c.city.size() + 1), c.city + '\0') << "the region name at byte 63";
  }
}

}  // namespace
