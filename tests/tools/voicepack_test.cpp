// The voice package writer: the clip layout, the clip table, and the
// command speaking a small package with espeak-ng, every clip checked by
// sox's soxi as an independent reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/guide/spoken_distance.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/voice_table.h"
#include "tools/lib/wave_file.h"

namespace {

using tools::PcmSamples;

// Looks for the command beside the running test binary, found through Linux's /proc/self/exe, so
// the result does not depend on the working directory. Tests and commands must therefore be built
// into one folder.
std::string Command(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Reads four bytes, lowest first. Each goes through uint8_t because a plain char may be signed,
// and 0xFF would otherwise spread ones over the higher bits. The top byte is widened to uint32_t
// so that the shift by 24 cannot reach an int's sign bit. The caller must make sure that at + 3
// lies inside the string.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The wave is square: 20 frames at +amplitude, then 20 at -amplitude. Every sample has the full
// magnitude, so a loudness threshold keeps either all of it or nothing, and the trimming test can
// count exact frames. Amplitude 0 gives silence.
std::string Sine16(size_t frames, int amplitude) {
  std::string d;
  for (size_t i = 0; i < frames; ++i) {
    const int v = static_cast<int>(amplitude * ((i % 40) < 20 ? 1 : -1));
    // Low byte first, as RIFF samples are stored: -5000 is 0xEC78 and becomes 78 EC.
    d.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)});
  }
  return d;
}

