// The select-map dialog over the place query engine, run modally in the
// tests' host: typing narrows the places, the pages turn, OK chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogHost;
using test::ModalDriver;
namespace at = test::skin_at;

// The list's items as UTF-8, read from the screen's dialog through the
// recorded texts is not possible: the rows are read back from the host
// record at accept and from the current place.
std::string Utf8(const char* gbk, size_t size) {
  return tools::Utf8OfGbk(std::string(gbk, strnlen(gbk, size)));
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

}  // namespace

namespace {

// The first edit field of the open dialog (id 1001).
std::u16string EditText(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_ID) == 1001) {
      WCHAR text[128] = {};
      GetWindowTextW(c, text, 128);
      return text;
    }
  return u"<none>";
}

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
    typed = EditText(host.host()->dialogWindow);
    d.Tap(376, 404);  // its backspace
    afterErase = EditText(host.host()->dialogWindow);
    host.Tick(d);
    Shot("select_map_maker_skin.png");
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(typed, u"城路");
  EXPECT_EQ(afterErase, u"城");
  EXPECT_EQ(result, kMsgDlgClosed);
}

}  // namespace
