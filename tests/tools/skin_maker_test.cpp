// The demo skin as a driver meets it, at every screen size the skin maker
// lays it out for: buttons on the screen, apart from each other and from the
// map page's bars, big enough for a finger, their labels within them; and
// every picture the panel looks for, in its four states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "panel/view/route_points.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/text_codes.h"

namespace {

using tools::SkinBar;
using tools::SkinButton;
using tools::SkinDescription;
using tools::SkinPage;

struct Box {
  int32_t x0, y0, x1, y1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box Of(const SkinButton& b) { return {b.x, b.y, b.x + b.width, b.y + b.height}; }
Box Of(const SkinBar& b) { return {b.x, b.y, b.x + b.width, b.y + b.height}; }

// Buttons a finger touches: not a page's backdrop, not a part a plug-in
// draws, not a key without a place.
bool Touched(const SkinButton& b) { return b.type != 2 && b.type != 0 && b.x >= 0 && b.y >= 0; }

// Bars that stand in for each other at one place (a fix or none, automatic
// or manual zoom, a route or none).
bool Alternates(const SkinBar& a, const SkinBar& b) {
  auto stem = [](std::string n) {
    for (const char* tail : {"_A_A", "_A_V", "_A_Auto", "_A_Manul", "_N"})
      if (n.size() > std::string(tail).size() && n.ends_with(tail)) return n.substr(0, n.size() - std::string(tail).size());
    return n;
  };
  return stem(a.name) == stem(b.name);
}

constexpr int32_t kSizes[][2] = {{800, 480}, {1024, 600}, {1280, 720}};

TEST(DemoSkin, ButtonsLieOnTheScreenApartAndBigEnoughAtEverySize) {
  for (const auto& size : kSizes) {
    const SkinDescription d = tools::DemoSkin(size[0], size[1]);
    const std::string at = std::to_string(size[0]) + "x" + std::to_string(size[1]);
    for (const SkinPage& page : d.pages) {
      std::vector<Box> taken;
      if (page.number == 32)
        for (const SkinBar& bar : d.bars) taken.push_back(Of(bar));
      for (const SkinButton& b : page.buttons) {
        if (!Touched(b)) continue;
        const std::string what = at + " page " + std::to_string(page.number) + " " + b.command;
        const Box box = Of(b);
        EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= d.width && box.y1 <= d.height) << what;
        EXPECT_GE(b.width, 56) << what;
        EXPECT_GE(b.height, 56) << what;
        for (const Box& other : taken) EXPECT_FALSE(box.Overlaps(other)) << what;
        taken.push_back(box);
      }
    }
    for (size_t i = 0; i < d.bars.size(); ++i) {
      const Box a = Of(d.bars[i]);
      EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= d.width && a.y1 <= d.height) << at << d.bars[i].name;
      for (size_t j = i + 1; j < d.bars.size(); ++j)
        if (!Alternates(d.bars[i], d.bars[j])) {
          EXPECT_FALSE(a.Overlaps(Of(d.bars[j]))) << at << " " << d.bars[i].name << " " << d.bars[j].name;
        }
    }
  }
}

TEST(DemoSkin, EveryLabelFitsItsButton) {
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  if (font.empty() || !face.Open(font)) GTEST_SKIP() << "no label font (Debian fonts-wqy-microhei)";
  for (const auto& size : kSizes) {
    for (const SkinPage& page : tools::DemoSkin(size[0], size[1]).pages) {
      for (const SkinButton& b : page.buttons) {
        if (!Touched(b) || (b.labelZh.empty() && b.labelEn.empty())) continue;
        const std::string what = std::to_string(size[0]) + " " + b.labelEn;
        if (b.height >= 90) {  // two lines under the pictogram
          EXPECT_LE(face.Width(b.labelZh, 24), b.width - 16) << what;
          EXPECT_LE(face.Width(b.labelEn, 17), b.width - 16) << what;
        } else {  // one line beside it, at 16 pixels at the least
          EXPECT_LE(face.Width(b.labelZh + " " + b.labelEn, 16), b.width - b.height / 2 - 18) << what;
        }
      }
    }
  }
}

