// The favourites, recent destinations and track lists run modally in the
// tests' host: a favourite's delete takes two OKs (Cancel between them
// brings the list back with the same favourite chosen), the recent list
// moves the map to the chosen place, and the track list hands the chosen
// file's path to the shell, or an empty path when it would not fit.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/records/list_rules.h"
#include "dialogs/records/recent_store.h"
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
// the form is shown as: either way OK keeps the named place, saved in the
// host's own folder and nowhere in the folder the tests run from.
TEST(FavouriteAdd, TheFormOpenedByItsCodeOrItsAliasKeepsTheNamedPlace) {
  struct Case {
    int32_t code;
    std::u16string name;
  } const cases[] = {{MSGDLG_FAVOURITE_ADD, u"Home"}, {MSGDLG_FAVOURITE_ADD_ALIAS, u"Office"}};
  // What the working folder holds under the list's bare default name (a
  // file an older run left stays as it was).
  const auto working = [] {
    return std::filesystem::exists("FriendMap") ? test::ReadHostFile("FriendMap") : std::string("<none>");
  };
  const std::string before = working();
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
    EXPECT_NE(test::ReadHostFile(host.root() + "/Storage/FriendMap").find(tools::Utf8Of(c.name)), std::string::npos)
        << c.code;
    EXPECT_EQ(working(), before) << c.code;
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

// A damaged "RntAddr" (from our writer): the list shows and goes to its
// sound places only (none at -inf or 1e30, none with a name outside the
// code page), or starts empty when the file is no list; either way the user
// is told once, in a message window naming the file, and the list read so
// takes a new place and saves whole.
std::vector<std::u16string> MessageTexts() {
  std::vector<std::u16string> texts;
  for (int i = 0; i < Platform_MessageBoxCount(); ++i) {
    WCHAR text[200] = {};
    Platform_GetMessageBox(i, text, 200, nullptr, 0, nullptr);
    texts.emplace_back(text);
  }
  return texts;
}

TEST(RecentList, ADamagedFileIsToldOnceAndItsSoundPlacesServe) {
  const float inf = std::numeric_limits<float>::infinity();
  tools::PointListFile mixed;
  mixed.points = {{112.2f, 30.0f, "east gate"},      {-inf, 30.0f, "minus infinity"},
                  {112.3f, 1e30f, "far north"},       {112.4f, 30.0f, "\x01\x02junk"},
                  {112.5f, 30.0f, "bad \xFF\xFE"}, {112.6f, 30.0f, "west gate"}};
  tools::PointListFile two;
  two.points = {{112.2f, 30.0f, "east gate"}, {112.6f, 30.0f, "west gate"}};
  tools::PointListFile foreign = two;
  foreign.version = "Ver9.9.Z";
  const std::string whole = tools::PointList_WriteFile(two);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<float> lons;  // the places listed, in order
    const char16_t* fallback;
  } const cases[] = {
      {"impossible places and garbage names", tools::PointList_WriteFile(mixed), {112.2f, 112.6f},
       u"its damaged records are left out"},
      {"a count past the records", tools::PointList_WriteFile(two, 9), {112.2f, 112.6f},
       u"its damaged records are left out"},
      {"the last record cut short", whole.substr(0, whole.size() - 7), {112.2f},
       u"its damaged records are left out"},
      {"another version", tools::PointList_WriteFile(foreign), {}, u"the list starts empty"},
      {"a negative count", tools::PointList_WriteFile(two, -3), {}, u"the list starts empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogHost host;
    test::WriteHostFile(host.root() + "/Storage/RntAddr", c.bytes);
    Platform_ClearMessageBoxes();
    for (int round = 0; round < 2; ++round) {  // the second opening is not told again
      const int32_t result = host.DoModal(MSGDLG_RECENT, [&](ModalDriver& d) {
        d.Key(VK_DOWN);
        d.Key(c.lons.empty() ? VK_ESCAPE : VK_RETURN);
      });
      EXPECT_EQ(result, c.lons.empty() ? kMsgDlgClosed : kMsgDlgAccepted);
      if (!c.lons.empty()) {
        EXPECT_NEAR(host.core()->shared->view->centreLon, c.lons[std::min<size_t>(1, c.lons.size() - 1)], 1e-4);
      }
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"\\Storage\\RntAddr is damaged: " +
                                                          std::u16string(c.fallback)});
    // The dialogs' load healed the file it understood: it now holds the
    // sound places alone. A file that is no list it knows stays as it was.
    const bool refused = c.lons.empty();
    if (refused) {
      EXPECT_EQ(test::ReadHostFile(host.root() + "/Storage/RntAddr"), c.bytes);
    }
    kit::PointList list{};
    kit::PointList_Init(&list);
    std::strcpy(list.path, "\\Storage\\RntAddr");
    EXPECT_EQ(kit::PointList_LoadSound(&list, Recent_Sound),
              refused ? kit::PointListRead::kRefused : kit::PointListRead::kWhole);
    EXPECT_EQ(list.count, static_cast<int32_t>(c.lons.size()));
    // The list works: a place kept in it saves a whole list of the sound
    // places and the new one.
    Recent_SetPending(&list, 112.7f, 30.0f, "kept after");
    kit::PointList_Insert(&list, 0);
    EXPECT_EQ(kit::PointList_LoadSound(&list, Recent_Sound), kit::PointListRead::kWhole);
    EXPECT_EQ(list.count, static_cast<int32_t>(c.lons.size()) + 1);
    kit::PointList_Reset(&list);
    Platform_ClearMessageBoxes();
  }
}

