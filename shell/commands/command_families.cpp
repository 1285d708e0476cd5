// The shell's command families: favourites and dealer lists, warning points,
// programs and devices, the address book and name index, streets, house
// numbers and postcodes, map choice and recent destinations, traces and
// points, and text-to-speech. Names compare as the panel stores them (8-bit
// text); most have an English name and a GBK synonym, either accepted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/text_fields.h"
#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "shell/commands/command_run.h"
#include "shell/context/nav_core.h"
#include "shell/context/show_window.h"
#include "shell/context/test_marker.h"
#include "shell/gps/camera_link.h"
#include "shell/links/dialog_link.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/satellite.h"
#include "shell/places/homes.h"
#include "shell/places/query_points.h"
#include "shell/places/trips.h"
#include "shell/voice/voice.h"

namespace {

enum class Match { kEqual, kPrefix, kContains };

// kPrefix accepts any tail and kContains any surroundings, such as a voice prefix; kEqual needs
// the whole name.
bool Matches(const char* name, const char* word, Match how) {
  // Rows without a synonym pass null, which matches nothing.
  if (!word) return false;
  switch (how) {
    case Match::kEqual: return std::strcmp(name, word) == 0;
    case Match::kPrefix: return std::strncmp(name, word, std::strlen(word)) == 0;
    case Match::kContains: return std::strstr(name, word) != nullptr;
  }
  return false;
}

bool Either(const char* name, const char* english, const char* gbk, Match how) {
  return Matches(name, english, how) || Matches(name, gbk, how);
}

bool IsEsr(const char* name) { return std::strncmp(name, "ESR_", kEsrPrefixChars) == 0; }

// A voice form's code while speech recognition is bound, else -1 (taken,
// nothing opens).
int32_t CodeFor(const CmdCall& call, int32_t code, int32_t speechCode) {
  // ESR_QCity gives 10280 with speech recognition bound and -1 without it; plain QCity keeps 281.
  if (!IsEsr(call.name)) return code;
  return Cmd_SpeechBound(call.c) ? speechCode : -1;
}

SharedBlocks* Shared(const CmdCall& call) { return call.c->base->shared; }

// The user point is the point list's pending record, so without a list there is none and
// SetUserPoint does nothing. The commands here fill it before they open a dialog or append to the
// list.
kit::PointRecord* UserPoint(const CmdCall& call) {
  kit::PointList* list = Shared(call)->pointList;
  return list ? &list->pending : nullptr;
}

// The current user point gets a name, a type byte and a second text.
void SetUserPoint(const CmdCall& call, const char* name, uint8_t type, const char* text) {
  if (kit::PointRecord* r = UserPoint(call)) UserPoint_Fill(r, name, type, text);
}

// "JSD" and the local day, hour, minute and second.
void StampName(char* out, size_t size, const char* prefix) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // On the 7th at 09:05:30 the prefix JSD gives JSD07090530. The remainders hold each field to two
  // digits, so the stamp adds exactly eight characters.
  std::snprintf(out, size, "%s%02d%02d%02d%02d", prefix, t.wDay % 100, t.wHour % 100,
                t.wMinute % 100, t.wSecond % 100);
}

// Guards the commands that put a warning point at the car: with a status other than 'A' they do
// nothing.
bool FixValid(const CmdCall& call) { return Shared(call)->gps->status == 'A'; }

void CursorToCar(const CmdCall& call) {
  DisplayBlock* d = Shared(call)->display;
  const GpsRecord* gps = Shared(call)->gps;
  d->cursorLon = gps->carLon;
  d->cursorLat = gps->carLat;
}

// A plain file name: no folder part and no "..".
bool PlainFileName(const char* name) {
  // a.exe passes; an empty name, C:a.exe, sub/a.exe and a..b.exe do not. Callers append the name
  // to the install folder, and a separator or two dots could lead out of it.
  if (!name[0] || std::strstr(name, "..")) return false;
  return std::strpbrk(name, "\\/:") == nullptr;
}