TEST(DemoSkin, EveryPictureThePanelLooksForIsMadeInItsFourStates) {
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  if (font.empty() || !face.Open(font)) GTEST_SKIP() << "no label font (Debian fonts-wqy-microhei)";
  // The map page, the page over every page and the map-mode page (painting
  // every page takes long under the sanitizers; the panel's paint tests
  // load them all).
  SkinDescription d = tools::DemoSkin(800, 480);
  std::erase_if(d.pages, [](const SkinPage& p) { return p.number != 32 && p.number != 0 && p.number != 4; });
  ASSERT_EQ(d.pages.size(), 3u);
  tools::SkinFiles skin;
  ASSERT_TRUE(tools::MakeSkin(d, tools::DaySkinPalette(), face, {}, &skin));
  auto has = [&](const std::string& name) { return skin.members.count(name) == 1; };
  for (const SkinPage& page : d.pages) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", page.number);
    EXPECT_TRUE(has(std::string("RoavelOprt") + number + ".T")) << number;
    EXPECT_TRUE(has(std::string("RoavelBtn_") + number + "_U.R")) << number;
    for (size_t j = 0; j < page.buttons.size(); ++j) {
      if (!Touched(page.buttons[j])) continue;
      char prefix[48];
      std::snprintf(prefix, sizeof prefix, "RoavelBtn_%s_%02zu_", number, j);
      std::vector<std::string> states;
      for (const char* state : {"U", "D", "F", "Disab"}) {
        EXPECT_TRUE(has(prefix + std::string(state) + ".R")) << prefix << state;
        ASSERT_TRUE(has(prefix + std::string(state) + ".B")) << prefix << state;
        states.push_back(skin.members[prefix + std::string(state) + ".B"]);
      }
      // Each state looks different from the others.
      for (size_t a = 0; a < states.size(); ++a)
        for (size_t b = a + 1; b < states.size(); ++b) EXPECT_NE(states[a], states[b]) << prefix << a << b;
    }
  }
  for (const SkinBar& bar : d.bars) {
    EXPECT_TRUE(has(bar.name + ".B") && has(bar.name + ".R")) << bar.name;
    if (bar.withFont) { EXPECT_TRUE(has(bar.name + "Fnt.B") && has(bar.name + "Fnt.R")) << bar.name; }
  }
  EXPECT_TRUE(has("RoavelNorthPointer_P.B"));
  EXPECT_TRUE(has("RoavelOprt_Cfg.Cfg"));
}

// The ways in to speech: the search page's title bar leads to the voice
// page, which holds the voice road query and the two languages; the search
// page's grid keeps its nine tiles (the scripts tap them where they are).
TEST(DemoSkin, TheSearchPagesTitleBarLeadsToTheVoicePageAndItsSpeechCommands) {
  const SkinDescription d = tools::DemoSkin(800, 480);
  std::vector<std::string> toVoice, voice;
  int searchTiles = -1;
  for (const SkinPage& page : d.pages) {
    if (page.number == 2) {
      searchTiles = 0;
      for (const SkinButton& b : page.buttons) {
        if (b.targetPage == 6) toVoice.push_back(b.command);
        searchTiles += Touched(b) && b.y >= 64;
      }
    }
    if (page.number == 6)
      for (const SkinButton& b : page.buttons)
        if (Touched(b)) voice.push_back(b.command + " -> " + std::to_string(b.targetPage));
  }
  EXPECT_EQ(toVoice, std::vector<std::string>{"Voice Page"});
  EXPECT_EQ(searchTiles, 9);
  EXPECT_EQ(voice, (std::vector<std::string>{"ESR_Address Road -> 6", "With_TTS_3_2_0 -> 6",
                                             "With_TTS_3_1_1000 -> 6", "Back#2|2+999 -> 2"}));
}

// "Go here" with neither a fix nor a start tells the driver in the road-name
// bar, in the map's language: the whole sentence fits inside the bar's text
// insets at the bar's text size.
TEST(DemoSkin, TheRoadNameBarHoldsTheNoStartSentenceInEitherLanguage) {
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  if (font.empty() || !face.Open(font)) GTEST_SKIP() << "no label font (Debian fonts-wqy-microhei)";
  constexpr int32_t kTextInset = 5;
  for (const auto& size : kSizes) {
    const SkinDescription d = tools::DemoSkin(size[0], size[1]);
    const auto bar = std::find_if(d.bars.begin(), d.bars.end(), [](const SkinBar& b) { return b.name == "RoavelStat2Bar"; });
    ASSERT_NE(bar, d.bars.end());
    for (const std::string& sentence : {tools::Utf8OfGbk(kNoStartGbk), std::string(kNoStartText)})
      EXPECT_LE(face.Width(sentence, bar->textSize), bar->width - 2 * kTextInset) << size[0] << " " << sentence;
  }
}

