// The favourites, recent destinations and track lists run modally in the
// tests' host: a favourite's delete takes two OKs (Cancel between them
// brings the list back with the same favourite chosen), the recent list
// moves the map to the chosen place, and the track list hands the chosen
// file's path to the shell, or an empty path when it would not fit.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/records/list_rules.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/point_list_writer.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogHost;
using test::ModalDriver;

void AddFavourite(DialogHost& host, const std::string& name, uint8_t kind, float x, float y) {
  kit::PointList* list = host.core()->shared->pointList;
  std::memset(&list->pending, 0, sizeof list->pending);
  std::memcpy(list->pending.data + kFavNameAt, name.data(), name.size());
  list->pending.data[kFavKindAt] = kind;
  host.core()->api->PointList_Append(list, x, y, 0);
}

std::vector<std::string> FavouriteNames(const DialogHost& host) {
  std::vector<std::string> names;
  const kit::PointList* list = host.core()->shared->pointList;
  for (int32_t i = 0; i < list->count; ++i) {
    char name[32];
    Fav_Name(list->records[i], name, sizeof name);
    names.emplace_back(name);
  }
  return names;
}

TEST(FavouriteDelete, TakesTwoOksAndCancelBetweenThemKeepsTheChoice) {
  DialogHost host;
  host.core()->api->PointList_Delete(host.core()->shared->pointList, -1);
  for (const char* name : {"Home", "Office", "Gym"}) AddFavourite(host, name, 0, 112.3f, 30.0f);
  int32_t afterFirst = 0;
  const int32_t result = host.DoModal(299, [&](ModalDriver& d) {
    d.Key(VK_RETURN);  // the edit's OK lists the favourites and moves to the list
    d.Key(VK_DOWN);    // Office
    d.Key(VK_RETURN);  // the warning
    d.Key(VK_ESCAPE);  // back, Office still chosen
    d.Key(VK_RETURN);  // the warning again
    afterFirst = host.core()->shared->pointList->count;
    d.Key(VK_RETURN);  // the second OK deletes
  });
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(afterFirst, 3) << "the first OK only warns";
  EXPECT_EQ(FavouriteNames(host), (std::vector<std::string>{"Home", "Gym"}));
}

// The shell and the favourites menu open the add form by its alias, which
// the form is shown as: either way OK keeps the named place.
TEST(FavouriteAdd, TheFormOpenedByItsCodeOrItsAliasKeepsTheNamedPlace) {
  struct Case {
    int32_t code;
    std::u16string name;
  } const cases[] = {{MSGDLG_FAVOURITE_ADD, u"Home"}, {MSGDLG_FAVOURITE_ADD_ALIAS, u"Office"}};
  for (const Case& c : cases) {
    DialogHost host;
    host.core()->api->PointList_Delete(host.core()->shared->pointList, -1);
    const int32_t result = host.DoModal(c.code, [&](ModalDriver& d) {
      d.Type(c.name);
      d.Key(VK_RETURN);
      if (host.host()->dialogWindow) d.Key(VK_RETURN);  // a telephone field first
    });
    EXPECT_EQ(result, kMsgDlgAccepted) << c.code;
    EXPECT_EQ(FavouriteNames(host), std::vector<std::string>{tools::Utf8Of(c.name)}) << c.code;
  }
}

TEST(FavouriteQuery, ListsTheSecondKindOnlyIn294AndGoesToTheChosenOne) {
  DialogHost host;
  host.core()->api->PointList_Delete(host.core()->shared->pointList, -1);
  AddFavourite(host, "Plain", 0, 112.25f, 30.05f);
  AddFavourite(host, "Second", 0, 112.35f, 29.95f);
  host.core()->shared->pointList->records[1].data[kFavKindAt] = kFavKindSecond;
  struct Case {
    int32_t code;
    float lon;
  } const cases[] = {{MSGDLG_FAVOURITES, 112.25f}, {294, 112.35f}};
  for (const Case& c : cases) {
    const int32_t result = host.DoModal(c.code, [&](ModalDriver& d) {
      d.Key(VK_DOWN);  // one row only: stays on it
      d.Key(VK_RETURN);
    });
    EXPECT_EQ(result, kMsgDlgAccepted) << c.code;
    EXPECT_NEAR(host.core()->shared->view->centreLon, c.lon, 1e-4) << c.code;
  }
}