// The map updater replaces the map files the navigator holds open, so a
// button that starts it through "ExecFile1" starts it only once the
// navigator has ended, as "ExecFile2" does.
constexpr char kRunAtExitProgram[] = "RoavelMapUpdate.exe";

// The install folder and a plain file name, text of the map's code page
// converted as such (a Chinese file name stays what it is), become the
// program the shutdown starts; the worker then asks the host to quit.
void StartAtExit(NavCoreContext* c, const char* installDir, const char* file) {
  char path[MAX_PATH];
  const int w = std::snprintf(path, sizeof path, "%s%s", installDir, file);
  // snprintf returns the length it wanted, so a w at or above the buffer size means a cut path,
  // which would name a different file. Such a path is dropped and the earlier choice stays.
  if (!PlainFileName(file) || w <= 0 || w >= static_cast<int>(sizeof path)) return;
  const BaseApiRecord* base = c->base;
  WCHAR wide[MAX_PATH] = {};
  // w leaves out the terminator, and the zeroed wide buffer ends the text. The whole buffer is
  // copied, so the destination must hold MAX_PATH wide characters; a failed or empty conversion
  // leaves it as it was.
  if (base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, path, w, wide) && wide[0])  // slot 83
    std::memcpy(NavCore_StartAtExitPath(c), wide, sizeof wide);
}

// -- Favourites ---------------------------------------------------------

struct FavouriteRow {
  const char* english;
  const char* gbk;
  int32_t code;
  // Cmd_Favourite runs this plan as it stands, dialog code included.
  CmdDialog plan;
  bool selectionName;  // the user point's name becomes the selection's
  bool keepType;       // the type byte stays
};

constexpr CmdDialog Plan(int32_t code, CmdOk ok, CmdCancel cancel, CmdFill fill) {
  return CmdDialog{code, ok, cancel, fill};
}

const FavouriteRow kFavouriteRows[] = {
    {"Reg Favourite", "\xB5\xC7\xBC\xC7\xB3\xA3\xD3\xC3", 0,  // 登记常用
     Plan(MSGDLG_FAVOURITE_MENU, CmdOk::kTarget, CmdCancel::kNothing, CmdFill::kNothing), false, false},
    {"Add Favourite", "\xD4\xF6\xBC\xD3\xB3\xA3\xD3\xC3", 0,  // 增加常用
     Plan(MSGDLG_FAVOURITE_ADD_ALIAS, CmdOk::kTarget, CmdCancel::kPages, CmdFill::kNothing), true, false},
    {"Edit Favourite", "\xD0\xDE\xB8\xC4\xB3\xA3\xD3\xC3", 0,  // 修改常用
     Plan(302, CmdOk::kNothing, CmdCancel::kNothing, CmdFill::kNothing), false, true},
    {"Del Favourite", "\xC9\xBE\xB3\xFD\xB3\xA3\xD3\xC3", 0,  // 删除常用
     Plan(299, CmdOk::kNothing, CmdCancel::kNothing, CmdFill::kNothing), false, true},
    {"Clear Favourite", "\xC9\xBE\xB3\xFD\xC8\xAB\xB2\xBF\xB3\xA3\xD3\xC3", 0,  // 删除全部常用
     Plan(300, CmdOk::kNothing, CmdCancel::kNothing, CmdFill::kNothing), false, true},
    {"Query Favourite", "\xB2\xE9\xD1\xAF\xB3\xA3\xD3\xC3", 0,  // 查询常用
     Plan(MSGDLG_FAVOURITES_TAB, CmdOk::kPages, CmdCancel::kPages, CmdFill::kPoint), false, true},
};

constexpr char kDealerPrefix[] = "Query VEK ";  // and one category character

// -- Dialogs of the address book, streets, house numbers and maps ----------