// Pins the clip's fixed layout: 106 bytes before the samples and 64 after them, plus a pad byte
// when the data length is odd. The fields are checked by offset first, then soxi reads the same
// clip.
TEST(VoiceClipFile, SamplesLieFromByte106InAWellFormedRiffThatSoxReads) {
  struct Case {
    PcmSamples samples;
    // RIFF chunks start on even offsets, so 33 bytes of data need one more byte, while 602 and 64
    // need none.
    size_t pad;
  } cases[] = {
      {{1, 22050, 16, Sine16(301, 9000)}, 0},
      {{2, 11025, 8, std::string(64, '\x90')}, 0},
      {{1, 8000, 8, std::string(33, '\x70')}, 1},  // an odd data chunk is padded
  };
  test::DeviceRoot root;
  for (const Case& c : cases) {
    const std::string clip = tools::VoiceClip_File(c.samples, "DownRoad10", "test");
    const size_t bytes = c.samples.data.size();
    // The pad counts towards the file: 33 bytes of samples give 170 + 33 + 1 = 204.
    ASSERT_EQ(clip.size(), 170 + bytes + c.pad);
    EXPECT_EQ(clip.substr(0, 4), "RIFF");
    // A RIFF size leaves out its own eight bytes of tag and length.
    EXPECT_EQ(Le32(clip, 4), clip.size() - 8);
    EXPECT_EQ(clip.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(clip[22], static_cast<char>(c.samples.channels));
    EXPECT_EQ(Le32(clip, 24), c.samples.rate);
    EXPECT_EQ(clip[34], static_cast<char>(c.samples.bits));
    EXPECT_EQ(clip.substr(98, 4), "data");
    // The chunk's length leaves out the pad, so the odd case says 33 and not 34.
    EXPECT_EQ(Le32(clip, 102), bytes);
    EXPECT_EQ(clip.substr(106, bytes), c.samples.data);
    EXPECT_NE(clip.find("DownRoad10"), std::string::npos) << "the name item";
    // Moves on instead of skipping here, so that the byte checks still run for the remaining
    // cases; the skip is reported after the loop.
    if (!test::HaveProgram("soxi")) continue;
    const std::string path = root.Host("clip.wav");
    test::WriteHostFile(path, clip);
    EXPECT_EQ(test::CommandOutput("soxi -c " + path), std::to_string(c.samples.channels));
    EXPECT_EQ(test::CommandOutput("soxi -r " + path), std::to_string(c.samples.rate));
    EXPECT_EQ(test::CommandOutput("soxi -b " + path), std::to_string(c.samples.bits));
    EXPECT_EQ(test::CommandOutput("soxi -s " + path), std::to_string(c.samples.Frames()));
  }
  if (!test::HaveProgram("soxi")) GTEST_SKIP() << "soxi (Debian package sox) is missing";
}

// Marks the limits from both sides: a name of 41 characters fits and 42 does not. Three bytes are
// not whole 16-bit samples, and three channels are refused even with no data. Empty data by itself
// is accepted.
TEST(VoiceClipFile, NamesAndSamplesItCannotHoldAreRefused) {
  EXPECT_THROW(tools::VoiceClip_File({1, 22050, 16, "ab"}, std::string(42, 'n'), ""),
               std::invalid_argument);
  EXPECT_THROW(tools::VoiceClip_File({1, 22050, 16, "abc"}, "x", ""), std::invalid_argument);
  EXPECT_THROW(tools::VoiceClip_File({3, 22050, 16, ""}, "x", ""), std::invalid_argument);
  EXPECT_NO_THROW(tools::VoiceClip_File({1, 22050, 16, ""}, std::string(41, 'n'), std::string(99, 'c')));
}

TEST(WaveFile, ASynthesisersWaveIsReadAndItsQuietEndsTrimmed) {
  // A streamed wave: its data chunk says it is longer than the file.
  std::string wave = tools::VoiceClip_File({1, 22050, 16, Sine16(10, 0) + Sine16(100, 5000) + Sine16(50, 0)}, "x", "");
  // Cuts the clip right after its 10 + 100 + 50 = 160 frames of two bytes, so nothing follows the
  // samples.
  wave = wave.substr(0, 106 + 2 * 160);
  // With the length at 0xFFFFFFFF, the reader has to stop at the end of the file instead of
  // trusting the field.
  wave[102] = wave[103] = wave[104] = wave[105] = '\xFF';
  PcmSamples s;
  std::string error;
  ASSERT_TRUE(tools::Wave_Read(wave, &s, &error)) << error;
  EXPECT_EQ(s.Frames(), 160u);
  // Samples of 5000 pass the threshold of 200. Four quiet frames stay before the loud part and six
  // after it, so the loud part starts at byte 4 * 2 = 8.
  tools::Wave_TrimQuiet(&s, 200, 4, 6);
  EXPECT_EQ(s.Frames(), 4 + 100 + 6u);
  EXPECT_EQ(s.data.substr(8, 200), Sine16(100, 5000));
  // An amplitude of 100 stays below the threshold throughout, so there is no loud part to trim
  // around.
  PcmSamples quiet{1, 22050, 16, Sine16(30, 100)};
  tools::Wave_TrimQuiet(&quiet, 200, 4, 6);
  EXPECT_EQ(quiet.Frames(), 30u) << "silence stays as it is";

  std::string floatWave = wave;
  // Byte 20 holds the format tag, where 1 is PCM and 3 is floating point.
  floatWave[20] = 3;
  // The other two are cut short: a bare tag, and a header that ends after its bits field, before
  // any data chunk.
  for (const std::string& bad : {floatWave, std::string("RIFF"), wave.substr(0, 36)})
    EXPECT_FALSE(tools::Wave_Read(bad, &s, &error));
}

TEST(VoiceTable, EveryClipThePromptsAreBuiltFromIsThereOnceInBothLanguages) {
  std::vector<std::string> expected;
  for (int d = 1; d <= 9; ++d)
    for (const char* suffix : {"", "0", "00", "000"}) expected.push_back(std::to_string(d) + suffix);
  for (int c = 0; c <= 7; ++c) expected.push_back("zw" + std::to_string(c));
  for (int k = 2; k <= 10; ++k) {
    expected.push_back("UpRoad" + std::to_string(k));
    expected.push_back("DownRoad" + std::to_string(k));
  }
  for (int n = 1; n <= 9; ++n) expected.push_back("zw" + std::to_string(n) + "th9");
  for (const char* name : {"Meter", "feet", "mile", "miles", "Point", "After", "000-o", "100-o",
                           "200-o", "Hou", "zw000", "Test", "zw000_1", "zw000_3"})
    expected.push_back(name);
  for (auto language : {tools::VoiceLanguage::Mandarin, tools::VoiceLanguage::English}) {
    for (bool imperial : {false, true}) {
      std::set<std::string> names;
      for (const tools::VoiceClipText& c : tools::VoiceTable(language, imperial)) {
        // Duplicates have to be caught at insertion, because a set's count is at most 1
        // afterwards.
        EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
        EXPECT_EQ(c.text.empty(), c.name == "000-o") << c.name;
      }
      // Names beyond the expected ones are allowed; a missing one fails.
      for (const std::string& name : expected) EXPECT_EQ(names.count(name), 1u) << name;
    }
  }
  // English numbers read as units after a digit, metric and imperial.
  auto textOf = [](bool imperial, const std::string& name) {
    for (const auto& c : tools::VoiceTable(tools::VoiceLanguage::English, imperial))
      if (c.name == name) return c.text;
    // A name that is not in the table gives an empty text, which fails the comparisons below.
    return std::string();
  };
  EXPECT_EQ(textOf(false, "1000"), "thousand");
  EXPECT_EQ(textOf(true, "1000"), "thousand");
  EXPECT_EQ(textOf(true, "300"), "three hundred");
}

TEST(VoiceTable, TheEnglishClipsSayTheNavigatorsDistancesAsWordsInOrder) {
  // The guidance's clip lists for a few distances, read through the
  // English table: what a driver hears.
  struct Case {
    int32_t unitMode, variant, metres;
    const char* heard;
  } cases[] = {
      {0, 0, 370, "three hundred seventy metres"},
      {0, 0, 150, "one hundred fifty metres"},
      {0, 0, 2300, "two thousand three hundred metres"},
      {0, 86001, 400, "four hundred metres"},
      {1, 0, 305, "one thousand feet"},
  };
  for (const Case& c : cases) {
    const bool imperial = c.unitMode == 1;
    std::map<std::string, std::string> said;
    for (const auto& clip : tools::VoiceTable(tools::VoiceLanguage::English, imperial))
      said[clip.name] = clip.text;
    // Zeroed, so the loop below finds an end even if nothing is written.
    char list[256] = {};
    guide::Voice_DistancePhrase({c.unitMode, 936, c.variant}, c.metres, list, sizeof list);
    std::string heard;
    // Each name in the list ends with a backquote, the last one included, so a list cut off in the
    // middle of a name fails here.
    for (const char* at = list; *at;) {
      const char* end = std::strchr(at, '`');
      ASSERT_NE(end, nullptr) << list;
      const std::string name(at, end);
      // Checked before the lookup, since operator[] would add an empty text for an unknown clip.
      ASSERT_TRUE(said.count(name)) << name;
      heard += (heard.empty() ? "" : " ") + said[name];
      at = end + 1;
    }
    EXPECT_EQ(heard, c.heard) << c.metres << " m: " << list;
  }
}

class VoicePackCommand : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (!test::HaveProgram("espeak-ng") || !test::HaveProgram("soxi")) GTEST_SKIP() << "espeak-ng or sox is missing";
  }
  test::DeviceRoot root_;
};

