/*
 * Paints traffic links over the map and keeps their statuses current for the city on show.
 * Tflow_Init builds the state from the host services gathered by Tflow_CallBusFunc and publishes
 * it through one atomic pointer, which the handlers test for null. The timer handler settles on a
 * city, loads its links and decodes the state file into a new snapshot, and does the latter again
 * after a finished download. The draw handler paints from the snapshot it took at its start.
 * Button presses only change atomic words, which later draws and timer calls read.
 */
#include "plugins/tflow/tflow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "common/text_fields.h"
#include "core/base_api.h"
#include "kit/blit.h"
#include "kit/draw_style.h"
#include "kit/line_blend.h"
#include "kit/user_notice.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"

namespace {

typedef GisBase* (*CurrentMapBaseFn)();
typedef int32_t (*GxyFromJwxyFn)(float* x, float* y, float lon, float lat);
// The map view's polyline drawer (control request 5): style, view, point
// count, points, label, text size, width in map units, colour, label value,
// line style.
typedef int32_t (*PolylineDrawerFn)(const kit::DrawStyle* style, MapView* view, int32_t count,
                                    const MapPointF* points, const char* name, intptr_t a1, float a2,
                                    COLORREF a3, intptr_t a4, const void* a5);

constexpr COLORREF kDefaultColours[kTflowColours] = {0xFFC0C0, 0x4040FF, 0x40FFFF, 0x80FF80, 0xFF8080, 0x80FF80};
constexpr int32_t kDefaultLineTrans = 64;
constexpr COLORREF kDefaultVeil = 0xC0C0C0;
constexpr int32_t kDrawTextSize = 16;
constexpr int64_t kStateMaxBytes = 1 << 20;
constexpr int32_t kDrawLayerKind = 4;
constexpr COLORREF kBarKey = 0xFFFFFF;

std::atomic<TflowState*> g_state{nullptr};
BusPluginHost g_host{};  // bound before Init_Bus; kept in the state afterwards

void Redraw(TflowState* s) { BusPlugin_Query(&s->host, SVC_REDRAW_MAP); }

// "r,g,b," (each comma-ended) as 0x00BBGGRR; false when a part is missing.
bool ParseColour(const std::vector<std::string>& f, size_t from, COLORREF* out) {
  if (f.size() < from + 3) return false;
  // Each part keeps its low 8 bits, so 256 reads as 0, as does text that is no number.
  // "255,128,0," gives 0x0080FF, with red in the low byte.
  const auto c = [&](size_t i) { return static_cast<COLORREF>(std::atoi(f[from + i].c_str()) & 0xFF); };
  *out = c(0) | c(1) << 8 | c(2) << 16;
  return true;
}

// A field that ends with '_' at *cursor, read as a number (0 when it is
// not one), the cursor moved past it; 0 when the '_' is missing (the cursor
// then stays).
int32_t NumberField(const char** cursor) {
  int32_t v = 0;
  // A field that did not parse is still stepped over, so the ones after it are read from their own
  // start.
  if (!Text_IntField(cursor, nullptr, '_', &v))
    if (const char* end = std::strchr(*cursor, '_')) *cursor = end + 1;
  return v;
}

// The fields of a "_ShowA_" name: blend, veil blend and the veil colour
// (r_g_b_, the colour parser's -1 when a part is missing).
int32_t ShowFields(const char* text, int32_t* blend, int32_t* veil) {
  // The colour parser moves a writable cursor, so the text is worked on in a local copy, cut if it
  // is longer than the buffer.
  char copy[kOprtCommandSize];
  std::snprintf(copy, sizeof copy, "%s", text);
  const char* cursor = copy;
  *blend = NumberField(&cursor);
  *veil = NumberField(&cursor);
  // The offset turns the const cursor back into a writable pointer to the same place in the copy.
  char* rest = copy + (cursor - copy);
  return Text_ParseColorSep(&rest, '_');
}

bool Starts(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

std::string LocalStateFile(const TflowState* s) { return s->dataFolder + s->city + ".com"; }

std::shared_ptr<const TflowTables> Tables(const TflowState* s) { return s->tables.load(); }

}  // namespace

TflowState* Tflow_State() { return g_state.load(); }

int32_t Tflow_CallBusFunc(int32_t code, ServiceQueryFn service) {
  BusPlugin_CallBusFunc(&g_host, code, service);
  // Services that arrive after Tflow_Init must reach the live state too, because it holds its own
  // copy of the host.
  if (TflowState* s = g_state.load()) s->host = g_host;
  return 0;
}

void TrafficCfg_Parse(TflowState* s, const std::string& text) {
  // `at` is the newline before the line being read, so the first line is skipped, and a text
  // without a newline sets nothing.
  size_t at = text.find('\n');
  while (at != std::string::npos && at < text.size()) {
    const size_t next = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    at = next;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A key and comma-ended fields.
    std::vector<std::string> f;
    size_t from = 0;
    // Only what a comma ends becomes a field: "wLineTMC,4," sets the width to 4, while
    // "wLineTMC,4" has just its key and is ignored.
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      f.push_back(line.substr(from, comma - from));
    if (f.empty()) continue;
    const std::string& key = f[0];
    const int32_t number = f.size() > 1 ? std::atoi(f[1].c_str()) : 0;
    COLORREF colour = 0;
    // The exact length and the digit range keep the index within the six colours.
    if (key.rfind("rgbTMC_", 0) == 0 && key.size() == 8 && key[7] >= '0' && key[7] <= '5') {
      if (ParseColour(f, 1, &colour)) s->colours[key[7] - '0'].store(colour);
    } else if (key == "wLineTMC" && f.size() > 1) {
      s->lineWidth.store(number);
    } else if (key == "LineTrans" && f.size() > 1) {
      s->lineTrans.store(number);
    } else if (key == "BK_Trans" && f.size() > 1) {
      s->veilTrans.store(number);
    } else if (key == "BK_RGB") {
      if (ParseColour(f, 1, &colour)) s->veilColour.store(colour);
    } else if (key == "ShowTMC" && f.size() > 1) {
      s->shown.store(number == 1 ? 1 : 0);
    } else if (key == "TrafficServer" && f.size() > 1) {
      std::snprintf(s->download.server, sizeof s->download.server, "%s", f[1].c_str());
    } else if (key == "TrafficCityServer" && f.size() > 1) {
      std::snprintf(s->download.cityServer, sizeof s->download.cityServer, "%s", f[1].c_str());
    }
  }
}

int32_t Tflow_Init() {
  if (g_state.load()) return 1;
  // The parentheses zero the plain members, so `city` and `lastName` start as empty strings and
  // `stability` at 0.
  auto* s = new (std::nothrow) TflowState();
  if (!s) return 1;
  s->host = g_host;
  // The defaults go in before the configuration is parsed, so a key that is absent, or a file that
  // cannot be read, leaves them standing.
  for (int32_t i = 0; i < kTflowColours; ++i) s->colours[i].store(kDefaultColours[i]);
  s->lineTrans.store(kDefaultLineTrans);
  s->veilTrans.store(kTflowNoVeil);
  s->veilColour.store(kDefaultVeil);
  s->shown.store(1);
  TrafficDownload_Init(&s->download);
  const auto* user = reinterpret_cast<const char*>(BusPlugin_Query(&s->host, SVC_USER_FOLDER));
  s->dataFolder = std::string(user ? user : "") + kTflowFolder;
  const std::string cfg = std::string(user ? user : "") + kTflowConfig;
  std::string text;
  std::u16string wide(cfg.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, cfg.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (n > 0) {
    // The length was given as -1, so the count includes the terminator, which is dropped here.
    wide.resize(static_cast<size_t>(n - 1));
    std::vector<char> bytes(kTflowConfigBytes);
    DWORD got = 0;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      if (ReadFile(file, bytes.data(), kTflowConfigBytes, &got, nullptr)) text.assign(bytes.data(), got);
      CloseHandle(file);
    }
  }
  TrafficCfg_Parse(s, text);
  // Published last, so no handler finds a state that is only partly set up.
  g_state.store(s);
  return 1;
}

int32_t Tflow_Close() {
  // Taking the pointer out by exchange means a second close finds null and deletes nothing.
  TflowState* s = g_state.exchange(nullptr);
  if (!s) return 1;
  TrafficDownload_Close(&s->download);
  delete s;
  return 1;
}

int32_t Traffic_LineWidth(int32_t configured, double scale) {
  double width = configured;
  // A configured 0 derives the width: scale 7 gives 30 / 7, cut to 4; scale 20 gives 1, which is
  // raised to 2 below; a scale of 0 or less gives the maximum.
  if (configured == 0) width = scale > 0 ? std::trunc(kTflowLineScale / scale) : kTflowLineMax;
  // Written as a negation so that a NaN width also ends here, before the conversion to an integer.
  if (!(width >= kTflowLineMin)) return kTflowLineMin;
  if (!(width <= kTflowLineMax)) return kTflowLineMax;
  return static_cast<int32_t>(width);
}

int32_t TrafficStatus_Apply(TflowState* s) {
  const std::shared_ptr<const TflowTables> current = Tables(s);
  if (!current || !current->index) return 0;
  std::string bytes;
  if (!Traffic_ReadFile(Traffic_CityPath(s->dataFolder, s->city, ".com"), kStateMaxBytes, &bytes)) return 0;
  const int64_t links = static_cast<int64_t>(current->index->links.size());
  std::vector<TrafficTriplet> triplets;
  if (!TrafficState_Decode(bytes, std::max<int64_t>(links - 1, 0), &triplets)) return 0;
  // The first link of each id.
  std::unordered_map<int32_t, size_t> first;
  for (size_t i = 0; i < current->index->links.size(); ++i) first.emplace(current->index->links[i].id, i);
  auto next = std::make_shared<TflowTables>();
  next->index = current->index;
  // Starting from a copy of the old statuses lets links that the file does not mention keep
  // theirs, and leaves the published snapshot untouched.
  next->status = current->status;
  Redraw(s);
  int32_t applied = 0;
  for (const TrafficTriplet& t : triplets) {
    const auto found = first.find(t.link);
    // A status above the maximum becomes 0 rather than being clamped to the maximum. Ids not in
    // the index are passed over.
    if (found != first.end())
      next->status[found->second] = static_cast<uint8_t>(t.status > kTrafficStatusMax ? 0 : t.status);
    // Unknown ids count here too. At every 200th triplet the thread asks for a redraw and sleeps,
    // so 450 triplets pause it twice; those redraws still show the old snapshot.
    if (++applied % kTflowRedrawTriplets == 0) {
      Redraw(s);
      Sleep(kTflowYieldMs);
    }
  }
  // The new statuses appear all at once; a draw already running goes on with the snapshot it
  // holds.
  s->tables.store(std::move(next));
  s->tripletsApplied.store(applied);
  Redraw(s);
  return 1;
}

bool TrafficLinks_Load(TflowState* s, const char* city) {
  // The old city's links go first, so they are not left on the map if any step below fails.
  s->tables.store(nullptr);
  // A valid code is kept even when its load fails, so the timer handler does not load it again
  // while the map name stays the same. An invalid one leaves the city empty.
  std::snprintf(s->city, sizeof s->city, "%s", Traffic_CityCodeValid(city) ? city : "");
  if (!s->city[0]) return false;
  auto convertFn = reinterpret_cast<GxyFromJwxyFn>(BusPlugin_Kept(&s->host, SVC_GET_GXY_FROM_JWXY));
  // The service takes its outputs first, the reverse of this wrapper. Without the service each
  // conversion reports failure.
  auto convert = [convertFn](float lon, float lat, float* x, float* y) {
    return convertFn && convertFn(x, y, lon, lat) != 0;
  };
  auto yield = [s](int64_t done) {
    Sleep(kTflowYieldMs);
    // A range of remainders is tested instead of an exact multiple, so a count that steps over
    // 2000 can still redraw: 2048 leaves 48 and does, 2560 leaves 560 and does not.
    if (done % kTflowRedrawValues < 512) Redraw(s);
  };
  auto index = std::make_shared<TrafficIndex>();
  std::string refused;
  if (!TrafficIndex_Load(s->dataFolder, s->city, convert, yield, index.get(), &refused)) {
    // A damaged index leaves the city without traffic: told once a run.
    if (!refused.empty() && std::find(s->damageTold.begin(), s->damageTold.end(), refused) == s->damageTold.end()) {
      s->damageTold.push_back(refused);
      kit::Notice_DamagedFile(refused.c_str(), "no traffic is shown for its city");
    }
    return false;
  }
  // Traffic of another map (a folder kept from another install) is left out.
  auto currentBase = reinterpret_cast<CurrentMapBaseFn>(BusPlugin_Kept(&s->host, SVC_GET_CURRENT_MAP_BASE));
  const GisBase* base = currentBase ? currentBase() : nullptr;
  // With no current map base there is no box to compare with, and the index is accepted.
  if (base && !TrafficIndex_FitsBox(*index, base->box)) {
    s->misfits.fetch_add(1);
    return false;
  }
  // The raw bytes are dropped while the index is still writable, as it is const once in the
  // tables. Clearing alone would keep the memory reserved.
  index->fileBytes.clear();
  index->fileBytes.shrink_to_fit();
  auto tables = std::make_shared<TflowTables>();
  // One entry a link, in the same order, since drawing reads the status by the link's position.
  tables->status.assign(index->links.size(), 0);
  tables->index = std::move(index);
  s->tables.store(std::move(tables));
  // Must follow the store above, because it works on the published tables. Its result is not
  // needed: without a state file the links stay at status 0.
  TrafficStatus_Apply(s);
  return true;
}

int32_t Tflow_OnRoavelThread(int32_t ms) {
  TflowState* s = g_state.load();
  if (!s) return 0;
  auto currentBase = reinterpret_cast<CurrentMapBaseFn>(BusPlugin_Kept(&s->host, SVC_GET_CURRENT_MAP_BASE));
  const GisBase* base = currentBase ? currentBase() : nullptr;
  const std::string local = LocalStateFile(s);
  // The early returns below use this to keep polling the queue, so a finished job is still picked
  // up while the map is absent or changing.
  auto check = [&] {
    if (DownloadQueue_Check(&s->download.queue) == kDownloadFinished) TrafficStatus_Apply(s);
  };
  if (!base) {
    s->stability = kTflowUnstableMs;
    check();
    return 0;
  }
  char name[sizeof s->lastName];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(strnlen(base->name, sizeof base->name)), base->name);
  if (std::strcmp(name, s->lastName) != 0) {
    std::memcpy(s->lastName, name, sizeof name);
    s->stability = kTflowUnstableMs;
    // This path returns before the tick that is given `ms`, so the time is added here; a negative
    // step counts as 0.
    if (std::atomic_ref<int32_t>(s->download.periodMs).load() > 0) s->download.sinceLastMs += std::max(ms, 0);
    check();
    return 0;
  }
  s->stability += ms;
  // From -3000 with calls 500 ms apart, the eighth unchanged call reaches 1000, which is not
  // enough, and the ninth reaches 1500 and passes. Later rounds count from 0.
  if (s->stability > kTflowStableMs) {
    if (std::strcmp(s->city, name) != 0) {
      TrafficLinks_Load(s, name);
      // Sets the elapsed time just past the period for the new city. The sum is 64-bit, so the
      // largest period does not overflow.
      s->download.sinceLastMs = static_cast<int64_t>(std::atomic_ref<int32_t>(s->download.periodMs).load()) + 1;
    }
    s->stability = 0;
  }
  // Only a valid city code names a feed and a local file.
  const DownloadOutcome outcome = TrafficDownload_Tick(&s->download, ms, s->city, LocalStateFile(s).c_str());
  if (outcome == kDownloadFinished) TrafficStatus_Apply(s);
  // The first failure of a run is told; the tries after it are not, until
  // one succeeds.
  if (outcome == kDownloadFailed && s->download.failures == 1) {
    char text[96];
    std::snprintf(text, sizeof text, "The traffic download for %s failed: the traffic shown is kept", s->city);
    kit::Notice_Show(text);
  }
  return 0;
}