struct DialogRow {
  const char* english;
  const char* gbk;
  Match match;
  int32_t code;
  int32_t speechCode;  // -1: no voice form
  CmdOk ok;
  CmdCancel cancel;
  CmdFill fill;
};

constexpr char kAddressBookEnglish[] = "Address Book";
constexpr char kAddressBookGbk[] = "\xB5\xD8\xC3\xFB\xB2\xE9\xD1\xAF";  // 地名查询
constexpr int32_t kAddressBookSpeech = 10135;
constexpr char kTxIndex[] = "TxIndex_";
constexpr char kTxNearIndex[] = "TxNearIndex_";
constexpr int32_t kVoiceIndexFirst = 10145;  // speech code of index n: 10145 + n
// First and last code both count, hence the + 1; a valid index runs from 0 to this count less one.
constexpr int32_t kIndexCategories = MSGDLG_NAME_LAST - MSGDLG_NAME_FIRST + 1;
constexpr int32_t kNearCategories = MSGDLG_NEARBY_LAST - MSGDLG_NEARBY_FIRST + 1;

const DialogRow kStreetRows[] = {
    {"Address Road", "QStreet", Match::kContains, MSGDLG_ROAD, 10274, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kPointStreet},
    {"Road_Cross", nullptr, Match::kContains, MSGDLG_ROAD_CROSS, 10288, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kPoint},
};

const DialogRow kZipHouseRows[] = {
    {"QHouseN", nullptr, Match::kEqual, MSGDLG_HOUSE_NUMBER, -1, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kHouse},
    {"QZipCode", nullptr, Match::kEqual, MSGDLG_POST_MAP, -1, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kAreaPostcode},
};

const DialogRow kSelectMapRows[] = {
    {"Query RNT", "\xB2\xE9\xD1\xAF\xC0\xFA\xCA\xB7", Match::kEqual, MSGDLG_RECENT, -1,  // 查询历史
     CmdOk::kTarget, CmdCancel::kPages, CmdFill::kPoint},
    {"Last Step", "\xC9\xCF\xD2\xBB\xB2\xBD", Match::kEqual, 0, -1,  // 上一步
     CmdOk::kResume, CmdCancel::kTarget, CmdFill::kNothing},
    {"Select Map", "\xB5\xD8\xCD\xBC\xD1\xA1\xD4\xF1", Match::kContains, 281, 10280,  // 地图选择
     CmdOk::kPages, CmdCancel::kPages, CmdFill::kArea},
    {"QCity", nullptr, Match::kContains, 281, 10280, CmdOk::kPages, CmdCancel::kPages, CmdFill::kArea},
    {"Select PRV", nullptr, Match::kContains, 279, 10278, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kArea},
    {"Select_Map_Road_Hosn", nullptr, Match::kEqual, 284, -1, CmdOk::kPages, CmdCancel::kPages,
     CmdFill::kAreaPoint},
};

// Runs the first row, in table order, whose name or synonym matches. The command counts as taken
// even when its code comes out as -1, so the return value tells only whether a row matched.
template <size_t N>
bool RunRows(CmdCall& call, const DialogRow (&rows)[N]) {
  for (const DialogRow& r : rows) {
    if (!Either(call.name, r.english, r.gbk, r.match)) continue;
    // The rows with speechCode -1 match by kEqual, so a name with the ESR_ prefix never reaches
    // them.
    const int32_t code = r.speechCode >= 0 ? CodeFor(call, r.code, r.speechCode) : r.code;
    Cmd_RunDialog(call, CmdDialog{code, r.ok, r.cancel, r.fill});
    return true;
  }
  return false;
}

