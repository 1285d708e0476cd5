// The simulated drive through the real extract (../shared/data/osm), as
// roavel_drive drives it with a voice package: the route from the km0
// roundabout across Escaldes passes four roundabouts (one of them a ring
// the map tags junction=yes), turns and ends at a destination. What the
// guidance says is held against what a driver needs: each roundabout said
// as a roundabout with its exit number before the exit, no maneuver told
// once the car is at it (the arrival aside), no maneuver told twice within
// its stage's reach, the arrival kept on the panel's line, and the car
// driven on to the destination after the arrival is told.
//
// Skipped when the extract is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/guide/prompt_schedule.h"
#include "core/map/map_geo.h"
#include "core/nav/simulation.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tests/support/test_support.h"
#include "tests/tools/osm_reference.h"
#include "tools/drive/drive_session.h"
#include "tools/guide/guide_drive.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/voice_table.h"
#include "tools/lib/wave_file.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"

namespace {

using osmref::kExtract;

constexpr int32_t kRoundabout = 9;

// A voice package of short synthetic clips, every name of the English
// table (the roundabout exits among them).
void WriteVoice(const std::string& file) {
  tools::PkgWriter voice;
  voice.SetHeaderText("voice");
  for (const tools::VoiceClipText& c : tools::VoiceTable(tools::VoiceLanguage::English, false)) {
    tools::PcmSamples s{1, 22050, 16, std::string(200 * 2, '\x10')};
    voice.Add(c.name + ".wav", tools::VoiceClip_File(s, c.name, "test"));
  }
  voice.Save(file);
}

bool Has(const std::string& clips, const std::string& name) {
  return ("`" + clips).find("`" + name + "`") != std::string::npos;
}

// One telling of a maneuver: a prompt about it, or the "then ..." of the
// prompt about the maneuver before it.
struct Told {
  size_t prompt;
  float metres;
  float stageMetres;  // the distance of the stage it was said at; 0 for a "then"
};

TEST(AndorraDrive, RoundaboutsAreSaidWithTheirExitsAndNoManeuverIsToldTwiceInABreath) {
  if (!std::filesystem::exists(kExtract)) GTEST_SKIP() << kExtract << " is missing";
  test::DeviceRoot root;
  const std::string maps = root.Host("maps");
  std::filesystem::create_directories(maps + "/eng");
  mapmake::CompileOptions c;
  c.input = kExtract;
  c.output = maps + "/ROAVEL_MAP_A_2.PKG";
  c.codePage = 1252;
  c.pinyin = false;
  mapmake::CompileOsm(c);
  WriteVoice(maps + "/eng/ROAVEL_SND.PKG");

  drive::Options o;
  o.session.dataFolder = maps;
  o.session.fonts = false;
  o.session.width = 320;
  o.session.height = 200;
  o.savePictures = false;
  o.quiet = true;
  o.speedStep = 8;
  o.voiceFolder = maps + "/eng";
  render::MapSession session(o.session);
  render::ViewSettings view;
  view.centre = render::CentreKind::kLonLat;
  view.x = 1.5343;
  view.y = 42.5076;
  view.widthMetres = 600;
  session.SetView(view);
  drive::Driver driver(o, session, root.Host("frames"));
  driver.Bind();
  MapHandle map = session.View()->mapCell;
  float fx, fy, tx, ty;
  ASSERT_TRUE(Map_LonLatToMap(map, &fx, &fy, 1.5343f, 42.5076f));
  ASSERT_TRUE(Map_LonLatToMap(map, &tx, &ty, 1.5650f, 42.5270f));
  driver.Plan(fx, fy, tx, ty);
  NavContext* nav = driver.Nav();
  const RouteResult& leg = nav->route->legs[0];

  // The roundabouts of the route and the exit each is left by, as the
  // guidance counts them (roavel_guide --maneuvers).
  std::map<int32_t, int32_t> exitOf;  // entry step -> exits counted
  int32_t entry = -1;
  for (const guidedrive::RouteManeuver& m : guidedrive::RouteManeuvers(leg, map)) {
    if (m.roadKind == kRoundabout) entry = m.step;
    if (m.roadKind == -kRoundabout && entry >= 0) exitOf[entry] = m.turnClass;
  }
  EXPECT_EQ(exitOf.size(), 4u) << "km0, two on the CG-1 and the ring tagged junction=yes";
  for (const auto& [step, exits] : exitOf) EXPECT_GE(exits, 1) << "exits counted at " << step;

  driver.Start();
  std::vector<std::string> lines;
  float longestMove = 0;  // metres between two steps' car points
  MapPointF car = nav->view->carPoint;
  // Every position followed: each step waits for the frame before it.
  for (int i = 0; i < 20000; ++i) {
    driver.Settle();
    const bool going = driver.Step();
    const MapPointF now = nav->view->carPoint;
    longestMove = std::max(longestMove, Geo_MapUnitsToMetres(map, std::hypot(now.x - car.x, now.y - car.y)));
    car = now;
    if (!going) break;
    lines.push_back(driver.Line());
  }
  // The car drives on to the destination after its arrival is told and
  // stops there: no jump onto it, none short of it.
  EXPECT_LE(longestMove, 2 * kSimMaxAdvance);
  const MapPointF end = leg.points[leg.pointCount - 1];
  EXPECT_LT(Geo_MapUnitsToMetres(map, std::hypot(car.x - end.x, car.y - end.y)), 1.0f);
  ASSERT_EQ(std::atomic_ref<int32_t>(nav->settings->simulation).load(), kSimOff) << "arrived";
  ASSERT_EQ(driver.Events(NAVEV_SIM_ARRIVED), 1);
  // The arrival stays on the panel's line after the drive is over (the
  // lines of the way there never say it).
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_NE(line.rfind("Arrived", 0), 0u) << line;
  EXPECT_EQ(driver.Line().rfind("Arrived at the destination", 0), 0u) << driver.Line();
  EXPECT_NE(driver.Line().find("0 m to go"), std::string::npos) << driver.Line();

  const std::vector<drive::Said>& said = driver.Prompts();
  ASSERT_GE(said.size(), 8u);
  std::string heard;
  for (const drive::Said& s : said) {
    heard += s.clips + " | ";
    std::printf("%5.0f m  stage %2d  %s\n", s.metres, s.stage, s.clips.c_str());
  }
  SCOPED_TRACE(heard);

  // Each roundabout is said as one, with its exit by number, before the car
  // leaves it; never as a turn.
  for (const auto& [step, exits] : exitOf) {
    const std::string exitClip = "zw" + std::to_string(exits) + "th9";
    bool withExit = false;
    for (const drive::Said& s : said) {
      if (s.code != NAVEV_ANNOUNCE || s.step != step) continue;
      EXPECT_TRUE(Has(s.clips, "UpRoad9")) << "the roundabout at step " << step << ": " << s.clips;
      EXPECT_FALSE(Has(s.clips, "zw1") || Has(s.clips, "zw3")) << s.clips;
      withExit |= Has(s.clips, exitClip);
    }
    EXPECT_TRUE(withExit) << "the roundabout at step " << step << " said with " << exitClip;
  }

  // No maneuver is told at 0 m (the car at it once the prompt is said);
  // only the arrival is said there, last.
  for (size_t k = 0; k < said.size(); ++k) {
    const drive::Said& s = said[k];
    const bool arrival = s.code == NAVEV_LEG_END_REACHED && k + 1 == said.size();
    if (!arrival) {
      EXPECT_GT(s.metres, 0) << k << ": " << s.clips;
    }
  }
  EXPECT_EQ(said.back().code, NAVEV_LEG_END_REACHED);
  EXPECT_EQ(said.back().clips, "zw000`") << "the arrival is said last";

  // A maneuver told again at a stage was last told (as itself or as the
  // "then" of the maneuver before) at least one and a half times that
  // stage's distance ahead, so never within half a stage's distance.
  std::map<int32_t, std::vector<Told>> told;
  for (size_t k = 0; k + 1 < said.size(); ++k) {
    const drive::Said& s = said[k];
    if (s.step < 0) continue;
    told[s.step].push_back({k, s.metres, s.stageMetres});
    if (s.thenStep >= 0) told[s.thenStep].push_back({k, s.thenMetres, 0});
  }
  int32_t again = 0;
  for (const auto& [step, list] : told)
    for (size_t i = 1; i < list.size(); ++i) {
      const Told& before = list[i - 1];
      const Told& now = list[i];
      if (now.stageMetres <= 0) continue;
      ++again;
      EXPECT_GE(before.metres, guide::kStageCoverFactor * now.stageMetres)
          << "step " << step << ": told at " << before.metres << " m and again at " << now.metres
          << " m, its stage at " << now.stageMetres << " m (prompts " << before.prompt << ", "
          << now.prompt << ")";
      EXPECT_GE(before.metres - now.metres, now.stageMetres / 2) << "step " << step;
    }
  EXPECT_GE(again, 4) << "maneuvers told at more than one stage";
}

}  // namespace
