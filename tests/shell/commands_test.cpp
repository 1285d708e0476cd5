// The shell's button commands on the real core with the panel and dialog
// stand-ins (which log what they are asked): the dialog codes each family
// opens, what follows a dialog, the eight homes in "MyHome", warning
// points, text-to-speech lines, and the commands declined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/msgdlg_api.h"
#include "kit/point_list.h"
#include "outside/esr/esr_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/commands/command_run.h"
#include "shell/commands/commands.h"
#include "shell/links/dialog_link.h"
#include "shell/places/homes.h"
#include "shell/places/query_points.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/lib/point_list_writer.h"
#include "tools/lib/text_codes.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

typedef void (*AnswerFn)(int32_t result, int32_t item, int32_t data, const char* tripPath);

class ShellCommands : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

// A started shell with the panel and dialog stand-ins; the log since a mark.
struct Rig {
  Device device{{kCore, kPanel, kDialogs}};
  std::unique_ptr<StaticShell> shell;
  size_t mark = 0;
  AnswerFn answer = nullptr;
  Rig() {
    device.WriteConfig({});
    device.LinkMap(DemoCityPackage());
    shell = std::make_unique<StaticShell>();
    HMODULE dialogs = GetModuleHandleW(u"RoavelMsgDlg_A_Dll");
    if (dialogs) answer = reinterpret_cast<AnswerFn>(GetProcAddress(dialogs, "FakeDialogs_Answer"));
  }
  NavCoreContext* c() const { return shell->c; }
  void Mark() { mark = device.Log().size(); }
  std::vector<std::string> Since(const std::string& prefix) const {
    std::vector<std::string> out, log = device.Log();
    for (size_t i = mark; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) out.push_back(log[i]);
    return out;
  }
  int32_t Run(const char* text, OprtButton* button = nullptr) {
    return Cmd_Dispatch(c(), static_cast<int32_t>(Oprt_EventWord(3, 4)), text, button);
  }
  OprtPageTail* Tail() const { return QueryPoint_Area(c()); }
};

struct CodeCase {
  const char* command;
  int32_t result;
  int32_t code;  // the dialog opened, -1 none
};

TEST_F(ShellCommands, EachFamilyOpensItsDialogByCode) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  const CodeCase cases[] = {
      {"TxIndex_12", 1, 158},
      {"TxIndex_0", 1, MSGDLG_NAME_FIRST},
      {"TxIndex_129", 1, -1},  // past the last name index: nothing opens
      {"ESR_TxIndex_12", 1, -1},  // a voice form without speech recognition
      {"Query VEK 9", 1, 656},
      {"Query VEK A", 1, 306},
      {"Query VEK Z", 1, 556},
      {"Query VEK *", 1, -1},
      {"QHouseN", 1, 2705},
      {"QZipCode", 1, 2706},
      {"Address Book", 1, 136},
      {"\xB5\xD8\xC3\xFB\xB2\xE9\xD1\xAF", 1, 136},  // 地名查询
      {"ESR_Address Book", 1, -1},
      {"Near By", 1, 6},
      {"TxNearIndex_3", 1, 10},
      {"Query Favourite", 1, 138},
      {"Reg Favourite", 1, 296},
      {"\xD4\xF6\xBC\xD3\xB3\xA3\xD3\xC3", 1, 297},  // 增加常用
      {"Edit Favourite", 1, 302},
      {"Del Favourite", 1, 299},
      {"Clear Favourite", 1, 300},
      {"AddWarnPos1", 1, -1},  // no fix
      {"AddWarnPos2", 1, 297},
      {"Query_WarnPosSD", 1, 294},
      {"QStreet", 1, 275},
      {"My Address Road", 1, 275},
      {"Road_Cross", 1, 289},
      {"Query RNT", 1, 4},
      {"Select PRV", 1, 279},
      {"QCity", 1, 281},
      {"Select_Map_Road_Hosn", 1, 284},
      {"Snd_Whatever", 1, -1},
      {"Snd_G", -1, -1},
      {"Something else", -1, -1},
      {"Zoom In", -1, -1},
      {"Destination", -1, -1},  // the panel's own
      {"Start Point", -1, -1},
  };
  for (const CodeCase& k : cases) {
    rig.Mark();
    EXPECT_EQ(rig.Run(k.command), k.result) << k.command;
    const std::vector<std::string> opened = rig.Since("domodal");
    if (k.code < 0) {
      EXPECT_TRUE(opened.empty()) << k.command;
    } else {
      ASSERT_EQ(opened.size(), 1u) << k.command;
      EXPECT_EQ(opened[0], "domodal " + std::to_string(k.code) + " resume 0") << k.command;
    }
  }
  // While a simulation runs every command goes to the panel.
  std::atomic_ref<int32_t>(rig.shell->shared()->settings->simulation).store(kSimRunning);
  rig.Mark();
  EXPECT_EQ(rig.Run("QHouseN"), -1);
  EXPECT_TRUE(rig.Since("domodal").empty());
  std::atomic_ref<int32_t>(rig.shell->shared()->settings->simulation).store(kSimOff);
}

