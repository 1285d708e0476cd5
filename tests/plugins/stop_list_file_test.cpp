// Saved stop lists of the route editor against the tests' shell: the save
// dialog names the navigator's route and keeps it in the "Waypath" folder,
// the import dialog lists what was kept and brings a list back (also after
// a restart), names that could leave the folder are cut down to safe file
// names, and damaged files are refused without touching the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"
#include "tools/lib/point_list_writer.h"

namespace {

namespace fs = std::filesystem;
using waypathtest::Rig;
using waypathtest::Press;
using waypathtest::SetStop;


// The navigator's route: a start, `vias` vias and a destination.
void Route(Rig& rig, const char* start, int vias, const char* end) {
  // The record array follows the navigator's slot order, not the travel order: slot 0 is the
  // start, slot 1 the destination, and the vias begin at slot 2.
  RoutePointRecord* stops = rig.routeStops();
  // Every slot is blanked first, because a test may lay a shorter route over a longer one. Without
  // this, the vias of the earlier route would still stand behind the new ones.
  for (int32_t i = 0; i < kOprtRoutePoints; ++i) SetStop(&stops[i], "", 0, 0);
  SetStop(&stops[0], start, 1.50f, 42.50f);
  SetStop(&stops[1], end, 1.60f, 42.60f);
  for (int32_t i = 0; i < vias; ++i) {
    const std::string name = "Via" + std::to_string(i + 1);
    SetStop(&stops[2 + i], name.c_str(), 1.51f + 0.01f * i, 42.51f + 0.01f * i);
  }
  // A route has one leg more than it has vias: with 2 vias it runs start, Via1, Via2, end, which
  // is 3 legs.
  rig.route()->legCount = vias + 1;
}

// A null list gives an empty vector, so a list that was never made shows up as a failed comparison
// and not as a crash.
std::vector<std::string> Names(const StopList* list) {
  std::vector<std::string> names;
  for (int32_t i = 0; list && i < list->count; ++i) names.emplace_back(list->entries[i].name);
  return names;
}

std::vector<std::string> RowTexts(const Rig& rig) {
  std::vector<std::string> texts;
  for (const auto& row : rig.dialogRows) texts.push_back(row.text);
  return texts;
}

// Throws when the folder does not exist, so a test that expects no files also needs the folder to
// be there. The names are sorted because a directory iterator promises no order, and the tests
// compare whole vectors.
std::vector<std::string> FolderFiles(const Rig& rig) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(rig.root() + "/User/Waypath"))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The answer has to be in place before the press, because the dialog is answered while the press
// is being handled. A choose of -1 cancels.
void Save(Rig& rig, const std::string& key, int32_t choose = 0) {
  rig.answer = {key, choose};
  Press("BusWPE_LJ_Save");
}

// Here choose is the index of the row to take, counted among the rows left after filtering by key;
// -1 cancels.
void Import(Rig& rig, const std::string& key, int32_t choose = 0) {
  rig.answer = {key, choose};
  Press("BusWPE_LJ_Import");
}

TEST(WaypathSavedLists, ASavedRouteComesBackByImportAlsoAfterARestart) {
  Rig rig;
  Route(rig, "Start", 2, "End");
  Save(rig, "WORK");
  EXPECT_EQ(rig.dialogLayout, "RoavelQueryWP_SvLJ_A");
  EXPECT_EQ(rig.dialogValue, 1);
  EXPECT_EQ(rig.dialogHost()->openedByShell, 0) << "the rows get no area text of their own";
  // The rows show the route: start, the vias in one row, destination.
  EXPECT_EQ(RowTexts(rig), (std::vector<std::string>{"Start [Andorra]", "Via1  Via2  ", "End [Andorra]"}));
  // The test map has 1000 grid units to a degree, so longitude 1.50 becomes x 1500.
  EXPECT_FLOAT_EQ(rig.dialogRows[0].x, 1500.0f) << "the map moves to a chosen row's point";
  EXPECT_EQ(FolderFiles(rig), (std::vector<std::string>{"WORK.wpl"})) << "no temporary file is left";

  // Another route, then the saved one imported over it, after a restart.
  Route(rig, "Elsewhere", 0, "Far");
  // Makes the other route the current list, so that the names checked after the import can only
  // have come from the file.
  Press("BusWPE_Edit_LJ");
  rig.Restart();
  Import(rig, "");
  EXPECT_EQ(rig.dialogLayout, "RoavelQueryWP_ImLJ_A");
  EXPECT_EQ(rig.dialogValue, 2);
  EXPECT_EQ(RowTexts(rig), (std::vector<std::string>{"WORK: Start - End"}));
  // Read only after the restart and the import, since a pointer taken earlier would belong to the
  // state before the restart.
  const StopList* list = rig.state()->current;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rig.state()->listSelector, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Start", "Via1", "Via2", "End"}));
  EXPECT_STREQ(list->name, "WORK");
  // Positions as saved; map, region and grid taken afresh from them.
  EXPECT_FLOAT_EQ(list->entries[1].lon, 1.51f);
  // The first via was set at 42.51 by Route, so this value has gone through the file and back.
  EXPECT_FLOAT_EQ(list->entries[1].lat, 42.51f);
  EXPECT_EQ(list->entries[3].mapIndex, 0);
  EXPECT_STREQ(list->entries[3].region, "Andorra");
  EXPECT_FLOAT_EQ(list->entries[3].gridX, 1600.0f);
  // The imported list is committed as any other.
  rig.routeCalls.clear();
  Press("BusWPE_OK");
  // Five calls for four stops: one opening call, then the start, the destination and the two vias.
  // Index 2 is therefore the destination, at longitude 1.60.
  ASSERT_EQ(rig.routeCalls.size(), 5u);
  EXPECT_EQ(rig.routeCalls[2].slot, 136);
  EXPECT_FLOAT_EQ(rig.routeCalls[2].lon, 1.60f);
}

