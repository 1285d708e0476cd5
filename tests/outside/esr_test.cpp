// MyRoavelESR bound by file name: the panel's command words spoken by
// espeak-ng, resampled to the model's 16 kHz with sox, recognised against a
// grammar of the panel's commands; street names of Andorra as a figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "outside/esr/esr_api.h"
#include "tests/outside/outside_rig.h"
#include "tests/support/spoken_wave.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kLongest = 8000;  // milliseconds of a recording
// Measured with the test that prints them: 42 of 48 commands heard (43
// without the refusal), every one of the 88 sentences refused (1 without
// it).
constexpr int kLeastCommandsHeard = 40;
// Measured likewise on a town's 199 streets (the README gives the figures):
// 20 of 23 street names said heard right, 5 of 44 sentences and 7 of 20
// streets the town lacks taken for a street (12 and 9 without the check of
// the words' sounds).
constexpr int kLeastStreetsHeard = 19;
constexpr int kMostSentencesTaken = 6;
constexpr int kMostAbsentStreetsTaken = 8;

class Esr : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lib_.ok()) GTEST_SKIP() << "MyRoavelESR is not built (libpocketsphinx-dev missing)";
    if (!test::HaveProgram("espeak-ng") || !test::HaveProgram("sox"))
      GTEST_SKIP() << "espeak-ng or sox is not installed";
    open_ = lib_.Get<EsrOpenFn>("open_RoavelEsrRec");
    close_ = lib_.Get<EsrCloseFn>("close_RoavelEsrRec");
    start_ = lib_.Get<EsrStartPcmFn>("start_RoavelEsrRec_pcm");
    init_ = lib_.Get<EsrInitCmdFn>("Init_RoavelEsr_CMD");
    exec_ = lib_.Get<EsrExecFn>("exe_RoavelEsr");
    free_ = lib_.Get<EsrFreeCmdFn>("Free_RoavelEsr_CMD");
    input_ = lib_.Get<EsrSetInputWaveFn>("RoavelEsr_SetInputWave");
    ASSERT_TRUE(open_ && close_ && start_ && init_ && exec_ && free_ && input_ &&
                lib_.Get<EsrSetResPathFn>("Set_RoavelEsr_Res_Path"));
    rec_ = open_();
    if (!rec_) GTEST_SKIP() << "pocketsphinx's English model is not installed";
  }
  void TearDown() override {
    if (close_) close_();
  }
  // Which line of the grammar the recogniser hears in `spoken`; -1 none.
  int32_t Recognise(const std::string& spoken, intptr_t grammar) {
    std::string wav = root_.Host("spoken.wav");
    if (!test::SpeakForRecogniser(spoken, wav)) return -2;
    input_(wav.c_str());
    int32_t level = 0, result = -1;
    if (start_(2200 * 2, 200, &level, rec_, nullptr) != 1) return -3;
    return exec_(grammar, rec_, &level, &result, nullptr);
  }
  int32_t RecogniseWave(const std::string& wav, intptr_t grammar) {
    input_(wav.c_str());
    int32_t level = 0, result = -1;
    if (start_(kLongest, 200, &level, rec_, nullptr) != 1) return -3;
    return exec_(grammar, rec_, &level, &result, nullptr);
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string g;
    for (const std::string& l : lines) g += l + "\r\n";
    return g;
  }
  test::Library lib_{u"MyRoavelESR.dll"};
  test::DeviceRoot root_;
  EsrOpenFn open_ = nullptr;
  EsrCloseFn close_ = nullptr;
  EsrStartPcmFn start_ = nullptr;
  EsrInitCmdFn init_ = nullptr;
  EsrExecFn exec_ = nullptr;
  EsrFreeCmdFn free_ = nullptr;
  EsrSetInputWaveFn input_ = nullptr;
  void* rec_ = nullptr;
};

// The demo skin's English button labels.
const std::vector<std::string> kCommands = {
    "Menu", "Search", "Route", "Map mode", "Settings", "Back", "Nearby", "Favourites",
    "Simulate", "North up", "Cancel", "Volume", "Recent", "Fastest", "Place", "Road"};

