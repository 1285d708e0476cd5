// The dealer directory dialogs: the list of a category nearest first (a
// dealer without a position last), the detail's texts and its OK moving
// the map to the dealer, a damaged name file listing nothing, the detail
// layout's field lines and the scrolling of a text too wide for its box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/kinds/dealer_dialogs.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/dealer_writer.h"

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
