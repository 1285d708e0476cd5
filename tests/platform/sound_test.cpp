/*
 * Plays small wave files built in memory through PlaySoundW, adds beeps, and checks what the sink
 * kept of them: a list of calls and one 16-bit mono stream at 22,050 Hz. Wave and Samples16 build
 * the input bytes, the fixture's root_ gives them a place where PlaySoundW finds them, and
 * SampleAt reads the stream back from the file the sink writes. The record is shared by the whole
 * process and the tests compare absolute counts, so the fixture clears it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// A PCM wave file as the RIFF layout has it.
std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                 const std::string& extraChunk = "") {
  std::string f;
  auto u32 = [&](uint32_t v) {
    // RIFF numbers are little-endian, so the low byte goes first on any host.
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    f.push_back(static_cast<char>(v));
    f.push_back(static_cast<char>(v >> 8));
  };
  f += "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk, then the
  // extra chunk and the data with its 8-byte header. Two stereo 16-bit frames give 4 + 24 + 0 + 8
  // + 8 = 44 in a 52-byte file.
  u32(static_cast<uint32_t>(4 + 24 + extraChunk.size() + 8 + data.size()));
  f += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(bits);
  // The caller passes a whole chunk, header and pad byte included. It moves the data chunk, so
  // fixed offsets such as 40 and 44 hold only without it.
  f += extraChunk;
  f += "data";
  u32(static_cast<uint32_t>(data.size()));
  f += data;
  return f;
}

std::string Samples16(const std::vector<int16_t>& v) {
  std::string s;
  for (int16_t x : v) {
    // Low byte first: -1000 is 0xFC18 and becomes 18 FC.
    s.push_back(static_cast<char>(x & 0xFF));
    s.push_back(static_cast<char>((x >> 8) & 0xFF));
  }
  return s;
}

int16_t SampleAt(const std::string& wav, size_t i) {
  // Samples start after a 44-byte header, so sample 1 is bytes 46 and 47. There is no bounds
  // check: callers check the file's size first. The casts to uint8_t keep a low byte above 0x7F
  // from sign-extending over the high one.
  size_t at = 44 + 2 * i;
  return static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8);
}

class Sound : public testing::Test {
 protected:
  void SetUp() override { Platform_ClearSounds(); }
  void TearDown() override { Platform_ClearSounds(); }
  test::DeviceRoot root_;
};

TEST_F(Sound, PlaysAreRecordedAndTheirSamplesWrittenAsOneWave) {
  // 11,025 Hz stereo: every sample shows twice at the sink's 22,050 Hz, its
  // channels mixed.
  test::WriteHostFile(root_.Host("click.wav"),
                      Wave(2, 11025, 16, Samples16({100, 300, -1000, -3000})));
  // 8 bits at the sink's rate, with a chunk the reader steps over.
  test::WriteHostFile(root_.Host("tick.wav"),
                      Wave(1, 22050, 8, std::string("\x80\xFF\x00", 3), std::string("LIST\x03\0\0\0abc\0", 12)));
  struct Case {
    const char16_t* name;
    DWORD flags;
    BOOL result;
  } cases[] = {
      {u"\\CLICK.WAV", SND_ASYNC | SND_FILENAME | SND_NODEFAULT, TRUE},  // found without case
      {u"\\tick.wav", SND_SYNC, TRUE},
      {u"\\missing.wav", SND_FILENAME | SND_NODEFAULT, FALSE},
      {u"SystemStart", SND_ALIAS, FALSE},
      {nullptr, SND_PURGE, TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaySoundW(c.name, nullptr, c.flags), c.result);
  EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
  // Refused plays are recorded too: five plays and the beep.
  ASSERT_EQ(Platform_SoundCount(), 6);
  // The record differs from the return value for the purge: the call answers TRUE, but is kept as
  // not played, with its null name as an empty one.
  struct Recorded {
    int kind;
    std::u16string name;
    DWORD flags;
    BOOL played;
  } expected[] = {
      {PLATFORM_SOUND_PLAY, u"\\CLICK.WAV", SND_ASYNC | SND_FILENAME | SND_NODEFAULT, TRUE},
      {PLATFORM_SOUND_PLAY, u"\\tick.wav", SND_SYNC, TRUE},
      {PLATFORM_SOUND_PLAY, u"\\missing.wav", SND_FILENAME | SND_NODEFAULT, FALSE},
      {PLATFORM_SOUND_PLAY, u"SystemStart", SND_ALIAS, FALSE},
      {PLATFORM_SOUND_PLAY, u"", SND_PURGE, FALSE},
      {PLATFORM_SOUND_BEEP, u"", 0xFFFFFFFFu, TRUE},
  };
  for (int i = 0; i < 6; ++i) {
    int kind = 0;
    WCHAR name[64];
    DWORD flags = 0;
    // Neither TRUE nor FALSE, so a value that was never filled in fails the comparison.
    BOOL played = -1;
    ASSERT_TRUE(Platform_GetSound(i, &kind, name, 64, &flags, &played));
    EXPECT_EQ(kind, expected[i].kind) << i;
    EXPECT_EQ(std::u16string(name), expected[i].name) << i;
    EXPECT_EQ(flags, expected[i].flags) << i;
    EXPECT_EQ(played, expected[i].played) << i;
  }
  EXPECT_FALSE(Platform_GetSound(6, nullptr, nullptr, 0, nullptr, nullptr));

  // Integer division: 150 ms at 22,050 Hz is 3,307 samples.
  const DWORD beep = 22050 * 150 / 1000;
  // Two click frames doubled to 4 samples, 3 from the tick, then the beep; the missing file, the
  // alias and the purge add nothing.
  ASSERT_EQ(Platform_SoundSamples(), 4 + 3 + beep);
  std::string path = root_.Host("out.wav");
  ASSERT_TRUE(Platform_WriteSoundWav(path.c_str()));
  std::string wav = test::ReadHostFile(path);
  ASSERT_EQ(wav.size(), 44 + 2 * (4 + 3 + beep));
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  std::vector<int16_t> start;
  for (size_t i = 0; i < 7; ++i) start.push_back(SampleAt(wav, i));
  // The channels are averaged: (100 + 300) / 2 = 200. 8-bit samples are unsigned around 128, so
  // 0x80 is silence, 0xFF is 127 * 256 and 0x00 is -128 * 256.
  EXPECT_EQ(start, (std::vector<int16_t>{200, 200, -2000, -2000, 0, 127 * 256, -128 * 256}));
  int16_t loudest = 0;
  for (size_t i = 7; i < 7 + beep; ++i) loudest = std::max(loudest, SampleAt(wav, i));
  EXPECT_GT(loudest, 7000) << "the beep";
}

TEST_F(Sound, BrokenWavesPlayTheDefaultBeepUnlessTold) {
  std::string good = Wave(1, 8000, 16, Samples16({1, 2}));
  std::string longData = good;
  longData[40] = 9;  // the data chunk runs past the end
  std::string notPcm = good;
  notPcm[20] = 3;  // a float format
  std::string threeChannels = Wave(3, 8000, 16, Samples16({1, 2, 3}));
  // 36 bytes end right after the format chunk.
  std::string noData = good.substr(0, 36);
  for (const std::string& bytes : {longData, notPcm, threeChannels, noData, std::string("RIFF")}) {
    // The second play of each round leaves a beep in the stream, which would fail the next round's
    // check for 0 samples.
    Platform_ClearSounds();
    test::WriteHostFile(root_.Host("bad.wav"), bytes);
    EXPECT_FALSE(PlaySoundW(u"\\bad.wav", nullptr, SND_FILENAME | SND_NODEFAULT));
    EXPECT_EQ(Platform_SoundSamples(), 0u);
    EXPECT_FALSE(PlaySoundW(u"\\bad.wav", nullptr, SND_FILENAME));
    // The call still returns FALSE: the default sound is heard, but the file was not played.
    EXPECT_EQ(Platform_SoundSamples(), 22050u * 150 / 1000) << "the default sound";
  }
}

}  // namespace

// A host that writes no WAV file keeps no record: plays after the records
// are turned off leave the calls and the stream empty (what was kept goes),
// and turned on again the sink keeps as before.
TEST_F(Sound, WithItsRecordsOffTheSinkKeepsNothingHoweverMuchPlays) {
  test::WriteHostFile(root_.Host("prompt.wav"), Wave(1, 22050, 16, Samples16(std::vector<int16_t>(2205, 1000))));
  ASSERT_TRUE(PlaySoundW(u"\\prompt.wav", nullptr, SND_FILENAME));
  ASSERT_EQ(Platform_SoundCount(), 1);
  Platform_KeepSoundRecords(FALSE);
  EXPECT_EQ(Platform_SoundCount(), 0);
  EXPECT_EQ(Platform_SoundSamples(), 0u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(PlaySoundW(u"\\prompt.wav", nullptr, SND_FILENAME));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
  }
  EXPECT_EQ(Platform_SoundCount(), 0);
  EXPECT_EQ(Platform_SoundSamples(), 0u);
  // The fixture does not touch this switch, so the test turns it on again itself. The count of 1
  // below shows that nothing from the silent stretch comes back.
  Platform_KeepSoundRecords(TRUE);
  EXPECT_TRUE(PlaySoundW(u"\\prompt.wav", nullptr, SND_FILENAME));
  EXPECT_EQ(Platform_SoundCount(), 1);
  EXPECT_EQ(Platform_SoundSamples(), 2205u);
}
