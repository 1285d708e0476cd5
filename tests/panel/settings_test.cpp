// The panel's settings files: keys and their fields, the user copy over the
// skin's file, the writer's round trip and the values from data that must
// not become paths or break a line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/view/map_mode.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

// Reads the user copy straight from the host's disk, past the panel's own reader, so that a test
// can check the saved text itself.
std::string ReadUserCopy(const PanelRig& rig) {
  return test::ReadHostFile(rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
}

TEST(PanelSettings, TheUserCopyWinsOverTheSkinsFile) {
  PanelRig rig;
  // The two files disagree on T_diff: 0 in the skin's file, 8 in the user copy. The 8 read below
  // therefore has to come from the user copy.
  rig.skin.Add("RoavelOprt_Cfg.Cfg", tools::CfgText({{"T_diff", {"0"}}, {"hour12", {"0"}}}));
  rig.WriteSkin();
  std::filesystem::create_directories(rig.Host("User/Skin"));
  test::WriteHostFile(rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"),
                      tools::CfgText({{"T_diff", {"8"}}}));
  ASSERT_TRUE(rig.Load());
  EXPECT_FLOAT_EQ(rig.shared()->timeZoneHours, 8.0f);
  EXPECT_EQ(rig.shared()->hour12, 0);
}

TEST(PanelSettings, KeysSetTheirFields) {
  PanelRig rig;
  // Values at the edges of what a key takes: a flag above 1, an empty second field, a limit that
  // is too high, a colour with an empty part and a negative sound. Unknown_Key and Start_Page_9
  // have no expectation of their own, but the load must succeed with them in the file.
  rig.skin.Add("RoavelOprt_Cfg.Cfg",
               tools::CfgText({{"hour12", {"5"}},
                               {"Start_Page_2", {"7", ""}},
                               {"Start_Page_9", {"7", "3"}},
                               {"Map_IXY_North_3D_ZWL", {"120", "300"}},
                               {"Map_IXY_North_3D_XYZ", {"1", "1"}},
                               {"Limit_City_ZoomOut", {"99"}},
                               {"RemoteCtlSelColor", {"255", "0", ""}},
                               {"AutoZoom_Wait_Times", {"0"}},
                               {"ShowTx3_12_13", {"1"}},
                               {"OprtBtnSnd", {"-1"}},
                               {"NightTimeStart", {"20.0"}},
                               {"Unknown_Key", {"1"}}}));
  rig.WriteSkin();
  // Switched on before the load, so that the 0 expected below shows the effect of a waiting time
  // of 0.
  rig.core()->settings->autoZoom = 1;
  ASSERT_TRUE(rig.Load());
  OprtShared* s = rig.shared();
  // Any value but 0 would do for a flag: the 5 in the file is stored as 1.
  EXPECT_EQ(s->hour12, 1);
  EXPECT_EQ(s->startPages[2], 7);
  // The empty second field of Start_Page_2 gives button 0 and does not cost the key its page, 7.
  EXPECT_EQ(s->startButtons[2], 0);
  // The table holds two entries for each view, so an entry's index is the view times two plus the
  // pair.
  EXPECT_EQ(s->carPointTable[OPRT_CAR_NORTH_3D * 2 + kOprtCarPairJunction].x, 120);
  EXPECT_EQ(s->carPointTable[OPRT_CAR_NORTH_3D * 2 + kOprtCarPairJunction].y, 300);
  // This entry stays at 5 * 480 / 6 = 400; the 1 given by the key ending in XYZ must not show up
  // here.
  EXPECT_EQ(s->carPointTable[OPRT_CAR_NORTH_3D * 2 + kOprtCarPairNormal].y, 5 * 480 / 6);
  // The 99 from the file is cut to the upper bound, 20.
  EXPECT_FLOAT_EQ(rig.core()->catalog->scaleLimit, 20.0f);
  // With one of its three parts empty the colour is not put together from the other two: the field
  // holds -1.
  EXPECT_EQ(s->pageTable->focusFrameColour, static_cast<COLORREF>(-1));
  EXPECT_EQ(rig.core()->settings->autoZoomWait, 0);
  EXPECT_EQ(rig.core()->settings->autoZoom, 0);
  // The one key ShowTx3_12_13 switches two layers, 312 and 313.
  EXPECT_EQ(Seen().layers[312], 1);
  EXPECT_EQ(Seen().layers[313], 1);
  EXPECT_EQ(s->buttonSound, -1);
  EXPECT_FLOAT_EQ(Panel()->settings->nightStart, 20.0f);
}

// The -10000 lies far outside the hours of any time zone, so a reader of the field can tell "no
// key" from a real zone, 0 included.
TEST(PanelSettings, TheTimeZoneStaysUnsetUntilItsKeyIsRead) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  EXPECT_FLOAT_EQ(rig.shared()->timeZoneHours, -10000.0f);
}