// Locates the current place and sets the cursor's two keys from the index
// fields.
void LocateWithKeys(CmdCall& call, const CmdIndexFields& f, bool nearBy) {
  NavCoreContext* c = call.c;
  QueryCursor* place = &c->state->currentQuery;
  if (MsgDlgHostContext* host = Dialog_Host(c)) {
    // currentMap is read after this call, so a map it selects is the one whose keys are set. With
    // no host or no current map, the shell's own currentQuery gets them.
    if (host->mapListSelect) host->mapListSelect(nullptr, nullptr);
    if (host->currentMap) place = host->currentMap;
  }
  // A nearby search first drops the keys left by an earlier query; a name search keeps them where
  // the text gives no field.
  if (nearBy) {
    place->key.rank = kQueryNoByte;
    place->key.order = kQueryNoWord;
  }
  // Cmd_ParseIndexFields has held a to 0..255 and b to 0..65535, so the casts lose nothing, and -1
  // leaves the key alone.
  if (f.a >= 0) place->key.rank = static_cast<uint8_t>(f.a);
  if (f.b >= 0) place->key.order = static_cast<uint16_t>(f.b);
}

void TtsLine(CmdCall& call, int32_t value) {
  // keys and lines are filled at the same index, and lineCount advances only after both are
  // written. Value 1 gives the line "With_TTS,1,,,"; when the table is full the line is dropped.
  if (call.lineCount >= kCmdMaxLines) return;
  std::snprintf(call.keys[call.lineCount], kCmdKeyBytes, "With_TTS");
  std::snprintf(call.lines[call.lineCount], kCmdLineBytes, "%s,%d,,,", "With_TTS", value);
  ++call.lineCount;
}

}  // namespace

// Reads n, then a between the second and third underscore and b after the third; the field between
// the first two is skipped. 12_x_3_40 gives n 12, a 3 and b 40, while 12 alone gives n and leaves
// a and b at -1.
CmdIndexFields Cmd_ParseIndexFields(const char* text) {
  CmdIndexFields f{-1, -1, -1};
  // strtol would accept leading spaces or a sign; asking for a digit first rules them out.
  if (!text || *text < '0' || *text > '9') return f;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (n < 0 || n > 0xFFFF) return f;
  f.n = static_cast<int32_t>(n);
  const char* first = std::strchr(text, '_');
  const char* second = first ? std::strchr(first + 1, '_') : nullptr;
  const char* third = second ? std::strchr(second + 1, '_') : nullptr;
  if (!third) return f;
  char* stop = nullptr;
  const long a = std::strtol(second + 1, &stop, 10);
  // The number must end exactly at the third underscore. In 7_x_300_40 it is above 255, so a stays
  // -1, while b is still read as 40.
  if (stop == third && a >= 0 && a <= 0xFF) f.a = static_cast<int32_t>(a);
  if (third[1]) {
    const long b = std::strtol(third + 1, &stop, 10);
    // b must run to the end of the text: 40 counts, 40z leaves it at -1.
    if (stop != third + 1 && *stop == '\0' && b >= 0 && b <= 0xFFFF) f.b = static_cast<int32_t>(b);
  }
  return f;
}

// A to Z give 0 to 25 and the digits 26 to 35, so C asks for list 2 and 5 for list 31. Lower case
// and other characters give -1.
int32_t Cmd_DealerListCode(char category) {
  int32_t k = -1;
  if (category >= 'A' && category <= 'Z') k = category - 'A';
  else if (category >= '0' && category <= '9') k = 26 + (category - '0');
  return k < 0 ? -1 : MsgDlg_DealerListCode(k);
}

bool Cmd_Favourite(CmdCall& call) {
  for (const FavouriteRow& r : kFavouriteRows) {
    if (!Either(call.name, r.english, r.gbk, Match::kEqual)) continue;
    kit::PointRecord* point = UserPoint(call);
    if (point) {
      // UserPoint_Fill takes the type along with the name, so a row that keeps the type has to
      // read the byte out first. Rows without selectionName pass an empty name.
      const uint8_t type = r.keepType ? point->data[kUserPointTypeAt] : kUserPointPlain;
      char name[kUserPointNameBytes] = "";
      if (r.selectionName) QueryPoint_SelectionName(call.c, name, sizeof name);
      UserPoint_Fill(point, name, type, "");
    }
    Cmd_RunDialog(call, r.plan);
    return true;
  }
  if (const char* rest = Text_After(call.name, kDealerPrefix)) {
    // Exactly one character must follow: Query VEK C finds a list, while no character or CD gives
    // -1. The command is taken either way.
    const int32_t code = rest[0] && !rest[1] ? Cmd_DealerListCode(rest[0]) : -1;
    Cmd_RunDialog(call, CmdDialog{code, CmdOk::kPages, CmdCancel::kPages, CmdFill::kPoint});
    return true;
  }
  return false;
}