// The skins of the English language folder: every two-language label in
// English alone.
TEST(EnglishSkin, TwoLanguageLabelsKeepTheirEnglishWordsAlone) {
  tools::SkinOptions english;
  english.english = true;
  const struct {
    const char* what;
    const char* label;
    const char* both;   // as the bilingual skins keep it
    const char* alone;  // in English
  } cases[] = {
      {"a word after its Chinese", "地图 Map", "地图 Map", "Map"},
      {"two spaces between", "路线列表  Route list", "路线列表  Route list", "Route list"},
      {"an ellipsis after the Chinese words", "正在载入地图…  Loading the map…", "正在载入地图…  Loading the map…",
       "Loading the map…"},
      {"English alone stays", "Tap to go back", "Tap to go back", "Tap to go back"},
      {"Chinese alone leaves nothing", "返回", "返回", ""},
      {"Latin letters beyond ASCII stay", "街道 Straße ö", "街道 Straße ö", "Straße ö"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::SkinWords(c.label, {}), c.both) << c.what;
    EXPECT_EQ(tools::SkinWords(c.label, english), c.alone) << c.what;
  }
  SkinButton b;
  b.labelZh = "菜单";
  b.labelEn = "Menu";
  EXPECT_EQ(tools::SkinLabelled(b, english).labelZh, "");
  EXPECT_EQ(tools::SkinLabelled(b, {}).labelZh, "菜单");
  b.labelEn.clear();
  EXPECT_EQ(tools::SkinLabelled(b, english).labelZh, "菜单") << "a key with no English word keeps its own";
}

TEST(EnglishSkin, EveryLabelledButtonIsDrawnAnewWithItsEnglishWordsThatFit) {
  tools::LabelFace face;
  const std::string font = tools::SkinLabelFontPath();
  if (font.empty() || !face.Open(font)) GTEST_SKIP() << "no label font (Debian fonts-wqy-microhei)";
  SkinDescription d = tools::DemoSkin(800, 480);
  std::erase_if(d.pages, [](const SkinPage& p) { return p.number != 32 && p.number != 0 && p.number != 4; });
  tools::SkinOptions english;
  english.english = true;
  tools::SkinFiles both, alone;
  ASSERT_TRUE(tools::MakeSkin(d, tools::DaySkinPalette(), face, {}, &both));
  ASSERT_TRUE(tools::MakeSkin(d, tools::DaySkinPalette(), face, english, &alone));
  ASSERT_EQ(both.members.size(), alone.members.size()) << "the same pictures, drawn in English";
  for (const SkinPage& page : d.pages) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", page.number);
    for (size_t j = 0; j < page.buttons.size(); ++j) {
      const SkinButton& b = page.buttons[j];
      if (!Touched(b) || b.labelZh.empty() || b.labelEn.empty()) continue;
      char name[48];
      std::snprintf(name, sizeof name, "RoavelBtn_%s_%02zu_U.B", number, j);
      EXPECT_NE(both.members[name], alone.members[name]) << name << " " << b.labelEn;
      // Alone, the English words fit at the size of the Chinese line or
      // smaller, down to the size they had beside it.
      if (b.height >= 90) {
        EXPECT_LE(face.Width(b.labelEn, 17), b.width - 16) << b.labelEn;
      }
    }
  }
}

}  // namespace

namespace {

// The height of a 24-bit BMP member as its header holds it.
int32_t BmpHeight(const std::string& bytes) {
  if (bytes.size() < 26) return 0;
  int32_t h = 0;
  for (int i = 3; i >= 0; --i) h = h * 256 + static_cast<uint8_t>(bytes[22 + i]);
  return h < 0 ? -h : h;
}

// The route calculation's wait picture says under its bar that a tap on the
// bar cancels, in both languages' skins, the bar and the words inside it.
TEST(DemoSkin, TheWaitPictureSaysUnderItsBarThatATapCancels) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  for (const bool english : {false, true}) {
    tools::SkinOptions options;
    options.english = english;
    tools::SkinFiles skin;
    ASSERT_TRUE(tools::MakeSkin(tools::DemoSkin(800, 480), tools::DaySkinPalette(), face, options, &skin));
    const std::string& picture = skin.members.at("RoavelOprt_Wait.B");
    const std::string& bar = skin.members.at("RoavelOprt_CalRouteBar.B");
    EXPECT_GE(BmpHeight(picture), 62 + BmpHeight(bar) + 40) << "room for the words under the bar";
  }
}

}  // namespace
