// The dealer directory dialogs: the list of a category nearest first (a
// dealer without a position last), the detail's texts and its OK moving
// the map to the dealer, a damaged name file listing nothing, the detail
// layout's field lines and the scrolling of a text too wide for its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/kinds/dealer_dialogs.h"
#include "tests/dialogs/dialog_host.h"
#include "platform/platform.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/dealer_writer.h"
#include "tools/lib/dialog_skin_writer.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogHost;
using test::ModalDriver;

std::string Selection(const DialogHost& host) {
  return std::string(reinterpret_cast<const char*>(host.core()->shared->display->selection));
}

void WriteDealers(const DialogHost& host, const std::vector<tools::Dealer>& dealers, tools::DealerTextForm form,
                  size_t positions) {
  std::vector<tools::Dealer> placed(dealers.begin(), dealers.begin() + positions);
  for (const auto& [name, bytes] : tools::DealerFiles(dealers, "_B", form)) {
    std::string file = bytes;
    if (name == "Vek_FP_B.fp") file = tools::DealerFiles(placed, "_B", form).back().second;
    test::WriteHostFile(host.root() + "/Storage/Skin1/" + name, file);
  }
}

class DealerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::DemoCity().empty()) GTEST_SKIP() << "no demo city in this build";
  }
};

TEST_F(DealerDialogs, TheListIsNearestFirstAndTheDetailGoesToTheDealer) {
  DialogHost host(test::DemoCity(), {}, 1);
  host.DoModal(MSGDLG_RECENT, [](ModalDriver& d) { d.Key(VK_ESCAPE); });  // the view's point is known
  const float x = host.host()->viewPointX, y = host.host()->viewPointY;
  const std::vector<tools::Dealer> dealers = {{"Far", "0712-1", "", "", "", "", x + 3000, y},
                                               {"Near", "0712-2", "", "", "", "Main St 1", x + 10, y},
                                               {"Middle", "", "", "", "", "", x + 500, y},
                                               {"Nowhere", "", "", "", "", "", 0, 0}};
  for (tools::DealerTextForm form : {tools::DealerTextForm::kFixed, tools::DealerTextForm::kLengthPrefixed}) {
    WriteDealers(host, dealers, form, 3);
    std::vector<std::string> chosen;
    for (int row = 0; row < 4; ++row) {
      const int32_t result = host.DoModal(MsgDlg_DealerListCode(1), [&](ModalDriver& d) {
        for (int i = 0; i < row; ++i) d.Key(VK_DOWN);
        d.Key(VK_RETURN);  // the detail
        d.Key(VK_RETURN);  // its OK
      });
      EXPECT_EQ(result, kMsgDlgAccepted);
      chosen.push_back(form == tools::DealerTextForm::kFixed ? Selection(host) : std::to_string(host.host()->resultRow));
    }
    if (form == tools::DealerTextForm::kFixed) {
      EXPECT_EQ(chosen, (std::vector<std::string>{"Near", "Middle", "Far", "Nowhere"}));
    }
  }
}

// The name filter: from the list's first row the up key reaches the edit,
// the typed part of a name and OK there list the dealers whose names hold
// it, and OK in the list then opens the one left (Enter in the edit belongs
// to the input method).
TEST_F(DealerDialogs, UpFromTheFirstRowReachesTheNameFilterAndOkThereFilters) {
  DialogHost host(test::DemoCity(), {}, 1);
  const std::string far = tools::GbkOf(u"远方车行"), middle = tools::GbkOf(u"中途车行");
  WriteDealers(host, {{far, "", "", "", "", "", 3000, 0}, {middle, "", "", "", "", "", 500, 0}}, tools::DealerTextForm::kFixed, 2);
  const int32_t result = host.DoModal(MsgDlg_DealerListCode(1), [&](ModalDriver& d) {
    d.Key(VK_UP);  // from the first row to the edit
    d.Type(u"远");
    d.Tap(test::skin_at::kOkX, test::skin_at::kOkY);  // OK: the filter, back to the list
    d.Key(VK_RETURN);  // the detail of the one row
    d.Key(VK_RETURN);  // its OK
  });
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(Selection(host), far) << "the nearer one filtered out";
}