TEST_F(Esr, RecognisesTheSpokenCommandWordsOfThePanel) {
  intptr_t grammar = init_(Lines(kCommands).c_str());
  ASSERT_NE(grammar, 0);
  int right = 0;
  std::string missed;
  for (int i = 0; i < 10; ++i) {
    int32_t line = Recognise(kCommands[i], grammar);
    if (line == i) ++right;
    else missed += kCommands[i] + " -> " + std::to_string(line) + "; ";
  }
  free_(grammar);
  std::printf("recognised %d of 10 spoken commands %s\n", right, missed.c_str());
  EXPECT_GE(right, 8) << missed;
}

// Commands and sentences that are none of them, each said by two voices at
// two speeds: a command must be heard as its line, a sentence as none. A
// sentence that sounds like a line is beyond the refusal: "how old are you"
// and "i love you" are heard as "Volume", their speech explained whole.
struct Saying {
  const char* voice;
  int wordsPerMinute;
};
const Saying kSayings[] = {{"en-us", 130}, {"en-us", 190}, {"en", 130}, {"en", 190}};
const std::vector<std::string> kUnrelated = {
    "what is the weather like today", "play some music", "call my mother", "how far is the moon",
    "turn on the radio", "tell me a joke", "good morning", "open the window",
    "send a message to john", "what time is it", "set an alarm for seven", "thank you very much",
    "i am hungry", "read my email", "who won the game", "it is raining outside",
    "remind me to buy milk", "switch off the lights", "what is your name", "book a table for two",
    "where did i leave my keys", "happy birthday"};

TEST_F(Esr, SaysNoToSentencesOutsideTheGrammarAndStillHearsTheCommands) {
  std::vector<std::string> lines = kCommands;
  lines.push_back("Zoom in");
  lines.push_back("Zoom out");
  intptr_t grammar = init_(Lines(lines).c_str());
  ASSERT_NE(grammar, 0);
  // The first ten commands and the two zooms, 48 sayings.
  std::vector<int32_t> spoken = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17};
  int heard = 0, refused = 0, commands = 0, sentences = 0;
  std::string missed, taken;
  std::string wav = root_.Host("said.wav");
  for (const Saying& say : kSayings) {
    for (int32_t line : spoken) {
      ASSERT_TRUE(test::SpeakForRecogniser(lines[line], wav, say.voice, say.wordsPerMinute));
      ++commands;
      const int32_t got = RecogniseWave(wav, grammar);
      if (got == line) ++heard;
      else missed += lines[line] + " (" + say.voice + " " + std::to_string(say.wordsPerMinute) + ") -> " + std::to_string(got) + "; ";
    }
    for (const std::string& sentence : kUnrelated) {
      ASSERT_TRUE(test::SpeakForRecogniser(sentence, wav, say.voice, say.wordsPerMinute));
      ++sentences;
      const int32_t got = RecogniseWave(wav, grammar);
      if (got == -1) ++refused;
      else taken += sentence + " (" + say.voice + " " + std::to_string(say.wordsPerMinute) + ") -> " + lines[got] + "; ";
    }
  }
  free_(grammar);
  std::printf("commands recognised %d/%d, unrelated sentences refused %d/%d\nmissed: %s\ntaken: %s\n",
              heard, commands, refused, sentences, missed.c_str(), taken.c_str());
  RecordProperty("commands_recognised", heard);
  RecordProperty("sentences_refused", refused);
  EXPECT_GE(heard, kLeastCommandsHeard) << missed;
  EXPECT_EQ(refused, sentences) << taken;
}

// The streets of a town of the Catalan kind, as a map's road query hands
// them to the recogniser: half of the ways (every kind of road with every
// name) that a fixed hash keeps; the other half are streets the map lacks.
const std::vector<std::string> kStreetKinds = {"Carrer", "Avinguda", "Plaça", "Passeig", "Camí",
                                               "Carretera", "Travessia", "Baixada", "Pujada", "Costa"};
