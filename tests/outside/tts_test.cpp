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

// The log lines of the library since the test began.
std::string LogSince(TtsLogFn log, size_t from) {
  std::string all(log(nullptr, 0) + 1, '\0');
  all.resize(static_cast<size_t>(log(all.data(), static_cast<int>(all.size()))));
  return from < all.size() ? all.substr(from) : std::string();
}

// An English prompt on a Chinese map names the road in Chinese: the
// Mandarin voice says the name in its place (as long as the two voices
// say the parts), where the English voice said "Chinese letter" for each
// character, for seconds.
TEST_F(Tts, TheChineseNameInAnEnglishPromptIsSaidByTheMandarinVoice) {
  const auto log = lib_.Get<TtsLogFn>("MyRoavelTTS_Log");
  ASSERT_NE(log, nullptr);
  const auto role = lib_.Get<TtsSetRoleFn>("TTS_Set__ROLE");
  const struct {
    int32_t role;
    const char* english;
    const char* mandarin;
  } cases[] = {{1000, "en", "cmn"}, {1001, "en+f3", "cmn+f3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    language_(kTtsLanguageEnglish);
    role(c.role);
    const size_t from = log(nullptr, 0);
    Platform_ClearSounds();
    ASSERT_EQ(handle_->speak(u" after three hundred meters turn right 人民 大道  then turn left"), 1);
    const std::string lines = LogSince(log, from);
    EXPECT_NE(lines.find(std::string("say 人民 大道 in ") + c.mandarin + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(std::string("voice ") + c.english + "\n"), std::string::npos) << lines;
    const DWORD whole = Platform_SoundSamples();
    // The parts said alone: the prompt lasts as long as they do together.
    const auto said = [&](const WCHAR* text) {
      Platform_ClearSounds();
      EXPECT_EQ(handle_->speak(text), 1);
      return static_cast<double>(Platform_SoundSamples());
    };
    const double english = said(u" after three hundred meters turn right") + said(u" then turn left");
    language_(2);
    role(c.role % 1000);
    const double name = said(u"人民 大道");
    EXPECT_NEAR(static_cast<double>(whole), english + name, 0.05 * whole);
  }
  // A Mandarin text stays whole with the Mandarin voice.
  const size_t from = log(nullptr, 0);
  ASSERT_EQ(handle_->speak(u"前方三百米 右转 进入人民大道"), 1);
  EXPECT_EQ(LogSince(log, from).find("say "), std::string::npos);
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
