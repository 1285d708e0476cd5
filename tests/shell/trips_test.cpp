// Trips and tours: "MidP" way points read from a tour (at most 500, finite
// and in range, from a file of bounded size), the trip path opened by its
// ending without regard to case, an unknown ending that shows nothing, and
// a tour written from a real way of the Andorra extract followed as a route.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "dialogs/msgdlg_api.h"
#include "platform/platform.h"
#include "shell/places/trips.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/osm_reader.h"

namespace {

using namespace shelltest;

typedef void (*AnswerFn)(int32_t result, int32_t item, int32_t data, const char* tripPath);

// The fake message dialogs' answer to the next question.
AnswerFn FakeDialogsAnswer() {
  return reinterpret_cast<AnswerFn>(GetProcAddress(GetModuleHandleW(u"RoavelMsgDlg_A_Dll"), "FakeDialogs_Answer"));
}

class ShellTrips : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

std::string MidP(double lon, double lat) {
  char line[96];
  std::snprintf(line, sizeof line, "MidP,%.6f,%.6f,\r\n", lon, lat);
  return line;
}

struct ParseCase {
  const char* name;
  std::string text;
  int32_t count;
};

TEST_F(ShellTrips, WayPointsAreFiniteInRangeAndAtMostFiveHundred) {
  std::string many;
  for (int i = 0; i < 600; ++i) many += MidP(1.5 + i * 1e-4, 42.5);
  const ParseCase cases[] = {
      {"600 lines use the first 500", many, kTourMaxPoints},
      {"a line with only a longitude is skipped", "MidP,1.5,\nMidP,1.5,42.5,\n", 1},
      {"NaN and infinity are skipped", "MidP,nan,42.5,\nMidP,1.5,inf,\nMidP,1.5,42.5,\n", 1},
      {"out of range is skipped", "MidP,181,42.5,\nMidP,1.5,-91,\nMidP,1e40,1,\nMidP,-180,90,\n", 1},
      {"other lines are ignored", "Name,x,\nXMidP,1,2,\nMidPoint,1,2,\n\n", 0},
      {"a number with trailing text is not a number", "MidP,1.5x,42.5,\n", 0},
      {"LF and CR LF lines, no final line break", "MidP,1,2,\r\nMidP,3,4,", 2},
  };
  float points[2 * kTourMaxPoints];
  for (const ParseCase& k : cases)
    EXPECT_EQ(Tour_ParsePoints(k.text.data(), static_cast<int32_t>(k.text.size()), points, kTourMaxPoints),
              k.count)
        << k.name;
  // The points are read in order.
  Tour_ParsePoints(many.data(), static_cast<int32_t>(many.size()), points, kTourMaxPoints);
  EXPECT_NEAR(points[2 * 499], 1.5 + 499 * 1e-4, 1e-5);
}

TEST_F(ShellTrips, TheTripPathOpensByItsEndingWithoutRegardToCase) {
  Device d({kCore, kPanel, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  NavCoreContext* c = s.c;
  const AnswerFn answer = FakeDialogsAnswer();
  ASSERT_NE(answer, nullptr);
  test::WriteHostFile(d.Install("tour.tur"), MidP(0.01, 0.01) + MidP(0.02, 0.01));
  test::WriteHostFile(d.Install("empty.TUR"), "Name,none,\r\n");
  test::WriteHostFile(d.Install("huge.TUR"), std::string(kTourMaxBytes + 1, ' ') + MidP(0.01, 0.01));
  test::WriteHostFile(d.Install("notes.TXT"), MidP(0.01, 0.01));
  char* path = s.shared()->display->tripPath;
  TrackState* track = s.shared()->track;
  NavViewState* view = s.shared()->view;
  struct Case {
    const char* chosen;
    int32_t result;   // the dialog's
    bool keptPath;    // the trip path stays
    bool viewMoved;
  };
  const Case cases[] = {
      {"\\Roavel\\tour.tur", kMsgDlgAccepted, true, true},  // lower case: taken, the path kept as written
      {"\\Roavel\\empty.TUR", kMsgDlgAccepted, false, false},
      {"\\Roavel\\huge.TUR", kMsgDlgAccepted, false, false},
      {"\\Roavel\\missing.TUR", kMsgDlgAccepted, false, false},
      {"\\Roavel\\notes.TXT", kMsgDlgAccepted, false, false},  // an unknown ending shows nothing
      {"\\Roavel\\missing.tce", kMsgDlgAccepted, false, false},
      {"a.b", kMsgDlgAccepted, false, false},  // too short
      {"", kMsgDlgClosed, false, false},
  };
  for (const Case& k : cases) {
    // The render thread reads the centre; a trip opened moves it and may
    // wake the core's worker: the threads are held first.
    s.windows.Hold();
    view->centreLon = 50.0f;
    answer(k.result, 0, 0, k.chosen);
    int32_t result = 0;
    EXPECT_EQ(Trip_Open(c, 1, &result), 0) << k.chosen;
    EXPECT_EQ(result, k.result) << k.chosen;
    EXPECT_EQ(track->shown, 0) << k.chosen;
    EXPECT_EQ(std::string(path), k.keptPath ? std::string(k.chosen) : std::string()) << k.chosen;
    EXPECT_EQ(view->centreLon == 0.01f, k.viewMoved) << k.chosen;
  }
  // Show 0 drops a shown track.
  s.windows.Hold();
  track->shown = 1;
  EXPECT_EQ(Trip_Open(c, 0, nullptr), 0);
  EXPECT_EQ(track->shown, 0);
}

// Two positions 0.001 degrees apart at the view's centre, as the core's log
// writes them (longitude, latitude, a zero word).
std::string TwoLoggedPositions(StaticShell& s) {
  const float lon = s.shared()->view->centreLon, lat = s.shared()->view->centreLat;
  std::string track;
  for (int i = 0; i < 2; ++i) {
    const float record[3] = {lon + 0.001f * i, lat, 0.0f};
    track.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return track;
}

// A track file grown past whole records (5 MB of bytes appended) loads
// nothing, as the core's log reader refuses it, and is told once in a
// message window naming it, however often it is asked for; the sound file
// beside it shows.
TEST_F(ShellTrips, ATrackFileGrownPastWholeRecordsIsToldOnceNamingIt) {
  Device d({kCore, kPanel, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  NavCoreContext* c = s.c;
  const AnswerFn answer = FakeDialogsAnswer();
  ASSERT_NE(answer, nullptr);
  const std::string track = TwoLoggedPositions(s);
  test::WriteHostFile(d.Install("sound.tce"), track);
  test::WriteHostFile(d.Install("grown.tce"), track + std::string(5 << 20, '\x7f'));
  Platform_ClearMessageBoxes();
  const struct {
    const char* chosen;
    int32_t shown;
    int boxes;  // told so far
  } cases[] = {{"\\Roavel\\grown.tce", 0, 1}, {"\\Roavel\\grown.tce", 0, 1}, {"\\Roavel\\sound.tce", 1, 1}};
  for (const auto& k : cases) {
    answer(kMsgDlgAccepted, 0, 0, k.chosen);
    EXPECT_EQ(Trip_Open(c, 1, nullptr), k.shown) << k.chosen;
    EXPECT_EQ(Platform_MessageBoxCount(), k.boxes) << k.chosen;
  }
  WCHAR text[160];
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 160, nullptr, 0, nullptr));
  EXPECT_EQ(std::u16string(text), u"\\Roavel\\grown.tce is damaged: no track is shown");
  Platform_ClearMessageBoxes();
}

// A track file grown by whole records of bytes that are no track (one
// record's worth, or many) is damaged as much as one grown by part of a
// record: it is told once, naming it. Its positions are still shown, the
// records that hold none left out; a file the log wrote whole is not told.
TEST_F(ShellTrips, ATrackFileGrownByWholeRecordsIsToldOnceAndShowsItsPositions) {
  Device d({kCore, kPanel, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  NavCoreContext* c = s.c;
  const AnswerFn answer = FakeDialogsAnswer();
  ASSERT_NE(answer, nullptr);
  const std::string track = TwoLoggedPositions(s);
  test::WriteHostFile(d.Install("sound.tce"), track);
  test::WriteHostFile(d.Install("one.tce"), track + std::string(12, '\x7f'));
  test::WriteHostFile(d.Install("many.tce"), track + std::string(12 * 1000, '\x7f'));
  Platform_ClearMessageBoxes();
  const struct {
    const char* chosen;
    int32_t shown;
    int boxes;  // told so far
  } cases[] = {{"\\Roavel\\one.tce", 1, 1}, {"\\Roavel\\one.tce", 1, 1}, {"\\Roavel\\many.tce", 1, 2},
               {"\\Roavel\\sound.tce", 1, 2}};
  for (const auto& k : cases) {
    answer(kMsgDlgAccepted, 0, 0, k.chosen);
    EXPECT_EQ(Trip_Open(c, 1, nullptr), k.shown) << k.chosen;
    EXPECT_EQ(s.shared()->track->count, 2) << k.chosen << ": its two positions";
    EXPECT_EQ(Platform_MessageBoxCount(), k.boxes) << k.chosen;
  }
  WCHAR text[160];
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 160, nullptr, 0, nullptr));
  EXPECT_EQ(std::u16string(text), u"\\Roavel\\one.tce is damaged: its records that hold no position are left out");
  Platform_ClearMessageBoxes();
}

// A real way's nodes as a tour, on the map compiled from the same extract:
// the route follows the way.
TEST_F(ShellTrips, ATourOfARealWayIsFollowedAsARoute) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  if (!std::filesystem::exists(extract)) GTEST_SKIP() << extract << " is absent";
  Device d({kCore, kPanel, kDialogs});
  d.WriteConfig({});
  mapmake::CompileOptions o;
  o.input = extract;
  o.output = d.root() + "/andorra.PKG";
  o.codePage = 1252;
  o.regionKm = 0;
  o.pinyin = false;
  mapmake::CompileOsm(o);
  ASSERT_TRUE(std::filesystem::exists(o.output));
  d.LinkMap(o.output);
  // A tour names one point on each link of its route (a further point on
  // the same link turns back over it): the way's junctions, the nodes it
  // shares with other roads, cut it into links, and the tour takes a point
  // between each two.
  std::vector<mapmake::OsmFeature> roads;
  std::map<int64_t, int> uses;
  mapmake::OsmCounts counts;
  mapmake::ReadOsm(extract, {}, [&](mapmake::OsmFeature&& f) {
    if (f.kind != tools::FeatureKind::kRoad || f.noCars || f.nodes.size() != f.points.size()) return;
    for (int64_t n : f.nodes) ++uses[n];
    roads.push_back(std::move(f));
  }, &counts);
  // The way with most junctions (at most 12) whose junction-to-junction
  // pieces each hold a node of their own.
  std::vector<std::pair<double, double>> tour;
  double metres = 0;
  for (const mapmake::OsmFeature& f : roads) {
    std::vector<size_t> junctions;
    for (size_t i = 0; i < f.nodes.size(); ++i)
      if (uses[f.nodes[i]] > 1) junctions.push_back(i);
    if (junctions.size() < 3 || junctions.size() > 12 || junctions.size() - 1 <= tour.size()) continue;
    bool inner = true;
    for (size_t j = 1; j < junctions.size(); ++j) inner = inner && junctions[j] - junctions[j - 1] >= 2;
    if (!inner) continue;
    tour.clear();
    metres = 0;
    for (size_t j = 1; j < junctions.size(); ++j) {
      const auto& p = f.points[(junctions[j - 1] + junctions[j]) / 2];
      tour.emplace_back(p.lon, p.lat);
    }
    for (size_t i = junctions.front() + 1; i <= junctions.back(); ++i) {
      const double dx = (f.points[i].lon - f.points[i - 1].lon) * 111320.0 * std::cos(f.points[i].lat * M_PI / 180.0);
      const double dy = (f.points[i].lat - f.points[i - 1].lat) * 110574.0;
      metres += std::sqrt(dx * dx + dy * dy);
    }
  }
  ASSERT_GE(tour.size(), 2u);
  std::string text = "Name,Andorra way,\r\n";
  for (const auto& [lon, lat] : tour) text += MidP(lon, lat);
  test::WriteHostFile(d.Install("way.TUR"), text);
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  EXPECT_EQ(Tour_Read(s.c, "\\Roavel\\way.TUR"), 1);
  const RouteRecord* route = s.shared()->route;
  EXPECT_EQ(route->legCount, 1);
  ASSERT_EQ(route->currentResult, &route->legs[0]);
  EXPECT_GT(route->legs[0].pointCount, 1);
  // From the way's first junction to its last: the way's own length.
  EXPECT_NEAR(route->legs[0].length, metres, metres * 0.1) << tour.size() << " links";
  EXPECT_FLOAT_EQ(s.shared()->view->centreLon, static_cast<float>(tour[0].first));
}

}  // namespace
