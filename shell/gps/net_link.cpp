#include "shell/gps/net_link.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/nmea_talker.h"
#include "kit/busy.h"
#include "kit/code_page.h"
#include "outside/inet/inet_api.h"
#include "outside/tts/tts_api.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_datum.h"
#include "shell/gps/nmea_scanner.h"
#include "shell/links/dialog_link.h"
#include "shell/places/query_points.h"
#include "shell/places/trips.h"
#include "shell/voice/voice.h"

namespace {

constexpr char kCommandPrefix[] = "$GPOPRT_";
constexpr char kCommandTail[] = "*AA\r\n";
// Button commands that start a program: never run from the link.
constexpr char kLaunchCommand[] = "ExecFile";
// The query area's selector of the destination record.
constexpr int32_t kQueryDestination = -2;
// A stop-list step that sent no reply.
constexpr int32_t kNothingSent = std::numeric_limits<int32_t>::min();
constexpr DWORD kFriendBusyWaitMs = 1;
constexpr float kLongitudeLimit = 180.0f;
constexpr float kLatitudeLimit = 90.0f;  // the overlay holds the flag for a copy

bool Starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

InetLinkTable* Link(const NavCoreContext* c) {
  return c && c->state ? static_cast<InetLinkTable*>(c->state->linkTable) : nullptr;
}

int32_t Send(const NavCoreContext* c, const std::string& text) {
  InetLinkTable* link = Link(c);
  if (!link || !link->send) return -1;
  return link->send(text.data(), static_cast<int32_t>(text.size()));
}

std::string Format(const char* format, auto... values) {
  char text[256];
  const int n = std::snprintf(text, sizeof text, format, values...);
  return std::string(text, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof text - 1) : 0);
}

// The fields of one sentence: each is the text up to the next comma before
// the '*'; a last piece without its comma counts as missing.
class Fields {
 public:
  Fields(std::string_view rest) : rest_(rest) {}
  bool Next(std::string_view* field) {
    const size_t comma = rest_.find(',');
    if (comma == std::string_view::npos) return false;
    *field = rest_.substr(0, comma);
    rest_.remove_prefix(comma + 1);
    return true;
  }
  // A whole number; false when the field is missing or does not fit 32
  // bits. Text that is no number reads as 0, as the device's reader does.
  bool Int(int32_t* value) {
    std::string_view f;
    if (!Next(&f)) return false;
    return ParseInt(f, value);
  }
  // A decimal fraction that fits a float; false when missing or out of range.
  bool Float(float* value) {
    std::string_view f;
    if (!Next(&f)) return false;
    return ParseFloat(f, value);
  }
  std::string_view rest() const { return rest_; }

  static bool ParseInt(std::string_view f, int32_t* value) {
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    if (!f.empty() && f.front() == '+') f.remove_prefix(1);
    int32_t v = 0;
    const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (error == std::errc::result_out_of_range) return false;
    *value = error == std::errc() ? v : 0;
    (void)end;
    return true;
  }
  static bool ParseFloat(std::string_view f, float* value) {
    char text[64];
    const size_t n = std::min(f.size(), sizeof text - 1);
    std::memcpy(text, f.data(), n);
    text[n] = '\0';
    const double d = std::strtod(text, nullptr);
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    *value = static_cast<float>(d);
    return true;
  }

 private:
  std::string_view rest_;
};

// Whether a longitude and latitude the partner sent lie on the globe: a
// place off it is never a destination or a centre.
bool OnGlobe(float lon, float lat) {
  return std::fabs(lon) <= kLongitudeLimit && std::fabs(lat) <= kLatitudeLimit;
}