int32_t Tflow_OnDrawLayer(int32_t kind, int32_t, int32_t phase, HDC dc, double scale) {
  TflowState* s = g_state.load();
  if (!s || kind != kDrawLayerKind || phase != 0 || !s->shown.load()) return 1;
  auto drawer = reinterpret_cast<PolylineDrawerFn>(BusPlugin_Query(&s->host, SVC_POLYLINE_DRAWER));
  auto* view = reinterpret_cast<MapView*>(BusPlugin_Query(&s->host, SVC_MAP_VIEW));
  auto map = reinterpret_cast<MapHandle>(BusPlugin_Query(&s->host, SVC_CURRENT_MAP_HANDLE));
  // Holding this pointer for the whole frame keeps the links and statuses alive while the timer
  // thread publishes others.
  const std::shared_ptr<const TflowTables> tables = Tables(s);
  if (!drawer || !view || !map || !*map || !tables || !tables->index) return 1;
  // The veil washes the whole picture.
  const int32_t veil = s->veilTrans.load();
  const COLORREF veilColour = s->veilColour.load();
  DIBSECTION section{};
  // GetObjectW returns the full DIBSECTION size only for a DIB section, so with another kind of
  // bitmap the veil is skipped and the links are still drawn.
  if (veil != kTflowNoVeil && veilColour != kTflowNoVeilColour && dc &&
      GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof section, &section) == sizeof section &&
      section.dsBm.bmBitsPixel > 0) {
    const LONG w = section.dsBm.bmWidth, h = std::abs(section.dsBm.bmHeight);
    // One horizontal line through the middle, as thick as the bitmap is high, covers all of it: at
    // height 600 it runs at y 300 with width 600.
    const POINT line[2] = {{0, h / 2}, {w, h / 2}};
    kit::Gfx_DrawPolylineDC(dc, veilColour, h, veil, line, 2);
  }
  const int32_t width = Traffic_LineWidth(s->lineWidth.load(), scale);
  const TrafficIndex& index = *tables->index;
  const int64_t values = static_cast<int64_t>(index.values.size());
  int32_t drawn = 0;
  for (size_t i = 0; i < index.links.size(); ++i) {
    const TrafficLinkRecord& link = index.links[i];
    // Tested before a pointer into the values is formed. The first link that fails ends the loop;
    // those already drawn stay.
    if (!TrafficIndex_LinkInside(link, values)) break;
    if (link.pointCount < 2) continue;
    // The style below holds the address of this local, so it has to live until the drawer returns.
    const COLORREF colour = s->colours[std::min<int32_t>(tables->status[i], kTrafficStatusMax)].load();
    const kit::DrawStyle style{static_cast<uint32_t>(s->lineTrans.load()), nullptr, &colour, nullptr, width, 0, 0};
    // `firstValue` counts single values, not points, so it is added before the cast to points.
    const auto* points = reinterpret_cast<const MapPointF*>(index.values.data() + link.firstValue);
    drawer(&style, view, link.pointCount, points, "", kDrawTextSize, static_cast<float>(width) / 2, colour, 1,
           nullptr);
    ++drawn;
  }
  s->linksDrawn.store(drawn);
  return 1;
}

