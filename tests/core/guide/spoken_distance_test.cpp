/*
 * Checks the texts that guidance hands to the voice: lists of clip names, each name ended by a
 * backquote. Distances, road kinds and prompt distances are tested on their own first, then
 * Voice_ManeuverPhrase, whose phrases combine a distance, a turn and a road change. Most tests are
 * tables of input and exact output, so a change of wording shows up as a changed string. The guard
 * bytes in two tests show that a full field is never overrun.
 */
#include "core/guide/spoken_distance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/guide/clip_list.h"
#include "core/guide/maneuver_phrase.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/road_kind.h"

namespace {

using guide::DistanceVoice;

// The first value picks the units, 0 for metres and 1 for miles and feet. The last is the variant,
// which decides whether 300 is one clip or the two clips 3 and 100.
constexpr DistanceVoice kSplit{0, 936, 86001};
constexpr DistanceVoice kCombined{0, 936, 86002};
constexpr DistanceVoice kPlainVariant{0, 936, 0};
constexpr DistanceVoice kImperial{1, 936, 86002};
constexpr DistanceVoice kImperialPlain{1, 936, 0};
constexpr DistanceVoice kArabic{0, 1256, 98001};

// The buffer is not initialised, so the phrase call has to end the text itself, even where the
// distance is out of range and nothing is said.
std::string Said(const DistanceVoice& v, int metres) {
  char out[256];
  guide::Voice_DistancePhrase(v, metres, out, sizeof out);
  return out;
}

// Metres are said from 50 to 9999 and lose their small digits: 305 becomes 300, and 1250 becomes
// 1000 and 200. Feet go to the nearest hundred, so 200 m, about 656 feet, is 700. Miles go to
// tenths, so 3300 m, about 2.05 miles, is 2.1. The kArabic voice rounds 185 to 200 and 160 to 150,
// and has its own clip, 100-o, for a hundred that is followed by more.
TEST(SpokenDistance, EachDistanceIsSaidWithTheClipsOfItsUnitsAndVoice) {
  struct Case {
    DistanceVoice voice;
    int metres;
    const char* said;
  } cases[] = {
      {kSplit, 49, ""},
      {kSplit, 50, "5`10`Meter`"},
      {kCombined, 50, "50`Meter`"},
      {kSplit, 1250, "1`1000`2`100`Meter`"},
      {kCombined, 1250, "1000`200`Meter`"},
      {kSplit, 10000, ""},
      {kSplit, 9999, "9`1000`9`100`Meter`"},
      {kCombined, 340, "300`40`Meter`"},
      {kCombined, 305, "300`Meter`"},
      {kPlainVariant, 340, "3`100`40`Meter`"},
      {{0, 952, 86002}, 70, "7`10`Meter`"},
      {kImperial, 800, "Point`5`mile`"},
      {kImperial, 60, ""},
      {kImperial, 200, "700`feet`"},
      {kImperialPlain, 200, "7`100`feet`"},
      {kImperial, 320, "1`1000`feet`"},
      {kImperial, 3200, "2`miles`"},
      {kImperial, 3300, "2`Point`1`miles`"},
      {kImperial, 16000, ""},
      {kArabic, 19, ""},
      {kArabic, 30, "After`30`Meter`"},
      {kArabic, 185, "After`200`Meter`"},
      {kArabic, 160, "After`100-o`50`Meter`"},
      {kArabic, 500, "After`500`Meter`"},
      {kArabic, 1250, "After`1000`200`Meter`"},
      {kArabic, 6000, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Said(c.voice, c.metres), c.said) << c.metres << " m, variant " << c.voice.variant;
}

// A negative distance shows as 0. Metres and tenths are cut off, so 999.9 stays 999 and 9999 shows
// 9.9, but whole kilometres are rounded: 12600 shows 13. The leading space is part of the text.
TEST(SpokenDistance, TheShownDistanceIsMetresThenTenthsThenWholeKilometres) {
  struct Case {
    float metres;
    const char* shown;
  } cases[] = {{-5, " 0m"}, {999.9f, " 999m"}, {1234.5f, " 1.2km"}, {9999, " 9.9km"},
               {12600, " 13km"}};
  for (const Case& c : cases) {
    char out[32];
    guide::Voice_DistanceText(c.metres, out, sizeof out);
    EXPECT_STREQ(out, c.shown) << c.metres;
  }
}

TEST(ClipListField, ANameIsAppendedWholeOrNotAtAllAndTheFieldNeverOverflows) {
  // One byte more than the capacity given to the list, kept as a guard.
  char field[12];
  std::memset(field, 'x', sizeof field);
  guide::ClipList list(field, 11);
  EXPECT_TRUE(list.Add("zw%d", 1));    // "zw1`"
  EXPECT_TRUE(list.Add("Meter"));      // "Meter`": 11 with the zero
  // The name and its backquote need two more bytes and none are left, so the field stays as it was
  // and the loss is counted.
  EXPECT_FALSE(list.Add("1"));
  EXPECT_STREQ(field, "zw1`Meter`");
  EXPECT_EQ(field[11], 'x') << "nothing written past the capacity";
  EXPECT_EQ(list.dropped(), 1);
  EXPECT_FALSE(list.Add("%s", ""));
}

TEST(PromptTables, TheSpokenDistancesGoByTheRoadDrivenThenTheRoadEntered) {
  guide::PromptTables* t = guide::PromptTables_Create(nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(guide::PromptTables_AreDefaults(t));
  struct Case {
    // The kinds are the numbers that the RoadKinds tests expect, such as 2 for a highway and 9 for
    // a roundabout. The entered road counts when the driven one is of kind 1: 1 to 2 gives 1100 m
    // first, while 2 to 1 gives 2100. A driven kind 9 has one distance, and the other two are 0.
    int unitMode, driven, entered;
    float far, middle, near;
  } cases[] = {
      {0, 2, 1, 2100, 1100, 110},   {0, 3, 1, 1100, 610, 110},  {0, 8, 1, 1100, 610, 110},
      {0, 7, 1, 1100, 610, 110},    {0, 9, 1, 110, 0, 0},       {0, 1, 2, 1100, 210, 110},
      {0, 1, 3, 810, 210, 110},     {0, 1, 8, 810, 210, 110},   {0, 1, 1, 410, 210, 110},
      {0, 5, -5, 410, 210, 110},    {1, 2, 1, 1.01f * 1602.3f, 0.6f * 1602.3f, 0.068f * 1602.3f},
      {1, 1, 1, 0.189394f * 1602.3f, 0.113636f * 1602.3f, 0.056818f * 1602.3f},
  };
  for (const Case& c : cases) {
    float d[3];
    guide::Guide_PromptDistances(t, c.unitMode, d, c.driven, c.entered);
    EXPECT_FLOAT_EQ(d[0], c.far) << c.driven << "/" << c.entered;
    EXPECT_FLOAT_EQ(d[1], c.middle) << c.driven << "/" << c.entered;
    EXPECT_FLOAT_EQ(d[2], c.near) << c.driven << "/" << c.entered;
  }
  // A single changed value is enough for the tables to stop counting as defaults.
  t->metres[6][0] = 500;
  EXPECT_FALSE(guide::PromptTables_AreDefaults(t));
  guide::PromptTables_Destroy(t);
}

// The road before the junction is looked at first: 2 reaches 810 m whatever follows in this table.
// From an ordinary road, a following 2, 3 or 8 widens the reach from 310 to 410 m.
TEST(PromptTables, AFollowingJunctionJoinsWithinAReachByTheRoadsBeforeAndAfter) {
  struct Case {
    int before, after;
    float reach;
  } cases[] = {{2, 1, 810}, {3, 1, 610}, {8, 1, 610}, {9, 1, 610}, {7, 1, 510},
               {1, 2, 410}, {1, 3, 410}, {1, 8, 410}, {1, 1, 310}, {5, 9, 310}};
  for (const Case& c : cases)
    EXPECT_EQ(guide::Guide_AnnounceDistance(c.before, c.after), c.reach) << c.before << "/" << c.after;
}

// GBK words for the labels and names.
#define GAOSU "\xB8\xDF\xCB\xD9"
#define CHUKOU "\xB3\xF6\xBF\xDA"
#define FANGXIANG "\xB7\xBD\xCF\xF2"
#define KUAISU "\xBF\xEC\xCB\xD9"

// The label gives the kind, but the name can take it back: a highway label with an exit or
// FANGXIANG name counts as an ordinary road, kind 1, while a KUAISU label keeps 8 with FANGXIANG.
// The words are joined as separate literals because a hex escape would otherwise swallow a
// following letter such as A or B. Matching must step by whole two-byte characters.
TEST(RoadKinds, LabelsAndNamesTellTheKindOfARoad) {
  struct Case {
    const char* label;
    const char* name;
    int kind;
  } cases[] = {
      {nullptr, "x", 1},
      {GAOSU "\xB9\xAB\xC2\xB7", "A", 2},                 // gaosu gonglu
      {GAOSU, "A" FANGXIANG, 1},
      {GAOSU, "B" CHUKOU, 1},
      {"HIGHWAY", "B EXIT", 1},
      {"MOTORWAY", "M1", 3},
      {"EXPRESSWAY", "M1 EXIT", 1},
      {"\xC1\xA2\xBD\xBB", "", 4},                        // lijiao
      {"TUNNEL", "", 5},
      {"FERRY", "", 6},
      {"\xC7\xC5", "", 7},                                // qiao
      {KUAISU "\xC2\xB7", "", 8},                         // kuaisulu
      {KUAISU "\xC2\xB7", "N" FANGXIANG, 8},
      {KUAISU "\xB3\xF6\xBF\xDA", "", 1},                 // kuaisu chukou
      {"FASTWAY_I_O", "R EXIT", 1},
      {"FASTWAY_I_O", "R", 8},
      {"\xBB\xB7\xB5\xBA", "", 9},                        // huandao
      {"UTURN", "", 10},
      {"\xBD\xD6\xCF\xEF", "x", 1},                       // jiexiang
      // The bytes of "du" (ferry) across two characters: a trail byte B6
      // followed by a lead byte C9 is no ferry.
      {"\xC2\xB6\xC9\xCF", "", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guide::Guide_ClassifyRoadWords(c.label, c.name), c.kind)
        << (c.label ? c.label : "(null)") << " / " << c.name;
}

// With word 2, a first kind of 2, 9 or 10 is kept while 5 falls back to 1; as the second kind, 5
// is kept. Two changes of kind 3 cancel out, and with word 4 even a 2 is dropped.
TEST(RoadKinds, TwoKindChangesMergeIntoTheOneThatIsSaid) {
  struct Case {
    int word, a, b, mergedA, mergedB;
  } cases[] = {{4, 2, 1, 1, 1}, {2, 3, 3, 1, 1}, {2, 9, 1, 9, 1}, {2, 1, 5, 1, 5},
               {2, 2, 1, 2, 1}, {2, 10, 1, 10, 1}, {2, 5, 1, 1, 1}, {2, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    // Copies, because the merge writes its results over both kinds.
    int32_t a = c.a, b = c.b;
    const int32_t w = c.word;
    guide::Guide_MergeKinds(&w, &a, &b);
    EXPECT_EQ(a, c.mergedA) << c.word << " " << c.a << " " << c.b;
    EXPECT_EQ(b, c.mergedB) << c.word << " " << c.a << " " << c.b;
  }
}

// A negative kind stands for leaving that road: -2 is said as DownRoad2, and 2 as UpRoad2.
ManeuverEntry Entry(int32_t step, float distance, int32_t turn, int32_t kind) {
  ManeuverEntry e{};
  e.valid = 1;
  e.routeStep = step;
  e.maneuverDistance = distance;
  e.turnClass = turn;
  e.roadKind = kind;
  e.spokenDistances[0] = 410;
  e.spokenDistances[1] = 210;
  e.spokenDistances[2] = 110;
  return e;
}

TEST(ManeuverPhrase, TheNextManeuversAreSaidWithTheirDistancesTurnsAndRoadChanges) {
  // An entry that is not in use, marked by -1 in both fields; zeros alone would not mark it.
  const ManeuverEntry none = [] {
    ManeuverEntry e{};
    e.valid = -1;
    e.routeStep = -1;
    return e;
  }();
  // Going straight, turn 2, is said only if no road change is. The second maneuver is 80 m on in
  // both turn pairs, so it is the first one's 250 or 300 m that decides whether it is joined with
  // Hou. At a roundabout the exit number replaces the second distance, 3 giving zw3th9, but only
  // with ordinals on and a count above 0.
  struct Case {
    const char* what;
    ManeuverEntry e[4];
    bool ordinals;
    const char* said;
  } cases[] = {
      {"a right turn", {Entry(3, 300, 1, 1), none, none, none}, false, "3`100`Meter`zw1`"},
      {"straight onto a highway", {Entry(3, 300, 2, 2), none, none, none}, false,
       "3`100`Meter`UpRoad2`"},
      {"straight, no change", {Entry(3, 300, 2, 1), none, none, none}, false, "3`100`Meter`zw2`"},
      {"left off a highway", {Entry(3, 500, 3, -2), none, none, none}, false,
       "5`100`Meter`zw3`DownRoad2`"},
      {"a close second turn", {Entry(3, 250, 1, 1), Entry(4, 80, 3, 1), none, none}, false,
       "2`100`50`Meter`zw1`Hou`80`Meter`zw3`"},
      {"a far second turn", {Entry(3, 300, 1, 1), Entry(4, 80, 3, 1), none, none}, false,
       "3`100`Meter`zw1`"},
      {"a roundabout's third exit", {Entry(3, 200, 2, 9), Entry(5, 90, 3, -9), none, none}, true,
       "2`100`Meter`UpRoad9`Hou`zw3th9`DownRoad9`"},
      {"a roundabout whose exits were not counted", {Entry(3, 200, 2, 9), Entry(5, 90, 0, -9), none, none},
       true, "2`100`Meter`UpRoad9`Hou`90`Meter`DownRoad9`"},
      {"a roundabout without exit clips", {Entry(3, 200, 2, 9), Entry(5, 90, 3, -9), none, none},
       false, "2`100`Meter`UpRoad9`Hou`90`Meter`DownRoad9`"},
      {"nothing ahead", {none, none, none, none}, false, ""},
  };
  for (const Case& c : cases) {
    char out[256];
    // The result is the number of names that did not fit.
    EXPECT_EQ(guide::Voice_ManeuverPhrase(kPlainVariant, c.ordinals, c.e, out, sizeof out), 0);
    EXPECT_STREQ(out, c.said) << c.what;
  }
}

TEST(ManeuverPhrase, APhraseTooLongForItsFieldKeepsWholeNamesAndStaysInside) {
  ManeuverEntry e[4] = {Entry(3, 9900, 1, 2), Entry(4, 9900, 3, -2), Entry(5, 1, 1, 1),
                        Entry(6, 1, 1, 1)};
  e[0].spokenDistances[1] = 20000;
  // The four bytes past the stated capacity of 20 are a guard. The expected text has 19 characters
  // and its zero, so it fills the field exactly and the names after it are dropped.
  char out[24];
  std::memset(out, 'x', sizeof out);
  const int32_t dropped = guide::Voice_ManeuverPhrase(kPlainVariant, false, e, out, 20);
  EXPECT_GT(dropped, 0);
  EXPECT_STREQ(out, "9`1000`9`100`Meter`");
  EXPECT_EQ(out[20], 'x');
}

}  // namespace
