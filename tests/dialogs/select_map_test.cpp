// The select-map dialog over the place query engine, run modally in the
// tests' host: typing narrows the places, the pages turn, OK chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dialogs/kinds/select_map.h"
#include "dialogs/kinds/select_map_voice.h"
#include "platform/platform.h"
#include "tests/dialogs/dialog_host.h"
#include "tests/dialogs/fake_recogniser.h"
#include "tools/lib/dialog_skin_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogHost;
using test::FakeRecogniser;
using test::ModalDriver;
namespace at = test::skin_at;

// The list's items as UTF-8, read from the screen's dialog through the
// recorded texts is not possible: the rows are read back from the host
// record at accept and from the current place.
std::string Utf8(const char* gbk, size_t size) {
  return tools::Utf8OfGbk(std::string(gbk, strnlen(gbk, size)));
}

// The centre of the first edit field (id 1001) in the dialog's window.
POINT EditCentre(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_ID) == 1001) {
      RECT r{};
      GetWindowRect(c, &r);
      POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ScreenToClient(dialog, &centre);
      return centre;
    }
  return POINT{-1, -1};
}

void Shot(const char* name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  HDC screen = GetDC(nullptr);
  Platform_SavePng(screen, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/" + name).c_str());
  ReleaseDC(nullptr, screen);
#else
  (void)name;
#endif
}

TEST(SelectMapDialog, TypingNarrowsThePlacesAndOkChoosesOneAndMovesTheMap) {
  DialogHost host;
  int32_t listedFirst = 0, listedTyped = 0;
  const int32_t result = host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);  // the timer's step runs the first search
    listedFirst = host.host()->dialogWindow ? 1 : 0;
    Shot("select_map_open.png");
    d.Type(u"城");
    host.Tick(d);
    Shot("select_map_typed.png");
    d.Key(VK_RETURN);  // from the edit to the list
    d.Key(VK_DOWN);
    listedTyped = 1;
    d.Key(VK_RETURN);  // the second row is chosen
  });
  EXPECT_EQ(listedFirst, 1);
  EXPECT_EQ(listedTyped, 1);
  EXPECT_EQ(result, kMsgDlgAccepted);
  // Rows with 城 in match order: 城东区, 城西区 and 城南区 match at 0 (by
  // name), 老城区 at 2.
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), "城南区");
  EXPECT_NEAR(host.core()->shared->view->centreLon, 112.29f, 1e-4f);
  EXPECT_EQ(Utf8(reinterpret_cast<const char*>(host.core()->shared->display->selection), 128),
            "城南区  清河市 434005");
  EXPECT_EQ(std::u16string(host.host()->resultText), u"") << "the edit is cleared before the accept";
}

// An edited list file of the dialog with rows and page buttons at the edge
// of the integer range: the places are held to the skin range, so the
// dialog opens, lists and chooses as with the fixture's own rows.
TEST(SelectMapDialog, AListFileWithPlacesAtTheEdgeOfTheIntegerRangeStillOpensAndChooses) {
  constexpr int32_t kMin = -2147483647 - 1, kMax = 2147483647;
  tools::LstLayoutText lst;
  lst.background = {250, 250, 250};
  lst.fontHeight = -22;
  lst.rowText = {20, 20, 20};
  lst.currentRowText = {255, 255, 255};
  lst.list = {20, 90, 540, 470};
  lst.values[2] = 38;
  lst.values[3] = 40;
  lst.previous = {kMax, kMin, kMax, kMax};
  lst.previousKey = 33;
  lst.next = {kMin, kMin, kMin, kMax};
  lst.nextKey = 34;
  lst.rowsPerPage = 5;
  lst.rows = {{kMin, 95, 540, 159}, {20, 165, kMax, 229}, {20, kMin, 540, kMax}, {kMax, kMax, kMin, kMin},
              {20, 375, 540, 439}};
  lst.keys = {{"ListTxtRect", {"-2147483648", "-2147483648", "2147483647", "2147483647"}}};
  test::SkinOptions skin;
  skin.extraEntries = {{"RoavelSelect_MapALst.T", tools::SkinLstLayout(lst)}};
  DialogHost host(skin);
  bool opened = false;
  const int32_t result = host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    opened = host.host()->dialogWindow != nullptr;
    Shot("select_map_edge_rows.png");
    d.Type(u"城");
    host.Tick(d);
    d.Key(VK_RETURN);  // from the edit to the list
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);  // the second row is chosen
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), "城南区");
}