bool Cmd_WarnPoint(CmdCall& call) {
  const char* name = call.name;
  char stamp[kUserPointNameBytes];
  const CmdDialog warnDialog{MSGDLG_FAVOURITE_ADD_ALIAS, CmdOk::kPagesWithButton, CmdCancel::kPages,
                             CmdFill::kPoint};
  // The digit is a literal of its own because a hex escape takes in all hex digits that follow;
  // written together, E3 and 1 would be read as one escape.
  const bool one = Either(name, "AddWarnPos1", "\xD4\xF6\xBC\xD3\xBE\xAF\xCA\xBE\xB5\xE3" "1", Match::kEqual);
  const bool two = Either(name, "AddWarnPos2", "\xD4\xF6\xBC\xD3\xBE\xAF\xCA\xBE\xB5\xE3" "2", Match::kEqual);
  if (one || two) {  // 增加警示点1, 增加警示点2
    // The first form marks the car, so it needs a fix and is taken without effect when there is
    // none. The second marks the cursor where it stands.
    if (one && !FixValid(call)) return true;
    if (one) CursorToCar(call);
    StampName(stamp, sizeof stamp, "JSD");
    SetUserPoint(call, stamp, kUserPointWarning, "");
    Cmd_RunDialog(call, warnDialog);
    return true;
  }
  // The tail becomes the point's second text: AddWarnPosSD_Gps_60 keeps 60 for a point at the car,
  // AddWarnPosSD_Cur_60 for one at the cursor.
  const char* speed = Text_After(name, "AddWarnPosSD_Gps_");
  const bool atCar = speed != nullptr;
  if (!speed) speed = Text_After(name, "AddWarnPosSD_Cur_");
  if (speed) {
    if (atCar && !FixValid(call)) return true;
    if (atCar) CursorToCar(call);
    StampName(stamp, sizeof stamp, "JSD");
    SetUserPoint(call, stamp, kUserPointWarningSpeed, speed);
    SharedBlocks* shared = Shared(call);
    const BaseApiTable* api = call.c->base->api;
    MapHandle map = shared->catalog->currentMap;
    kit::PointList* list = shared->pointList;
    // The handle is dereferenced, so both it and what it points to must be set. Otherwise no point
    // is appended, yet the panel still goes to the button's target.
    if (list && map && *map) {
      float lon = shared->display->cursorLon, lat = shared->display->cursorLat;
      if (atCar) {
        lon = shared->gps->carLon;
        lat = shared->gps->carLat;
      }
      float x = 0, y = 0;
      api->Map_LonLatToMap(map, &x, &y, lon, lat);  // slot 40
      api->PointList_Append(list, x, y, 0);         // slot 104
    }
    Cmd_GoToTarget(call);
    return true;
  }
  if (std::strcmp(name, "Query_WarnPosSD") == 0) {
    // Works from the cursor as it stands, so no fix is asked for.
    StampName(stamp, sizeof stamp, "JSD");
    SetUserPoint(call, stamp, kUserPointWarning, "");
    Cmd_RunDialog(call, CmdDialog{294, CmdOk::kPagesWithButton, CmdCancel::kPages, CmdFill::kPoint});
    return true;
  }
  return false;
}

