/*
 * Checks how voice clips are found, read, joined and played. Paths are composed first, then wave
 * files are parsed by their chunks, and VoiceClip_Gather uses both to copy the samples of a whole
 * clip list into one buffer. The fixture writes clips either into a package or as loose files in a
 * temporary device folder, since the lookup tries the package first. The last test takes a list
 * all the way through wave output and compares the recorded samples with the gathered ones.
 */
#include "core/guide/voice_clip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/wave_file.h"

namespace {

using guide::ClipFormat;
using guide::ClipInfo;
using guide::ClipPlace;
using guide::ClipStatus;

// Channels, rate and bits, so a frame of this format takes 2 bytes; the byte counts below build on
// that.
constexpr ClipFormat kVoice{1, 22050, 16};
constexpr char kFolder[] = "\\voice\\";

// Holds the reused package handle and closes it at the end of a test.
struct Handle {
  kit::PkgArchive* archive = nullptr;
  // Also runs when nothing was opened, so Pkg_Close has to accept a null archive.
  ~Handle() { kit::Pkg_Close(archive); }
};

// `frames` frames of a recognisable ramp in a format.
tools::PcmSamples Ramp(ClipFormat f, size_t frames, int seed) {
  tools::PcmSamples s{f.channels, f.rate, f.bits, {}};
  for (size_t i = 0; i < frames * f.channels; ++i) {
    // Stays within -30000 and 29999. The seed moves the start by 1000, so clips with different
    // seeds differ from their first sample: seed 5 starts at -25000, seed 10 at -20000.
    const int v = static_cast<int>((i * 37 + static_cast<size_t>(seed) * 1000) % 60000) - 30000;
    // 8-bit waves are unsigned around 128, giving 11 to 245 here, while 16-bit samples are signed
    // and stored low byte first.
    if (f.bits == 8) s.data.push_back(static_cast<char>(128 + v / 256));
    else s.data.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)});
  }
  return s;
}

// A clip as the voice packages hold it, with its samples starting at byte 106 instead of 44.
std::string Clip(ClipFormat f, size_t frames, int seed, const std::string& name = "clip") {
  return tools::VoiceClip_File(Ramp(f, frames, seed), name, "test");
}

// A wave in the plain 44-byte layout: format, then the data chunk, whose
// stated length may differ from what follows it.
std::string PlainWave(ClipFormat f, const std::string& data, uint32_t statedLength,
                      const std::string& before = "") {
  tools::ByteWriter w;
  w.Bytes("RIFF");
  // The 36 covers WAVE, the 24-byte format chunk and the 8-byte data header. The size follows the
  // bytes really written, not statedLength, so only the data chunk can lie about its length.
  w.U32(static_cast<uint32_t>(36 + before.size() + data.size()));
  w.Bytes("WAVE");
  tools::Wave_PutFormatChunk(w, f.channels, f.rate, f.bits);
  w.Bytes(before);
  w.Bytes("data");
  w.U32(statedLength);
  w.Bytes(data);
  return w.bytes();
}

class VoiceClips : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.Host("voice")); }
  // Writes the voice package of the voice folder.
  void Package(const std::vector<std::pair<std::string, std::string>>& clips) {
    // Writes the same file again on a second call, which replaces the clips packaged before.
    tools::PkgWriter w;
    w.SetHeaderText("voice test");
    for (const auto& [name, bytes] : clips) w.Add(name + ".wav", bytes);
    w.Save(root_.Host("voice/ROAVEL_SND.PKG"));
  }
  void Loose(const std::string& name, const std::string& bytes) {
    test::WriteHostFile(root_.Host("voice/" + name + ".wav"), bytes);
  }
  // The handle lives for this call only, so the file is closed before the next case overwrites
  // x.wav. The info holds plain values and can be used afterwards.
  ClipStatus ParseLoose(const std::string& bytes, ClipInfo* info) {
    Loose("x", bytes);
    Handle h;
    EXPECT_TRUE(guide::VoiceClip_Open(&h.archive, kFolder, "x", ClipPlace::Loose));
    return guide::VoiceClip_Parse(h.archive, info);
  }
  test::DeviceRoot root_;
};