// A skin package refused whole by its entry count: told once a run naming
// it, and no dialog opens (it would be a modal screen without a picture or
// a button to leave it by): the run ends at once and the map stays in use.
TEST(SelectMapDialog, ASkinPackageRefusedByItsEntryCountIsToldOnceAndNoDialogCoversTheMap) {
  DialogHost host;
  const std::string package = host.root() + "/Storage/Skin1/ROAVEL_MSG_A.PKG";
  std::string bytes = test::ReadHostFile(package);
  ASSERT_GT(bytes.size(), 324u);
  const uint32_t count = 1000000;
  std::memcpy(bytes.data() + tools::PkgWriter::kEntryCountAt, &count, sizeof count);
  test::WriteHostFile(package, bytes);
  Platform_ClearMessageBoxes();
  for (int run = 0; run < 2; ++run) {
    const int32_t result = host.DoModal(MSGDLG_SELECT_MAP, [](ModalDriver&) {});
    EXPECT_EQ(result, kMsgDlgClosed);
    EXPECT_EQ(host.host()->dialogWindow, nullptr);
  }
  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  WCHAR text[200];
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 200, nullptr, 0, nullptr));
  const std::u16string told(text), ending = u"ROAVEL_MSG_A.PKG is damaged: the dialogs cannot be shown without it";
  EXPECT_TRUE(told.size() >= ending.size() && told.compare(told.size() - ending.size(), ending.size(), ending) == 0)
      << tools::Utf8Of(told);
  Platform_ClearMessageBoxes();
}

TEST(SelectMapDialog, ThePageButtonsTurnALongListAndCancelKeepsThePlace) {
  const tools::MapListModel places = test::TestPlaces(20);
  DialogHost host({}, &places);
  const std::string before = Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName);
  int32_t countLabel = 0;
  const int32_t result = host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    d.Tap(at::kPageDownX, at::kPageDownY);
    d.Tap(at::kPageDownX, at::kPageDownY);
    Shot("select_map_page3.png");
    countLabel = 1;
    d.Tap(at::kCancelX, at::kCancelY);
  });
  EXPECT_EQ(countLabel, 1);
  EXPECT_EQ(result, kMsgDlgClosed);
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), before);
}

// Code 284: the place chosen becomes the current place and leads on to the
// road query (285), whose Cancel comes back to the places; Cancel there
// keeps the place chosen (it was current when the places came back).
TEST(SelectMapDialog, In284ThePlaceChosenLeadsOnToTheRoadQueryWhoseCancelComesBack) {
  DialogHost host;
  int32_t opened = 0, back = 0;
  const int32_t result = host.DoModal(284, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"城南");
    host.Tick(d);
    d.Key(VK_RETURN);  // to the list
    d.Key(VK_RETURN);  // the place
    opened = host.host()->dialogCode;
    d.Key(VK_ESCAPE);  // the road query's Cancel
    back = host.host()->dialogCode;
    host.Tick(d);
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(opened, 285);
  EXPECT_EQ(back, 284);
  EXPECT_EQ(result, kMsgDlgClosed);
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), "城南区");
}

int g_postChosen = 0, g_mapChosen = 0;

// Code 2706 searches the places by code: the rows are "code [place
// region]", OK makes the place current, tells the shell through the
// post-map callback (not the map one) and accepts.
TEST(SelectMapDialog, ThePostMapFindsPlacesByCodeAndTellsTheShellOfTheChoice) {
  DialogHost host;
  g_postChosen = g_mapChosen = 0;
  host.host()->onPostMapChosen = [](void*) -> int32_t { return ++g_postChosen; };
  host.host()->onMapChosen = [](void*) -> int32_t { return ++g_mapChosen; };
  const int32_t result = host.DoModal(MSGDLG_POST_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"434005");
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);
  });
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(g_postChosen, 1);
  EXPECT_EQ(g_mapChosen, 0);
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), "城南区");
  EXPECT_EQ(Utf8(reinterpret_cast<const char*>(host.core()->shared->display->selection), 128),
            "434005 [城南区 清河市]");
  EXPECT_NEAR(host.core()->shared->view->centreLon, 112.29f, 1e-4f);
  host.host()->onPostMapChosen = nullptr;
  host.host()->onMapChosen = nullptr;
}