bool Cmd_ExecAndDevices(CmdCall& call) {
  NavCoreContext* c = call.c;
  const char* name = call.name;
  LaunchRequest* launch = c->state->launch;
  const char* installDir = c->base->shared->catalog->installDir;
  const ShellSettings* s = c->settings;
  // A command that came over the network link starts no program, whatever
  // its button is called: each command below that would start one is
  // taken and does nothing.
  const bool companion = s && s->portFields[0][0] && std::strcmp(name, s->portFields[0]) == 0;
  // The prefix ExecFile covers ExecFile0, ExecFile1 and ExecFile2. This test has to stay ahead of
  // the branches below, which do not ask where the command came from.
  if (NavCore_FromLink(c) && (Text_After(name, "ExecFile") || Text_After(name, "Camera_") || companion)) {
    std::fprintf(stderr, "SmartRoavelDll: a command from the network link would start a program: refused\n");
    return true;
  }
  if (const char* path = Text_After(name, "ExecFile0")) {
    // launch->state hands the path over: the path is written only while the state is idle, and
    // kLaunchStart is stored last, when the path is complete. A path that does not fit is ignored,
    // not cut.
    if (launch && NavCore_Load(launch->state) == kLaunchIdle && path[0] &&
        std::strlen(path) < sizeof launch->path) {
      std::snprintf(launch->path, sizeof launch->path, "%s", path);
      NavCore_Store(launch->state, kLaunchStart);
    }
    Cmd_GoToTarget(call);
    return true;
  }
  if (const char* file = Text_After(name, "ExecFile1")) {
    if (strcasecmp(file, kRunAtExitProgram) == 0) {
      StartAtExit(c, installDir, file);
      return true;
    }
    if (launch && NavCore_Load(launch->state) == kLaunchIdle && PlainFileName(file)) {
      // Unlike ExecFile0, the text is a plain name under the install folder. A path that does not
      // fit may be left cut in the buffer, but the state stays idle and so does not ask for a
      // start.
      const int w = std::snprintf(launch->path, sizeof launch->path, "%s%s", installDir, file);
      if (w > 0 && w < static_cast<int>(sizeof launch->path)) NavCore_Store(launch->state, kLaunchStart);
    }
    Cmd_GoToTarget(call);
    return true;
  }
  if (const char* file = Text_After(name, "ExecFile2")) {
    StartAtExit(c, installDir, file);
    return true;
  }
  if (companion) {
    NavCore_LaunchProgram(c->settings, s->portFields[kPortFieldCompanionTitle], installDir,
                          s->portFields[kPortFieldCompanionPath]);
    return true;
  }
  // This configured name is taken with no action; an empty field is skipped so that it cannot
  // match.
  if (s && s->portFields[3][0] && std::strcmp(name, s->portFields[3]) == 0) return true;
  if (Text_After(name, "Camera_")) {
    Camera_Call(c, kCameraStart, reinterpret_cast<intptr_t>(name));  // nothing without the camera library
    return true;
  }
  if (const char* rest = Text_After(name, "Snd_")) {
    // Names that begin with Snd_G are left untaken, while the rest go to the sound library.
    if (rest[0] == 'G') return false;
    if (std::strcmp(name, "Snd_Exit_Navi") == 0) {
      NavCoreState* state = c->state;
      // Puts the tick count one past the dead time, so 300 gives 301; a dead time of 0 or 1 leaves
      // it alone. The command then still goes on to the sound library like the others.
      if (state->testDeadTime > 1) NavCore_Store(state->timerTicks, state->testDeadTime + 1);
      NavCore_DeleteTestMarker(c);
    }
    SoundCtl_Func(static_cast<const SoundCtlBinding*>(c->soundControl), kSndFuncButton,
                  reinterpret_cast<intptr_t>(name));
    return true;
  }
  return false;
}