// Names are held to stricter rules than folders: two dots inside a folder name pass, but a clip
// name containing them is refused. A comma is refused in both, and for loose clips too, because it
// parts the package from its entry.
TEST_F(VoiceClips, PathsAreComposedWholeOrRefused) {
  const std::string folder100 = "\\" + std::string(98, 'f') + "\\";  // 100 characters
  struct Case {
    std::string folder;
    const char* name;
    ClipPlace place;
    std::string path;  // empty: refused
  } cases[] = {
      {kFolder, "zw1", ClipPlace::Packaged, "\\voice\\ROAVEL_SND.PKG,zw1.wav"},
      {kFolder, "zw1", ClipPlace::Loose, "\\voice\\zw1.wav"},
      {"\\a..b\\", "000-o", ClipPlace::Loose, "\\a..b\\000-o.wav"},  // no ".." folder
      {kFolder, "..", ClipPlace::Loose, ""},
      {kFolder, "a..b", ClipPlace::Loose, ""},
      {kFolder, "sub\\zw1", ClipPlace::Loose, ""},
      {kFolder, "sub/zw1", ClipPlace::Packaged, ""},
      {kFolder, "a,b", ClipPlace::Loose, ""},  // would split the package path
      {kFolder, "a`b", ClipPlace::Loose, ""},
      {kFolder, "", ClipPlace::Loose, ""},
      {kFolder, nullptr, ClipPlace::Loose, ""},
      {"\\voice,x\\", "zw1", ClipPlace::Loose, ""},
      {"\\voice\\..\\secret\\", "zw1", ClipPlace::Loose, ""},
      {"..\\voice\\", "zw1", ClipPlace::Packaged, ""},
      // 100 + 15 + 8 + 4 = 127 characters fill the field; one more does not fit.
      {folder100, "DownRoad", ClipPlace::Packaged, folder100 + "ROAVEL_SND.PKG,DownRoad.wav"},
      {folder100, "DownRoad9", ClipPlace::Packaged, ""},
      {folder100, "DownRoad9", ClipPlace::Loose, folder100 + "DownRoad9.wav"},
  };
  for (const Case& c : cases) {
    char out[guide::kVoicePathSize];
    // Filled with x so that a refusal has to write an empty string; leftover bytes would not
    // compare equal.
    std::memset(out, 'x', sizeof out);
    const bool made = guide::VoiceClip_Path(out, c.folder.c_str(), c.name, c.place);
    const std::string what = c.folder + " + " + (c.name ? c.name : "(null)");
    EXPECT_EQ(made, !c.path.empty()) << what;
    EXPECT_EQ(std::string(out), c.path) << what;
  }
}

TEST_F(VoiceClips, TheVoiceFolderIsComposedWholeOrRefused) {
  const std::string install(63, 'i'), skin(64, 's');
  struct Case {
    std::string install, voice;
    bool made;
  } cases[] = {
      {"\\Roavel\\", "cn\\", true},
      {install, skin, true},  // 127 characters
      {install + "i", skin, false},
      {"\\Roavel,1\\", "cn\\", false},
      {"\\Roavel\\", "..\\..\\", false},
  };
  for (const Case& c : cases) {
    // The old text must be gone after a refusal, or a caller could go on using the previous
    // folder.
    char out[guide::kVoicePathSize] = "old";
    EXPECT_EQ(guide::VoiceFolder_Compose(out, c.install.c_str(), c.voice.c_str()), c.made)
        << c.install << c.voice;
    EXPECT_EQ(std::string(out), c.made ? c.install + c.voice : "");
  }
}

