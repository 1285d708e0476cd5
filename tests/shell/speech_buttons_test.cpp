// The voice page's buttons after a frame: the switch buttons follow the
// speech switch, and the voice buttons show the voice the driver chose,
// by its exact language and role where a button names it, else by the
// language its prompts are worded in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "panel/oprt_api.h"
#include "shell/events/speech_buttons.h"

namespace {

constexpr int32_t kVoicePage = 6;

// A panel showing a page of the given buttons.
struct Page {
  std::unique_ptr<OprtPageArea> area = std::make_unique<OprtPageArea>();
  OprtShared shared{};
  explicit Page(const std::vector<std::string>& commands) {
    shared.pageTable = area.get();
    shared.currentPage = kVoicePage;
    OprtPage& p = area->pages[kVoicePage];
    p.imageState = 1;
    for (size_t i = 0; i < commands.size(); ++i)
      std::snprintf(p.buttons[i].command, sizeof p.buttons[i].command, "%s", commands[i].c_str());
  }
  // The commands of the buttons shown pressed.
  std::vector<std::string> Pressed() const {
    std::vector<std::string> out;
    for (const OprtButton& b : area->pages[kVoicePage].buttons)
      if (b.checked == 1) out.emplace_back(b.command);
    return out;
  }
};

using Pressed = std::vector<std::string>;

TEST(SpeechButtons, TheLanguageOfTheChosenVoiceIsPressedWhereNoButtonNamesTheVoiceItself) {
  // The demo skin's voice page: one button a language.
  const std::vector<std::string> demo{"With_TTS_3_2_0", "With_TTS_3_1_1000"};
  struct Case {
    const char* voice;
    int32_t language, role;
    Pressed pressed;
  } const cases[] = {
      {"English male, as the button names it", 1, 1000, {"With_TTS_3_1_1000"}},
      {"English female", 1, 1001, {"With_TTS_3_1_1000"}},
      {"English second male", 1, 1002, {"With_TTS_3_1_1000"}},
      {"English by its role's thousands", 2, 1001, {"With_TTS_3_1_1000"}},
      {"Mandarin male, as the button names it", 2, 0, {"With_TTS_3_2_0"}},
      {"Mandarin female", 2, 1, {"With_TTS_3_2_0"}},
      {"Mandarin by its role", 2, 2001, {"With_TTS_3_2_0"}},
  };
  for (const Case& c : cases) {
    Page page(demo);
    page.shared.withTts = 1;
    page.shared.ttsLanguage = c.language;
    page.shared.ttsRole = c.role;
    SpeechButtons_Refresh(&page.shared);
    EXPECT_EQ(page.Pressed(), c.pressed) << c.voice;
  }
}

TEST(SpeechButtons, APageWithAButtonForEachVoicePressesOnlyTheChosenOne) {
  const std::vector<std::string> voices{"With_TTS_3_1_1000", "With_TTS_3_1_1001", "With_TTS_3_2_0", "With_TTS_3_2_1"};
  Page page(voices);
  page.shared.withTts = 1;
  page.shared.ttsLanguage = 1;
  page.shared.ttsRole = 1001;
  SpeechButtons_Refresh(&page.shared);
  EXPECT_EQ(page.Pressed(), Pressed{"With_TTS_3_1_1001"});
  page.shared.ttsLanguage = 2;
  page.shared.ttsRole = 1;
  SpeechButtons_Refresh(&page.shared);
  EXPECT_EQ(page.Pressed(), Pressed{"With_TTS_3_2_1"});
}

TEST(SpeechButtons, WithSpeechOffNoVoiceIsPressedAndTheSwitchShowsOff) {
  Page page({"With_TTS_3_2_0", "With_TTS_3_1_1000", "With_TTS_1", "With_TTS_2", "No_TTS_2"});
  page.shared.withTts = 0;
  page.shared.ttsLanguage = 1;
  page.shared.ttsRole = 1001;
  SpeechButtons_Refresh(&page.shared);
  EXPECT_EQ(page.Pressed(), (Pressed{"No_TTS_1", "No_TTS_2"}));
  // Speech on again: the first switch goes back, the second pair turns.
  page.shared.withTts = 1;
  SpeechButtons_Refresh(&page.shared);
  EXPECT_EQ(page.Pressed(), (Pressed{"With_TTS_3_1_1000", "With_TTS_2"}));
  EXPECT_STREQ(page.area->pages[kVoicePage].buttons[2].command, "With_TTS_1");
}

TEST(SpeechButtons, TheMapPageAndAPageNotLoadedAreLeftAlone) {
  for (int32_t current : {-1, 0, kOprtPages}) {
    Page page({"With_TTS_3_1_1000"});
    page.shared.withTts = 1;
    page.shared.ttsLanguage = 1;
    page.shared.ttsRole = 1000;
    page.shared.currentPage = current;
    SpeechButtons_Refresh(&page.shared);
    EXPECT_TRUE(page.Pressed().empty()) << current;
  }
  Page unloaded({"With_TTS_3_1_1000"});
  unloaded.area->pages[kVoicePage].imageState = -1;
  unloaded.shared.withTts = 1;
  unloaded.shared.ttsLanguage = 1;
  unloaded.shared.ttsRole = 1000;
  SpeechButtons_Refresh(&unloaded.shared);
  EXPECT_TRUE(unloaded.Pressed().empty());
}

}  // namespace
