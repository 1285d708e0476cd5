// The favourites file "FriendMap" read at the first run, damaged by our
// writer: the shared list keeps the sound user points (no place off the
// globe or not finite, no name outside the code page; warning points in map
// units need only be finite), or starts empty when the file is no list.
// Either way the user is told once, in a message window naming the file; a
// damaged file is rewritten at once with the points kept, a file that is no
// list is left as it is, and a point added afterwards saves a whole list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kit/point_list.h"
#include "platform/platform.h"
#include "shell/places/homes.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/lib/point_list_writer.h"

namespace {

using namespace shelltest;

tools::PointListPoint Point(float x, float y, const std::string& name, uint8_t type = kUserPointPlain) {
  std::string data(kUserPointNameBytes + 1, '\0');
  data.replace(0, name.size(), name);
  data[kUserPointTypeAt] = static_cast<char>(type);
  return {x, y, data};
}

std::vector<std::string> Names(const kit::PointList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) {
    char name[kUserPointNameBytes];
    UserPoint_Name(list.records[i], name);
    names.emplace_back(name);
  }
  return names;
}

// The texts of the message windows that name the favourites file.
std::vector<std::string> FavouriteNotices() {
  std::vector<std::string> texts;
  for (int i = 0; i < Platform_MessageBoxCount(); ++i) {
    WCHAR wide[200] = {};
    Platform_GetMessageBox(i, wide, 200, nullptr, 0, nullptr);
    std::string text;
    for (const WCHAR* w = wide; *w; ++w) text.push_back(*w < 0x80 ? static_cast<char>(*w) : '?');
    if (text.find("FriendMap") != std::string::npos) texts.push_back(text);
  }
  return texts;
}

struct FavouritesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> kept;
  const char* fallback;  // null: nothing to tell
};

TEST(FavouritesFile, ADamagedFileKeepsItsSoundPointsAndIsToldOnce) {
  const float inf = std::numeric_limits<float>::infinity();
  tools::PointListFile mixed;
  mixed.points = {Point(112.2f, 30.0f, "Home"),
                  Point(-inf, 30.0f, "minus infinity"),
                  Point(112.3f, 1e30f, "far north"),
                  Point(NAN, 30.0f, "not a number"),
                  Point(200.0f, 30.0f, "off the globe"),
                  Point(112.4f, 30.0f, "\x01\x02junk"),
                  Point(112.5f, 30.0f, "bad \xFF\xFE"),
                  Point(52000.0f, -31000.0f, "JSD01", kUserPointWarningSpeed),
                  Point(inf, 0.0f, "JSD02", kUserPointWarning),
                  Point(112.6f, 30.0f, "\xB6\xAB\xC3\xC5")};  // 东门
  tools::PointListFile two;
  two.points = {Point(112.2f, 30.0f, "Home"), Point(112.6f, 30.0f, "Office")};
  tools::PointListFile foreign = two;
  foreign.version = "Ver7.0.A";
  const std::string whole = tools::PointList_WriteFile(two);
  const FavouritesCase cases[] = {
      {"a whole file", whole, {"Home", "Office"}, nullptr},
      {"impossible places and garbage names", tools::PointList_WriteFile(mixed),
       {"Home", "JSD01", "\xB6\xAB\xC3\xC5"}, "its damaged records are left out"},
      {"a count past the records", tools::PointList_WriteFile(two, 40), {"Home", "Office"},
       "its damaged records are left out"},
      {"the last record cut short", whole.substr(0, whole.size() - 1), {"Home"}, "its damaged records are left out"},
      {"another version", tools::PointList_WriteFile(foreign), {}, "the list starts empty"},
      {"a negative count", tools::PointList_WriteFile(two, -1), {}, "the list starts empty"},
  };
  Platform_UseQuietClock(1);
  for (const FavouritesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Device device{{kCore}};
    device.WriteConfig({});
    device.LinkMap(DemoCityPackage());
    test::WriteHostFile(device.Install("FriendMap"), c.bytes);
    Platform_ClearMessageBoxes();
    StaticShell shell;
    ASSERT_GE(shell.readyMs, 0);
    kit::PointList* list = shell.shared()->pointList;
    EXPECT_EQ(Names(*list), c.kept);
    const std::vector<std::string> told = FavouriteNotices();
    if (c.fallback)
      EXPECT_EQ(told, std::vector<std::string>{std::string(list->path) + " is damaged: " + c.fallback});
    else
      EXPECT_TRUE(told.empty());
    // The load heals what it understood: the file now holds what the list
    // holds, so the next start finds it whole and tells nothing. A file it
    // could not read as a list at all is left as it was.
    const std::string onDisk = test::ReadHostFile(device.Install("FriendMap"));
    const bool refused = c.kept.empty() && c.fallback;
    if (!c.fallback || refused) {
      EXPECT_EQ(onDisk, c.bytes) << "left as it was";
    } else {
      kit::PointList healed{};
      kit::PointList_Init(&healed);
      std::memcpy(healed.path, list->path, sizeof healed.path);
      EXPECT_EQ(kit::PointList_LoadSound(&healed, UserPoint_Sound), kit::PointListRead::kWhole);
      EXPECT_EQ(Names(healed), c.kept);
      kit::PointList_Reset(&healed);
    }
    // The list works: a point added saves a whole list that loads back.
    UserPoint_Fill(&list->pending, "Added", kUserPointPlain, "");
    shell.base()->api->PointList_Append(list, 112.7f, 30.0f, 0);
    kit::PointList again{};
    kit::PointList_Init(&again);
    std::memcpy(again.path, list->path, sizeof again.path);
    EXPECT_EQ(kit::PointList_LoadSound(&again, UserPoint_Sound), kit::PointListRead::kWhole);
    EXPECT_EQ(again.count, static_cast<int32_t>(c.kept.size()) + 1);
    kit::PointList_Reset(&again);
    Platform_ClearMessageBoxes();
  }
  Platform_UseRealClock();
}

}  // namespace