// "Last Step": the shell sets the resume flag and opens code 0; the last
// dialog comes back through the tab that leads to it (the favourites tab's
// 138 as the favourites query 5) with its row chosen again.
TEST(LastStep, ReopensTheLastListThroughItsTabWithItsRowChosen) {
  DialogHost host;
  host.core()->api->PointList_Delete(host.core()->shared->pointList, -1);
  for (int i = 0; i < 3; ++i) AddFavourite(host, "Fav " + std::to_string(i), 0, 112.2f + 0.1f * i, 30.0f);
  tools::PointListFile file;
  for (int i = 0; i < 3; ++i) {
    tools::PointListPoint p;
    p.x = 112.2f + 0.1f * i;
    p.y = 30.0f;
    p.data = "place " + std::to_string(i);
    file.points.push_back(p);
  }
  test::WriteHostFile(host.root() + "/Storage/RntAddr", tools::PointList_WriteFile(file));
  struct Case {
    const char* what;
    int32_t code;
    int32_t reopened;
  } const cases[] = {{"recent destinations", MSGDLG_RECENT, MSGDLG_RECENT},
                     {"the favourites tab", MSGDLG_FAVOURITES_TAB, MSGDLG_FAVOURITES}};
  for (const Case& c : cases) {
    ASSERT_EQ(host.DoModal(c.code, [&](ModalDriver& d) {
      d.Key(VK_DOWN);
      d.Key(VK_DOWN);
      d.Key(VK_RETURN);
    }), kMsgDlgAccepted) << c.what;
    ASSERT_EQ(host.host()->resultRow, 2) << c.what;
    host.host()->resumeFlag = 1;
    int32_t shown = 0;
    const int32_t result = host.DoModal(0, [&](ModalDriver& d) {
      shown = host.host()->dialogCode;
      d.Key(VK_RETURN);  // the row chosen before
    });
    EXPECT_EQ(result, kMsgDlgAccepted) << c.what;
    EXPECT_EQ(shown, c.reopened) << c.what;
    EXPECT_EQ(host.host()->resultRow, 2) << c.what;
    EXPECT_NEAR(host.core()->shared->view->centreLon, 112.4f, 1e-4) << c.what;
    EXPECT_EQ(host.host()->resumeFlag, 0) << c.what;
  }
}