// The demo skin's ways in to speech: the voice road query and the voice's
// language, pressed as a driver would, reach their commands.
TEST_F(ShellCommands, TheSpeechCommandsOpenTheVoiceQueryAndChooseTheLanguage) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  const std::vector<std::string> voice{"ESR_Address Road"};
  const std::vector<std::string> language{"With_TTS_3_2_0", "With_TTS_3_1_1000"};
  // With the speech library bound the voice road query opens; without it
  // the press is taken and nothing opens.
  SpeechRecognizer bound{};
  SpeechRecognizer* held = &bound;
  SpeechRecognizer** holder = rig.c()->panel->shared->speechRecognizer;
  SpeechRecognizer* saved = holder ? *holder : nullptr;
  SpeechRecognizer* spare = nullptr;
  if (!holder) holder = rig.c()->panel->shared->speechRecognizer = &spare;
  *holder = held;
  rig.Mark();
  EXPECT_EQ(rig.Run(voice[0].c_str()), 1);
  EXPECT_EQ(rig.Since("domodal"), std::vector<std::string>{"domodal 10274 resume 0"});
  *holder = nullptr;
  rig.Mark();
  EXPECT_EQ(rig.Run(voice[0].c_str()), 1);
  EXPECT_TRUE(rig.Since("domodal").empty());
  *holder = saved;
  // The language buttons: Mandarin, then English prompts (role 1000).
  OprtShared* shared = rig.c()->panel->shared;
  EXPECT_EQ(rig.Run(language[0].c_str()), 1);
  EXPECT_EQ(shared->withTts, 1);
  EXPECT_EQ(shared->ttsLanguage, 2);
  EXPECT_EQ(shared->ttsRole, 0);
  rig.Mark();
  EXPECT_EQ(rig.Run(language[1].c_str()), 1);
  EXPECT_EQ(shared->ttsLanguage, 1);
  EXPECT_EQ(shared->ttsRole, 1000);
  EXPECT_EQ(rig.Since("panel cfg"),
            (std::vector<std::string>{"panel cfg With_TTS|With_TTS,1,,,",
                                      "panel cfg TTS_LANGUAGE_ID|TTS_LANGUAGE_ID,1,1000,,,"}));
}

struct IndexCase {
  const char* text;
  int32_t n, a, b;
};

TEST_F(ShellCommands, IndexFieldsGiveTheNumberAndTheTwoKeys) {
  const IndexCase cases[] = {
      {"12", 12, -1, -1},          {"12_x_5_300", 12, 5, 300}, {"12_x_5", 12, -1, -1},
      {"12_x_5_", 12, 5, -1},      {"7__9_65535", 7, 9, 65535}, {"7_x_256_1", 7, -1, 1},
      {"7_x_1_70000", 7, 1, -1},   {"x", -1, -1, -1},          {"", -1, -1, -1},
  };
  for (const IndexCase& k : cases) {
    const CmdIndexFields f = Cmd_ParseIndexFields(k.text);
    EXPECT_EQ(f.n, k.n) << k.text;
    EXPECT_EQ(f.a, k.a) << k.text;
    EXPECT_EQ(f.b, k.b) << k.text;
  }
  // The keys land in the current place cursor; near-by first resets them.
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  QueryCursor& place = rig.c()->state->currentQuery;
  EXPECT_EQ(rig.Run("TxIndex_12_x_5_300"), 1);
  EXPECT_EQ(place.key.rank, 5);
  EXPECT_EQ(place.key.order, 300);
  EXPECT_EQ(rig.Run("TxNearIndex_2_x_9"), 1);
  EXPECT_EQ(place.key.rank, kQueryNoByte);
  EXPECT_EQ(place.key.order, kQueryNoWord);
}