// Copies at most `chars` characters of `text` into `out` (NUL-ended).
template <size_t N>
void CopyCut(char (&out)[N], std::string_view text, size_t chars = N - 1) {
  const size_t n = std::min({text.size(), chars, N - 1});
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A friend's label in its field: cut after the last whole character of the
// map code page that fits, never inside one.
void CopyLabel(const NavCoreContext* c, char (&out)[kFriendTextSize], std::string_view text) {
  CopyCut(out, text);
  const kit::CodePageTable* table =
      c && c->base && c->base->engine ? c->base->engine->codePage : nullptr;
  out[kit::CodePage_WholeBytes(table, out, kFriendTextSize - 1)] = '\0';
}

void InvalidateMap(const NavCoreContext* c) {
  if (HWND map = c->base->shared->view->mapWindow) InvalidateRect(map, nullptr, FALSE);
}

MapView* MainView(const NavCoreContext* c) { return c->base->shared->view->mainView; }

// "$GPTOUR_", "$GPTRIP_" and "$GPSTOP_" sentences; 1 accepted. A stop-list
// reply's send result goes to *sendResult.
int32_t TourTripStop(NavCoreContext* c, std::string_view s, int32_t* sendResult) {
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  char* tripPath = shared->display->tripPath;
  std::string_view path;
  if (Starts(s, "$GPTOUR_START,")) {
    Fields f(s.substr(14));
    if (!f.Next(&path)) return 1;
    CopyCut(shared->display->tripPath, path, kLinkTextChars);
    for (char* p = tripPath; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const size_t n = std::strlen(tripPath);
    if (n < 4 || std::strcmp(tripPath + n - 4, ".TUR") != 0 || Tour_Read(c, tripPath) < 0) tripPath[0] = '\0';
    NavCore_Store(shared->track->shown, 0);
    InvalidateMap(c);
    return 1;
  }
  if (Starts(s, "$GPTOUR_END,")) {
    Fields f(s.substr(12));
    if (!f.Next(&path)) return 1;
    CopyCut(shared->display->tripPath, path, kLinkTextChars);
    base->api->Api_ClearRoute(MainView(c));  // slot 142
    InvalidateMap(c);
    return 1;
  }
  if (Starts(s, "$GPTRIP_START,")) {
    Fields f(s.substr(14));
    if (!f.Next(&path)) return 1;
    CopyCut(shared->display->tripPath, path, kLinkTextChars);
    if (base->api->Track_Load(base->nav, tripPath)) {  // slot 69
      NavCore_Store(shared->track->shown, 1);
    } else {
      NavCore_Store(shared->track->shown, 0);
      tripPath[0] = '\0';
    }
    return 1;
  }
  if (Starts(s, "$GPTRIP_END,")) {
    NavCore_Store(shared->track->shown, 0);
    Trip_Open(c, 0, nullptr);
    return 1;
  }
  if (!Starts(s, "$GPSTOP_")) return 0;
  std::string_view word = s.substr(8);
  if (Starts(word, "START,")) {
    base->api->Api_SetRoutePoint(MainView(c), 0, -1, 0.0f, 0.0f);  // slot 139: the list starts anew
    *sendResult = Send(c, "$GPRETSTOP_START,*00\r\n");
  } else if (Starts(word, "END,")) {
    *sendResult = Send(c, "$GPRETSTOP_END,*00\r\n");
  } else if (Starts(word, "ADD,")) {
    Fields f(word.substr(4));
    int32_t count = 0, number = 0;
    float lon = 0, lat = 0;
    // b counts from 1: its index is b - 1, taken only while that fits.
    if (!f.Int(&count) || !f.Int(&number) || !f.Float(&lon) || !f.Float(&lat) ||
        number == std::numeric_limits<int32_t>::min())
      return 1;
    base->api->Api_SetRoutePoint(MainView(c), count, number - 1, lon, lat);  // slot 139
    *sendResult = Send(c, Format("$GPRETSTOP_ADD_%d,%d,%.8f,%.8f,*00\r\n", count, number,
                                 static_cast<double>(lon), static_cast<double>(lat)));
  }
  return 1;  // any other word is consumed without effect
}

// Whether pressing (page, button) or running the command `name` would start
// a program.
bool StartsProgram(const NavCoreContext* c, int32_t page, int32_t button, std::string_view name) {
  if (name.find(kLaunchCommand) != std::string_view::npos) return true;
  if (page < 0 || button < 0 || page >= kOprtPages || button >= kOprtButtons) return false;
  const OprtPageArea* pages = c->panel ? c->panel->shared->pageTable : nullptr;
  if (!pages) return false;
  const char* command = pages->pages[page].buttons[button].command;
  return std::string_view(command, strnlen(command, kOprtCommandSize)).find(kLaunchCommand) !=
         std::string_view::npos;
}

// Says a text at once through the text-to-speech library, holding the voice
// slot while the text is handed over; false when the slot is not idle.
bool SpeakNow(NavCoreContext* c, std::string_view text) {
  VoiceState* voice = c->voice;
  if (!voice) return false;
  int32_t idle = kVoiceIdle;
  if (!std::atomic_ref<int32_t>(voice->state).compare_exchange_strong(idle, kVoiceFilling)) return false;
  auto* tts = static_cast<TtsHandle*>(c->tts);
  if (tts && tts->speak) {
    char cut[kLinkTextChars + 1];
    CopyCut(cut, text, kLinkTextChars);
    WCHAR wide[kLinkTextChars + 1] = {};
    const BaseApiRecord* base = c->base;
    if (base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, cut,
                                              static_cast<int32_t>(std::strlen(cut)), wide))  // slot 83
      tts->speak(wide);
  }
  std::atomic_ref<int32_t>(voice->state).store(kVoiceIdle);
  return true;
}

}  // namespace