TEST_F(VoiceClips, ClipsAreReadByTheirChunksWhateverTheirSize) {
  const std::string samples16 = Ramp(kVoice, 5, 1).data;  // 10 bytes
  // The explicit length keeps the zero bytes, at which a plain literal would end. The chunk is 8
  // bytes of header and 4 of content, which moves the data from 44 to 56.
  const std::string listChunk = std::string("LIST\x04\0\0\0abcd", 12);
  std::string notWave = Clip(kVoice, 10, 1);
  // The form type stands at byte 8, after RIFF and the size.
  notWave.replace(8, 4, "AVI ");
  std::string floatFormat = PlainWave(kVoice, samples16, 10);
  // Byte 20 is the low byte of the format tag, after 12 bytes of RIFF header and 8 of chunk
  // header; 1 is PCM and 3 is float.
  floatFormat[20] = 3;
  std::string shortFormat = PlainWave(kVoice, samples16, 10);
  // Byte 16 is the low byte of the format chunk's length, 16 in a plain PCM wave.
  shortFormat[16] = 14;
  std::string dataFirst = std::string("RIFF\x20\0\0\0WAVE", 12) + "data" + std::string("\x02\0\0\0\1\2", 6);
  // Keeps the header and the format and puts a chunk of 0xFFFFFFF0 bytes after them. Added to its
  // content's offset 44 in 32 bits, that length would wrap round to 28 and send the search
  // backwards, so it has to be compared with what is left of the file.
  std::string hugeChunk = PlainWave(kVoice, "", 0).substr(0, 36) + std::string("junk\xF0\xFF\xFF\xFF", 8);
  struct Case {
    const char* what;
    std::string bytes;
    ClipStatus status;
    ClipFormat format;
    // The length that can be played, not the stated one: it is cut to the bytes present and then
    // to whole frames, so 11 bytes of 2-byte frames give 10. A pad byte is not counted.
    uint32_t dataAt, dataBytes;
  } cases[] = {
      {"a clip of the voice packages", Clip(kVoice, 300, 1), ClipStatus::Ok, kVoice, 106, 600},
      {"8-bit stereo", Clip({2, 8000, 8}, 3, 1), ClipStatus::Ok, {2, 8000, 8}, 106, 6},
      {"8-bit mono with a pad byte", Clip({1, 8000, 8}, 3, 1), ClipStatus::Ok, {1, 8000, 8}, 106, 3},
      // 54 bytes in all: under 170, where reading at fixed offsets took a
      // negative length.
      {"the 44-byte layout", PlainWave(kVoice, samples16, 10), ClipStatus::Ok, kVoice, 44, 10},
      {"a chunk before the data", PlainWave(kVoice, samples16, 10, listChunk), ClipStatus::Ok,
       kVoice, 56, 10},
      {"a data chunk longer than the clip", PlainWave(kVoice, samples16, 0xFFFFFFFFu),
       ClipStatus::Ok, kVoice, 44, 10},
      {"half a frame at the end", PlainWave(kVoice, samples16 + "z", 11), ClipStatus::Ok, kVoice,
       44, 10},
      {"no data at all", PlainWave(kVoice, "", 0), ClipStatus::Ok, kVoice, 44, 0},
      {"not RIFF", "RIFX" + Clip(kVoice, 10, 1).substr(4), ClipStatus::NotWave, {}, 0, 0},
      {"not WAVE", notWave, ClipStatus::NotWave, {}, 0, 0},
      {"eleven bytes", std::string("RIFF\0\0\0\0WAV", 11), ClipStatus::NotWave, {}, 0, 0},
      {"an empty file", "", ClipStatus::NotWave, {}, 0, 0},
      {"a float format", floatFormat, ClipStatus::NotPcm, {}, 0, 0},
      {"a format chunk of 14 bytes", shortFormat, ClipStatus::NotPcm, {}, 0, 0},
      {"data before the format", dataFirst, ClipStatus::NotPcm, {}, 0, 0},
      {"no format", std::string("RIFF\4\0\0\0WAVE", 12), ClipStatus::NotPcm, {}, 0, 0},
      {"three channels", PlainWave({3, 22050, 16}, "", 0), ClipStatus::Unsupported, {}, 0, 0},
      {"24 bits", PlainWave({1, 22050, 24}, "", 0), ClipStatus::Unsupported, {}, 0, 0},
      {"no rate", PlainWave({1, 0, 16}, "", 0), ClipStatus::Unsupported, {}, 0, 0},
      {"a chunk running past the end", hugeChunk, ClipStatus::NoData, {}, 0, 0},
  };
  for (const Case& c : cases) {
    ClipInfo info{};
    EXPECT_EQ(ParseLoose(c.bytes, &info), c.status) << c.what;
    // After a failure only the status is checked; the info is not relied on.
    if (c.status != ClipStatus::Ok) continue;
    EXPECT_EQ(info.format, c.format) << c.what;
    EXPECT_EQ(info.dataAt, c.dataAt) << c.what;
    EXPECT_EQ(info.dataBytes, c.dataBytes) << c.what;
  }
}

