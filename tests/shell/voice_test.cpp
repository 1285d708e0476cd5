// The voice: the wording of distances, numbers and maneuvers in English and
// Chinese (GBK), the one request slot under posts from many threads, the
// fixed prompts, and text-to-speech through MyRoavelTTS heard in the
// platform's sound sink.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "panel/oprt_api.h"
#include "shell/context/nav_core.h"
#include "shell/voice/speech_words.h"
#include "shell/voice/voice.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

// GBK of a UTF-8 text (through the platform's code pages).
std::string Gbk(const char* utf8) {
  // Both calls take length -1, so the terminator is converted too and out can be returned as a C
  // string. A text may hold at most 255 UTF-16 units besides its terminator; at two GBK bytes each
  // that is 511 bytes with the terminator, which fits the 512.
  WCHAR wide[256];
  char out[512];
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  WideCharToMultiByte(936, 0, wide, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

std::string En(int32_t metres) {
  char out[kSpeechDistanceSize];
  Speech_DistanceEn(metres, out, sizeof out);
  return out;
}

// The result is GBK bytes, so it is compared with an expected text passed through Gbk, not with
// the UTF-8 literal.
std::string Cn(int32_t metres) {
  char out[kSpeechDistanceSize];
  Speech_DistanceCn(metres, out, sizeof out);
  return out;
}

// The table pins the rounding. Below 50 m nothing is said; up to 150 the tens are cut (59 gives
// 50, 112 gives 110); above that the nearest hundred is taken (151 gives 200, 1050 gives 1100).
// 9950 therefore rounds up to 10000 and is worded in kilometres, while from 10000 on whole
// kilometres are cut, so 19999 is nineteen. Negative distances and those from 10000000 up give an
// empty text.
TEST(SpokenDistance, IsWordedAsAListenerExpectsIt) {
  struct Case {
    int32_t metres;
    const char* english;
    const char* chinese;  // UTF-8 here, GBK in the system
  } cases[] = {
      {49, "", ""},
      {50, " fifty meters", "五十米"},
      {59, " fifty meters", "五十米"},
      {150, " one hundred fifty meters", "一百五十米"},
      {151, " two hundred meters", "二百米"},
      {12, "", ""},
      {112, " one hundred ten meters", "一百一十米"},
      {1050, " one thousand one hundred meters", "一千一百米"},
      {1050000, " one thousand fifty kilometres", "一千零五十公里"},
      {1005, " one thousand meters", "一千米"},
      {2018, " two thousand meters", "二千米"},
      {1960, " two thousand meters", "二千米"},
      {3120, " three thousand one hundred meters", "三千一百米"},
      {9950, " ten kilometres", "一十公里"},
      {9999, " ten kilometres", "一十公里"},
      {10000, " ten kilometres", "一十公里"},
      {12345, " twelve kilometres", "一十二公里"},
      {19999, " nineteen kilometres", "一十九公里"},
      {105000, " one hundred five kilometres", "一百零五公里"},
      {9999999, " nine thousand nine hundred ninety nine kilometres", "九千九百九十九公里"},
      {10000000, "", ""},
      {-5, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.metres);
    EXPECT_EQ(En(k.metres), k.english);
    EXPECT_EQ(Cn(k.metres), Gbk(k.chinese));
  }
}

TEST(SpokenNumber, TeensAndSkippedPlacesAndASmallBuffer) {
  struct Case {
    int32_t value;
    const char* english;
    const char* chinese;
  } cases[] = {
      {12, " twelve", "一十二"},     {10, " ten", "一十"},
      {20, " twenty", "二十"},       {101, " one hundred one", "一百零一"},
      {1001, " one thousand one", "一千零一"}, {1010, " one thousand ten", "一千零一十"},
      {7000, " seven thousand", "七千"}, {1050, " one thousand fifty", "一千零五十"},
      {0, "", ""},
  };
  for (const Case& k : cases) {
    // Both buffers start empty, so 0, which has no wording, compares equal to the empty string
    // even if nothing is written.
    char en[128] = "", cn[128] = "";
    Speech_NumberEn(k.value, en, sizeof en);
    Speech_NumberCn(k.value, cn, sizeof cn);
    EXPECT_EQ(std::string(en), k.english) << k.value;
    EXPECT_EQ(std::string(cn), Gbk(k.chinese)) << k.value;
  }
  // A buffer too small keeps whole characters.
  char small[6] = "";
  // The two characters kept take four GBK bytes and the terminator a fifth. The next character
  // needs two bytes, which with the terminator would make seven, so the sixth byte stays unused.
  Speech_NumberCn(1050, small, sizeof small);
  EXPECT_EQ(std::string(small), Gbk("一千"));
  char cut[kTtsTextBytes + 1];
  const std::string text = std::string(127, 'a') + Gbk("米");
  // The text is 129 bytes: 127 letters and one two-byte character at bytes 128 and 129. A cut at
  // the limit would split that character, so it is dropped whole and the length returned is 127.
  EXPECT_EQ(Voice_CutText(text.c_str(), kTtsTextBytes, cut), 127) << "no half character at 128 bytes";
}

// Builds one valid maneuver. The record is zeroed first, so the name copied up to one byte short
// of its field stays terminated, and a plain ManeuverEntry{} differs by its valid flag of 0, which
// is how the tables below say that no maneuver follows. For a roundabout's exit (kind -9) the turn
// holds the exit's number.
ManeuverEntry Entry(float distance, int32_t turn, int32_t kind, const char* name = "") {
  ManeuverEntry m{};
  m.valid = 1;
  m.routeStep = 3;
  m.maneuverDistance = distance;
  m.spokenDistances[0] = 1000;
  m.spokenDistances[1] = 300;
  m.spokenDistances[2] = 60;
  m.turnClass = turn;
  m.roadKind = kind;
  std::strncpy(m.roadName, name, sizeof m.roadName - 1);
  return m;
}

// The distance of the first maneuver decides whether the second is added: in both pairs of turns
// the second is at 80 m, yet it is said after 260 m and left out after 900 m. An exit follows its
// roundabout without a distance of its own.
TEST(SpokenManeuver, OneOrTwoManeuversWithRoadsNamesAndRoundabouts) {
  struct Case {
    const char* what;
    ManeuverEntry first, second;
    const char* previous;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"a right turn into a named road", Entry(420, 1, 0, "Carrer Major"), ManeuverEntry{}, nullptr,
       " after four hundred meters turn right  Carrer Major ", "前方四百米右转  进入 Carrer Major"},
      {"the road the car is on is not named again", Entry(420, 1, 0, "Carrer Major"), ManeuverEntry{},
       "Carrer Major", " after four hundred meters turn right ", "前方四百米右转 "},
      {"straight on a road kind is not said", Entry(200, 2, 2), ManeuverEntry{}, nullptr,
       " after two hundred meters drive to the motorway", "前方二百米上高速"},
      {"a second maneuver soon after", Entry(260, 3, 0), Entry(80, 1, 0), nullptr,
       " after three hundred meters turn left  then eighty meters turn right ",
       "前方三百米左转  然后八十米右转 "},
      {"a second maneuver far off is left out", Entry(900, 3, 0), Entry(80, 1, 0), nullptr,
       " after nine hundred meters turn left ", "前方九百米左转 "},
      {"a roundabout and its exit", Entry(120, 0, 9), Entry(60, 3, -9), nullptr,
       " after one hundred twenty meters drive into the circle then third exit",
       "前方一百二十米进环岛 然后第3个出口"},
      {"a national road read aloud", Entry(600, 5, 0, "G318"), ManeuverEntry{}, nullptr,
       " after six hundred meters keep right  G318 ", "前方六百米靠右行驶  进入 三一八国道"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The last two entries stay invalid, so at most two maneuvers can be worded. The route takes
    // this array by name and must not be used after it is gone.
    const ManeuverEntry m[4] = {k.first, k.second, {}, {}};
    // A null previous road means there is no name to compare with, so the new road's name is said;
    // an equal name is dropped.
    const SpeechRoute route{m, k.previous};
    char out[kSpeechSentenceSize];
    Speech_ManeuverEn(route, out, sizeof out);
    EXPECT_EQ(std::string(out), k.english);
    Speech_ManeuverCn(route, out, sizeof out);
    EXPECT_EQ(std::string(out), Gbk(k.chinese));
  }
}

// The core's distance keys as a stand-in gives them: "d<metres>`".
const char* DistanceKeys(void* buffer, int32_t metres) {
  // The caller's buffer must hold at least 32 bytes. The same buffer is returned each time, so a
  // key has to be copied out before the next distance is asked for, as in "d70`zw1`Hou`d30`zw3`",
  // which needs two.
  std::snprintf(static_cast<char*>(buffer), 32, "d%d`", metres);
  return static_cast<const char*>(buffer);
}

// A following turn is joined by "Hou" when the first is within 110 m and the next is close: 30 m
// joins, 50 m does not. A roundabout at 150 m still gets its exit, whose own 400 m is not given,
// and then the turn 20 m after it.
TEST(SpokenManeuver, TheFarsiVoicesClipKeysAreWordedByTheShell) {
  struct Case {
    const char* what;
    std::vector<ManeuverEntry> m;
    const char* keys;
  } cases[] = {
      {"a right turn alone", {Entry(80, 1, 0)}, "d80`zw1`"},
      {"straight on a plain road: its key twice", {Entry(80, 2, 0)}, "d80`zw2`zw2`"},
      {"straight onto a road of kind 1: once", {Entry(80, 2, 1)}, "d80`zw2`"},
      {"onto the motorway", {Entry(60, 2, 2)}, "d60`UpRoad2`"},
      {"off the ferry", {Entry(60, 3, -6)}, "d60`zw3`DownRoad6`"},
      {"a turn close behind is joined with then", {Entry(70, 1, 0), Entry(30, 3, 0)}, "d70`zw1`Hou`d30`zw3`"},
      {"a turn 50 m on is not", {Entry(70, 1, 0), Entry(50, 3, 0)}, "d70`zw1`"},
      {"a first turn beyond 110 m is said alone", {Entry(120, 1, 0), Entry(20, 3, 0)}, "d120`zw1`"},
      {"a roundabout and its third exit",
       {Entry(150, 5, 9), Entry(400, 3, -9), Entry(20, 1, 0)},
       "d150`UpRoad9`Hou`zw3th9`DownRoad9`Hou`d20`zw1`"},
      {"nothing valid", {}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Zeroed so that the entries past the case's list are invalid and end the wording; a case may
    // list at most four.
    ManeuverEntry m[4] = {};
    for (size_t i = 0; i < k.m.size(); ++i) m[i] = k.m[i];
    char buffer[32], out[kVoiceTextSize];
    Speech_ClipKeys(m, &DistanceKeys, buffer, out, sizeof out);
    EXPECT_EQ(std::string(out), k.keys);
  }
  // A small buffer is never overrun.
  ManeuverEntry m[4] = {Entry(150, 5, 9), Entry(400, 3, -9), Entry(20, 1, 0), Entry(10, 2, 0)};
  char buffer[32], small[10];
  Speech_ClipKeys(m, &DistanceKeys, buffer, small, sizeof small);
  // Nine characters and the terminator fill the ten bytes. Here the cut may fall inside a key:
  // "d150`" takes five and "UpRo" the other four.
  EXPECT_EQ(std::string(small), "d150`UpRo");
}

// A voice slot with its thread and nothing else of the shell: posts of
// wave paths, which the thread plays (the files are missing: at once).
struct BareVoice {
  NavCoreContext context{};
  std::mutex lock;
  std::vector<std::string> played;
  BareVoice() {
    context.voice = Voice_Create(&context);
    // The callback and its context are set before the thread starts, so the first text played is
    // already recorded.
    context.voice->onPlayed = &BareVoice::OnPlayed;
    context.voice->onPlayedContext = this;
    Prompt_StartThread(&context);
  }
  // The voice is freed in the destructor's body, while the lock and the list that OnPlayed uses
  // still exist.
  ~BareVoice() { Voice_Free(context.voice); }
  static void OnPlayed(void* self, int32_t, int32_t, const char* text) {
    auto* v = static_cast<BareVoice*>(self);
    // The list is filled from the voice thread and read by the test, so both sides take this lock;
    // the text is copied into the list.
    std::lock_guard<std::mutex> g(v->lock);
    v->played.emplace_back(text);
  }
};

TEST(VoiceSlot, EightThreadsPostingTearNoText) {
  Platform_UseVirtualClock(TRUE);
  {
    // The inner block destroys the voice before the real clock is put back, so its thread is ended
    // under the clock it was started with.
    BareVoice v;
    constexpr int kThreads = 8, kPosts = 25;
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it. The rest is captured by
      // reference and outlives the threads, which are joined below.
      threads.emplace_back([&, t] {
        // Each thread's text is its letter throughout, 300 bytes long.
        const std::string text = "####/nowhere/" + std::string(300, static_cast<char>('A' + t));
        // The second argument alternates between 0, which is refused at once when the slot is
        // taken, and 1, so both ways of posting compete for the slot.
        for (int i = 0; i < kPosts; ++i) posted += Prompt_Request(&v.context, i % 2, 1, text.c_str(), -1);
      });
    }
    for (std::thread& t : threads) t.join();
    // The thread plays what is still pending: waited for in real time, since
    // under load it may not have run at all while the posters' virtual
    // sleeps went by.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An idle slot alone would not show that anything was played, so the played count must have
    // moved as well. If the time runs out the loop just ends and the checks below decide.
    while (std::chrono::steady_clock::now() < end &&
           (NavCore_Load(v.context.voice->state) != kVoiceIdle || NavCore_Load(v.context.voice->played) < 1))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> g(v.lock);
    // Posts get through (a flushed one may still lose the race for the slot
    // it waited for); a stuck slot given up by a waiter may drop a request,
    // never tear one.
    EXPECT_GE(posted.load(), kThreads * kPosts / 4);
    // A request taken may be dropped before it is played, so fewer texts than posts is allowed,
    // but more would mean one was played twice.
    EXPECT_LE(static_cast<int>(v.played.size()), posted.load());
    EXPECT_GT(v.played.size(), 0u);
    for (const std::string& text : v.played) {
      ASSERT_EQ(text.size(), 313u);
      // The prefix is 13 bytes and the letters 300, hence 313. From byte 13 on, every byte must
      // equal the last one; a text mixed from two threads would hold a second letter.
      EXPECT_EQ(text.find_first_not_of(text.back(), 13), std::string::npos) << "a torn text: " << text;
    }
  }
  Platform_UseRealClock();
}

TEST(VoiceSlot, ABusySlotRefusesAndFixedPromptsAreTheirClips) {
  Platform_UseVirtualClock(FALSE);  // the thread does not run on its own
  {
    BareVoice v;
    // Once the thread waits on the standing clock it cannot take a request, so the slot's contents
    // can be checked without a race.
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)) << "the voice thread waits on the clock";
    EXPECT_EQ(Prompt_Request(&v.context, 0, 1, "####first", -1), 1);
    EXPECT_EQ(Prompt_Request(&v.context, 0, 1, "####second", -1), 0) << "the slot is taken";
    EXPECT_STREQ(v.context.voice->text, "####first");
    for (int i = 0; i < 100 && NavCore_Load(v.context.voice->state) != kVoiceIdle; ++i) {
      // One poll interval at a time, then a wait until the thread is back at the clock; otherwise
      // the hundred rounds could pass before it had run at all.
      Platform_AdvanceClock(kVoicePollMs);
      Platform_AwaitClockWaiters(1, 60000);
    }
    EXPECT_EQ(std::string(v.context.voice->lastPlayed), "####first");
    // Without text-to-speech a fixed prompt is its clip keys.
    EXPECT_EQ(Prompt_Request(&v.context, 0, 1, "ignored", 9), 1);
    EXPECT_STREQ(v.context.voice->text, "zw999");
    EXPECT_EQ(v.context.voice->outputPath, kVoicePathClips);
  }
  Platform_UseRealClock();
}

