// The traffic overlay plug-in "Tflow": for the city of the current map it
// loads the link index and the traffic state (traffic_files.h), colours
// each link by its status on the map's overlay layer, downloads a fresh
// state through the download queue (traffic_download.h) every period and
// on request, and serves the panel buttons named "BusTF...": the period,
// download now, show (with the colours) and hide, the download's progress
// and forgetting it.
//
// Threads: the traffic timer (OnRoavel_Thread) runs on the bus manager's
// thread; drawing and buttons on the host's window thread. The link tables
// are an immutable snapshot published through TflowTablesSlot: a city change
// or a new traffic state publishes a new snapshot, and the drawing holds the
// one it started with, so no table is freed under it. The settings the
// buttons change are atomic words.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/bus/bus_api.h"
#include "plugins/tflow/traffic_download.h"
#include "plugins/tflow/traffic_files.h"
#include "platform/win_types.h"

inline constexpr char kTflowPrefix[] = "BusTF";
inline constexpr char kTflowFolder[] = "Tflow\\";
inline constexpr char kTflowConfig[] = "Tflow\\Tflow.cfg";
inline constexpr int32_t kTflowConfigBytes = 2047;
inline constexpr int32_t kTflowColours = 6;
inline constexpr int32_t kTflowStableMs = 1000;     // more than this after the -3,000 start
inline constexpr int32_t kTflowUnstableMs = -3000;  // a city is taken after 4 s unchanged
inline constexpr int32_t kTflowNoVeil = 255;
inline constexpr COLORREF kTflowNoVeilColour = 0xFFFFFF;
inline constexpr int32_t kTflowLineMin = 2;
inline constexpr int32_t kTflowLineMax = 8;
inline constexpr double kTflowLineScale = 30.0;  // pixels x scale
inline constexpr int32_t kTflowRedrawValues = 2000;
inline constexpr int32_t kTflowRedrawTriplets = 200;
inline constexpr DWORD kTflowYieldMs = 10;

// One city's links and their statuses, never changed once published.
struct TflowTables {
  std::shared_ptr<const TrafficIndex> index;
  std::vector<uint8_t> status;  // one a link, 0 to 4
};

// The published snapshot. A short lock guards only the pointer's copy and
// swap; the tables themselves are read without it. A plain lock rather than
// std::atomic<std::shared_ptr>, whose lock word the thread checker cannot
// see, so every run under it would report the swap as a race.
class TflowTablesSlot {
 public:
  std::shared_ptr<const TflowTables> load() const {
    std::lock_guard<std::mutex> hold(lock_);
    return tables_;
  }
  void store(std::shared_ptr<const TflowTables> next) {
    std::shared_ptr<const TflowTables> old;
    {
      std::lock_guard<std::mutex> hold(lock_);
      old.swap(tables_);
      tables_ = std::move(next);
    }
    // The old snapshot, if this was its last holder, is freed outside the lock.
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const TflowTables> tables_;
};

struct TflowState {
  BusPluginHost host;
  std::string dataFolder;  // the user folder and "Tflow\"
  char city[kTrafficCityChars + 1];
  char lastName[64];
  int32_t stability;
  TflowTablesSlot tables;
  TrafficDownload download;
  std::atomic<COLORREF> colours[kTflowColours];
  std::atomic<int32_t> lineWidth;  // 0: from the map scale
  std::atomic<int32_t> lineTrans;
  std::atomic<int32_t> veilTrans;
  std::atomic<COLORREF> veilColour;
  std::atomic<int32_t> shown;
  // Figures for the tests and the log: links drawn by the last frame,
  // triplets applied by the last state.
  std::atomic<int32_t> linksDrawn;
  std::atomic<int32_t> tripletsApplied;
  // Link indexes left out because they do not fit the current map's box.
  std::atomic<int32_t> misfits;
  // The damaged index files told to the user, each once a run (the bus
  // manager's thread).
  std::vector<std::string> damageTold;
};

// The plug-in's state, or null before Init_Bus and after Close_Bus.
TflowState* Tflow_State();

// The slot handlers.
int32_t Tflow_CallBusFunc(int32_t code, ServiceQueryFn service);
int32_t Tflow_Init();
int32_t Tflow_Close();
int32_t Tflow_OnRoavelThread(int32_t elapsedMs);
int32_t Tflow_OnDrawLayer(int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale);
int32_t Tflow_OnDrawButton(OprtButton* button, const char* name);
int32_t Tflow_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name);
int32_t Tflow_OnButtonStart(int32_t id, intptr_t a, const char* name, OprtButton* button);

// Reads "Tflow.cfg" text (its first line is the header) into the settings.
void TrafficCfg_Parse(TflowState* state, const std::string& text);
// The line width in pixels for a map scale.
int32_t Traffic_LineWidth(int32_t configured, double scale);
// Loads the city's links and applies its traffic state (the bus manager's
// thread); false when the city code is not valid, has no index or its index
// does not fit the current map (TrafficIndex_FitsBox: counted in misfits).
bool TrafficLinks_Load(TflowState* state, const char* city);
// Applies the city's ".com" to the current links: 1, or 0 without links or file.
int32_t TrafficStatus_Apply(TflowState* state);