TEST_F(VoicePackCommand, ASmallPackageHoldsEveryClipAsA16BitMonoPcmRiff) {
  struct Case {
    const char* options;
    const char* header;
  } cases[] = {
      {"--lang zh", "ROAVEL_SND zh metric espeak-ng cmn"},
      {"--lang en --imperial", "ROAVEL_SND en imperial espeak-ng en-us"},
  };
  const std::vector<std::string> clips = {"5", "10", "Meter", "zw1", "000-o"};
  for (const Case& c : cases) {
    // Both cases use one path, so the second run also replaces an existing package. The command
    // gets the host path, while Pkg_Open names the same file by its device path.
    const std::string pkg = root_.Host("ROAVEL_SND.PKG");
    ASSERT_EQ(std::system((Command("roavel_voicepack") + " " + pkg + " " + c.options +
                           " --clips 5,10,Meter,zw1,000-o > /dev/null")
                              .c_str()),
              0)
        << c.options;
    kit::PkgArchive* a = kit::Pkg_Open(nullptr, "\\ROAVEL_SND.PKG,5.wav", "rb");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->header, c.header);
    EXPECT_EQ(a->entryCount, static_cast<int32_t>(clips.size()));
    for (const std::string& name : clips) {
      const std::string entry = "\\ROAVEL_SND.PKG," + name + ".wav";
      a = kit::Pkg_Open(a, entry.c_str(), "rb");
      ASSERT_NE(a, nullptr);
      // A negative index would read outside the entries on the next line.
      ASSERT_GE(a->current, 0) << name;
      std::string bytes(a->entries[a->current].size, '\0');
      ASSERT_EQ(kit::Pkg_Read(a, nullptr, -1, bytes.data(), static_cast<int32_t>(bytes.size())),
                static_cast<int32_t>(bytes.size()));
      const std::string file = root_.Host(name + ".wav");
      test::WriteHostFile(file, bytes);
      // soxi's type, channels, rate, bits, encoding, samples and seconds.
      const std::string info =
          test::CommandOutput("for o in t c r b e s D; do soxi -$o " + file + "; done");
      // 16-bit mono data has an even length, so there is no pad, and the samples are the bytes
      // beyond the fixed 170, halved.
      const std::string expected = "wav\n1\n22050\n16\nSigned Integer PCM\n" +
                                   std::to_string((bytes.size() - 170) / 2) + "\n";
      ASSERT_EQ(info.substr(0, expected.size()), expected) << name;
      // What is left after the expected lines is the last value asked for, the seconds.
      const double seconds = std::atof(info.substr(expected.size()).c_str());
      if (name == "000-o") {
        EXPECT_NEAR(seconds, 0.05, 0.001) << "a short silence";
      } else {
        EXPECT_GT(seconds, 0.15) << name;
        EXPECT_LT(seconds, 2.5) << name;
      }
    }
    kit::Pkg_Close(a);
  }
}

// Wrong usage exits with 2, whereas a well-formed call that names an unknown clip exits with 1 and
// leaves no package behind.
TEST_F(VoicePackCommand, WrongUseIsExplained) {
  const std::string cmd = Command("roavel_voicepack");
  EXPECT_NE(test::CommandOutput(cmd + " --help").find("--lang zh|en"), std::string::npos);
  EXPECT_EQ(WEXITSTATUS(std::system((cmd + " x.pkg 2>/dev/null").c_str())), 2) << "no language";
  EXPECT_EQ(WEXITSTATUS(std::system((cmd + " x.pkg --lang fr 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((cmd + " --lang zh 2>/dev/null").c_str())), 2) << "no package";
  EXPECT_EQ(WEXITSTATUS(std::system((cmd + " " + root_.Host("x.pkg") +
                                     " --lang zh --clips nosuch 2>/dev/null")
                                        .c_str())),
            1);
  EXPECT_FALSE(std::filesystem::exists(root_.Host("x.pkg")));
  EXPECT_NE(test::CommandOutput(cmd + " --list --lang en").find("turns\tzw4\tmake a U-turn"),
            std::string::npos);
}

}  // namespace