const std::vector<std::string> kStreetNames = {
    "Major", "del Sol", "de la Unió", "de Sant Antoni", "de les Escoles", "dels Arbres", "Prat de la Creu",
    "de Meritxell", "del Doctor Vilanova", "de la Vall", "Bonaventura Armengol", "de la Font", "del Riu",
    "de les Canals", "dels Pirineus", "de Santa Coloma", "de la Llacuna", "del Forn", "Mossèn Tremosa",
    "de la Creu Blanca", "del Roure", "de Ponent", "de Llevant", "de l'Obac", "Fiter i Rossell",
    "de la Bartra", "del Puial", "de les Moles", "de Sant Jordi", "de la Plana", "del Mercat",
    "de Prada Casadet", "de les Tres Creus", "del Castell", "de Ciutat de Valls", "de la Portalada",
    "Joan Maragall", "de la Sardana", "del Pont", "de les Flors"};
// Names of the same kind no street of the town has.
const std::vector<std::string> kOtherNames = {
    "de Barcelona", "Diagonal", "de Catalunya", "del Pi", "de Gràcia", "de la Mar", "del Carme", "de Girona",
    "de Lleida", "de la Pau", "del Nord", "de Sant Pere", "dels Horts", "de la Riba", "de les Monges",
    "del Prat Gran", "de la Rambla", "de Tarragona", "del Bisbe", "de la Vinya"};
bool OnTheMap(size_t kind, size_t name) { return ((kind * 40 + name) * 2654435761u >> 13) & 1; }

// A map's streets and what a driver might say instead of one: the names of
// the map heard as theirs, and what names none (sentences, streets of
// another town) refused, as often as the README says.
TEST_F(Esr, AMapsStreetNamesAreHeardAndWhatNamesNoneOfThemIsRefusedAtTheRatesTheReadmeGives) {
  std::vector<std::string> streets, absent;
  for (size_t k = 0; k < kStreetKinds.size(); ++k)
    for (size_t n = 0; n < kStreetNames.size(); ++n)
      if (OnTheMap(k, n)) streets.push_back(kStreetKinds[k] + " " + kStreetNames[n]);
  for (size_t n = 0; n < kOtherNames.size(); ++n) absent.push_back(kStreetKinds[n * 7 % kStreetKinds.size()] + " " + kOtherNames[n]);
  // The names are UTF-8 here, the map's code page for a Western map.
  const UINT saved = GetACP();
  Platform_SetAnsiCodePage(CP_UTF8);
  intptr_t grammar = init_(Lines(streets).c_str());
  ASSERT_NE(grammar, 0);
  std::string wav = root_.Host("said.wav"), missed, taken;
  int heard = 0, names = 0, sentences = 0, sentencesTaken = 0, absentTaken = 0;
  for (size_t i = 0; i < streets.size(); i += streets.size() / 20) {
    const Saying say = kSayings[names % 4];
    ASSERT_TRUE(test::SpeakForRecogniser(streets[i], wav, say.voice, say.wordsPerMinute));
    ++names;
    const int32_t got = RecogniseWave(wav, grammar);
    if (got == static_cast<int32_t>(i)) ++heard;
    else missed += streets[i] + " -> " + (got >= 0 ? streets[got] : std::to_string(got)) + "; ";
  }
  for (const Saying& say : {kSayings[0], kSayings[3]}) {
    for (const std::string& sentence : kUnrelated) {
      ASSERT_TRUE(test::SpeakForRecogniser(sentence, wav, say.voice, say.wordsPerMinute));
      ++sentences;
      const int32_t got = RecogniseWave(wav, grammar);
      if (got >= 0) {
        ++sentencesTaken;
        taken += sentence + " -> " + streets[got] + "; ";
      }
    }
  }
  for (size_t i = 0; i < absent.size(); ++i) {
    const Saying say = kSayings[i % 4];
    ASSERT_TRUE(test::SpeakForRecogniser(absent[i], wav, say.voice, say.wordsPerMinute));
    const int32_t got = RecogniseWave(wav, grammar);
    if (got >= 0) {
      ++absentTaken;
      taken += absent[i] + " -> " + streets[got] + "; ";
    }
  }
  free_(grammar);
  Platform_SetAnsiCodePage(saved);
  std::printf("%zu streets: %d of %d said heard right; %d of %d sentences and %d of %zu streets the map lacks taken"
              "\nmissed: %s\ntaken: %s\n",
              streets.size(), heard, names, sentencesTaken, sentences, absentTaken, absent.size(), missed.c_str(),
              taken.c_str());
  RecordProperty("street_names_heard", heard);
  RecordProperty("sentences_taken", sentencesTaken);
  RecordProperty("absent_streets_taken", absentTaken);
  EXPECT_GE(heard, kLeastStreetsHeard) << missed;
  EXPECT_LE(sentencesTaken, kMostSentencesTaken) << taken;
  EXPECT_LE(absentTaken, kMostAbsentStreetsTaken) << taken;
}