TEST_F(ShellCommands, WhatFollowsADialogChoosesThePageAndFillsTheQueryPoint) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  ASSERT_NE(rig.answer, nullptr);
  OprtShared* shared = rig.c()->panel->shared;
  DisplayBlock* display = rig.shell->shared()->display;
  std::strcpy(reinterpret_cast<char*>(display->selection), "Plaza Major");
  OprtPageTail* tail = rig.Tail();
  ASSERT_NE(tail, nullptr);
  tail->query.selector = -2;
  OprtButton button{};
  button.targetPage = 9;
  button.targetButton = 1;
  shared->currentPage = 3;
  shared->focusedButton = 4;
  // OK with a page item: the page shown is remembered and the chosen one shown.
  rig.answer(kMsgDlgAccepted, 5, 2, nullptr);
  rig.Mark();
  EXPECT_EQ(rig.Run("Address Book", &button), 1);
  EXPECT_EQ(rig.Since("panel page"), std::vector<std::string>{"panel page 5 2"});
  EXPECT_STREQ(tail->routePoints[1].name, "Plaza Major");
  EXPECT_EQ(tail->replanRequest, -2);
  // The next cancel goes back to the map page with the remembered button.
  rig.Mark();
  EXPECT_EQ(rig.Run("QStreet", &button), 1);
  EXPECT_EQ(rig.Since("panel page"), std::vector<std::string>{"panel page -1 4"});
  // OK with no item: the calling button's target; the street from the selection.
  rig.answer(kMsgDlgAccepted, 0, 0, nullptr);
  rig.Mark();
  EXPECT_EQ(rig.Run("QStreet", &button), 1);
  EXPECT_EQ(rig.Since("panel page"), std::vector<std::string>{"panel page 9 1"});
  EXPECT_STREQ(tail->query.street, "Plaza Major");
  // A go-to-map button (page + 10000) after a cancel of "Near By".
  rig.answer(kMsgDlgClosed, 10007, 2, nullptr);
  rig.Mark();
  EXPECT_EQ(rig.Run("Near By", &button), 1);
  EXPECT_EQ(rig.Since("panel page"), std::vector<std::string>{"panel page 7 2"});
  // The house number is cut to its field; the postcode is emptied.
  std::strcpy(tail->query.postcode, "AD500");
  std::strcpy(reinterpret_cast<char*>(display->selection), "123456789012345678901234567890");
  rig.answer(kMsgDlgAccepted, 0, 0, nullptr);
  EXPECT_EQ(rig.Run("QHouseN", &button), 1);
  EXPECT_STREQ(tail->query.houseNumber, "123456789012345");
  EXPECT_STREQ(tail->query.postcode, "");
  // A name longer than a route point's field is cut to 31 bytes.
  std::string longName(200, 'n');
  std::memcpy(display->selection, longName.c_str(), 128);
  tail->query.selector = 10;
  EXPECT_EQ(QueryPoint_SetFromSelection(rig.c()), 1);
  EXPECT_EQ(std::strlen(tail->routePoints[11].name), 31u);
  EXPECT_EQ(tail->replanRequest, 10);
  tail->query.selector = 0;
  EXPECT_EQ(QueryPoint_SetFromSelection(rig.c()), 0);
}

// A street chosen through the address index is the road the house-number
// dialog opens on next, in place of the road an earlier road query chose; a
// name longer than the road's field is cut after its last whole character.
TEST_F(ShellCommands, AStreetChosenByTheIndexIsTheRoadTheHouseNumberDialogOpensOn) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  ASSERT_NE(rig.answer, nullptr);
  HMODULE dialogs = GetModuleHandleW(u"RoavelMsgDlg_A_Dll");
  auto hostOf = reinterpret_cast<MsgDlgHostContext* (*)()>(GetProcAddress(dialogs, "FakeDialogs_Host"));
  ASSERT_NE(hostOf, nullptr);
  MsgDlgHostContext* host = hostOf();
  std::strcpy(host->chosenRoadName, "Old Road");  // a road query's choice before
  auto* selection = reinterpret_cast<char*>(rig.shell->shared()->display->selection);
  std::string road32;  // 32 characters of 路: 64 bytes
  for (int i = 0; i < 32; ++i) road32 += tools::GbkOf(u"路");
  struct Case {
    const char* what;
    std::string chosen;
    std::string road;  // the house-number dialog's
  } const cases[] = {
      {"a street of the index", tools::GbkOf(u"中山北路"), tools::GbkOf(u"中山北路")},
      {"63 bytes fit whole", "a" + road32.substr(0, 62), "a" + road32.substr(0, 62)},
      {"a character that would end past 63 bytes is left out", road32, road32.substr(0, 62)},
      {"cut at 63 bytes", std::string(70, 'r'), std::string(63, 'r')},
  };
  for (const Case& k : cases) {
    std::memset(selection, 0, 128);
    std::memcpy(selection, k.chosen.data(), std::min<size_t>(k.chosen.size(), 127));
    rig.answer(kMsgDlgAccepted, 0, 0, nullptr);
    rig.Mark();
    EXPECT_EQ(rig.Run("TxIndex_12"), 1) << k.what;
    EXPECT_EQ(rig.Since("domodal"), std::vector<std::string>{"domodal 158 resume 0"}) << k.what;
    rig.Mark();
    EXPECT_EQ(rig.Run("QHouseN"), 1) << k.what;
    EXPECT_EQ(rig.Since("house road"), std::vector<std::string>{"house road " + k.road}) << k.what;
  }
}