FriendTable* FriendTable_Create(NavCoreContext* context) {
  auto* table = static_cast<FriendTable*>(std::calloc(1, sizeof(FriendTable)));
  if (table) table->owner = context;
  return table;
}

void FriendTable_Free(FriendTable* table) { std::free(table); }

FriendEntry* FriendTable_Find(FriendTable* table, const char* name, int32_t* index) {
  if (index) *index = -1;
  if (!table || !name) return nullptr;
  const int32_t count = std::min(std::max(table->count, 0), kFriendEntries);
  for (int32_t i = 0; i < count; ++i) {
    if (std::strncmp(table->entries[i].name, name, kFriendTextSize) != 0) continue;
    if (index) *index = i;
    return &table->entries[i];
  }
  return nullptr;
}

int32_t GpsLink_FindText(const char* buffer, int32_t start, int32_t limit, const char* text) {
  if (!buffer || !text || start < 0) return -1;
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  for (int64_t at = start; at + length <= limit; ++at)
    if (std::memcmp(buffer + at, text, static_cast<size_t>(length)) == 0) return static_cast<int32_t>(at);
  return -1;
}

int32_t GpsLink_FriendUpdate(FriendTable* table, const char* buffer, int32_t start, int32_t limit) {
  if (!table || !buffer || start < 0 || limit < start) return -2;
  Fields f(std::string_view(buffer + start, static_cast<size_t>(limit - start)));
  int32_t operation = 0;
  std::string_view name;
  if (!f.Int(&operation) || !f.Next(&name)) return -2;
  if (operation < std::numeric_limits<int8_t>::min() || operation > std::numeric_limits<int8_t>::max())
    return -1;
  char key[kFriendTextSize] = {};
  if (name.size() >= sizeof key) return -1;
  CopyCut(key, name);
  kit::BusyGuard hold(&table->busy, kFriendBusyWaitMs);
  int32_t index = -1;
  FriendEntry* entry = FriendTable_Find(table, key, &index);
  int32_t& count = table->count;
  count = std::min(std::max(count, 0), kFriendEntries);
  if (!entry) {
    if (operation == 0) return -1;
    if (count == kFriendEntries) {
      // The oldest leaves; the newcomer takes the last place.
      std::memmove(&table->entries[0], &table->entries[1], sizeof(FriendEntry) * (kFriendEntries - 1));
      --count;
    }
    index = count++;
    entry = &table->entries[index];
    *entry = FriendEntry{};
  } else if (operation == 0) {
    std::memmove(&table->entries[index], &table->entries[index + 1],
                 sizeof(FriendEntry) * static_cast<size_t>(count - index - 1));
    --count;
    table->entries[count] = FriendEntry{};
    return 1;
  }
  entry->operation = static_cast<int8_t>(operation);
  CopyCut(entry->name, key);
  std::string_view text;
  if (!f.Next(&text)) return -2;
  CopyLabel(table->owner, entry->text, text);
  int32_t value = 0;
  if (!f.Int(&value)) return -2;
  entry->kind = static_cast<int8_t>(value);
  for (int16_t& v : entry->values16) {
    if (!f.Int(&value)) return -2;
    v = static_cast<int16_t>(value);
  }
  for (int32_t& v : entry->values32)
    if (!f.Int(&v)) return -2;
  if (!f.Float(&entry->lon) || !f.Float(&entry->lat) || !f.Float(&entry->altitude)) return -2;
  NavCoreContext* c = table->owner;
  if (!c || !c->base) return 1;
  GpsLink_ConvertDatum(c, entry->lon, entry->lat, entry->altitude, &entry->lon, &entry->lat, &entry->altitude);
  NavViewState* view = c->base->shared->view;
  if (entry->kind == kFriendKindCentre && c->base->shared->catalog->currentMap) {
    view->centreLon = entry->lon;
    view->centreLat = entry->lat;
    c->base->api->Map_LonLatToMap(c->base->shared->catalog->currentMap, &view->centreX, &view->centreY,
                                  entry->lon, entry->lat);  // slot 40
    NavView_AskRedraw(view);
  }
  InvalidateMap(c);
  return 1;
}