int32_t g_matched = -1;
int32_t OnMatch(intptr_t, int32_t line) { return g_matched = line, 1; }
int32_t g_finalSamples = -1;
int32_t OnRecord(int32_t, int32_t more, int32_t value) {
  if (!more) g_finalSamples = value;
  return 1;
}

TEST_F(Esr, TheMatchCallbackAndResultWordGetTheLineAndASecondCloseDoesNothing) {
  intptr_t grammar = init_("Zoom in\r\nZoom out\r\nMenu\r\n");
  std::string wav = root_.Host("out.wav");
  ASSERT_TRUE(test::SpeakForRecogniser("zoom out", wav));
  input_(wav.c_str());
  int32_t level = -5, result = -5;
  ASSERT_EQ(start_(3000, 200, &level, rec_, &OnRecord), 1);
  EXPECT_GT(g_finalSamples, 8000);  // more than half a second at 16 kHz
  EXPECT_GE(level, 0);
  EXPECT_EQ(exec_(grammar, rec_, &level, &result, &OnMatch), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_matched, 1);
  free_(grammar);
  EXPECT_EQ(close_(), 1);
  EXPECT_EQ(close_(), 0);  // closed already: nothing happens
  rec_ = nullptr;
}

// The samples of a 16 kHz wave file the recogniser was handed (a canonical
// 44-byte header, as sox writes it).
size_t WaveSamples(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 44 ? static_cast<size_t>(size - 44) / 2 : 0;
}

// The quiet around the name as a microphone's floor of noise (sox's dither)
// and as digital silence, exact zeros: the recording ends within the quiet
// either way, and the name is heard either way.
struct SlowName {
  const char* quiet;
  test::Quiet how;
};
const SlowName kSlowNames[] = {{"a floor of noise", test::Quiet::kDithered},
                               {"digital silence", test::Quiet::kDigitalSilence}};

TEST_F(Esr, ASlowNameIsRecordedWholeAndTheRecordingEndsWhenTheSpeakerStops) {
  intptr_t grammar = init_("Avinguda de Meritxell\r\nCarrer Major\r\nPlaça del Poble\r\n");
  ASSERT_NE(grammar, 0);
  for (const SlowName& name : kSlowNames) {
    SCOPED_TRACE(name.quiet);
    // A name said slowly (3.2 s and more), then three seconds of quiet.
    std::string said = root_.Host("slow.wav"), padded = root_.Host("slow_padded.wav");
    ASSERT_TRUE(test::SpeakForRecogniser("Avinguda de Meritxell", said, "en", 60, name.how));
    test::CommandOutput("sox " + said + " " + padded + " pad 0 3");
    const size_t speech = WaveSamples(said);
    ASSERT_GE(speech, 16000u * 32 / 10) << "the name is not said slowly enough";
    ASSERT_EQ(WaveSamples(padded), speech + 3 * 16000);
    input_(padded.c_str());
    int32_t level = 0;
    g_finalSamples = -1;
    ASSERT_EQ(start_(kLongest, 200, &level, rec_, &OnRecord), 1);
    // Whole: nothing of the name is cut; ended: not the three quiet seconds.
    EXPECT_GE(g_finalSamples, static_cast<int32_t>(speech) - 16000 / 5);
    EXPECT_LE(g_finalSamples, static_cast<int32_t>(speech) + 16000);
    // And heard as its line.
    int32_t result = -1;
    EXPECT_EQ(exec_(grammar, rec_, &level, &result, nullptr), 0);
    EXPECT_EQ(result, 0);
    // The cap still holds: asked for two seconds, two seconds are recorded.
    ASSERT_EQ(start_(2000, 200, &level, rec_, &OnRecord), 1);
    EXPECT_EQ(g_finalSamples, 32000);
  }
  free_(grammar);
}

