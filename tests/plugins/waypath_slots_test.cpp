// Waypath's slots, settings and presets against the tests' shell: the
// binding, the effect clock, the panel events' re-entry guard, and the
// prompt-distance presets kept in Waypath.cfg across a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "plugins/waypath/prompt_preset.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"

namespace {

using waypathtest::Rig;

intptr_t g_calls = 0;
// Answers with the number of the call, so each kept pointer tells when it was asked for: 1 for the
// first, 17 for the last.
intptr_t CountingService(int32_t, intptr_t) { return ++g_calls; }

TEST(WaypathBinding, OnlyCode4097KeepsTheServiceFunctionAndFetchesTheSeventeenPointers) {
  BusPluginHost host{};
  g_calls = 0;
  // The codes on both sides of the binding code are tried too, so a check for a range would fail
  // here.
  for (int32_t code : {0, 4096, 4098, 4104}) {
    EXPECT_EQ(BusPlugin_CallBusFunc(&host, code, &CountingService), 0);
    EXPECT_EQ(host.service, nullptr) << code;
  }
  EXPECT_EQ(BusPlugin_CallBusFunc(&host, kBusPluginBind, &CountingService), 0);
  EXPECT_EQ(g_calls, 17);
  EXPECT_EQ(BusPlugin_Kept(&host, SVC_GET_MAP_COUNT), 1) << "asked first";
  EXPECT_EQ(BusPlugin_Kept(&host, SVC_CONVERT_FIX), 17) << "asked last";
  EXPECT_EQ(BusPlugin_Kept(&host, SVC_PAGE_RECORD), 0) << "not one of the seventeen";
  BusPlugin_CallBusFunc(&host, kBusPluginBind, &CountingService);
  // The first binding used up 1 to 17, so 18 shows that the pointer was fetched again and not kept
  // from before.
  EXPECT_EQ(BusPlugin_Kept(&host, SVC_GET_MAP_COUNT), 18) << "a second 4097 binds again";
}

TEST(WaypathBinding, ButtonNamesCarryThePrefixAndAVCopyIsPassive) {
  struct Case {
    const char* name;
    const char* suffix;  // null: not a Waypath name
    bool passive;
  } cases[] = {
      {"BusWPE_OK", "E_OK", false},
      {"VBusWPE_OK", "E_OK", true},
      {"VVBusWPE_OK", nullptr, false},
      {"BusTF_Show", nullptr, false},
      {"BusW", nullptr, false},
      {"", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const Case& k : cases) {
    // Starts as true so that the expected false must have been written by the call.
    bool passive = true;
    const char* suffix = Waypath_ButtonSuffix(k.name, &passive);
    if (k.suffix) {
      ASSERT_NE(suffix, nullptr) << k.name;
      EXPECT_STREQ(suffix, k.suffix);
      EXPECT_EQ(passive, k.passive) << k.name;
    } else {
      EXPECT_EQ(suffix, nullptr) << (k.name ? k.name : "null");
    }
  }
}

TEST(WaypathSlots, TheEffectClockAddsEachPeriodAndReturnsToZeroAfterAMillionMs) {
  Rig rig;
  WaypathState* s = rig.state();
  ASSERT_NE(s, nullptr);
  Waypath_OnBusThread(30);
  Waypath_OnBusThread(30);
  EXPECT_EQ(s->clock.load(), 60u);
  EXPECT_EQ(s->lastPeriod.load(), 30u);
  // Set just under the mark: 999990 + 30 is 1000020, which is kept for one tick. The reset comes
  // on the tick that finds the clock past a million, so readers can meet values slightly above it.
  s->clock = 999990;
  Waypath_OnBusThread(30);
  EXPECT_EQ(s->clock.load(), 1000020u) << "passes the mark";
  Waypath_OnBusThread(30);
  EXPECT_EQ(s->clock.load(), 0u) << "the next tick returns to 0";
  Waypath_Close();
  EXPECT_EQ(Waypath_OnBusThread(30), 0) << "no state: nothing to tick";
  // Opened again so that the rig's destructor closes a running plug-in, as in the other tests.
  Waypath_Init();
}

TEST(WaypathSlots, ASecondPanelEventWhileOneRunsIsRefused) {
  Rig rig(600, 480);
  // A press whose flight paints the window; each paint tries another event.
  std::vector<int32_t> nested;
  // The hook runs inside the press below, so each of its calls arrives while the outer event has
  // not yet returned.
  rig.onPaint = [&] { nested.push_back(Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>("BusWPE_Add"), 0)); };
  rig.Button(1, "BusWP_Go^+2");
  OprtButton* flying = rig.Button(2, "Other^_1_X0_-200_Y0_0_");
  flying->enabled = -1;
  EXPECT_EQ(Waypath_OnOprtEvent(1, rig.ButtonId(1), 0), 1);
  // The count is asserted first, because without any paint the loop after it would pass and prove
  // nothing.
  ASSERT_EQ(nested.size(), 8u);
  for (int32_t r : nested) EXPECT_EQ(r, -1);
  EXPECT_EQ(rig.state()->adding, 0) << "the refused press did nothing";
  // The same event is accepted once the press has returned, so the guard is released at the end
  // and does not stay shut.
  EXPECT_EQ(Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>("BusWPE_Add"), 0), 1);
  EXPECT_EQ(rig.state()->adding, 1);
}

