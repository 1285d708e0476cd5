/*
 * Plays lists of clips through the voice player on the platform layer's sound output and checks
 * what came out. The fixture writes a small clip package and starts a virtual clock, so a test can
 * compare sample totals and elapsed milliseconds exactly. The last test leaves the player aside
 * and drives the wait for a wave buffer directly.
 */
#include "core/guide/voice_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/wave_file.h"

namespace {

constexpr char kFolder[] = "\\voice\\";

std::string Clip(size_t frames) {
  // A frame is one 16-bit mono sample, two bytes, so `frames` is also what Platform_SoundSamples
  // counts; 2205 of them last 100 ms.
  tools::PcmSamples s{1, 22050, 16, std::string(frames * 2, '\x11')};
  return tools::VoiceClip_File(s, "clip", "test");
}

class VoicePlayback : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Host("voice"));
    tools::PkgWriter w;
    w.SetHeaderText("voice");
    w.Add("zw000.wav", Clip(2205));
    w.Add("3.wav", Clip(4410));
    w.Add("100.wav", Clip(6615));
    w.Add("Meter.wav", Clip(1000));
    w.Add("zw1.wav", Clip(11025));
    w.Save(root_.Host("voice/ROAVEL_SND.PKG"));
    player_ = guide::Voice_Create(nullptr);
    Platform_ClearSounds();
    Platform_UseVirtualClock(TRUE);
  }
  void TearDown() override {
    guide::Voice_Destroy(player_);
    Platform_UseRealClock();
    Platform_ClearSounds();
  }
  test::DeviceRoot root_;
  guide::VoicePlayer* player_ = nullptr;
};

TEST_F(VoicePlayback, AClipListPlaysWholeAndTheCallerWaitsTheClipsPlayingTime) {
  const DWORD start = GetTickCount();
  EXPECT_EQ(guide::Voice_PlayClips(player_, kFolder, 1, "3`100`Meter`zw1`nothing`"), 1);
  const uint32_t frames = 4410 + 6615 + 1000 + 11025;
  EXPECT_EQ(Platform_SoundSamples(), frames);
  EXPECT_EQ(player_->lastGathering.gathered, 4);
  EXPECT_EQ(player_->lastGathering.missing, 1);
  // 23050 frames at 22050 Hz last about 1045.4 ms, and waiting in 10 ms polls rounds that up to
  // 1050.
  EXPECT_EQ(GetTickCount() - start, 1050u);
  EXPECT_EQ(player_->playBusy, 0);
  EXPECT_EQ(player_->format->nSamplesPerSec, 22050u) << "from the clip zw000";
  // A second playback reuses the device and the format.
  EXPECT_EQ(guide::Voice_PlayClips(player_, kFolder, 1, "zw1`"), 1);
  EXPECT_EQ(Platform_SoundSamples(), frames + 11025);
}

TEST_F(VoicePlayback, APlaybackRequestWhileOnePlaysOrWithoutVoiceDataGetsNothing) {
  player_->playBusy = 1;
  EXPECT_EQ(guide::Voice_PlayClips(player_, kFolder, 1, "zw1`"), 0);
  EXPECT_EQ(Platform_SoundSamples(), 0u);
  player_->playBusy = 0;
  EXPECT_EQ(guide::Voice_PlayClips(player_, "\\nowhere\\", 1, "zw1`"), 0);
  // A request that fails must leave the busy mark clear, or each later one would be refused.
  EXPECT_EQ(player_->playBusy, 0);
}

TEST_F(VoicePlayback, TheWaitForTheDeviceIsBoundedByTheBuffersPlayingTime) {
  const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  // 2000 ms in 10 ms polls is 200, plus one; an empty buffer keeps the grace alone, 100 + 1.
  EXPECT_EQ(guide::Voice_PollLimit(44100, f), 201u) << "1 s of sound and 1 s of grace, 10 ms polls";
  EXPECT_EQ(guide::Voice_PollLimit(0, f), 101u);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<char> samples(220500);  // 5 s
  struct Case {
    DWORD maxPolls;
    int32_t polls;
    bool finished;
  } cases[] = {{1000, 500, true}, {20, 20, false}, {0, 0, false}};
  // Five seconds take 500 polls of 10 ms, so 1000 are enough, while 20 and 0 give up early with
  // the buffer still playing.
  for (const Case& c : cases) {
    WAVEHDR h{};
    h.lpData = samples.data();
    h.dwBufferLength = static_cast<DWORD>(samples.size());
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    bool finished = true;
    EXPECT_EQ(guide::Voice_WaitPlayed(out, &h, c.maxPolls, &finished), c.polls) << c.maxPolls;
    EXPECT_EQ(finished, c.finished) << c.maxPolls;
    EXPECT_EQ(h.dwFlags & WHDR_PREPARED, 0u) << "unprepared either way";
  }
  waveOutClose(out);
}

}  // namespace