// The recent destinations file's names, newest first.
std::vector<std::string> RecentNames(const DialogHost& host) {
  const std::string bytes = test::ReadHostFile(host.root() + "/Storage/RntAddr");
  std::vector<std::string> names;
  int32_t count = 0;
  if (bytes.size() >= 12) std::memcpy(&count, bytes.data() + 8, 4);
  for (int32_t i = 0; i < count && 12 + 60u * (i + 1) <= bytes.size(); ++i)
    names.emplace_back(bytes.data() + 12 + 60 * i + 8);
  return names;
}

// How a delete is asked for in the recent and track lists: the delete
// button's key, or the pen held on a row while the timer ticks (the first
// tick beeps, the second asks); then the keys pressed in the windows that
// ask.
struct DeleteCase {
  const char* what;
  bool held;                  // else the delete key, on the row chosen with the arrow keys
  int row;
  std::vector<unsigned> answers;
  std::vector<int> kept;      // of items 0, 1, 2
  int chosenAfter;            // the row OK then takes (-1: none left)
};

const std::vector<DeleteCase>& DeleteCases() {
  namespace at = test::skin_at;
  static const std::vector<DeleteCase> cases = {
      {"the delete key, this one", false, 1, {at::kAskOneKey}, {0, 2}, 0},
      {"held on a row, this one", true, 2, {at::kAskOneKey}, {0, 1}, 1},
      {"the delete key, all of them", false, 1, {at::kAskAllKey, at::kConfirmKey}, {}, -1},
      {"all of them, then not confirmed", false, 1, {at::kAskAllKey, VK_ESCAPE}, {0, 1, 2}, 1},
      {"held on a row, then no", true, 0, {VK_ESCAPE}, {0, 1, 2}, 0},
  };
  return cases;
}

int Beeps() {
  int n = 0;
  for (int i = 0; i < Platform_SoundCount(); ++i) {
    int kind = 0;
    Platform_GetSound(i, &kind, nullptr, 0, nullptr, nullptr);
    n += kind == PLATFORM_SOUND_BEEP;
  }
  return n;
}

// Runs the case on the list open as `code`. For a held pen: the beeps heard
// until the window asked, and the timer ticks (of the host's 30 ms timer,
// which the dialogs' loop hands the list) it took.
struct DeleteRun {
  int beeps = -1;
  int ticks = 0;
};
DeleteRun RunDelete(DialogHost& host, int32_t code, const DeleteCase& c) {
  namespace at = test::skin_at;
  constexpr uint32_t kTickMs = 30;
  DeleteRun run;
  host.DoModal(code, [&](ModalDriver& d) {
    if (c.held) {
      Platform_ClearSounds();
      const HWND before = GetFocus();
      Platform_InjectPen(WM_LBUTTONDOWN, at::kRowX, at::RowY(c.row));
      d.Settle();
      while (GetFocus() == before && run.ticks < 20) {
        d.Wait(kTickMs);
        ++run.ticks;
      }
      run.beeps = Beeps();  // the asking window has the focus now
    } else {
      for (int i = 0; i < c.row; ++i) d.Key(VK_DOWN);
      d.Key(at::kDeleteKey);
    }
    for (unsigned key : c.answers) d.Key(key);
    if (c.held) {
      Platform_InjectPen(WM_LBUTTONUP, at::kRowX, at::RowY(c.row));
      d.Settle();
    }
    d.Key(c.chosenAfter >= 0 ? VK_RETURN : VK_ESCAPE);
  });
  return run;
}