bool Cmd_AddressBook(CmdCall& call) {
  const char* name = call.name;
  if (Either(name, kAddressBookEnglish, kAddressBookGbk, Match::kEqual)) {
    Cmd_RunDialog(call, CmdDialog{MSGDLG_ADDRESS_INDEX, CmdOk::kPages, CmdCancel::kPages, CmdFill::kPoint});
    return true;
  }
  // A voice form has ESR_ in front, so the exact test above misses it and a contains test is used.
  if (IsEsr(name) && Either(name, kAddressBookEnglish, kAddressBookGbk, Match::kContains)) {
    const int32_t code = Cmd_SpeechBound(call.c) ? kAddressBookSpeech : -1;
    Cmd_RunDialog(call, CmdDialog{code, CmdOk::kPages, CmdCancel::kPages, CmdFill::kPoint});
    return true;
  }
  if (std::strstr(name, kTxIndex) && !Text_After(name, kTxNearIndex)) {
    const bool voice = IsEsr(name);
    // The offset is counted from the start of the name: TxIndex_5 skips eight characters,
    // ESR_TxIndex_5 the voice prefix as well, and both leave 5.
    const char* fields = name + (voice ? kEsrPrefixChars : 0) + (sizeof kTxIndex - 1);
    // Keeps fields from being read beyond the name's terminator.
    if (std::strlen(name) < static_cast<size_t>(fields - name)) return true;
    const CmdIndexFields f = Cmd_ParseIndexFields(fields);
    if (f.n < 0 || f.n >= kIndexCategories) return true;  // no such index: nothing opens
    LocateWithKeys(call, f, false);
    // Index 3 by voice is 10145 + 3 = 10148; without speech recognition the command is taken and
    // nothing opens.
    const int32_t code = voice ? (Cmd_SpeechBound(call.c) ? kVoiceIndexFirst + f.n : -1)
                               : MsgDlg_NameQueryCode(f.n);
    Cmd_RunDialog(call, CmdDialog{code, CmdOk::kPages, CmdCancel::kPages, CmdFill::kPointStreet});
    return true;
  }
  // Shared by the two nearby branches, each of which copies it and sets its own dialog code.
  const CmdDialog nearBy{0, CmdOk::kNearBy, CmdCancel::kNearBy, CmdFill::kPoint};
  if (Either(name, "Near By", "\xB8\xBD\xBD\xFC\xC9\xE8\xCA\xA9", Match::kEqual)) {  // 附近设施
    CmdDialog d = nearBy;
    d.code = MSGDLG_NEARBY_INDEX;
    Cmd_RunDialog(call, d);
    return true;
  }
  if (const char* fields = Text_After(name, kTxNearIndex)) {
    const CmdIndexFields f = Cmd_ParseIndexFields(fields);
    if (f.n < 0 || f.n >= kNearCategories) return true;
    LocateWithKeys(call, f, true);
    CmdDialog d = nearBy;
    d.code = MsgDlg_NearbyCode(f.n);
    Cmd_RunDialog(call, d);
    return true;
  }
  return false;
}

bool Cmd_Street(CmdCall& call) { return RunRows(call, kStreetRows); }
bool Cmd_ZipHouse(CmdCall& call) { return RunRows(call, kZipHouseRows); }

bool Cmd_SelectMap(CmdCall& call) {
  if (Either(call.name, "Last Step", "\xC9\xCF\xD2\xBB\xB2\xBD", Match::kEqual)) {
    // Has to be set before the rows run: the Last Step row has code 0 and relies on this flag to
    // bring back the last dialog.
    if (MsgDlgHostContext* host = Dialog_Host(call.c)) host->resumeFlag = 1;
  }
  return RunRows(call, kSelectMapRows);
}