TEST(WaypathSlots, APageChangeWithinOnePageRunsNoEffect) {
  Rig rig;
  std::strcpy(rig.panel()->effectText, "!1_");
  // Both arguments carry the page in the upper 16 bits and a button in the lower ones. Here only
  // the button differs, 1 and 4 on page 5, so the effect text must stay for a real change of page.
  Waypath_OnOprtEvent(6, Rig::kPage << 16 | 1, Rig::kPage << 16 | 4);
  EXPECT_EQ(rig.paints, 0);
  EXPECT_STREQ(rig.panel()->effectText, "!1_");
  Waypath_OnOprtEvent(6, Rig::kPage << 16 | 1, (Rig::kPage + 1) << 16);
  EXPECT_EQ(rig.paints, 1) << "the new picture, painted once";
  EXPECT_STREQ(rig.panel()->effectText, "");
}

// ---- Presets ----

std::string ReadText(const std::string& path) { return test::ReadHostFile(path); }

TEST(WaypathPresets, AMilesPresetBelowOneSurvivesARestartAsWrittenDecimals) {
  Rig rig;
  EXPECT_EQ(Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>("BusWP_ZW_Dist_YF0.6_0.31_0.068_"), 0), 1);
  EXPECT_FLOAT_EQ(rig.tables[0][0][0], 0.6f);
  EXPECT_FLOAT_EQ(rig.tables[0][0][2], 0.068f);
  // The groups that the name leaves out are stored as zeros, which stand for rows not set.
  EXPECT_NE(ReadText(rig.ConfigFile()).find("BusWP_ZW_Dist_,YF0.6_0.31_0.068_H0_0_0_G0_0_0_"), std::string::npos)
      << ReadText(rig.ConfigFile());
  // The tables are put back to the defaults, so the values seen after the restart can only have
  // come from the file.
  std::memcpy(rig.tables, rig.defaults, sizeof rig.tables);
  rig.Restart();
  // Compared exactly, unlike above: the decimals in the file must give back the very same float.
  EXPECT_EQ(rig.tables[0][0][0], 0.6f);
  EXPECT_EQ(rig.tables[0][0][1], 0.31f);
  EXPECT_EQ(rig.tables[0][0][2], 0.068f);
  // Row 1 still holds 301; sending the stored zeros would have wiped it.
  EXPECT_EQ(rig.tables[0][1][0], rig.defaults[0][1][0]) << "a row stored as 0 is not sent";
}

TEST(WaypathPresets, APresetButtonIsCheckedWhileTheEngineHoldsItsThreeRows) {
  Rig rig;
  const char* name = "BusWP_ZW_Dist_YF0.6_0.31_0.068_H1.2_0.6_0.1_G0.3_0.2_0.05_";
  OprtButton* b = rig.Button(3, name);
  // The mark is worked out while the button is drawn, not when it is pressed, so a draw comes
  // before each check of it.
  Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
  EXPECT_EQ(b->checked, -1);
  Waypath_OnOprtEvent(1, rig.ButtonId(3), 0);
  Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
  EXPECT_EQ(b->checked, 1);
  rig.Restart();
  Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
  EXPECT_EQ(b->checked, 1) << "still held after a restart";
  // One cell of the nine moves from 0.2 to 0.25, and that is enough to lose the mark.
  rig.tables[0][6][1] = 0.25f;
  Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
  EXPECT_EQ(b->checked, -1);
  // A passive copy is neither run nor marked.
  OprtButton* copy = rig.Button(4, std::string("V") + name);
  // A value that the draw sets in neither case, so finding it again shows that the field was not
  // touched.
  copy->checked = 7;
  Waypath_OnDrawButtonHdc(nullptr, 1, copy, copy->command);
  EXPECT_EQ(copy->checked, 7);
}

