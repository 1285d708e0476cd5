// MyRoavelTTS bound by file name: espeak-ng's speech lands in the platform's
// sound sink, heard for as long as it lasts on the process clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "outside/tts/tts_api.h"
#include "tests/outside/outside_rig.h"
#include "tests/support/test_support.h"

namespace {

// Samples from the first to the last one above a whisper in a 16-bit mono
// wave file of a 44-byte header.
size_t VoicedSamples(const std::string& wav) {
  size_t n = wav.size() > 44 ? (wav.size() - 44) / 2 : 0, first = n, last = 0;
  for (size_t i = 0; i < n; ++i) {
    int16_t v = static_cast<int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                     static_cast<unsigned char>(wav[45 + 2 * i]) << 8);
    if (v > 200 || v < -200) {
      first = std::min(first, i);
      last = i;
    }
  }
  return first < n ? last - first + 1 : 0;
}

class Tts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lib_.ok()) GTEST_SKIP() << "MyRoavelTTS is not built (libespeak-ng-dev missing)";
    init_ = lib_.Get<InitializeRoavelTtsFn>("Initialize_RoavelTTS");
    free_ = lib_.Get<FreeRoavelTtsFn>("Free_RoavelTTS");
    language_ = lib_.Get<TtsSetLanguageFn>("TTS_Set__LANGUAGE");
    ASSERT_TRUE(init_ && free_ && language_ && lib_.Get<TtsSetRoleFn>("TTS_Set__ROLE"));
    Platform_UseVirtualClock(FALSE);
    Platform_ClearSounds();
    handle_ = init_(u"\\Roavel\\TTS_Resource.dat");
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    if (handle_) free_(handle_);
    Platform_UseRealClock();
    Platform_ClearSounds();
  }
  test::Library lib_{u"MyRoavelTTS"};
  InitializeRoavelTtsFn init_ = nullptr;
  FreeRoavelTtsFn free_ = nullptr;
  TtsSetLanguageFn language_ = nullptr;
  TtsHandle* handle_ = nullptr;
};

TEST_F(Tts, ARoadNameIsSpokenAsEspeakNgSpeaksItAndHeardForItsLength) {
  language_(kTtsLanguageEnglish);
  ASSERT_EQ(handle_->speak(u"Avinguda Meritxell"), 1);
  DWORD samples = Platform_SoundSamples();
  EXPECT_GT(samples, 22050u / 2);  // more than half a second of speech
  EXPECT_EQ(handle_->isSpeaking(), 1);
  // The espeak-ng program says the same words at the same rate and length.
  if (test::HaveProgram("espeak-ng")) {
    test::DeviceRoot root;
    std::string wav = root.Host("name.wav");
    test::CommandOutput("espeak-ng -v en -w " + wav + " 'Avinguda Meritxell'");
    double theirs = static_cast<double>(VoicedSamples(test::ReadHostFile(wav)));
    std::string mine = root.Host("mine.wav");
    ASSERT_TRUE(Platform_WriteSoundWav(mine.c_str()));
    double ours = static_cast<double>(VoicedSamples(test::ReadHostFile(mine)));
    ASSERT_GT(theirs, 0);
    EXPECT_NEAR(ours, theirs, theirs * 0.05);
  }
  Platform_AdvanceClock(samples * 1000 / 22050 + 20);
  EXPECT_EQ(handle_->isSpeaking(), 0);
}

TEST_F(Tts, MandarinIsSpokenByDefaultAndANewTextCutsTheOldOneShort) {
  ASSERT_EQ(handle_->speak(u"前方路口右转 进入人民大道"), 1);
  DWORD first = Platform_SoundSamples();
  EXPECT_GT(first, 22050u / 2);
  ASSERT_EQ(handle_->speak(u"目的地已接近"), 1);
  EXPECT_GT(Platform_SoundSamples(), first);
  handle_->stop(0);
  EXPECT_EQ(handle_->isSpeaking(), 0);
}

TEST_F(Tts, NothingToSayIsRefusedAndOneEngineServesTheProcess) {
  EXPECT_EQ(handle_->speak(u""), 0);
  EXPECT_EQ(handle_->speak(nullptr), 0);
  EXPECT_EQ(init_(u""), nullptr);  // bound already
  free_(handle_);
  handle_ = init_(nullptr);
  EXPECT_NE(handle_, nullptr);
}

}  // namespace