// "MyHome" cut short (a power cut while a copy was made, a worn card): the
// homes it holds whole stay in their places and keep their numbers, the rest
// are completed as not set, the file is rewritten whole at once and the
// user is told.
TEST_F(ShellCommands, AHomeFileCutShortKeepsTheHomesItHoldsWhole) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  NavCoreContext* c = rig.c();
  tools::PointListFile homes;
  for (int32_t n = 0; n < kHomeCount; ++n) {
    std::string data(kUserPointNameBytes + 1, '\0');
    const std::string name = n == 0 ? "Home" : "Home" + std::to_string(n);
    data.replace(0, name.size(), name);
    homes.points.push_back({1.5f + n * 0.001f, 42.5f, data});
  }
  const std::string whole = tools::PointList_WriteFile(homes);
  const std::string file = rig.device.Install("MyHome");
  test::WriteHostFile(file, whole.substr(0, whole.size() - 2 * 60 - 5));  // five homes and a piece
  Platform_ClearMessageBoxes();
  Cmd_HomeFree(c);
  c->state->homes = kit::PointList{};
  ASSERT_NE(Cmd_HomeList(c), nullptr);
  ASSERT_EQ(c->state->homes.count, kHomeCount);
  kit::PointRecord record{};
  for (int32_t n = 0; n < kHomeCount; ++n) {
    ASSERT_TRUE(Cmd_HomeGetPoint(c, n, &record)) << n;
    EXPECT_FLOAT_EQ(record.x, n < 5 ? 1.5f + n * 0.001f : kHomeNotSet) << n;
  }
  EXPECT_EQ(Platform_MessageBoxCount(), 1) << "told once";
  kit::PointList again{};
  kit::PointList_Init(&again);
  std::memcpy(again.path, c->state->homes.path, sizeof again.path);
  EXPECT_EQ(kit::PointList_LoadSound(&again, nullptr), kit::PointListRead::kWhole);
  EXPECT_EQ(again.count, kHomeCount);
  kit::PointList_Reset(&again);
  Platform_ClearMessageBoxes();
}

