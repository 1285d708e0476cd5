#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  const WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, align * rate, align, bits, 0};
}

// The sink's stream as written to a WAV file: its 16-bit samples.
std::vector<int16_t> SinkSamples(const test::DeviceRoot& root) {
  const std::string path = root.Host("sink.wav");
  EXPECT_TRUE(Platform_WriteSoundWav(path.c_str()));
  const std::string wav = test::ReadHostFile(path);
  std::vector<int16_t> out;
  for (size_t at = 44; at + 1 < wav.size(); at += 2)
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                       static_cast<uint8_t>(wav[at + 1]) << 8));
  return out;
}

std::vector<char> Samples16(size_t frames, int16_t start) {
  std::vector<char> bytes;
  for (size_t i = 0; i < frames; ++i) {
    const uint16_t v = static_cast<uint16_t>(start + static_cast<int16_t>(i % 1000));
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  }
  return bytes;
}

class WaveOut : public testing::Test {
 protected:
  void SetUp() override {
    Platform_ClearSounds();
    Platform_UseVirtualClock(FALSE);
  }
  void TearDown() override {
    Platform_UseRealClock();
    waveOutSetVolume(nullptr, 0xFFFFFFFFu);
    Platform_ClearSounds();
  }
  test::DeviceRoot root_;
};