// A clip that cannot be used is left out and counted under its reason, and the list goes on with
// the next name. In the third list 5 and Meter remain, 200 + 100 = 300 bytes, with one clip
// missing, two names refused, one broken and one unlike. Empty names between backquotes are passed
// over without being counted.
TEST_F(VoiceClips, AListGathersTheClipsThatArePlayableAlikeAndFit) {
  Package({{"5", Clip(kVoice, 100, 5)},
           {"10", Clip(kVoice, 200, 10)},
           {"Meter", Clip(kVoice, 50, 11)},
           {"zw1", Clip({1, 11025, 16}, 80, 1)},  // unlike the voice's format
           {"broken", "RIFF....AVI "},
           {"long", Clip(kVoice, 4000, 2)}});
  // Exists only as a loose file, so finding it shows the fallback from the package.
  Loose("Hou", Clip(kVoice, 30, 7));
  Loose("10", Clip(kVoice, 999, 3));  // the packaged clip comes first
  const auto samples = [](int frames, int seed) { return Ramp(kVoice, static_cast<size_t>(frames), seed).data; };
  struct Case {
    const char* list;
    // A clip goes in whole or not at all: 5 and 10 need 200 + 400 = 600 bytes, so with 599 only
    // the first is taken and the second counts as too long.
    uint32_t capacity;
    std::string expected;
    guide::ClipGathering counts;  // bytes, gathered, missing, refused, broken, unlike, tooLong
  } cases[] = {
      {"5`10`Meter`", 10000, samples(100, 5) + samples(200, 10) + samples(50, 11), {700, 3, 0, 0, 0, 0, 0}},
      {"Hou`5`", 10000, samples(30, 7) + samples(100, 5), {260, 2, 0, 0, 0, 0, 0}},
      {"5`absent`..`a,b`broken`zw1`Meter`", 10000, samples(100, 5) + samples(50, 11),
       {300, 2, 1, 2, 1, 1, 0}},
      // 8,000 bytes do not fit beside the rest; the clips after them still do.
      {"5`long`10`", 1000, samples(100, 5) + samples(200, 10), {600, 2, 0, 0, 0, 0, 1}},
      {"5`10`", 599, samples(100, 5), {200, 1, 0, 0, 0, 0, 1}},
      {"``5``", 10000, samples(100, 5), {200, 1, 0, 0, 0, 0, 0}},
      {"Meter", 10000, samples(50, 11), {100, 1, 0, 0, 0, 0, 0}},  // the last backquote may be missing
      {"", 10000, "", {}},
  };
  for (const Case& c : cases) {
    Handle h;
    // The 16 extra bytes are a guard, filled with a value that is checked after the call.
    std::vector<uint8_t> buffer(c.capacity + 16, 0xEE);
    const guide::ClipGathering g =
        guide::VoiceClip_Gather(&h.archive, kFolder, c.list, kVoice, buffer.data(), c.capacity);
    EXPECT_EQ(g.bytes, c.counts.bytes) << c.list;
    EXPECT_EQ(g.gathered, c.counts.gathered) << c.list;
    EXPECT_EQ(g.missing, c.counts.missing) << c.list;
    EXPECT_EQ(g.refused, c.counts.refused) << c.list;
    EXPECT_EQ(g.broken, c.counts.broken) << c.list;
    EXPECT_EQ(g.unlike, c.counts.unlike) << c.list;
    EXPECT_EQ(g.tooLong, c.counts.tooLong) << c.list;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + g.bytes), c.expected) << c.list;
    EXPECT_EQ(buffer[c.capacity], 0xEE) << c.list << ": nothing written past the buffer";
  }
}

TEST_F(VoiceClips, OnlyTheFirst255CharactersOfAListAreRead) {
  Package({{"5", Clip(kVoice, 1, 5)}});
  std::string list;
  for (int i = 0; i < 200; ++i) list += "5`";  // 400 characters
  Handle h;
  // All 200 clips would need 400 bytes, so it is the reading of the list and not the buffer that
  // sets the count.
  std::vector<uint8_t> buffer(1000);
  const guide::ClipGathering g =
      guide::VoiceClip_Gather(&h.archive, kFolder, list.c_str(), kVoice, buffer.data(), 1000);
  EXPECT_EQ(g.gathered, 128) << "127 names and the 255th character";
}

// The order is zw000 and then Test in the package, and after that the same two as loose files. A
// clip that cannot be parsed does not end the search.
TEST_F(VoiceClips, TheFormatComesFromTheFirstPlayableProbeClip) {
  // The three formats differ from one another and from kVoice, so the format found tells which
  // clip it came from.
  const ClipFormat zw000{2, 16000, 16}, test{1, 8000, 8}, loose{1, 44100, 16};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> packaged;
    std::vector<std::pair<std::string, std::string>> loose;
    bool found;
    ClipFormat format;
  } cases[] = {
      {"packaged zw000", {{"Test", Clip(test, 4, 1)}, {"zw000", Clip(zw000, 4, 1)}}, {}, true, zw000},
      {"packaged Test", {{"Test", Clip(test, 4, 1)}}, {{"zw000", Clip(loose, 4, 1)}}, true, test},
      {"a broken zw000 is passed over", {{"zw000", "RIFF"}, {"Test", Clip(test, 4, 1)}}, {}, true, test},
      {"loose zw000", {{"5", Clip(kVoice, 4, 1)}}, {{"zw000", Clip(loose, 4, 1)}}, true, loose},
      {"loose Test", {}, {{"Test", Clip(loose, 4, 1)}}, true, loose},
      {"none", {{"5", Clip(kVoice, 4, 1)}}, {}, false, {}},
  };
  for (const Case& c : cases) {
    // Clears the files of the case before, whose package would otherwise be found ahead of the
    // loose clips. The handle of that case is already closed, as it lives inside the loop.
    std::filesystem::remove_all(root_.Host("voice"));
    std::filesystem::create_directories(root_.Host("voice"));
    // With nothing to pack no package file is made, so the loose Test case also covers a folder
    // without one.
    if (!c.packaged.empty()) Package(c.packaged);
    for (const auto& [name, bytes] : c.loose) Loose(name, bytes);
    Handle h;
    ClipFormat format{};
    EXPECT_EQ(guide::VoiceClip_ProbeFormat(&h.archive, kFolder, &format), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(format, c.format) << c.what;
    }
  }
}