TEST_F(Esr, NoRecordingOrAWaveOfAnotherRateRecognisesNothing) {
  input_(root_.Host("missing.wav").c_str());
  int32_t level = 0, result = 7;
  EXPECT_EQ(start_(2200, 200, &level, rec_, nullptr), 0);
  std::string raw = root_.Host("raw.wav");
  test::CommandOutput("espeak-ng -v en-us -w " + raw + " menu");  // 22,050 Hz
  input_(raw.c_str());
  EXPECT_EQ(start_(2200, 200, &level, rec_, nullptr), 0);
  intptr_t grammar = init_("Menu\r\n");
  EXPECT_EQ(exec_(grammar, nullptr, &level, &result, nullptr), -1);
  EXPECT_EQ(result, -1);
  free_(grammar);
  EXPECT_EQ(init_(""), 0);
  EXPECT_EQ(init_(nullptr), 0);
}

#ifdef ROAVEL_SHARED_DATA
// Street names of the Andorra extract (osmium's OPL, %xx% escapes decoded).
std::vector<std::string> AndorraStreetNames() {
  std::string pbf = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  std::string opl = test::CommandOutput("osmium tags-filter -f opl -o - " + pbf +
                                        " w/highway 2>/dev/null");
  std::set<std::string> names;
  for (size_t at = 0; (at = opl.find(",name=", at)) != std::string::npos;) {
    at += 6;
    std::string name;
    while (at < opl.size() && opl[at] != ',' && opl[at] != ' ' && opl[at] != '\n') {
      if (opl[at] == '%') {
        size_t end = opl.find('%', at + 1);
        if (end == std::string::npos) break;
        unsigned cp = static_cast<unsigned>(std::stoul(opl.substr(at + 1, end - at - 1), nullptr, 16));
        if (cp < 0x80) name.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
          name.push_back(static_cast<char>(0xC0 | cp >> 6));
          name.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
          name.push_back(static_cast<char>(0xE0 | cp >> 12));
          name.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
          name.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        at = end + 1;
      } else {
        name.push_back(opl[at++]);
      }
    }
    if (!name.empty()) names.insert(name);
  }
  return {names.begin(), names.end()};
}

TEST_F(Esr, AFigureOnTwentyAndorraStreetNamesFromAGrammarOfTwoHundred) {
  if (!test::HaveProgram("osmium")) GTEST_SKIP() << "osmium is not installed";
  std::vector<std::string> names = AndorraStreetNames();
  if (names.size() < 200) GTEST_SKIP() << "the Andorra extract is not in ../shared/data";
  std::mt19937 random(35);
  std::shuffle(names.begin(), names.end(), random);
  names.resize(200);
  // The grammar is in the map's code page: UTF-8 for the Latin names
  // (the platform's 8-bit pages are GBK and ASCII).
  UINT saved = GetACP();
  Platform_SetAnsiCodePage(CP_UTF8);
  std::string grammar;
  for (const std::string& n : names) grammar += n + "\r\n";
  intptr_t g = init_(grammar.c_str());
  ASSERT_NE(g, 0);
  int right = 0;
  std::string missed;
  for (int i = 0; i < 20; ++i) {
    const int32_t line = Recognise(names[i], g);
    if (line == i) ++right;
    else missed += names[i] + " -> " + std::to_string(line) + "; ";
  }
  free_(g);
  Platform_SetAnsiCodePage(saved);
  std::printf("recognised %d of 20 Andorra street names from a grammar of 200 (missed: %s)\n", right, missed.c_str());
  RecordProperty("street_names_recognised", right);
}
#endif

}  // namespace