// The typed text is matched anywhere in the name: WORK finds WORK and WORKSHOP, and OM finds HOME.
// A row shows only the first and last stop, so the three vias of the second HOME do not appear in
// it.
TEST(WaypathSavedLists, ImportListsTheNamesHoldingTheTypedTextAndASaveReplacesItsNamesake) {
  Rig rig;
  Route(rig, "A", 0, "B");
  Save(rig, "HOME");
  Route(rig, "C", 1, "D");
  Save(rig, "WORK");
  Route(rig, "E", 0, "F");
  Save(rig, "WORKSHOP");
  Route(rig, "G", 3, "H");
  Save(rig, "HOME");  // replaces the first
  EXPECT_EQ(FolderFiles(rig), (std::vector<std::string>{"HOME.wpl", "WORK.wpl", "WORKSHOP.wpl"}));
  Import(rig, "");
  EXPECT_EQ(RowTexts(rig), (std::vector<std::string>{"HOME: G - H", "WORK: C - D", "WORKSHOP: E - F"}));
  Import(rig, "WORK", 1);
  EXPECT_EQ(RowTexts(rig), (std::vector<std::string>{"WORK: C - D", "WORKSHOP: E - F"}));
  // Row 1 of the filtered rows is WORKSHOP. Had the index been applied to the unfiltered rows, it
  // would have brought back C and D from WORK.
  EXPECT_EQ(Names(rig.state()->current), (std::vector<std::string>{"E", "F"}));
  Import(rig, "OM");
  // The three vias show that the later HOME was read, since the first one had none.
  EXPECT_EQ(Names(rig.state()->current), (std::vector<std::string>{"G", "Via1", "Via2", "Via3", "H"}));
}

TEST(WaypathSavedLists, CancelAnEmptyNameOrANameOfNothingButSeparatorsSavesNothing) {
  Rig rig;
  Route(rig, "Start", 1, "End");
  // The name itself is valid, so only the cancel can keep this file from being written.
  Save(rig, "KEEP", -1);  // Cancel
  Save(rig, "");
  Save(rig, "../..");
  Save(rig, "  ");
  // One look covers all four attempts, as each of them would have left a file behind.
  EXPECT_EQ(FolderFiles(rig), std::vector<std::string>{});
  // Import cancelled: the list stays.
  Press("BusWPE_Edit_LJ");
  // A kept file gives the import dialog a row to offer, so the cancel below turns down a real
  // choice.
  Save(rig, "KEEP");
  Route(rig, "Other", 0, "Place");
  Press("BusWPE_Edit_LJ");
  Import(rig, "", -1);
  EXPECT_EQ(Names(rig.state()->current), (std::vector<std::string>{"Other", "Place"}));
}