// Prompt_Queue never waits: a request that finds the slot taken waits its
// turn in the backlog, and the thread says them all in the order posted; a
// full backlog refuses the next.
TEST(VoiceSlot, AQueuedPromptWaitsItsTurnBehindTheOneSaidWhileItsPosterGoesOn) {
  Platform_UseVirtualClock(FALSE);  // the thread does not run on its own
  {
    BareVoice v;
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)) << "the voice thread waits on the clock";
    const DWORD before = GetTickCount();
    std::vector<std::string> texts;
    // One text more than the backlog holds: the first goes straight into the slot and the others
    // fill the backlog exactly.
    for (int i = 0; i <= kVoiceBacklog; ++i) texts.push_back("####queued" + std::to_string(i));
    for (const std::string& text : texts) EXPECT_EQ(Prompt_Queue(&v.context, 1, text.c_str(), -1, nullptr), 1) << text;
    EXPECT_EQ(Prompt_Queue(&v.context, 1, "####one too many", -1, nullptr), 0) << "the backlog is full";
    EXPECT_EQ(Prompt_Request(&v.context, 0, 1, "####unqueued", -1), 0) << "the slot stays taken for the backlog";
    // The clock moves only when this test advances it, so an unchanged tick count shows that no
    // post let time pass.
    EXPECT_EQ(GetTickCount(), before) << "no poster waited";
    EXPECT_STREQ(v.context.voice->text, "####queued0");
    for (int i = 0; i < 400 && NavCore_Load(v.context.voice->state) != kVoiceIdle; ++i) {
      Platform_AdvanceClock(kVoicePollMs);
      Platform_AwaitClockWaiters(1, 60000);
    }
    std::lock_guard<std::mutex> g(v.lock);
    // Equality checks the order and also that neither refused text was played.
    EXPECT_EQ(v.played, texts);
    EXPECT_EQ(NavCore_Load(v.context.voice->backlogCount), 0);
  }
  Platform_UseRealClock();
}