TEST_F(WaveOut, AWrittenBufferPlaysIntoTheSinkAndIsDoneWhenTheClockHasPlayedIt) {
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm(1, 8000, 16);
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // 4,000 frames at 8,000 Hz: half a second; then a quarter of a second
  // queued behind it.
  std::vector<char> first = Samples16(4000, 100), second = Samples16(2000, -500);
  WAVEHDR a{first.data(), static_cast<DWORD>(first.size()), 0, 0, 0, 0, nullptr, 0};
  WAVEHDR b{second.data(), static_cast<DWORD>(second.size()), 0, 0, 0, 0, nullptr, 0};
  for (WAVEHDR* h : {&a, &b}) {
    ASSERT_EQ(waveOutPrepareHeader(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(h->dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(h->dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  }
  EXPECT_EQ(Platform_SoundSamples(), 6000u * 22050 / 8000) << "both are in the sink at once";
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);

  struct Step {
    DWORD advanceMs;
    MMRESULT first, second;
  } steps[] = {
      {0, WAVERR_STILLPLAYING, WAVERR_STILLPLAYING},
      {499, WAVERR_STILLPLAYING, WAVERR_STILLPLAYING},
      {1, MMSYSERR_NOERROR, WAVERR_STILLPLAYING},  // 500 ms: the first is done
      {249, MMSYSERR_NOERROR, WAVERR_STILLPLAYING},
      {1, MMSYSERR_NOERROR, MMSYSERR_NOERROR},  // 750 ms: the second follows it
  };
  DWORD elapsed = 0;
  for (const Step& s : steps) {
    ASSERT_TRUE(Platform_AdvanceClock(s.advanceMs));
    elapsed += s.advanceMs;
    EXPECT_EQ(waveOutUnprepareHeader(out, &a, sizeof(WAVEHDR)), s.first) << elapsed << " ms";
    EXPECT_EQ(waveOutUnprepareHeader(out, &b, sizeof(WAVEHDR)), s.second) << elapsed << " ms";
  }
  EXPECT_EQ(a.dwFlags, WHDR_DONE);
  EXPECT_EQ(b.dwFlags, WHDR_DONE);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);

  ASSERT_EQ(Platform_SoundCount(), 2);
  int kind = 0;
  DWORD bytes = 0;
  BOOL played = FALSE;
  ASSERT_TRUE(Platform_GetSound(1, &kind, nullptr, 0, &bytes, &played));
  EXPECT_EQ(kind, PLATFORM_SOUND_WAVE);
  EXPECT_EQ(bytes, 4000u);
  EXPECT_TRUE(played);
}

TEST_F(WaveOut, OneHeaderWrittenAndPolledEveryTenMillisecondsFinishesInVirtualTime) {
  // The way a caller plays a clip list: one header written synchronously,
  // then the unprepare call polled with 10-ms sleeps until it succeeds.
  Platform_UseVirtualClock(TRUE);
  struct Case {
    WORD channels, bits;
    DWORD rate, frames, expectedMs;
  } cases[] = {
      {1, 16, 22050, 22050 * 2, 2000},  // two seconds of speech
      {2, 8, 11025, 3000, 280},         // 272.1 ms, seen at the next 10-ms poll
      {1, 16, 44100, 0, 0},             // an empty buffer is done at once
  };
  for (const Case& c : cases) {
    HWAVEOUT out = nullptr;
    const WAVEFORMATEX format = Pcm(c.channels, c.rate, c.bits);
    ASSERT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(c.frames * format.nBlockAlign + 1, 0x40);  // and a partial frame
    WAVEHDR h{};
    h.lpData = data.data();
    h.dwBufferLength = static_cast<DWORD>(data.size());
    const DWORD start = GetTickCount();
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    int polls = 0;
    while (waveOutUnprepareHeader(out, &h, sizeof h) == WAVERR_STILLPLAYING && polls < 1000) {
      Sleep(10);
      ++polls;
    }
    EXPECT_EQ(GetTickCount() - start, c.expectedMs) << c.rate;
    EXPECT_EQ(polls, static_cast<int>(c.expectedMs / 10)) << c.rate;
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_PREPARED | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  }
}

TEST_F(WaveOut, FormatsHeadersAndHandlesTheDeviceCannotTakeAreRefused) {
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX good = Pcm(2, 22050, 16);
  WAVEFORMATEX notPcm = good, threeChannels = Pcm(3, 22050, 16), twelveBits = Pcm(1, 8000, 12),
               wrongAlign = good, wrongRate = good, noRate = Pcm(1, 0, 16);
  notPcm.wFormatTag = 3;
  wrongAlign.nBlockAlign = 2;
  wrongRate.nAvgBytesPerSec = 1000;
  struct OpenCase {
    const char* what;
    UINT device;
    const WAVEFORMATEX* format;
    DWORD flags;
    MMRESULT result;
  } opens[] = {
      {"a second device", 1, &good, CALLBACK_NULL, MMSYSERR_BADDEVICEID},
      {"no format", 0, nullptr, CALLBACK_NULL, MMSYSERR_INVALPARAM},
      {"a float format", 0, &notPcm, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"three channels", 0, &threeChannels, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"12 bits", 0, &twelveBits, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"a wrong block alignment", 0, &wrongAlign, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"wrong bytes a second", 0, &wrongRate, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"no rate", 0, &noRate, CALLBACK_NULL, WAVERR_BADFORMAT},
      {"a callback function", 0, &good, CALLBACK_FUNCTION, MMSYSERR_NOTSUPPORTED},
      {"an event", 0, &good, CALLBACK_EVENT, MMSYSERR_NOTSUPPORTED},
      {"an unknown flag", 0, &good, 0x100, MMSYSERR_INVALFLAG},
      {"a query of a good format", 0, &good, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
      {"a query of a bad one", 0, &twelveBits, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
  };
  for (const OpenCase& c : opens) {
    out = nullptr;
    EXPECT_EQ(waveOutOpen(&out, c.device, c.format, 0, 0, c.flags), c.result) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  EXPECT_EQ(waveOutOpen(nullptr, 0, &good, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);

  ASSERT_EQ(waveOutOpen(&out, 0, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  char data[400] = {};
  WAVEHDR h{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
  WAVEHDR noData{nullptr, 8, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(out, &h, sizeof h - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(out, &noData, sizeof noData), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(out, nullptr, sizeof h), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(reinterpret_cast<HWAVEOUT>(0x7777), &h, sizeof h),
            MMSYSERR_INVALHANDLE);
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_STILLPLAYING) << "already queued";
  EXPECT_EQ(waveOutPrepareHeader(out, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(Platform_SoundCount(), 1) << "only the one write reached the sink";

  // A reset ends what is queued at once, without the clock.
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags, WHDR_DONE | WHDR_PREPARED);
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR) << "twice is harmless";
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutReset(out), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, TheDeviceVolumeScalesWhatIsPlayedFromThenOn) {
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0xFFFFFFFFu) << "full on both sides at first";
  EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0x7777), &volume), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);

  // One stereo frame at the sink's rate, played at four volumes: set through
  // the device id, read back through an open handle.
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm(2, 22050, 16);
  ASSERT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  const int16_t frame[2] = {8000, -4000};
  struct Case {
    DWORD volume;
    int16_t heard;
  } cases[] = {
      {0xFFFFFFFFu, (8000 - 4000) / 2},
      {0x0000FFFFu, 8000 / 2},    // the left side alone
      {0xFFFF0000u, -4000 / 2},   // the right side alone
      {0x80008000u, 1000},        // both at half: 2000 x 32768 / 65535
      {0x00000000u, 0},
  };
  std::vector<int16_t> expected;
  for (const Case& c : cases) {
    ASSERT_EQ(waveOutSetVolume(nullptr, c.volume), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetVolume(out, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, c.volume);
    WAVEHDR h{reinterpret_cast<char*>(const_cast<int16_t*>(frame)), sizeof frame, 0, 0, 0, 0,
              nullptr, 0};
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_TRUE(Platform_AdvanceClock(1));
    ASSERT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    expected.push_back(c.heard);
  }
  EXPECT_EQ(SinkSamples(root_), expected);
  // A beep at half volume is half as loud.
  ASSERT_EQ(waveOutSetVolume(out, 0x80008000u), MMSYSERR_NOERROR);
  Platform_ClearSounds();
  ASSERT_TRUE(MessageBeep(0));
  int16_t loudest = 0;
  for (int16_t v : SinkSamples(root_)) loudest = std::max(loudest, v);
  EXPECT_NEAR(loudest, 4000, 10);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// The real output path through SDL's file-writing audio driver: what SDL
// writes is the sink's stream, between stretches of silence the device
// played while nothing was queued.
TEST_F(WaveOut, TheSoundDeviceWritesWhatTheSinkPlayedThroughSdlsDiskDriver) {
  const std::string raw = root_.Host("device.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // a buffer a millisecond: no real-time pacing
  ASSERT_TRUE(Platform_OpenSoundDevice(nullptr));
  EXPECT_TRUE(Platform_SoundDeviceIsOpen());

  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm(2, 11025, 8);
  ASSERT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<char> data;
  for (int i = 0; i < 11025; ++i) {  // a second of a rising and a falling ramp
    data.push_back(static_cast<char>(1 + i % 250));
    data.push_back(static_cast<char>(250 - i % 200));
  }
  WAVEHDR h{data.data(), static_cast<DWORD>(data.size()), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(MessageBeep(0));
  ASSERT_TRUE(Platform_AdvanceClock(1000));
  ASSERT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  ASSERT_TRUE(Platform_CloseSoundDevice()) << "everything queued was played";
  EXPECT_FALSE(Platform_SoundDeviceIsOpen());
  EXPECT_FALSE(Platform_CloseSoundDevice());
  ASSERT_TRUE(MessageBeep(0)) << "played into the sink alone now";
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");

  // The device pulls in real time while the sink plays in virtual time: on
  // a loaded machine it may find its queue empty between two pieces and
  // write silence there. What it writes is what the sink played, in order,
  // with silence only where the queue ran dry.
  auto sounding = [](const std::vector<int16_t>& v) {
    std::vector<int16_t> out;
    for (int16_t s : v)
      if (s != 0) out.push_back(s);
    return out;
  };
  std::vector<int16_t> played = SinkSamples(root_);
  const size_t beep = 22050 * 150 / 1000;
  ASSERT_EQ(played.size(), 22050 + 2 * beep);
  played.resize(played.size() - beep);  // the beep after the device closed
  const std::string bytes = test::ReadHostFile(raw);
  ASSERT_EQ(bytes.size() % 2, 0u);
  std::vector<int16_t> written(bytes.size() / 2);
  for (size_t i = 0; i < written.size(); ++i)
    written[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  // The device was opened in the sink's own format (16-bit mono at 22,050
  // Hz), which the disk driver takes as it is: SDL converts nothing.
  EXPECT_GE(written.size(), played.size());
  EXPECT_TRUE(sounding(written) == sounding(played))
      << "SDL wrote " << written.size() << " samples, the sink played " << played.size();
}

}  // namespace