// Each character that could act in a path becomes one underscore, so the length stays: the six
// characters before the x in the third case give six underscores. Blanks at the edges are dropped,
// and 80 letters are cut to 63.
TEST(WaypathSavedLists, NamesBecomeFileNamesThatStayInTheFolder) {
  Rig rig;
  const struct {
    std::string name;
    std::string file;  // empty: refused
  } cases[] = {
      {"Work", "Work"},
      {"a/b\\c:d", "a_b_c_d"},
      {"..\\..\\x", "______x"},
      {"x.wpl", "x_wpl"},
      {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
      {"tab\there", "tab_here"},
      {" edges ", "edges"},
      {"\xC3\xFB\xB5\xA5", "\xC3\xFB\xB5\xA5"},  // 名单 in GBK passes
      {std::string(80, 'n'), std::string(63, 'n')},
      {"..", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Left unset on purpose of the check below: for a refused name the comparison with an empty
    // string holds only if the function ends the buffer itself.
    char out[kWaypathListName];
    EXPECT_EQ(StopListFile_Name(c.name.c_str(), out, sizeof out), !c.file.empty()) << c.name;
    EXPECT_EQ(std::string(out), c.file) << c.name;
    char path[MAX_PATH];
    if (StopListFile_Path(c.name.c_str(), path, sizeof path)) {
      // The path is built from the cleaned name and not from the typed one.
      EXPECT_EQ(std::string(path), "\\User\\Waypath\\" + c.file + ".wpl");
    }
  }
  char tiny[4];
  // Work needs five bytes with its terminator and the field has four. The name is refused here,
  // not shortened as the 80-letter one is.
  EXPECT_FALSE(StopListFile_Name("Work", tiny, sizeof tiny)) << "a name that does not fit the caller's field";
  EXPECT_FALSE(StopListFile_Name(nullptr, tiny, sizeof tiny));
  // Saved under a cut-down name, the file lies in the folder.
  Route(rig, "Start", 0, "End");
  Save(rig, "..\\..\\x");
  EXPECT_EQ(FolderFiles(rig), (std::vector<std::string>{"______x.wpl"}));
}

tools::PointListPoint Point(float lon, float lat, const std::string& name) { return {lon, lat, name}; }

TEST(WaypathSavedLists, DamagedFilesAreRefusedAndLeaveTheListAsItWas) {
  Rig rig;
  const std::string folder = rig.root() + "/User/Waypath/";
  tools::PointListFile good;
  // The second name has 52 letters, five more than the 47 that come back at the end of the test.
  good.points = {Point(1.5f, 42.5f, "Start"), Point(1.6f, 42.6f, std::string(52, 'z'))};
  tools::PointListFile six;
  // Six points are one more than a stop list can hold.
  for (int i = 0; i < 6; ++i) six.points.push_back(Point(1.5f, 42.5f, "S"));
  tools::PointListFile empty;
  tools::PointListFile notANumber;
  notANumber.points = {Point(NAN, 42.5f, "A"), Point(1.6f, 42.6f, "B")};
  tools::PointListFile offTheGlobe;
  // A latitude of 142.5 lies beyond the pole at 90.
  offTheGlobe.points = {Point(1.5f, 142.5f, "A"), Point(1.6f, 42.6f, "B")};
  // Copied from the good file so that the version text is the only difference, and the only
  // possible ground for refusal.
  tools::PointListFile foreign = good;
  foreign.version = "Ver9.9.Z";
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"GOOD", tools::PointList_WriteFile(good)},
      {"SHORT", tools::PointList_WriteFile(good, 3)},
      {"SIX", tools::PointList_WriteFile(six)},
      {"EMPTY", tools::PointList_WriteFile(empty)},
      {"NAN", tools::PointList_WriteFile(notANumber)},
      {"OFF", tools::PointList_WriteFile(offTheGlobe)},
      {"FOREIGN", tools::PointList_WriteFile(foreign)},
      {"HEADER", "Ver4.0.B\x02"},
      {"a.b", tools::PointList_WriteFile(good)},  // a name no save writes
  };
  // Written straight to the folder, past the save dialog, which would never produce these contents
  // or the name with a dot in it.
  for (const auto& f : files) test::WriteHostFile(folder + f.name + ".wpl", f.bytes);
  Route(rig, "Mine", 0, "Yours");
  Press("BusWPE_Edit_LJ");
  for (const auto& f : files) {
    if (std::strcmp(f.name, "GOOD") == 0) continue;
    // Each file is loaded into a fresh copy of the current list, so a load that did change
    // something could not spoil the check of the next file.
    StopList list = *rig.state()->current;
    EXPECT_EQ(StopListFile_Load(f.name, &list), 0) << f.name;
    EXPECT_EQ(Names(&list), (std::vector<std::string>{"Mine", "Yours"})) << f.name;
  }
  // Only the sound file is offered; its long name is cut to its field.
  Import(rig, "");
  EXPECT_EQ(RowTexts(rig), (std::vector<std::string>{"GOOD: Start - " + std::string(47, 'z')}));
  EXPECT_EQ(Names(rig.state()->current), (std::vector<std::string>{"Start", std::string(47, 'z')}));
}

TEST(WaypathSavedLists, SaveIsLiveOnceTheNavigatorsRouteHasADestination) {
  Rig rig;
  OprtButton* save = rig.Button(3, "BusWPE_LJ_Save");
  OprtButton* open = rig.Button(4, "BusWPE_LJ_Import");
  // 7 is a marker: if drawing wrote any state into this button, the value would be gone.
  open->type = 7;
  Waypath_OnDrawButtonHdc(nullptr, 1, save, save->command);
  Waypath_OnDrawButtonHdc(nullptr, 1, open, open->command);
  EXPECT_EQ(save->type, -1);
  EXPECT_EQ(open->type, 7) << "import is always offered";
  Route(rig, "Start", 0, "End");
  // The same button is drawn again with nothing else pressed, so its state must be worked out from
  // the route at each draw.
  Waypath_OnDrawButtonHdc(nullptr, 1, save, save->command);
  EXPECT_EQ(save->type, 1);
}

}  // namespace