// A tap on a row (the pen lifted at once) asks nothing, however long the
// timer then ticks.
bool TapAsks(DialogHost& host, int32_t code) {
  namespace at = test::skin_at;
  bool asked = false;
  host.DoModal(code, [&](ModalDriver& d) {
    const HWND before = GetFocus();
    d.Tap(at::kRowX, at::RowY(1));
    for (int i = 0; i < 10 && !asked; ++i) {
      d.Wait(30);
      asked = GetFocus() != before;
    }
    d.Key(asked ? VK_ESCAPE : VK_RETURN);
    if (asked) d.Key(VK_ESCAPE);
  });
  return asked;
}

TEST(RecentList, DeletesTheChosenPlaceOrAllOfThemByItsKeyOrAPressHeldOnARow) {
  test::SkinOptions skin;
  skin.listButtons = true;
  for (const DeleteCase& c : DeleteCases()) {
    DialogHost host(skin);
    tools::PointListFile file;
    for (int i = 0; i < 3; ++i) file.points.push_back({112.2f + 0.1f * i, 30.0f, "place " + std::to_string(i)});
    test::WriteHostFile(host.root() + "/Storage/RntAddr", tools::PointList_WriteFile(file));
    const DeleteRun run = RunDelete(host, MSGDLG_RECENT, c);
    if (c.held) {
      EXPECT_EQ(run.beeps, 1) << c.what << ": one beep before the window asks";
      EXPECT_LT(run.ticks, 20) << c.what << ": the window asked";
    }
    std::vector<std::string> kept;
    for (int i : c.kept) kept.push_back("place " + std::to_string(i));
    EXPECT_EQ(RecentNames(host), kept) << c.what;
    if (c.chosenAfter >= 0) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.core()->shared->display->selection)),
                "place " + std::to_string(c.kept[static_cast<size_t>(c.chosenAfter)]))
          << c.what << ": the row before the deleted one is chosen";
    }
  }
  DialogHost host(skin);
  tools::PointListFile file;
  for (int i = 0; i < 3; ++i) file.points.push_back({112.2f + 0.1f * i, 30.0f, "place " + std::to_string(i)});
  test::WriteHostFile(host.root() + "/Storage/RntAddr", tools::PointList_WriteFile(file));
  EXPECT_FALSE(TapAsks(host, MSGDLG_RECENT)) << "a tap lifted at once asks nothing";
  EXPECT_EQ(RecentNames(host).size(), 3u);
}

