// The shell's display and language on the real core: the language folder
// of a code page and region, the texts and paths written at each change of
// code page (none of them past its field), the fonts of the language folder
// (dot-matrix set, TrueType engine, registered map font) taken up, and the
// paint hold of type 2 events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/msgdlg_api.h"
#include "kit/font_engine.h"
#include "shell/display/display.h"
#include "shell/display/dot_fonts.h"
#include "shell/events/gis_events.h"
#include "shell/events/nav_events.h"
#include "shell/links/dialog_link.h"
#include "tests/kit/font_support.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

TEST(LanguageFolder, FollowsTheRegionAndTheArabicCodePage) {
  struct Case {
    int32_t codePage, region;
    const char* folder;
  };
  const Case cases[] = {
      {936, 86001, "cn\\"},     {1256, 86001, "cn\\"},   {1256, 98001, "farsi\\"},
      {1256, 7001, "arb\\"},    {936, 7001, "ru\\"},     {1252, 49001, "de\\"},
      {936, 420001, "cz\\"},    {936, 351001, "pt\\"},   {936, 886001, "eng\\"},
      {936, 0, "eng\\"},        {1252, -1, "eng\\"},
  };
  for (const Case& c : cases) {
    char out[kLanguageFolderSize] = "zzzzzzz";
    EXPECT_EQ(NavCore_LanguageFolder(c.codePage, c.region, out), 1);
    EXPECT_STREQ(out, c.folder) << c.codePage << " " << c.region;
  }
}