int32_t Tflow_OnDrawButton(OprtButton* button, const char* name) {
  TflowState* s = g_state.load();
  bool passive = false;
  const char* suffix = BusPlugin_NameSuffix(name, kTflowPrefix, &passive);
  if (!s || !button || !suffix || passive) return 0;
  DownloadQueue* q = &s->download.queue;
  const bool pending = DownloadQueue_Pending(q);
  // Both flags are written as 1 or -1, never 0; a button whose name matches no branch keeps what
  // it had.
  auto checked = [&](bool on) { button->checked = on ? 1 : -1; };
  auto live = [&](bool on) { button->type = on ? 1 : -1; };
  // "_DL_Time_Now" also starts with "_DL_Time_", so it has to be tested first or it would be read
  // as a period.
  if (Starts(suffix, "_DL_Time_Now")) {
    live(std::atomic_ref<int32_t>(s->download.downloadNow).load() != 1 && !pending && q->block &&
         DownloadQueue_Slots(q) > 0);
  } else if (Starts(suffix, "_DL_Time_")) {
    // 9 is the length of "_DL_Time_". The name carries seconds and the setting milliseconds, so
    // "_DL_Time_300_" is checked at a period of 300000.
    const char* cursor = suffix + 9;
    checked(static_cast<int64_t>(NumberField(&cursor)) * 1000 == std::atomic_ref<int32_t>(s->download.periodMs).load());
  } else if (Starts(suffix, "_ShowA_")) {
    int32_t blend = 0, veil = 0;
    const int32_t colour = ShowFields(suffix + 7, &blend, &veil);
    // The button is checked only when the blend, the veil and the colour all match the settings in
    // force; a name with an incomplete colour never is.
    checked(s->shown.load() && blend == s->lineTrans.load() && veil == s->veilTrans.load() &&
            colour >= 0 && static_cast<COLORREF>(colour) == s->veilColour.load());
  } else if (Starts(suffix, "_HideA")) {
    checked(s->shown.load() != 0);
  } else if (Starts(suffix, "_DL_Process") || Starts(suffix, "_DL_Cancel")) {
    live(pending);
  }
  return 0;
}