TEST(TrackList, DeletesTheChosenFileOrAllOfThemByItsKeyOrAPressHeldOnARow) {
  test::SkinOptions skin;
  skin.listButtons = true;
  const char* files[] = {"a.tce", "b.tce", "tour.TUR"};
  for (const DeleteCase& c : DeleteCases()) {
    DialogHost host(skin);
    std::string hostFolder = host.root() + "/Storage/Track/";
    std::filesystem::create_directories(hostFolder);
    for (const char* name : files) test::WriteHostFile(hostFolder + name, "x");
    test::WriteHostFile(hostFolder + "notes.txt", "x");  // no track: never listed, never deleted
    std::strcpy(host.core()->shared->track->folder, "\\Storage\\Track\\");
    const DeleteRun run = RunDelete(host, MSGDLG_TRACKS, c);
    if (c.held) {
      EXPECT_EQ(run.beeps, 1) << c.what << ": one beep before the window asks";
      EXPECT_LT(run.ticks, 20) << c.what << ": the window asked";
    }
    std::vector<std::string> kept, left;
    for (int i : c.kept) kept.push_back(files[i]);
    for (const char* name : files)
      if (std::filesystem::exists(hostFolder + name)) left.push_back(name);
    EXPECT_EQ(left, kept) << c.what;
    EXPECT_TRUE(std::filesystem::exists(hostFolder + "notes.txt")) << c.what;
    if (c.chosenAfter >= 0) {
      EXPECT_EQ(std::string(host.core()->shared->display->tripPath),
                std::string("\\Storage\\Track\\") + files[c.kept[static_cast<size_t>(c.chosenAfter)]])
          << c.what;
    }
  }
  DialogHost host(skin);
  std::string hostFolder = host.root() + "/Storage/Track/";
  std::filesystem::create_directories(hostFolder);
  for (const char* name : files) test::WriteHostFile(hostFolder + name, "x");
  std::strcpy(host.core()->shared->track->folder, "\\Storage\\Track\\");
  EXPECT_FALSE(TapAsks(host, MSGDLG_TRACKS)) << "a tap lifted at once asks nothing";
  for (const char* name : files) EXPECT_TRUE(std::filesystem::exists(hostFolder + name)) << name;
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


// The track folder as the shell's track state names it, made on the host.
std::string MakeTrackFolder(DialogHost& host, const std::vector<std::string>& files) {
  const std::string folder = "\\Storage\\Track\\";
  std::string hostFolder = host.root() + "/Storage/Track/";
  std::filesystem::create_directories(hostFolder);
  for (const std::string& name : files) test::WriteHostFile(hostFolder + name, "x");
  std::strncpy(host.core()->shared->track->folder, folder.c_str(), sizeof host.core()->shared->track->folder - 1);
  return folder;
}

// The list holds 258 lines: past them the keys and the page button go on
// through the rest of the names (258 of each kind, the tours after the
// tracks, in name order), and back.
TEST(TrackList, PagesThroughTheToursThatFollowAFullListOfTracks) {
  struct Step {
    unsigned key;  // 0: a tap on the page-down button
    int times;
  };
  struct Case {
    const char* what;
    int tracks, tours;
    std::vector<Step> steps;
    const char* chosen;
  } const cases[] = {
      {"a few of each, down to the end", 3, 2, {{VK_DOWN, 10}}, "r1001.TUR"},
      {"300 tracks: the 259th line is the first tour", 300, 2, {{VK_DOWN, 258}}, "r1000.TUR"},
      {"from the tours, page keys back to the top", 300, 2, {{VK_DOWN, 258}, {VK_PRIOR, 60}}, "t1000.tce"},
      {"page keys to the last of 258 tours; the page button there stays", 300, 300,
       {{VK_NEXT, 105}, {VK_DOWN, 3}, {0, 2}}, "r1257.TUR"},
  };
  for (const Case& c : cases) {
    DialogHost host;
    std::vector<std::string> files;
    for (int i = 0; i < c.tracks; ++i) files.push_back("t" + std::to_string(1000 + i) + ".tce");
    for (int i = 0; i < c.tours; ++i) files.push_back("r" + std::to_string(1000 + i) + ".TUR");
    const std::string folder = MakeTrackFolder(host, files);
    const int32_t result = host.DoModal(MSGDLG_TRACKS, [&](ModalDriver& d) {
      for (const Step& step : c.steps)
        for (int i = 0; i < step.times; ++i) {
          if (step.key) d.Key(step.key);
          else d.Tap(test::skin_at::kPageDownX, test::skin_at::kPageDownY);
        }
      d.Key(VK_RETURN);
    });
    EXPECT_EQ(result, kMsgDlgAccepted) << c.what;
    EXPECT_EQ(std::string(host.core()->shared->display->tripPath), folder + c.chosen) << c.what;
  }
}

// Characters typed in the track list reach its edit while its text is at
// most 30 bytes.
TEST(TrackList, TypedCharactersStopAtThirtyOneBytes) {
  struct Case {
    const char* what;
    size_t typed;
    size_t kept;
  } const cases[] = {{"a short name", 5, 5}, {"thirty", 30, 30}, {"forty", 40, 31}};
  for (const Case& c : cases) {
    DialogHost host;
    MakeTrackFolder(host, {"a.tce"});
    std::u16string text;
    host.DoModal(MSGDLG_TRACKS, [&](ModalDriver& d) {
      d.Type(std::u16string(c.typed, u'k'));
      text = test::DialogEditText(host.host()->dialogWindow);
      d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(text, std::u16string(c.kept, u'k')) << c.what;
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