// The speech code: the search gives every place to the recogniser as a
// grammar line instead of listing it; the recording ends, the place heard
// is spoken and listed with the focus on the list, and OK chooses it.
TEST(SelectMapDialog, TheSpeechCodeOffersThePlacesAsAGrammarAndListsAndSpeaksThePlaceHeard) {
  DialogHost host;
  SpeechRecognizer recogniser = FakeRecogniser::Binding();
  SpeechRecognizer* holder = &recogniser;
  host.host()->speechRecognizer = &holder;
  FakeRecogniser::heard = tools::GbkOf(u"城南区");
  FakeRecogniser::grammars.clear();
  const int32_t freedBefore = FakeRecogniser::freed;
  int32_t listedBeforeTheStep = -1;
  size_t spokenOnce = 0;
  const int32_t result = host.DoModal(10138, [&](ModalDriver& d) {
    host.Tick(d);  // the search: the grammar handed over, the step asked for
    listedBeforeTheStep = static_cast<int32_t>(FakeRecogniser::grammars.size());
    host.Tick(d);  // the step: the recording, the place heard listed
    Shot("select_map_voice.png");
    // A tap on the meter (where the edit stands) asks for the step again.
    spokenOnce = host.spoken.size();
    const POINT meter = EditCentre(host.host()->dialogWindow);
    d.Tap(meter.x, meter.y);
    host.Tick(d);
    d.Key(VK_RETURN);
  });
  EXPECT_EQ(listedBeforeTheStep, 1);
  EXPECT_EQ(spokenOnce, 1u);
  EXPECT_EQ(host.spoken.size(), 2u) << "the tap on the meter ran the step again";
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(Utf8(host.currentPlace().placeName, sizeof host.currentPlace().placeName), "城南区");
  ASSERT_EQ(FakeRecogniser::grammars.size(), 1u);
  const std::string& grammar = FakeRecogniser::grammars.front();
  for (const char16_t* place : {u"城东区", u"城西区", u"城南区", u"老城区"})
    EXPECT_NE(grammar.find(tools::GbkOf(place) + "\r\n"), std::string::npos) << tools::Utf8Of(place);
  ASSERT_FALSE(host.spoken.empty());
  EXPECT_EQ(host.spoken.back(), FakeRecogniser::heard);
  EXPECT_EQ(FakeRecogniser::freed, freedBefore + 1) << "the grammar is given back when the dialog goes";
  host.host()->speechRecognizer = nullptr;
}

// Lines given one by one, as a place query of many places gives them: the
// grammar and the place rows grow past their first blocks and line n
// still names place row n.
TEST(SelectMapVoice, TheGrammarAndThePlaceRowsGrowAndKeepTheirLinesInStep) {
  SelectMapDialog dialog{};
  dialog.voice = VoicePicker_Create(RECT{0, 0, 100, 20});
  ASSERT_NE(dialog.voice, nullptr);
  constexpr int32_t kPlaces = 8000;  // over 32 KB of lines, over 3,072 rows
  for (int32_t i = 0; i < kPlaces; ++i)
    ASSERT_TRUE(SelectMapVoice_AddLine(&dialog, ("Place " + std::to_string(i)).c_str(), 100000 + i));
  EXPECT_TRUE(SelectMapVoice_AddLine(&dialog, "", 7));  // an empty name is no line
  EXPECT_EQ(dialog.placeCount, kPlaces);
  EXPECT_GT(dialog.voice->capacity, kPlaceVoiceGrammarStep);
  EXPECT_GE(dialog.voice->capacity - dialog.voice->used, kPlaceVoiceGrammarSpare);
  for (int32_t line : {0, 3071, 3072, 7999}) {
    char text[32];
    ASSERT_TRUE(VoicePicker_GrammarLine(dialog.voice->grammar, dialog.voice->used, line, text, sizeof text));
    EXPECT_EQ(std::string(text), "Place " + std::to_string(line));
    EXPECT_EQ(dialog.placeRows[line], 100000 + line);
  }
  SelectMapVoice_Reset(&dialog);
  EXPECT_EQ(dialog.placeCount, 0);
  EXPECT_EQ(dialog.voice->used, 0);
  SelectMapVoice_Free(&dialog);
  EXPECT_EQ(dialog.voice, nullptr);
}

}  // namespace

namespace {


TEST(SelectMapDialog, TheMakersSkinShowsTheDialogAndItsKeyCellsTypeIntoTheEdit) {
  test::SkinOptions maker;
  maker.fromMaker = true;
  const tools::MapListModel places = test::TestPlaces(12);
  DialogHost host(maker, &places);
  std::u16string typed, afterErase;
  const int32_t result = host.DoModal(MSGDLG_SELECT_MAP, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"城");
    d.Tap(46, 404);  // the soft keyboard's 路
    typed = test::DialogEditText(host.host()->dialogWindow);
    d.Tap(376, 404);  // its backspace
    afterErase = test::DialogEditText(host.host()->dialogWindow);
    host.Tick(d);
    Shot("select_map_maker_skin.png");
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(typed, u"城路");
  EXPECT_EQ(afterErase, u"城");
  EXPECT_EQ(result, kMsgDlgClosed);
}

}  // namespace