int32_t Tflow_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name) {
  TflowState* s = g_state.load();
  bool passive = false;
  const char* suffix = BusPlugin_NameSuffix(name, kTflowPrefix, &passive);
  // 0 is returned only for names that are not the plug-in's own; for its own the answer is 1, even
  // when nothing is drawn.
  if (!suffix) return 0;
  if (!s || !button || passive || phase != -1 || !Starts(suffix, "_DL_Process") ||
      !DownloadQueue_Pending(&s->download.queue) || !button->pressedImage || !button->pressedBitmap)
    return 1;
  const int32_t p = DownloadQueue_Progress(&s->download.queue);
  const int32_t w = button->rect.right - button->rect.left, h = button->rect.bottom - button->rect.top;
  if (w <= 0 || h <= 0) return 1;
  // The bar runs along the longer side. At 40 percent a 100 x 20 button gets the left 40 columns
  // of the pressed image, while a 20 x 100 one gets the top 60 rows, which shrink as bytes arrive.
  if (w >= h)
    kit::Gfx_BlitToDC(dc, button->rect.left, button->rect.top, w * p / 100, h, button->pressedImage,
                      button->pressedBitmap, 0, 0, SRCCOPY, 1, kBarKey);
  else
    kit::Gfx_BlitToDC(dc, button->rect.left, button->rect.top, w, h * (100 - p) / 100, button->pressedImage,
                      button->pressedBitmap, 0, 0, SRCCOPY, 1, kBarKey);
  return 1;
}