TEST_F(ShellCommands, EightHomesSaveAndLoadThroughMyHomeAndANinthIsRefused) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  NavCoreContext* c = rig.c();
  const std::string longName(60, 'h');
  for (int32_t n = 0; n < kHomeCount; ++n)
    EXPECT_TRUE(Cmd_HomeSave(c, n, 1.5f + n * 0.001f, 42.5f, n == 7 ? longName.c_str() : nullptr)) << n;
  EXPECT_FALSE(Cmd_HomeSave(c, 8, 1.0f, 42.0f, "Nine"));
  EXPECT_FALSE(Cmd_HomeSave(c, -1, 1.0f, 42.0f, "Minus"));
  kit::PointRecord record{};
  EXPECT_FALSE(Cmd_HomeGetPoint(c, 8, &record));
  // A fresh list reads the same eight records back from the file.
  Cmd_HomeFree(c);
  c->state->homes = kit::PointList{};
  ASSERT_NE(Cmd_HomeList(c), nullptr);
  EXPECT_EQ(c->state->homes.count, kHomeCount);
  char name[kUserPointNameBytes];
  for (int32_t n = 0; n < kHomeCount; ++n) {
    ASSERT_TRUE(Cmd_HomeGetPoint(c, n, &record)) << n;
    EXPECT_FLOAT_EQ(record.x, 1.5f + n * 0.001f);
    UserPoint_Name(record, name);
    if (n == 0) EXPECT_STREQ(name, "Home");
    else if (n == 7) EXPECT_EQ(std::string(name), longName.substr(0, 30));
    else EXPECT_EQ(std::string(name), "Home" + std::to_string(n));
    EXPECT_EQ(record.data[kUserPointTypeAt], 0);
  }
  // "Go Home" with a number and a name routes there under that name.
  rig.Mark();
  EXPECT_EQ(rig.Run("Go Home3_Office_"), 1);
  EXPECT_EQ(rig.Since("panel dest"), std::vector<std::string>{"panel dest 1.5030 42.5000 Office"});
  EXPECT_FLOAT_EQ(rig.shell->shared()->display->cursorLon, 1.503f);
  // Home 8 and beyond: taken, nothing happens.
  rig.Mark();
  EXPECT_EQ(rig.Run("Go Home8"), 1);
  EXPECT_EQ(rig.Run("Set As Home8"), 1);
  EXPECT_EQ(rig.Run("Go Home99999999999999999999"), 1);
  EXPECT_TRUE(rig.Since("panel dest").empty());
  // "Set As Home" 2 (no question window in this skin counts as yes) stores
  // the map cursor with the selection's name.
  DisplayBlock* display = rig.shell->shared()->display;
  display->cursorLon = 1.52f;
  display->cursorLat = 42.51f;
  std::strcpy(reinterpret_cast<char*>(display->selection), "Casa");
  EXPECT_EQ(rig.Run("Set As Home2"), 1);
  ASSERT_TRUE(Cmd_HomeGetPoint(c, 2, &record));
  UserPoint_Name(record, name);
  EXPECT_STREQ(name, "Casa");
  EXPECT_FLOAT_EQ(record.y, 42.51f);
}

TEST_F(ShellCommands, WarningPointsAndTextToSpeechLines) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  SharedBlocks* shared = rig.shell->shared();
  kit::PointList* list = shared->pointList;
  ASSERT_NE(list, nullptr);
  const int32_t before = list->count;
  shared->display->cursorLon = 1.52f;
  shared->display->cursorLat = 42.51f;
  EXPECT_EQ(rig.Run("AddWarnPosSD_Cur_60"), 1);
  ASSERT_EQ(list->count, before + 1);
  const kit::PointRecord& r = list->records[list->count - 1];
  char name[kUserPointNameBytes];
  UserPoint_Name(r, name);
  EXPECT_EQ(std::string(name).rfind("JSD", 0), 0u);
  EXPECT_EQ(std::strlen(name), 11u);
  EXPECT_EQ(r.data[kUserPointTypeAt], kUserPointWarningSpeed);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.data + kUserPointTextAt), "60");
  // Without a fix the car form is taken and adds nothing.
  EXPECT_EQ(rig.Run("AddWarnPosSD_Gps_50"), 1);
  EXPECT_EQ(list->count, before + 1);
  // Text-to-speech switches write their key line.
  rig.Mark();
  EXPECT_EQ(rig.Run("No_TTS_1"), 1);
  EXPECT_EQ(rig.c()->panel->shared->withTts, 1);
  EXPECT_EQ(rig.Run("With_TTS_3_2_1005"), 1);
  EXPECT_EQ(rig.c()->panel->shared->ttsLanguage, 2);
  EXPECT_EQ(rig.c()->panel->shared->ttsRole, 1005);
  shared->draw->codePage = 1256;
  EXPECT_EQ(rig.Run("With_TTS_1"), 1);  // only under code page 936
  EXPECT_EQ(rig.c()->panel->shared->withTts, 1);
  EXPECT_EQ(rig.Since("panel cfg"),
            (std::vector<std::string>{"panel cfg With_TTS|With_TTS,1,,,", "panel cfg With_TTS|With_TTS,1,,,",
                                      "panel cfg TTS_LANGUAGE_ID|TTS_LANGUAGE_ID,2,1005,,,"}));
  // After a press: the quiet names are taken, the rest is not.
  EXPECT_EQ(Cmd_SecondAction(rig.c(), 0, "Zoom In"), 1);
  EXPECT_EQ(Cmd_SecondAction(rig.c(), 0, "Cancel Route2"), 1);
  EXPECT_EQ(Cmd_SecondAction(rig.c(), 0, "Stop Simulation"), -1);
  EXPECT_EQ(Cmd_SecondAction(rig.c(), 0, "Zoom Inner"), -1);
}