TEST(PanelSettings, WrittenKeysReadBackAndKeepOneLineEach) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  // The writer takes the key apart from the whole line, and T_diff is written twice with another
  // key between. The second line has to replace the first one: 5.75 must be gone from the text and
  // -3.5 read back.
  ASSERT_EQ(rig.ops()->Oprt_WriteCfgKey("T_diff", "T_diff,5.75,,,"), 1);
  ASSERT_EQ(rig.ops()->Oprt_WriteCfgKey("hour12", "hour12,1,,,"), 1);
  ASSERT_EQ(rig.ops()->Oprt_WriteCfgKey("T_diff", "T_diff,-3.5,,,"), 1);
  // Several keys go out in one call; keys[i] belongs to lines[i], so both arrays keep the same
  // order and length.
  const char* keys[] = {"OnOverSpeed", "Start_Page_1"};
  const char* lines[] = {"OnOverSpeed,0,,,", "Start_Page_1,9,2,,"};
  ASSERT_EQ(rig.ops()->Oprt_WriteCfgKeys(2, keys, lines), 1);
  const std::string text = ReadUserCopy(rig);
  // A reverse search that may start at position 0 only is a test for a prefix: the file opens with
  // its comment line.
  EXPECT_EQ(text.rfind("// Roavel ", 0), 0u);
  EXPECT_EQ(text.find("T_diff,5.75"), std::string::npos);
  // The panel is unloaded and loaded again so that the values checked next make the whole trip
  // through the saved file.
  rig.Unload();
  ASSERT_TRUE(rig.Load());
  EXPECT_FLOAT_EQ(rig.shared()->timeZoneHours, -3.5f);
  EXPECT_EQ(rig.shared()->hour12, 1);
  EXPECT_EQ(rig.shared()->onOverSpeed, 0);
  EXPECT_EQ(rig.shared()->startPages[1], 9);
  EXPECT_EQ(rig.shared()->startButtons[1], 2);
}

// The destination's name stands as one value of its settings line: line
// breaks and commas from the name never make lines or fields of their own.
TEST(PanelSettings, TheDestinationNameIsSavedWithoutBreaksOrCommas) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Seen().destinationAnswer = 0;  // saved whether or not the core takes the point
  // The name carries a forged T_diff line. Without its two line break characters and five commas
  // it becomes BadNameT_diff9, one value.
  rig.ops()->Oprt_SetDestName(112.3f, 30.0f, "Bad,Name\r\nT_diff,9,,,");
  const std::string text = ReadUserCopy(rig);
  EXPECT_NE(text.find("DSTNAME,BadNameT_diff9,,,,,"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nT_diff"), std::string::npos);
  rig.Unload();
  ASSERT_TRUE(rig.Load());
  // Had the forged line been read as a setting, the time zone would now be 9.
  EXPECT_FLOAT_EQ(rig.shared()->timeZoneHours, -10000.0f);
  EXPECT_STREQ(rig.shared()->pageTable->tail.routePoints[1].name, "BadNameT_diff9");
}

// The skin choice and the announcer are folder names from a file: only a
// plain name becomes part of a path.
TEST(PanelSettings, FolderNamesFromFilesArePlainNamesOnly) {
  // The folder expected for each value of Oprt_Ext_Name. A plain name is taken with or without its
  // closing backslash and ends in one; a value with a parent step, a slash or a colon, or an empty
  // one, leaves "Skin\\".
  struct Case {
    const char* value;
    const char* skinFolder;
  } cases[] = {{"Night\\", "Night\\"},      {"Night", "Night\\"},  {"..\\..\\etc\\", "Skin\\"},
               {"a/b", "Skin\\"},           {"C:evil", "Skin\\"}, {"", "Skin\\"}};
  for (const Case& c : cases) {
    // A new rig for each value, so that a folder accepted in one pass cannot pass for the result
    // of the next.
    PanelRig rig;
    rig.WriteSkin();
    test::WriteHostFile(rig.Host("User/RoavelOprt_Skin.cfg"),
                        tools::CfgText({{"Oprt_Ext_Name", {c.value}}}));
    ASSERT_TRUE(rig.Load(false));
    rig.ops()->Oprt_LoadUserCfg();
    EXPECT_STREQ(rig.core()->draw->skinFolder, c.skinFolder) << c.value;
  }
  PanelRig rig;
  rig.skin.Add("RoavelOprt_Cfg.Cfg", tools::CfgText({{"Announcer", {"..\\x"}}}));
  rig.WriteSkin();
  // Set before the load: a refused announcer must leave the earlier folder alone, not empty it.
  std::strcpy(rig.core()->settings->voiceFolder, "kept");
  ASSERT_TRUE(rig.Load());
  EXPECT_STREQ(rig.core()->settings->voiceFolder, "kept");
}

}  // namespace