class Display : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(Display, TheFirstRunWritesTheTextsAndTheLanguageFolder) {
  Device d{{kCore}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  const DisplayBlock* display = s.shared()->display;
  const DrawState* draw = s.shared()->draw;
  EXPECT_EQ(display->colours[0], 0x00808000u);
  EXPECT_EQ(display->colours[1], 0x00FFFFFFu);
  EXPECT_STREQ(display->title, "Roavel For You V 5.4.0.1");
  EXPECT_STREQ(display->waitText, "\nPLEASE WAIT \nA MOMENT !\n");
  EXPECT_STREQ(draw->skinFolder, "cn\\");
  const std::string install = s.shared()->catalog->installDir;
  EXPECT_EQ(std::string(draw->codePagePath2), install + "cn\\MyCodePage.T");
  EXPECT_EQ(std::string(s.shared()->settings->voiceFolder), install + "cn\\");
  // No "JT.HZ" in the folder: no font path kept (nothing to remove later),
  // and the map font is the stock one with character set 0.
  EXPECT_STREQ(display->languageFolder, "");
  EXPECT_EQ(draw->labelFont.lfCharSet, 0);
  EXPECT_EQ(std::atomic_ref<kit::DotFontSet*>(s.shared()->draw->dotFonts).load(), nullptr);
}

TEST_F(Display, AChangeOfCodePageTakesUpTheFontsOfTheLanguageFolder) {
  if (!fs::exists(fonttest::kSans) || !fs::exists(fonttest::kHei) || !fs::exists(kSerif))
    GTEST_SKIP() << "no fonts";
  Device d{{kCore}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // The English folder gets a dot font, the TrueType "map.ft", "map.tt"
  // (a serif face) and "Eng.tt" (a Chinese face).
  const std::string eng = d.Install("eng");
  fs::create_directories(eng);
  test::WriteHostFile(eng + "/MAP16.DT", std::string(32 * 50, '\x3C'));
  fs::copy_file(fonttest::kSans, eng + "/map.ft");
  fs::copy_file(kSerif, eng + "/map.tt");
  fs::copy_file(fonttest::kHei, eng + "/Eng.tt");
  const BaseApiTable* api = s.base()->api;
  api->Api_SetCodePage(s.base()->engine, 1252, 44001);  // slot 77: type 1 with 0, then 1
  const DrawState* draw = s.shared()->draw;
  const DisplayBlock* display = s.shared()->display;
  EXPECT_STREQ(draw->skinFolder, "eng\\");
  kit::DotFontSet* set = std::atomic_ref<kit::DotFontSet*>(s.shared()->draw->dotFonts).load();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->fonts[2].pixelSize, 16);
  kit::FontEngine* engine = std::atomic_ref<kit::FontEngine*>(s.shared()->draw->fontEngine).load();
  ASSERT_NE(engine, nullptr);
  SIZE size{};
  EXPECT_EQ(kit::Font_Measure(engine, 16, 0.0f, u"Road", -1, &size), 1);
  EXPECT_GT(size.cx, 20);
  const std::string install = s.shared()->catalog->installDir;
  EXPECT_EQ(std::string(display->languageFolder), install + "eng\\map.tt");
  // The registered fonts name the logical fonts: each takes the family of
  // the file just registered, its width left to the height.
  EXPECT_EQ(std::u16string(draw->secondFont.lfFaceName), u"WenQuanYi Micro Hei");
  EXPECT_EQ(draw->secondFont.lfCharSet, GB2312_CHARSET);
  EXPECT_EQ(std::u16string(draw->labelFont.lfFaceName), u"DejaVu Serif");
  EXPECT_EQ(draw->labelFont.lfWidth, 0);
  EXPECT_EQ(draw->secondFont.lfWidth, 0);
  EXPECT_STREQ(display->mapFontFace, "DejaVu Serif");
  // A label font made from the record draws with the serif face.
  {
    fonttest::Section canvas(200, 40);
    HFONT label = CreateFontIndirectW(&draw->labelFont);
    HGDIOBJ old = SelectObject(canvas.dc(), label);
    SIZE withFace{};
    GetTextExtentExPointW(canvas.dc(), u"Avenue", 6, 0, nullptr, nullptr, &withFace);
    LOGFONTW plain = draw->labelFont;
    plain.lfFaceName[0] = 0;
    HFONT unnamed = CreateFontIndirectW(&plain);
    SelectObject(canvas.dc(), unnamed);
    SIZE withoutFace{};
    GetTextExtentExPointW(canvas.dc(), u"Avenue", 6, 0, nullptr, nullptr, &withoutFace);
    SelectObject(canvas.dc(), old);
    DeleteObject(label);
    DeleteObject(unnamed);
    EXPECT_NE(withFace.cx, withoutFace.cx) << "serif and sans measure apart";
  }
  // Back to Chinese: the English map font is removed, the set of the "cn"
  // folder (none) replaces the English one.
  api->Api_SetCodePage(s.base()->engine, 936, 86001);
  EXPECT_STREQ(draw->skinFolder, "cn\\");
  EXPECT_EQ(std::atomic_ref<kit::DotFontSet*>(s.shared()->draw->dotFonts).load(), nullptr);
  EXPECT_STREQ(display->languageFolder, "");
}

TEST_F(Display, PathsThatDoNotFitTheirFieldsAreLeftEmpty) {
  Device d{{kCore}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  MapCatalog* catalog = s.shared()->catalog;
  char saved[sizeof catalog->installDir];
  std::memcpy(saved, catalog->installDir, sizeof saved);
  // An install folder that fills its field: with "farsi\" and
  // "MyCodePage.T" after it nothing fits the 64-byte fields.
  std::memset(catalog->installDir, 'x', sizeof catalog->installDir - 1);
  catalog->installDir[sizeof catalog->installDir - 1] = '\0';
  DrawState* draw = s.shared()->draw;
  draw->codePage = 1256;
  draw->codePageVariant = 98001;
  EXPECT_EQ(NavCore_SetUiTexts(s.c, 1256), 1);
  EXPECT_STREQ(draw->skinFolder, "farsi\\");
  EXPECT_STREQ(draw->codePagePath2, "");
  EXPECT_STREQ(s.shared()->display->languageFolder, "");
  EXPECT_EQ(NavCore_RegisterFonts(s.c, 1256), 1);
  EXPECT_STREQ(s.shared()->display->languageFolder, "");
  // The fonts' swap may wait for a frame to end: the threads are held
  // again before a record they read is written.
  s.windows.Hold();
  std::memcpy(catalog->installDir, saved, sizeof saved);
}

TEST_F(Display, TheDialogsGetTheNavigatorsRectangleAndThePlusKey) {
  Device d{{kCore, kDialogs}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  MsgDlgHostContext* host = Dialog_Host(s.c);
  ASSERT_NE(host, nullptr);
  const RECT window = s.c->settings->window;
  EXPECT_EQ(host->dialogRect.right, window.right);
  EXPECT_EQ(host->dialogRect.bottom, window.bottom);
  EXPECT_EQ(host->plusKey, 121);
}

TEST_F(Display, PaintEventsHoldAndResumeThePanelsPaint) {
  Device d{{kCore, kPanel}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ASSERT_NE(s.c->panel, nullptr);
  OprtShared* panel = s.c->panel->shared;
  CallbackPair pair{kMapEventPairId, s.c};
  panel->blendFloor = 7;
  EXPECT_EQ(NavCore_OnGisEventHooked(&pair, kGisEventPaint, kGisPaintHold, 0), 1);
  EXPECT_EQ(panel->skipPaint, 1);
  NavCore_OnGisEventHooked(&pair, kGisEventPaint, kGisPaintResume, 0);
  EXPECT_EQ(panel->skipPaint, 0);
  EXPECT_EQ(panel->blendFloor, 7) << "the hold was on: the floor stays";
  NavCore_OnGisEventHooked(nullptr, kGisEventPaint, kGisPaintResume, 0);
  EXPECT_EQ(panel->blendFloor, 0) << "no hold: the floor is cleared too";
}

// The speech library's setters as the shell keeps them: what they were told.
std::vector<int32_t> g_languages, g_roles;
void SetLanguage(int32_t language) { g_languages.push_back(language); }
void SetRole(int32_t role) { g_roles.push_back(role); }

TEST_F(Display, AFontChangeSetsTheSpeechLanguageAndRoleAgainFromThePanel) {
  Device d{{kCore, kPanel}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ASSERT_NE(s.c->panel, nullptr);
  OprtShared* panel = s.c->panel->shared;
  struct Case {
    const char* what;
    int32_t language, role;
    std::vector<int32_t> languages, roles;
  } cases[] = {
      {"both kept: the role within its language", 2, 5, {2}, {5}},
      {"a role in the English thousands: the English voice, female", 0, 1001, {1}, {1}},
      {"an English role beside another language: English is spoken as it is worded", 2, 1005, {1}, {5}},
      {"the English language with a male role", 1, 2, {1}, {2}},
      {"no language or role chosen: neither is set", 0, 0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_languages.clear();
    g_roles.clear();
    // The code page's change may wait for a frame to end and wakes the
    // voice thread: the records they read are written with them held.
    s.windows.Hold();
    panel->ttsLanguage = k.language;
    panel->ttsRole = k.role;
    s.c->ttsSetLanguage = SetLanguage;
    s.c->ttsSetRole = SetRole;
    EXPECT_EQ(NavCore_OnGisEvent(s.c, kGisEventCodePage, 936, 1), 1);
    s.windows.Hold();
    s.c->ttsSetLanguage = nullptr;
    s.c->ttsSetRole = nullptr;
    EXPECT_EQ(g_languages, k.languages);
    EXPECT_EQ(g_roles, k.roles);
  }
}

}  // namespace