int32_t GpsLink_LinkSentence(NavCoreContext* c, FriendTable* table, int32_t* newData, const char* buffer,
                             int32_t start, int32_t star, GpsRecord* scratch) {
  if (!c || !buffer || start < 0 || star < start) return 0;
  const std::string_view s(buffer + start, static_cast<size_t>(star - start));
  if (Starts(s, "$GPFRD,")) {
    GpsLink_FriendUpdate(table, buffer, start + 7, star);
    return 1;
  }
  if (!c->base) return 0;
  const BaseApiRecord* base = c->base;
  GpsRecord* gps = base->shared->gps;
  // The core's parsers see the sentence up to its '*': cut before the
  // checksum digits, it is taken as it stands.
  const int32_t length = star - start + 1;
  const char* sentence = buffer + start;
  if (Starts(s, "$GPCMD,")) return 1;
  const auto is = [&](const char* type) { return Nmea_IsType(sentence, length, type); };
  if (is("GGA")) {
    if (base->api->Nmea_InputGga(base->nav, sentence, length, gps) && newData) *newData = 1;  // slot 65
    return 1;
  }
  // The RMC slot takes the GSA too (no fix of its own); the link has never
  // taken VTG.
  if (is("RMC") || is("GSA")) {
    if (base->api->Nmea_InputRmcVtg(base->nav, sentence, length, gps, 100) && newData) *newData = 1;  // slot 64
    return 1;
  }
  if (is("GSV")) {
    if (!scratch) return 1;
    // The GSV parser answers 0 whatever it read: what it counted into the
    // scratch record is taken back always, as the serial scan does.
    scratch->fixConfidence = gps->fixConfidence;
    base->api->Nmea_InputGsv(base->nav, sentence, length, scratch);  // slot 66
    gps->fixConfidence = scratch->fixConfidence;
    return 1;
  }
  return 0;
}

int32_t GpsLink_LinkCommand(NavCoreContext* c, const char* buffer, int32_t start, int32_t star) {
  if (!c || !c->base || !buffer || start < 0 || star < start) return 0;
  const std::string_view s(buffer + start, static_cast<size_t>(star - start));
  if (!Starts(s, kCommandPrefix)) return 0;
  const std::string_view command = s.substr(sizeof kCommandPrefix - 1);
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  OprtHandle* panel = c->panel;
  auto after = [&](std::string_view word) { return Fields(command.substr(word.size())); };
  // A numeric field that is missing counts as -1.
  auto number = [](Fields& f) {
    int32_t v = -1;
    return f.Int(&v) ? v : -1;
  };
  if (Starts(command, "NAVI_STAT_A,")) {
    const int32_t voice = c->voice ? NavCore_Load(c->voice->state) : kVoiceIdle;
    const int32_t page = panel ? NavCore_Load(panel->shared->currentPage) : 0;
    const auto dialog = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Dialog_Window(c)));
    const GpsRecord* gps = shared->gps;
    Send(c, Format("%sGET_NAVI_RECT,TTS=%d,MONI=%d,J=%d,MSG=%llX,GPS_X=%.5f,GPS_Y=%.5f,%s", kCommandPrefix,
                   voice == kVoicePending || voice == kVoiceSpeaking ? 1 : 0,
                   NavCore_Load(shared->settings->simulation), page, dialog, static_cast<double>(gps->carLon),
                   static_cast<double>(gps->carLat), kCommandTail));
    return 1;
  }
  if (Starts(command, "EXECBTN,")) {
    Fields f = after("EXECBTN,");
    const int32_t page = number(f), button = number(f);
    std::string_view name;
    if (!f.Next(&name) || !panel || !panel->ops->Oprt_RunButton) return 1;
    // A remote partner never starts a program on this machine: a launch
    // command is refused here by its text, and whatever the button turns
    // out to do, the commands it runs on this thread start nothing.
    if (StartsProgram(c, page, button, name)) return 1;
    char text[kOprtCommandSize];
    CopyCut(text, name);
    NavCore_EnterLinkCommand(c);
    panel->ops->Oprt_RunButton(page, button, text);
    NavCore_LeaveLinkCommand(c);
    return 1;
  }
  if (Starts(command, "GET_NAVI_RECT,")) {
    const RECT& r = c->settings->window;
    Send(c, Format("%sGET_NAVI_RECT,%d,%d,%d,%d,%s", kCommandPrefix, r.left, r.top, r.right, r.bottom,
                   kCommandTail));
    return 1;
  }
  if (Starts(command, "SET_PAGE,")) {
    Fields f = after("SET_PAGE,");
    const int32_t page = number(f), button = number(f);
    if (panel && panel->ops->Oprt_GoToPage) panel->ops->Oprt_GoToPage(page, button);
    return 1;
  }
  if (Starts(command, "PLAY_TTS,")) {
    const bool spoken = SpeakNow(c, command.substr(9));
    Send(c, Format("%sPLAY_TTS,%d,%s", kCommandPrefix, spoken ? 1 : 0, kCommandTail));
    return 1;
  }
  if (Starts(command, "SetMapCen,")) {
    Fields f = after("SetMapCen,");
    std::string_view ignored;
    f.Next(&ignored);
    float lon = 0, lat = 0, scale = 0;
    if (!f.Float(&lon)) lon = 0;
    if (!f.Float(&lat)) lat = 0;
    if (!f.Float(&scale)) return 1;
    NavViewState* view = shared->view;
    if (scale > 0) {
      view->visibleWidthUnits = scale;
      view->visibleWidthDeg = scale * (1.0f / kWidthMetresPerDegree);
    }
    if (NavCore_MapOpen(c) && OnGlobe(lon, lat)) {
      view->centreLon = lon;
      view->centreLat = lat;
      base->api->Map_LonLatToMap(shared->catalog->currentMap, &view->centreX, &view->centreY, lon, lat);  // slot 40
      NavCore_Store(shared->route->mapSwitchCounter, 3);
      NavView_AskRedraw(view);
      InvalidateMap(c);
    }
    return 1;
  }
  if (Starts(command, "SET_DST,")) {
    Fields f = after("SET_DST,");
    std::string_view ignored;
    f.Next(&ignored);
    float lon = 0, lat = 0;
    if (!f.Float(&lon) || !f.Float(&lat) || !OnGlobe(lon, lat)) return 1;
    std::string_view name;
    OprtPageTail* area = QueryPoint_Area(c);
    if (f.Next(&name) && area && NavCore_MapOpen(c)) {
      // The destination record takes the name for this one call.
      char text[kLinkTextChars + 1];
      CopyCut(text, name);
      float x = 0, y = 0;
      base->api->Map_LonLatToMap(shared->catalog->currentMap, &x, &y, lon, lat);  // slot 40
      const int32_t selector = area->query.selector;
      area->query.selector = kQueryDestination;
      QueryPoint_Set(c, text, true, lon, lat, x, y);
      area->query.selector = selector;
    }
    base->api->Api_SetDestination(MainView(c), lon, lat);  // slot 136
    return 1;
  }
  return 0;
}