TEST(WaypathPresets, DefRestoresTheDefaultsAndKeepsThemAcrossARestart) {
  Rig rig;
  // Sets rows 0 and 6 of the second table, whose defaults there begin with 600 and end with 206,
  // so 300 and 10 cannot be mistaken for them.
  Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>("BusWP_ZW_Dist_CF300_200_100_G50_30_10_"), 0);
  EXPECT_EQ(rig.tables[1][0][0], 300.0f);
  EXPECT_EQ(rig.tables[1][6][2], 10.0f);
  OprtButton* def = rig.Button(4, "BusWP_ZW_Dist_Def");
  Waypath_OnDrawButtonHdc(nullptr, 1, def, def->command);
  EXPECT_EQ(def->checked, -1);
  Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>("BusWP_ZW_Dist_Def"), 0);
  EXPECT_EQ(std::memcmp(rig.tables, rig.defaults, sizeof rig.tables), 0);
  Waypath_OnDrawButtonHdc(nullptr, 1, def, def->command);
  EXPECT_EQ(def->checked, 1);
  // Were the earlier CF preset still in the file, this restart would bring back its 300.
  rig.Restart();
  EXPECT_EQ(std::memcmp(rig.tables, rig.defaults, sizeof rig.tables), 0) << "the defaults were kept";
}

TEST(WaypathPresets, ValuesThatDoNotParseChangeNothing) {
  Rig rig;
  // In turn: an unknown unit letter, two numbers where three are needed, a letter for a number,
  // 1e40 beyond the range of a float, a NaN, and a text without its closing underscore.
  const char* values[] = {"XF1_2_3_", "YF1_2_", "YF1_x_3_", "YF1e40_2_3_", "YFnan_2_3_", "CH1_2_3"};
  for (const char* v : values) {
    PromptPreset p;
    EXPECT_FALSE(PromptPreset_Parse(v, &p)) << v;
    Waypath_OnOprtEvent(3, reinterpret_cast<intptr_t>((std::string("BusWP_ZW_Dist_") + v).c_str()), 0);
  }
  EXPECT_EQ(std::memcmp(rig.tables, rig.defaults, sizeof rig.tables), 0);
  // A refused preset is not saved either, so no settings file comes into being.
  EXPECT_FALSE(std::filesystem::exists(rig.ConfigFile()));
}

TEST(WaypathSettings, OnlyTheFirst2047BytesAreReadAndLinesAfterTheHeaderApplied) {
  Rig rig;
  std::string text = "// Roavel \r\nBusWP_ZW_Dist_,YF1_2_3_\r\n";
  // Pads the text to exactly 2047 bytes: the two lines take 37, then come 2009 spaces and a
  // newline. The CF line therefore starts at the first byte that is not read.
  text += std::string(2047 - text.size() - 1, ' ') + "\n";
  text += "BusWP_ZW_Dist_,CF7_8_9_\r\n";  // past the 2,047th byte
  test::WriteHostFile(rig.ConfigFile(), text);
  rig.Restart();
  EXPECT_EQ(rig.tables[0][0][0], 1.0f);
  EXPECT_EQ(rig.tables[1][0][0], rig.defaults[1][0][0]);
  // A header alone, and lines of other keys, change nothing.
  test::WriteHostFile(rig.ConfigFile(), "BusWP_ZW_Dist_,CF7_8_9_\r\nBusTF_ZW_Dist_,CF7_8_9_\r\n");
  // Clears the 1, 2, 3 left by the first half. In the new file the CF line stands first and is
  // passed over as the header, and the second line has another prefix.
  std::memcpy(rig.tables, rig.defaults, sizeof rig.tables);
  rig.Restart();
  EXPECT_EQ(std::memcmp(rig.tables, rig.defaults, sizeof rig.tables), 0);
}

}  // namespace
