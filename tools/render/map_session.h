// A map on screen, driven the way the shell drives the core: the base API
// record of the core, the engine started on a data folder (slot 31 data
// directory, the back-buffer size in the DrawState, slot 32 start, the
// map-event function and slot 77 code page, the label fonts), the region
// maps of the package opened through the engine's map table, and one map
// view bound to variables of the session. A frame is drawn by the view's
// render thread, committed and presented to the view's screen surface,
// which the session saves as PNG.
//
// What the base API has no slot for yet (the catalogue of region maps, map
// opening, the view and its variables, the render request) is called in
// the core's static library; the core is linked in, so one session lives in
// a process at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/map/map_engine.h"

struct BaseApiRecord;
struct MapView;

namespace render {

struct SessionOptions {
  std::string dataFolder;  // host folder holding ROAVEL_MAP_A_2.PKG
  int32_t width = 800;     // the view (and back-buffer) size in pixels
  int32_t height = 480;
  // The map code page; 0 picks 936, or 1252 when the package carries its
  // own "MapCodePage.T" (a single-byte page).
  int32_t codePage = 0;
  // Host folder with the TrueType map font "map.ft" and its fallback
  // "map.fta" as the shell keeps them; empty: the data folder's when it has
  // them, else Debian's DejaVu Sans with WenQuanYi Micro Hei as fallback.
  std::string fontFolder;
  // False: no map font (a session that searches and draws nothing).
  bool fonts = true;
};

enum class CentreKind { kMapCentre, kLonLat, kMapUnits };

struct ViewSettings {
  CentreKind centre = CentreKind::kMapCentre;
  double x = 0, y = 0;        // longitude and latitude, or map units
  double widthMetres = 1500;  // across the window
  double rotationDegrees = 0; // the direction that points up, clockwise from north
  bool perspective = false;   // 3D: perspective with extruded buildings
  std::string map;            // region map name; empty: the one holding the centre
  int32_t styleNumber = 0;
};

// What one frame asks of the passes.
struct FrameSwitches {
  bool areas = true;
  bool roads = true;
  bool points = true;
};

struct RegionInfo {
  std::string name;
  float box[4];  // map units: min x, min y, max x, max y
  bool overview;
};

class MapSession {
 public:
  // Starts the core on the options; throws std::runtime_error with a
  // message for people when the package or a font cannot be used.
  explicit MapSession(const SessionOptions& options);
  ~MapSession();
  MapSession(const MapSession&) = delete;
  MapSession& operator=(const MapSession&) = delete;

  // The catalogue of the package (region maps, then the overview map).
  const std::vector<RegionInfo>& Regions() const { return regions_; }
  // The region map whose own cell holds a point in map units, as the
  // navigator looks it up: among the maps whose catalogue box holds it (the
  // first on a shared edge), the first whose boundary polygon holds it, a
  // map without a boundary by its box alone; null when none holds it.
  // (Packages whose boxes were the union of their features' boxes overlap:
  // the boundary tells them apart.)
  const RegionInfo* RegionAt(float x, float y);
  int32_t CodePage() const { return codePage_; }

  // Opens the map the settings name (or the one holding its centre) with the
  // region maps the view covers and the overview map (the maps of an
  // earlier view are closed), and points a new view at it. Throws
  // std::runtime_error when no map fits or the map does not open.
  void SetView(const ViewSettings& settings);
  // Opens the region maps whose cells lie within `reach` map units of
  // (x, y), nearest first, at most as many as a frame draws, so that frames
  // there show them; closes those opened so for an earlier view that lie
  // beyond, except the view's map and the maps in `keep`.
  // Returns how many it opened.
  int32_t OpenCovering(float x, float y, float reach, const std::vector<MapHandle>& keep = {});
  // The reach around its centre that a view `widthMetres` wide of this
  // session's size covers (map units of `map`).
  float Reach(MapHandle map, double widthMetres, bool perspective) const;
  // One frame by the render thread (the region maps around the view's
  // centre opened first), committed and presented; false when the
  // request was refused or the thread could not draw the frame (no usable
  // scale, rotation or map extent: the presented picture is not a map).
  bool Render(const FrameSwitches& switches = {});
  // The same frame drawn into the back buffer by the calling thread, as
  // the render thread draws it, without commit or present (for timing);
  // false when the frame geometry cannot be set up.
  bool DrawHere(const FrameSwitches& switches = {});
  // The presented frame (view size, RGB565 rows top-down).
  std::vector<uint16_t> Pixels() const;
  // FNV-1a 64 of Pixels().
  uint64_t FrameHash() const;
  // Writes the presented frame as PNG; false when it cannot be written.
  bool SavePng(const std::string& hostPath) const;

  // The map the view shows, its centre in map units and the scale of the
  // last frame (map units per pixel).
  const std::string& MapName() const { return mapName_; }
  float CentreX() const { return vars_.cx; }
  float CentreY() const { return vars_.cy; }
  double Scale() const;

  MapEngine* Engine() const { return engine_; }
  MapView* View() const { return view_; }
  // Opens a map of the catalogue through the engine's map table (or gives
  // the one open already); throws std::runtime_error when it does not open.
  MapHandle OpenMap(const std::string& name) { return Open(name); }

 private:
  // The view's window, sized to the view, made and destroyed on the
  // session's thread.
  class ViewWindow;
  struct Vars {
    float lon = 0, lat = 0, heightOut = 0, widthDegrees = 0;
    float cx = 0, cy = 0, heightMetres = 0, widthUnits = 0;
    int32_t coordMode = 1, anchorX = 0, anchorY = 0, redraw = 1;
    float sinRot = 0, cosRot = 1, angle = 0, base = 0;
  };
  class FontFolder;

  void Close();
  void StartEngine(const SessionOptions& options);
  void OpenFonts(const SessionOptions& options);
  MapHandle Open(const std::string& name);
  const RegionInfo* ChooseRegion(const ViewSettings& settings, float* x, float* y);
  void OpenAround(const RegionInfo& region, float x, float y, float reach);
  float ReachOf(double unitsPerPixel, bool perspective) const;
  // The engine's slot holding the map of this name, null when it is not open.
  MapHandle OpenSlotOf(const std::string& name) const;
  void DropView();
  void MakeView(MapHandle map, int32_t styleNumber);
  void SetSwitches(const FrameSwitches& switches);
  void Aim(MapHandle map, const ViewSettings& settings, float x, float y);

  BaseApiRecord* record_ = nullptr;
  MapEngine* engine_ = nullptr;
  std::unique_ptr<FontFolder> fonts_;
  std::unique_ptr<ViewWindow> window_;
  kit::FontEngine* fontEngine_ = nullptr;
  std::vector<RegionInfo> regions_;
  int32_t codePage_ = 0;
  int32_t width_, height_;
  MapView* view_ = nullptr;
  std::string mapName_;
  Vars vars_;
  std::vector<std::string> covering_;  // maps OpenCovering opened, by name
};

// FNV-1a 64 over 16-bit pixels, low byte first.
uint64_t HashPixels(const std::vector<uint16_t>& pixels);

}  // namespace render