int32_t GpsLink_LinkReceive(FriendTable* table, int32_t* newData, char* buffer, int32_t* fill,
                            int32_t capacity, GpsRecord* scratch) {
  NavCoreContext* c = table ? table->owner : nullptr;
  InetLinkTable* link = Link(c);
  if (!link || !link->receive || !buffer || !fill) return -1;
  if (*fill < 0 || *fill > capacity) *fill = 0;
  int32_t result = link->receive(buffer, fill);
  if (result <= 0) return result;
  // What the library reports is checked against the room it had.
  if (result > capacity - *fill) return -1;
  *fill += result;
  buffer[*fill] = '\0';
  if (scratch) GpsLink_ClearScratch(scratch);
  int32_t start = -1;
  for (int32_t i = 0; i < *fill - 4; ++i) {
    // A sentence of any talker starts there ("$GP" also starts the link's
    // own sentences).
    if (Nmea_TalkerOf(buffer + i, *fill - i) >= 0) {
      start = i;
      continue;
    }
    if (buffer[i] != '*') continue;
    if (start >= 0 && !GpsLink_LinkSentence(c, table, newData, buffer, start, i, scratch) && c->base &&
        !GpsLink_LinkCommand(c, buffer, start, i)) {
      int32_t sent = kNothingSent;
      const std::string_view s(buffer + start, static_cast<size_t>(i - start));
      if (TourTripStop(c, s, &sent) && sent != kNothingSent) result = sent;
    }
    // Everything up to the '*' goes; the walk starts again at the front.
    *fill -= i + 1;
    std::memmove(buffer, buffer + i + 1, static_cast<size_t>(*fill));
    buffer[*fill] = '\0';
    start = -1;
    i = -1;
  }
  if (c->base && c->gpsLink && scratch) GpsLink_AgeSatellites(c->gpsLink, c->base->shared->gps, *scratch);
  if (*fill > kLinkKeepMax) {
    *fill = 0;
    buffer[0] = '\0';
  }
  return result;
}

bool NetLink_PartnerConnected(const NavCoreContext* c) {
  InetLinkTable* link = Link(c);
  return link && std::atomic_ref<int32_t>(link->state).load() == kInetPartner;
}

int32_t NetLink_Notify(NavCoreContext* c, const char* text) {
  if (!text || !NetLink_PartnerConnected(c) || c->state->sendOprtBtnNet != 1) return 0;
  return Send(c, text);
}