TEST_F(DealerDialogs, ADamagedCountListsNothing) {
  DialogHost host(test::DemoCity(), {}, 1);
  WriteDealers(host, {{"A", "", "", "", "", "", 1, 1}, {"B", "", "", "", "", "", 2, 2}}, tools::DealerTextForm::kLengthPrefixed, 2);
  std::string names = tools::DealerTextFile({"A", "B"}, tools::DealerTextForm::kLengthPrefixed);
  tools::ByteWriter w;
  w.I32(100000);
  names.replace(68, 4, w.bytes());
  test::WriteHostFile(host.root() + "/Storage/Skin1/Vek_Nam_B.chr", names);
  const int32_t result = host.DoModal(MsgDlg_DealerListCode(1), [&](ModalDriver& d) {
    d.Key(VK_RETURN);  // nothing to choose
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(result, kMsgDlgClosed);
}

// Damaged list files are told once a run in a message window naming the
// file, and the sound dealers are listed: a name file cut inside its
// records, or zeroed past its first record (no blank rows); a position file
// cut short, or holding a place that is not finite (that dealer is listed
// last, without a distance, its column never measuring it).
struct DamagedDealerCase {
  const char* what;
  bool names;              // the name file is damaged, else the position file
  std::function<void(std::string*)> damage;
  const char* told;        // how the notice ends
  std::string first, last;  // the rows chosen first and last
};

std::vector<DamagedDealerCase> DamagedDealerCases() {
  constexpr size_t kHeader = 72, kPositionHeader = 36;
  const auto nan = [](std::string* f) {
    tools::ByteWriter w;
    w.F32(std::nanf(""));
    f->replace(kPositionHeader + 8 * 2, 4, w.bytes());
  };
  return {
      {"a name file cut inside its third record", true,
       [](std::string* f) { f->resize(kHeader + (f->size() - kHeader) * 5 / 6); },
       "Vek_Nam_B.chr is damaged: its damaged records are left out", "Near", "Far"},
      {"a name file zeroed past its first record", true,
       [](std::string* f) { std::fill(f->begin() + kHeader + (f->size() - kHeader) / 3, f->end(), '\0'); },
       "Vek_Nam_B.chr is damaged: its damaged records are left out", "Far", "Far"},
      {"a position file cut inside its third record", false,
       [](std::string* f) { f->resize(f->size() - 2); },
       "Vek_FP_B.fp is damaged: dealers without a sound position are listed last, without a distance", "Near",
       "Middle"},
      {"a position file with a place that is not finite", false, nan,
       "Vek_FP_B.fp is damaged: dealers without a sound position are listed last, without a distance", "Near",
       "Middle"},
  };
}

TEST_F(DealerDialogs, DamagedListFilesAreToldOnceNamingTheFileAndTheSoundDealersListed) {
  for (const DamagedDealerCase& c : DamagedDealerCases()) {
    SCOPED_TRACE(c.what);
    // The distance column drawn over the rows.
    tools::SkinButtonText column;
    column.x = 400;
    column.y = 95;
    column.sizeAndText = {120, 64, 0, 0, 120, 64};
    test::SkinOptions skin;
    skin.extraEntries = {{"RoavelMsgDlgLst_Dist.R", tools::SkinButtonRegion(column)}};
    DialogHost host(test::DemoCity(), skin, 1);
    host.DoModal(MSGDLG_RECENT, [](ModalDriver& d) { d.Key(VK_ESCAPE); });  // the view's point is known
    const float x = host.host()->viewPointX, y = host.host()->viewPointY;
    const std::vector<tools::Dealer> dealers = {{"Far", "", "", "", "", "", x + 3000, y},
                                                 {"Near", "", "", "", "", "", x + 10, y},
                                                 {"Middle", "", "", "", "", "", x + 500, y}};
    for (auto [name, bytes] : tools::DealerFiles(dealers, "_B", tools::DealerTextForm::kFixed)) {
      if (name == (c.names ? "Vek_Nam_B.chr" : "Vek_FP_B.fp")) c.damage(&bytes);
      test::WriteHostFile(host.root() + "/Storage/Skin1/" + name, bytes);
    }
    Platform_ClearMessageBoxes();
    std::vector<std::string> chosen;
    for (int downs : {0, 3}) {
      const int32_t result = host.DoModal(MsgDlg_DealerListCode(1), [&](ModalDriver& d) {
        for (int i = 0; i < downs; ++i) d.Key(VK_DOWN);
        d.Key(VK_RETURN);  // the detail
        d.Key(VK_RETURN);  // its OK
      });
      EXPECT_EQ(result, kMsgDlgAccepted);
      chosen.push_back(Selection(host));
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{c.first, c.last}));
    ASSERT_EQ(Platform_MessageBoxCount(), 1) << "told once, however often the list opens";
    WCHAR text[200];
    ASSERT_TRUE(Platform_GetMessageBox(0, text, 200, nullptr, 0, nullptr));
    const std::u16string told(text), ending(c.told, c.told + std::strlen(c.told));
    EXPECT_TRUE(told.size() > ending.size() && told.compare(told.size() - ending.size(), ending.size(), ending) == 0)
        << tools::Utf8Of(told);
    Platform_ClearMessageBoxes();
  }
}

TEST(DealerDetailLayout, FieldLinesPlaceColourAndSizeTheTexts) {
  char text[] =
      "showVekName,ChrRect,10,20,300,40,ChrTxtColor,255,0,0,ChrTxtIH,24,ChrTxtFmt,37,\r\n"
      "other,line,\r\n"
      "showVekAddr,ChrRect,10,70,200,30,\r\n";
  DealerField fields[kDealerFields] = {};
  DealerDetail_ParseLayout(text, fields);
  EXPECT_EQ(fields[0].rect.left, 10);
  EXPECT_EQ(fields[0].rect.right, 310);
  EXPECT_EQ(fields[0].rect.bottom, 60);
  EXPECT_EQ(fields[0].colour, RGB(255, 0, 0));
  EXPECT_EQ(fields[0].height, 24);
  EXPECT_EQ(fields[0].format, 37u);
  EXPECT_EQ(fields[5].rect.right, 210);
  EXPECT_EQ(fields[1].rect.right, 0) << "no line for the telephone";
}

TEST(DealerDetailLayout, AWideTextScrollsTwoPixelsAPaintAndStartsOverOnceItLeftTheBox) {
  int32_t offset = 0, paints = 0;
  // A 400-pixel text in a 100-pixel box.
  while (offset >= 0 && paints < 1000) {
    offset = DealerField_NextScroll(offset, 400, 100);
    ++paints;
  }
  EXPECT_EQ(offset, -100);
  EXPECT_EQ(paints, 177) << "2 pixels a paint until 400 + 50 < 100 + offset";
}

}  // namespace