// A device path of the scratch device as the host's file.
std::string HostPath(const Device& d, const std::string& devicePath) {
  std::string path = d.root();
  for (char ch : devicePath) path += ch == '\\' ? '/' : ch;
  return path;
}

TEST_F(ShellCommands, CancelRouteSavesTheSettingsWhereTheStartReadsThem) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  const std::string kept = HostPath(rig.device, std::string(rig.shell->shared()->catalog->startMarkerDir) + "SysPara.prm");
  const std::string stray = HostPath(rig.device, "\\Windows\\SysPara.prm");
  fs::remove(kept);
  fs::remove(stray);
  EXPECT_EQ(Cmd_SecondAction(rig.c(), 0, "Cancel Route"), 1);
  EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_FALSE(fs::exists(stray)) << "no settings file left under \\Windows\\";
}

TEST_F(ShellCommands, AProgramToStartAtExitKeepsItsChineseName) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  NavCoreContext* c = rig.c();
  // 导航.exe in GBK: the map's code page, not one byte a character.
  EXPECT_EQ(rig.Run("ExecFile2\xB5\xBC\xBA\xBD.exe"), 1);
  const std::string folder = c->base->shared->catalog->installDir;
  const std::u16string expected = std::u16string(folder.begin(), folder.end()) + u"导航.exe";
  EXPECT_EQ(std::u16string(NavCore_StartAtExitPath(c)), expected);
  // A folder part is refused.
  NavCore_StartAtExitPath(c)[0] = 0;
  EXPECT_EQ(rig.Run("ExecFile2..\\Other.exe"), 1);
  EXPECT_EQ(NavCore_StartAtExitPath(c)[0], 0);
}

TEST_F(ShellCommands, TheMapUpdaterStartsOnlyOnceTheNavigatorHasEnded) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  NavCoreContext* c = rig.c();
  LaunchRequest* launch = c->state->launch;
  ASSERT_NE(launch, nullptr);
  const std::string folder = c->base->shared->catalog->installDir;
  // Another program through "ExecFile1" is handed to the worker to start
  // now, beside the navigator.
  ASSERT_EQ(NavCore_Load(launch->state), kLaunchIdle);
  EXPECT_EQ(rig.Run("ExecFile1Notes.exe"), 1);
  EXPECT_EQ(std::string(launch->path), folder + "Notes.exe");
  EXPECT_EQ(NavCore_StartAtExitPath(c)[0], 0);
  // The updater, whatever its case, waits for the navigator's end.
  EXPECT_EQ(rig.Run("ExecFile1roavelmapupdate.EXE"), 1);
  EXPECT_EQ(std::string(launch->path), folder + "Notes.exe") << "not handed to the worker";
  const std::u16string expected = std::u16string(folder.begin(), folder.end()) + u"roavelmapupdate.EXE";
  EXPECT_EQ(std::u16string(NavCore_StartAtExitPath(c)), expected);
  NavCore_StartAtExitPath(c)[0] = 0;
}

TEST_F(ShellCommands, TheDialogLibraryGetsTheMapChoosers) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  const MsgDlgHostContext* host = Dialog_Host(rig.c());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->onMapChosen, &QueryPoint_SetArea);
  EXPECT_EQ(host->onPostMapChosen, &QueryPoint_SetAreaPostcode);
}

TEST_F(ShellCommands, AChosenMapNamesTheCityByItsSecondNameElseItsPlaceName) {
  Rig rig;
  ASSERT_GE(rig.shell->readyMs, 0);
  NavCoreContext* c = rig.c();
  OprtPageTail* tail = rig.Tail();
  ASSERT_NE(tail, nullptr);
  QueryCursor* place = &c->state->currentQuery;
  const MsgDlgHostContext* host = Dialog_Host(c);
  if (host && host->currentMap) place = host->currentMap;
  const QueryCursor kept = *place;
  struct Case {
    const char* second;
    const char* name;
    const char* city;
  } cases[] = {
      {"Andorra la Vella", "Escaldes", "Andorra la Vella"},
      {"", "Escaldes", "Escaldes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.city);
    tail->query.city[0] = '\0';
    std::snprintf(place->secondName, sizeof place->secondName, "%s", k.second);
    std::snprintf(place->placeName, sizeof place->placeName, "%s", k.name);
    EXPECT_EQ(QueryPoint_SetArea(c), 1);
    EXPECT_STREQ(tail->query.city, k.city);
  }
  std::memcpy(static_cast<void*>(place), &kept, sizeof kept);
}

}  // namespace
