// The columns the lists draw beside their rows with their buttons' images:
// the favourites' telephone, the recent destinations' date and time, the
// dealers' distance and the name query's distance. On a skin whose column
// buttons have up and down images of two colours, the selected row's cell
// shows the down image and every other row's the up image; the favourites
// draw empty cells in the page's rows past the last favourite. The name
// query's distance toggle lists the points nearest first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/records/list_rules.h"
#include "kit/draw_surface.h"
#include "platform/platform.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/dealer_writer.h"
#include "tools/lib/point_list_writer.h"

namespace {

using test::DialogHost;
using test::ModalDriver;
namespace at = test::skin_at;

test::SkinOptions ButtonsSkin(bool mapTables = false) {
  test::SkinOptions o;
  o.listButtons = true;
  o.mapTables = mapTables;
  return o;
}

// The cells of the page's five rows in the column at `x`, as the screen
// shows them: 'u' the up image, 'd' the down image, '-' no cell (a pixel
// inside the cell's frame tells).
std::string Cells(int x) {
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  const uint16_t up = kit::Pixel565_FromRgb(at::kCellUp), down = kit::Pixel565_FromRgb(at::kCellDown);
  std::string cells;
  for (int row = 0; row < 5; ++row) {
    const uint16_t p = screen[(at::CellTop(row) + 3) * (stride / 2) + x + 3];
    cells += p == up ? 'u' : p == down ? 'd' : '-';
  }
  return cells;
}

// Pixels inside the cell of `row` at `x` (its frame left out) that are
// neither of the cell's two colours: its caption.
int CaptionPixels(int x, int row) {
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  const uint16_t up = kit::Pixel565_FromRgb(at::kCellUp), down = kit::Pixel565_FromRgb(at::kCellDown);
  int n = 0;
  for (int y = at::CellTop(row) + 1; y < at::CellTop(row) + at::kCellHeight - 1; ++y)
    for (int cx = x + 1; cx < x + at::kCellWidth - 1; ++cx) {
      const uint16_t p = screen[y * (stride / 2) + cx];
      n += p != up && p != down;
    }
  return n;
}

void AddFavourite(DialogHost& host, const std::string& name, const std::string& telephone) {
  kit::PointList* list = host.core()->shared->pointList;
  std::memset(&list->pending, 0, sizeof list->pending);
  std::memcpy(list->pending.data + kFavNameAt, name.data(), name.size());
  std::memcpy(list->pending.data + kFavTelAt, telephone.data(), telephone.size());
  host.core()->api->PointList_Append(list, 112.3f, 30.0f, 0);
}

TEST(ListColumns, TheFavouritesTelephoneCellsArePressedOnTheSelectedRowAndEmptyPastTheLast) {
  DialogHost host(ButtonsSkin());
  host.core()->api->PointList_Delete(host.core()->shared->pointList, -1);
  AddFavourite(host, "Home", "0712-1111");
  AddFavourite(host, "Office", "0712-2222");
  AddFavourite(host, "Gym", "0712-3333");
  std::string cells;
  std::vector<int> captions;
  host.DoModal(MSGDLG_FAVOURITES, [&](ModalDriver& d) {
    d.Key(VK_DOWN);
    cells = Cells(at::kColumnCellX);
    for (int row = 0; row < 5; ++row) captions.push_back(CaptionPixels(at::kColumnCellX, row));
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(cells, "uduuu") << "the second favourite chosen; empty cells under the third";
  for (int row = 0; row < 3; ++row) EXPECT_GT(captions[row], 20) << "the telephone of row " << row;
  for (int row = 3; row < 5; ++row) EXPECT_EQ(captions[row], 0) << "an empty cell in row " << row;
}

TEST(ListColumns, TheRecentListsDateAndTimeCellsArePressedOnTheSelectedRow) {
  DialogHost host(ButtonsSkin());
  tools::PointListFile file;
  for (int i = 0; i < 3; ++i) file.points.push_back({112.2f + 0.1f * i, 30.0f, "place " + std::to_string(i)});
  test::WriteHostFile(host.root() + "/Storage/RntAddr", tools::PointList_WriteFile(file));
  std::string dates, times;
  host.DoModal(MSGDLG_RECENT, [&](ModalDriver& d) {
    d.Key(VK_DOWN);
    d.Key(VK_DOWN);
    dates = Cells(at::kDateCellX);
    times = Cells(at::kColumnCellX);
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dates, "uud--");
  EXPECT_EQ(times, "uud--");
}

class DemoCityColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::DemoCity().empty()) GTEST_SKIP() << "no demo city in this build";
  }
};

TEST_F(DemoCityColumns, TheDealersDistanceCellsArePressedOnTheSelectedRow) {
  DialogHost host(test::DemoCity(), ButtonsSkin(), 1);
  host.DoModal(MSGDLG_RECENT, [](ModalDriver& d) { d.Key(VK_ESCAPE); });  // the view's point is known
  const float x = host.host()->viewPointX, y = host.host()->viewPointY;
  for (const auto& [name, bytes] :
       tools::DealerFiles({{"Near", "", "", "", "", "", x + 10, y}, {"Middle", "", "", "", "", "", x + 500, y},
                           {"Far", "", "", "", "", "", x + 3000, y}},
                          "_B", tools::DealerTextForm::kFixed))
    test::WriteHostFile(host.root() + "/Storage/Skin1/" + name, bytes);
  std::string cells;
  std::vector<int> captions;
  host.DoModal(MsgDlg_DealerListCode(1), [&](ModalDriver& d) {
    d.Key(VK_DOWN);
    cells = Cells(at::kColumnCellX);
    for (int row = 0; row < 3; ++row) captions.push_back(CaptionPixels(at::kColumnCellX, row));
    d.Key(VK_ESCAPE);
  });
  EXPECT_EQ(cells, "uduuu") << "empty cells past the last dealer, as the road list's";
  for (int row = 0; row < 3; ++row) EXPECT_GT(captions[row], 10) << "the distance of row " << row;
}

// The name query's rows are points of interest: each shows its distance in
// its cell, the first row's pressed once the list has the focus; the rows
// of the page past the last have empty cells.
TEST_F(DemoCityColumns, TheNameQueryDrawsTheDistanceOfItsPointsInTheirCells) {
  DialogHost host(test::DemoCity(), ButtonsSkin(true), 0);
  struct Case {
    const char* what;
    int32_t category;
    std::u16string typed;
    int rows;  // listed on the first page
  } const cases[] = {{"the fuel stations", 1, u"", 5}, {"one museum", 0, u"清河博物馆", 1}};
  for (const Case& c : cases) {
    std::string cells;
    std::vector<int> captions;
    host.DoModal(MSGDLG_NAME_FIRST + c.category, [&](ModalDriver& d) {
      host.Tick(d);
      if (!c.typed.empty()) {
        d.Type(c.typed);
        host.Tick(d);
      }
      d.Key(VK_RETURN);  // to the list
      cells = Cells(at::kColumnCellX);
      for (int row = 0; row < 5; ++row) captions.push_back(CaptionPixels(at::kColumnCellX, row));
      d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(cells, "duuuu") << c.what;
    for (int row = 0; row < 5; ++row) {
      if (row < c.rows) {
        EXPECT_GT(captions[row], 10) << c.what << ": the distance of row " << row;
      } else {
        EXPECT_EQ(captions[row], 0) << c.what << ": an empty cell in row " << row;
      }
    }
  }
}

// The distance toggle (tapped, or its key with the list focused) lists the
// category's points nearest the view's point first; tapped again, the rows
// come back in their first order.
TEST_F(DemoCityColumns, TheDistanceToggleListsThePointsNearestFirst) {
  DialogHost host(test::DemoCity(), ButtonsSkin(true), 0);
  // The chosen row's distance from the view's point (map units), and its name.
  struct Chosen {
    double away;
    std::string name;
  };
  auto choose = [&](int row, int toggles, bool byKey) {
    Chosen c{-1, ""};
    const int32_t result = host.DoModal(MSGDLG_NAME_FIRST + 1, [&](ModalDriver& d) {
      host.Tick(d);
      d.Key(VK_RETURN);  // to the list
      for (int i = 0; i < toggles; ++i) {
        if (byKey) d.Key(at::kToggleKey);
        else d.Tap(at::kToggleX, at::kToggleY);
        host.Tick(d);
      }
      for (int i = 0; i < row; ++i) d.Key(VK_DOWN);
      d.Key(VK_RETURN);
    });
    if (result != kMsgDlgAccepted) return c;
    const NavViewState* view = host.core()->shared->view;
    c.away = std::hypot(view->centreX - host.host()->viewPointX, view->centreY - host.host()->viewPointY);
    c.name = reinterpret_cast<const char*>(host.core()->shared->display->selection);
    return c;
  };
  // Six rows as the search finds them, nearest first by a tap on the toggle,
  // the first three by its key, and toggled twice.
  std::vector<Chosen> plain, tapped, keyed, twice;
  for (int row = 0; row < 6; ++row) {
    plain.push_back(choose(row, 0, false));
    tapped.push_back(choose(row, 1, false));
    if (row < 3) keyed.push_back(choose(row, 1, true));
    if (row < 3) twice.push_back(choose(row, 2, false));
  }
  auto ascending = [](const std::vector<Chosen>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].away < 0 || (i > 0 && rows[i - 1].away > rows[i].away)) return false;
    return true;
  };
  EXPECT_FALSE(ascending(plain)) << "the search's own order is not by distance";
  EXPECT_TRUE(ascending(tapped)) << "tapped: nearest first";
  EXPECT_TRUE(ascending(keyed)) << "by its key: nearest first";
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(keyed[row].name, tapped[row].name) << row;
    EXPECT_EQ(twice[row].name, plain[row].name) << row << ": toggled twice, as it was";
  }
}

}  // namespace