bool Cmd_TraceAndPoint(CmdCall& call) {
  NavCoreContext* c = call.c;
  const char* name = call.name;
  // Both trace names match as prefixes, but they begin differently in English and in GBK, so
  // neither test can catch the other's command.
  if (Either(name, "Cancel Review Trace", "\xBB\xD8\xCF\xD4\xC8\xA1\xCF\xFB", Match::kPrefix)) {  // 回显取消
    Trip_Open(c, 0, nullptr);
    Cmd_GoToTarget(call);
    return true;
  }
  if (Either(name, "Review Trace", "\xB9\xEC\xBC\xA3\xBB\xD8\xCF\xD4", Match::kPrefix)) {  // 轨迹回显
    int32_t result = 0;
    // The result comes from Trip_Open, so the plan is followed through Cmd_FollowDialog and not
    // run with Cmd_RunDialog.
    Trip_Open(c, 1, &result);
    Cmd_FollowDialog(call, CmdDialog{MSGDLG_TRACKS, CmdOk::kPages, CmdCancel::kPages, CmdFill::kNothing},
                     result);
    return true;
  }
  if (Either(name, "Reg Point", "\xBC\xC7\xC2\xBC\xCE\xBB\xD6\xC3", Match::kPrefix)) {  // 记录位置
    char stamp[kUserPointNameBytes];
    // With an empty prefix the name is the bare eight digits, such as 07090530.
    StampName(stamp, sizeof stamp, "");
    SetUserPoint(call, stamp, kUserPointPlain, "");
    kit::PointList* list = Shared(call)->pointList;
    const GpsRecord* gps = Shared(call)->gps;
    if (list) c->base->api->PointList_Append(list, gps->carLon, gps->carLat, 0);  // slot 104
    return true;
  }
  if (NavCore_IsSatelliteCommand(name)) {
    NavCore_ShowSatellites(c);
    return true;
  }
  return false;
}

bool Cmd_Tts(CmdCall& call) {
  NavCoreContext* c = call.c;
  const char* name = call.name;
  // Without a panel the shared flags are skipped, but the setting lines are still added to the
  // call.
  OprtShared* shared = c->panel ? c->panel->shared : nullptr;
  if (std::strcmp(name, "With_TTS_1") == 0 || std::strcmp(name, "With_TTS_2") == 0) {
    if (!Voice_ChineseMap(c)) return true;
    // The flag runs against the names: With_TTS_1 and With_TTS_2 store 0, No_TTS_1 and No_TTS_2
    // store 1. The line added afterwards carries the same value and has to stay in step with it.
    if (shared) shared->withTts = 0;
    if (c->tts) {
      auto* tts = static_cast<TtsHandle*>(c->tts);
      static const WCHAR kSilence[] = {0};
      if (tts->speak) tts->speak(kSilence);
    }
    TtsLine(call, 0);
    return true;
  }
  if (std::strcmp(name, "No_TTS_1") == 0 || std::strcmp(name, "No_TTS_2") == 0) {
    if (shared) shared->withTts = 1;
    TtsLine(call, 1);
    return true;
  }
  if (const char* rest = Text_After(name, "With_TTS_3_")) {
    char* end = nullptr;
    // With_TTS_3_2_1 gives language 2 and role 1, and the second line reads
    // "TTS_LANGUAGE_ID,2,1,,,". With no underscore after the language the role is 0.
    const long language = std::strtol(rest, &end, 10);
    long role = 0;
    if (end && *end == '_') role = std::strtol(end + 1, nullptr, 10);
    if (shared) {
      shared->withTts = 1;
      shared->ttsLanguage = static_cast<int32_t>(language);
      shared->ttsRole = static_cast<int32_t>(role);
    }
    // Takes only the context, so the new language and role are stored first.
    Voice_TellSpeechLibrary(c);
    TtsLine(call, 1);
    std::snprintf(call.keys[call.lineCount], kCmdKeyBytes, "TTS_LANGUAGE_ID");
    std::snprintf(call.lines[call.lineCount], kCmdLineBytes, "%s,%d,%d,,,", "TTS_LANGUAGE_ID",
                  static_cast<int32_t>(language), static_cast<int32_t>(role));
    ++call.lineCount;
    return true;
  }
  return false;
}