int32_t Tflow_OnButtonStart(int32_t, intptr_t, const char* name, OprtButton*) {
  TflowState* s = g_state.load();
  bool passive = false;
  const char* suffix = BusPlugin_NameSuffix(name, kTflowPrefix, &passive);
  // Only the overlay's own live buttons are taken; every other press goes on.
  if (!s || !suffix || passive) return -1;
  if (Starts(suffix, "_DL_Time_Now")) {
    // Only a request word is set, so the window thread does not touch the queue's slots here.
    std::atomic_ref<int32_t>(s->download.downloadNow).store(1);
  } else if (Starts(suffix, "_DL_Time_")) {
    const char* cursor = suffix + 9;
    // Multiplied in 64 bits and then clamped: 3,000,000 seconds would be 3,000,000,000 ms and is
    // stored as 2,147,483,647.
    const int64_t period = static_cast<int64_t>(NumberField(&cursor)) * 1000;
    std::atomic_ref<int32_t>(s->download.periodMs)
        .store(static_cast<int32_t>(std::clamp<int64_t>(period, INT32_MIN, INT32_MAX)));
  } else if (Starts(suffix, "_ShowA_")) {
    int32_t blend = 0, veil = 0;
    const int32_t colour = ShowFields(suffix + 7, &blend, &veil);
    s->lineTrans.store(blend);
    s->veilTrans.store(veil);
    // An incomplete colour is stored as the no-veil colour, for which the draw handler skips the
    // veil whatever the veil blend is.
    s->veilColour.store(colour < 0 ? kTflowNoVeilColour : static_cast<COLORREF>(colour));
    s->shown.store(1);
    Redraw(s);
  } else if (Starts(suffix, "_HideA")) {
    s->shown.store(0);
    Redraw(s);
  } else if (Starts(suffix, "_DL_Cancel")) {
    DownloadQueue_Cancel(&s->download.queue);
  } else if (!Starts(suffix, "_DL_Process")) {
    // A press on "_DL_Process" is taken without doing anything; a suffix that matches no branch is
    // passed on with -1.
    return -1;
  }
  return 0;
}