// A clip list gathered and played the way the voice player plays it: one
// header written to the wave-output device, the unprepare call polled every
// 10 ms in virtual time. The sink's WAV holds every clip's samples, as soxi
// counts them.
TEST_F(VoiceClips, AGatheredListPlaysThroughWaveOutputIntoTheSinksWav) {
  Package({{"zw000", Clip(kVoice, 2205, 1)},
           {"3", Clip(kVoice, 4410, 3)},
           {"100", Clip(kVoice, 6615, 4)},
           {"Meter", Clip(kVoice, 1000, 5)},
           {"zw1", Clip(kVoice, 11025, 6)}});
  Handle h;
  ClipFormat format{};
  ASSERT_TRUE(guide::VoiceClip_ProbeFormat(&h.archive, kFolder, &format));
  std::vector<uint8_t> buffer(512000);
  const guide::ClipGathering g = guide::VoiceClip_Gather(
      &h.archive, kFolder, "3`100`Meter`zw1`", format, buffer.data(), 512000);
  ASSERT_EQ(g.gathered, 4);
  // The sum is 23050 frames, or 46100 bytes. The zw000 clip only supplies the format and is not in
  // the list.
  const uint32_t frames = 4410 + 6615 + 1000 + 11025;
  ASSERT_EQ(g.bytes, 2 * frames);

  // Drops what earlier tests played, so that the sink holds this list alone.
  Platform_ClearSounds();
  Platform_UseVirtualClock(TRUE);
  const WORD align = static_cast<WORD>(format.FrameBytes());
  // The fourth value is the bytes per second, 2 * 22050 = 44100 here, followed by the bytes per
  // frame.
  const WAVEFORMATEX wave{WAVE_FORMAT_PCM, format.channels, format.rate, align * format.rate,
                          align, format.bits, 0};
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  WAVEHDR header{};
  // The device reads from this buffer while it plays, so buffer and header must stay in place
  // until the unprepare call succeeds.
  header.lpData = reinterpret_cast<char*>(buffer.data());
  header.dwBufferLength = g.bytes;
  const DWORD start = GetTickCount();
  // Wave output accepts a header for writing only after it has been prepared.
  ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);
  int polls = 0;
  // Unprepare refuses while the header is still queued, which makes it the test for the end of
  // playing. The cap of 1000 polls, 10 seconds of virtual time, keeps a device that never finishes
  // from hanging the test.
  for (; waveOutUnprepareHeader(out, &header, sizeof header) == WAVERR_STILLPLAYING && polls < 1000; ++polls)
    Sleep(10);
  // 23050 frames at 22050 a second last 1045.4 ms, and polls fall on multiples of 10, so the end
  // is noticed at 1050 ms, after 105 sleeps.
  EXPECT_EQ(GetTickCount() - start, 1050u) << "1.045 s of speech, seen at the next poll";
  EXPECT_EQ(polls, 105);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  Platform_UseRealClock();

  const std::string wav = root_.Host("spoken.wav");
  // The sink keeps its samples after the device is closed, so the file can be written here.
  ASSERT_TRUE(Platform_WriteSoundWav(wav.c_str()));
  EXPECT_EQ(Platform_SoundSamples(), frames);
  // The first 44 bytes are the header of the plain layout; everything after them is samples.
  EXPECT_EQ(test::ReadHostFile(wav).substr(44), std::string(buffer.begin(), buffer.begin() + g.bytes))
      << "the sink's own rate and format: the samples as gathered";
  // The checks that need no outside program are done by now, so a missing soxi skips just the last
  // comparison.
  if (!test::HaveProgram("soxi")) GTEST_SKIP() << "soxi (sox) is missing";
  EXPECT_EQ(test::CommandOutput("soxi -s " + wav), std::to_string(frames));
  Platform_ClearSounds();
}

}  // namespace