class VoiceShell : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override {
    Platform_UseRealClock();
    Platform_ClearSounds();
  }
};

TEST_F(VoiceShell, TextToSpeechSpeaksTheFixedPromptsAndARoadNameInEitherLanguage) {
  Device d({kCore, kPanel, "MyRoavelTTS", "RoavelSndCtl"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // Without the speech library the context has no tts, and the test is skipped instead of failing.
  if (!s.c->tts) GTEST_SKIP() << "MyRoavelTTS is not built (libespeak-ng-dev missing)";
  ASSERT_NE(s.c->soundControl, nullptr);
  OprtShared* panel = s.c->panel->shared;
  NavCore_Store(panel->withTts, 1);
  s.shared()->draw->codePageVariant = 86001;
  VoiceState* v = s.c->voice;
  // Says one prompt and returns what was played. The sounds are cleared first so that the sample
  // count covers this prompt alone, and the played count is read before posting so that the wait
  // cannot end on an earlier prompt.
  const auto say = [&](int32_t index, const char* text) {
    Platform_ClearSounds();
    const int32_t before = NavCore_Load(v->played);
    EXPECT_EQ(Prompt_Request(s.c, 1, 1, text, index), 1);
    s.windows.RunUntil([&] { return NavCore_Load(v->played) > before && NavCore_Load(v->state) == kVoiceIdle; }, 30000);
    EXPECT_EQ(v->outputPath, kVoicePathTts);
    return std::string(v->lastPlayed);
  };
  EXPECT_EQ(say(9, nullptr), Voice_PromptText(s.c, 9));
  EXPECT_GT(Platform_SoundSamples(), 22050u) << "more than a second of speech";
  panel->ttsRole = 1000;  // English
  EXPECT_EQ(say(0, nullptr), " you are nearing your destination");
  EXPECT_GT(Platform_SoundSamples(), 22050u / 2);
  // A road name, with a remark in brackets that is not said.
  EXPECT_EQ(say(-1, "Avinguda Meritxell (CG-1)"), "Avinguda Meritxell (CG-1)");
  const DWORD withoutRemark = Platform_SoundSamples();
  EXPECT_EQ(say(-1, "Avinguda Meritxell"), "Avinguda Meritxell");
  // The text reported keeps its brackets, so only the amount of sound can show that the remark was
  // left unsaid. The two lengths may differ by 2205 samples, a tenth of the 22050 that make a
  // second.
  EXPECT_NEAR(static_cast<double>(Platform_SoundSamples()), static_cast<double>(withoutRemark), 2205.0);
}

}  // namespace