TEST(RecentList, GoesToTheChosenPlace) {
  DialogHost host;
  tools::PointListFile file;
  for (int i = 0; i < 3; ++i) {
    tools::PointListPoint p;
    p.x = 112.2f + 0.1f * i;
    p.y = 30.0f;
    p.data = "place " + std::to_string(i);
    file.points.push_back(p);
  }
  test::WriteHostFile(host.root() + "/Storage/RntAddr", tools::PointList_WriteFile(file));
  const int32_t result = host.DoModal(MSGDLG_RECENT, [&](ModalDriver& d) {
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);
  });
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_NEAR(host.core()->shared->view->centreLon, 112.3f, 1e-4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.core()->shared->display->selection)), "place 1");
}

TEST(TrackList, HandsTheChosenFilesPathToTheShellOrNoneWhenItWouldNotFit) {
  struct Case {
    const char* what;
    std::string folder;  // device folder
    std::string expected;
  } const cases[] = {
      {"a short folder", "\\Storage\\Track\\", "\\Storage\\Track\\a.tce"},
      {"a folder too long for the trip path", "\\Storage\\" + std::string(50, 't') + "\\", ""},
  };
  for (const Case& c : cases) {
    DialogHost host;
    std::string hostFolder = host.root() + c.folder;
    for (char& ch : hostFolder)
      if (ch == '\\') ch = '/';
    std::filesystem::create_directories(hostFolder);
    for (const char* name : {"a.tce", "b.tce", "tour.TUR"}) test::WriteHostFile(hostFolder + name, "x");
    std::strncpy(host.core()->shared->track->folder, c.folder.c_str(), sizeof host.core()->shared->track->folder - 1);
    std::strcpy(host.core()->shared->display->tripPath, "old");
    const int32_t result = host.DoModal(MSGDLG_TRACKS, [&](ModalDriver& d) { d.Key(VK_RETURN); });
    EXPECT_EQ(result, kMsgDlgAccepted) << c.what;
    EXPECT_EQ(std::string(host.core()->shared->display->tripPath), c.expected) << c.what;
  }
}

}  // namespace

namespace {

TEST(NearbyIndex, TheThirdRowOpensTheNearbyQueryOfItsCategoryListingNearestFirst) {
  if (test::DemoCity().empty()) GTEST_SKIP() << "no demo city in this build";
  test::SkinOptions skin;
  skin.mapTables = true;
  DialogHost host(test::DemoCity(), skin, 1);
  int32_t opened = 0;
  const int32_t result = host.DoModal(MSGDLG_NEARBY_INDEX, [&](ModalDriver& d) {
    d.Key(VK_DOWN);
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);  // the third row: the banks
    opened = host.host()->dialogCode;
    d.Key(VK_RETURN);  // the nearest bank
  });
  EXPECT_EQ(opened, 9);
  EXPECT_EQ(result, kMsgDlgAccepted);
  const std::string line = tools::Utf8OfGbk(
      std::string(reinterpret_cast<const char*>(host.core()->shared->display->selection)));
  ASSERT_FALSE(line.empty());
  EXPECT_FALSE(line[0] >= '0' && line[0] <= '9') << line;
  EXPECT_EQ(line.find(" km  "), std::string::npos) << "the place's name, without its distance: " << line;
  // The rows go outward from the view's point.
  std::vector<double> km;
  for (int row = 0; row < 3; ++row) {
    host.DoModal(9, [&](ModalDriver& d) {
      for (int i = 0; i < row; ++i) d.Key(VK_DOWN);
      d.Key(VK_RETURN);
    });
    const NavViewState* view = host.core()->shared->view;
    km.push_back(std::hypot(view->centreX - host.host()->viewPointX, view->centreY - host.host()->viewPointY));
  }
  EXPECT_LE(km[0], km[1]);
  EXPECT_LE(km[1], km[2]);
}

}  // namespace
