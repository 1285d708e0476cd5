/*
 * Runs the map engine on a data folder without a visible screen and turns views of its maps into
 * frames that can be read as pixels, hashed or saved. The constructor mounts the folder, loads the
 * core, fills the engine's map catalogue and makes fonts and a window. SetView then chooses the
 * map and centre, replaces the open maps and creates a view bound to the variables in vars_.
 * Render opens the neighbouring maps those variables now reach and requests a frame, while
 * DrawHere draws with the maps already open. Close takes everything down in dependency order.
 */
#include "tools/render/map_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/api/engine_setup.h"
#include "core/api/engine_slots.h"
#include "core/base_api.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/cross_map_state.h"
#include "core/route/map_at_point.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "kit/font_engine.h"
#include "kit/code_page.h"
#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace render {
namespace {

namespace fs = std::filesystem;

// Each device folder has two spellings: the wide one without a final separator is what gets
// mounted, the 8-bit one with it is put in front of file names.
constexpr char16_t kMapsMount[] = u"\\RoavelMaps";
constexpr char kMapsDir[] = "\\RoavelMaps\\";
constexpr char16_t kFontsMount[] = u"\\RoavelFonts";
constexpr char kFontsDir[] = "\\RoavelFonts\\";
constexpr char kMapFont[] = "map.ft";
constexpr char kCodePageMember[] = "MapCodePage.T";
constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kMicroHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int32_t kSingleByteDefault = 1252;
constexpr int32_t kLabelFontPixels = 16;
constexpr LONG kNormalWeight = 400;
constexpr double kPi = 3.14159265358979323846;
// The 3D view looks ahead: the centre sits low in the window.
constexpr double kPerspectiveAnchorY = 0.75;
// How much farther than the flat view's corners the perspective view sees.
constexpr double kPerspectiveReach = 4.0;

std::string PackagePath(const std::string& member) {
  return std::string(kMapsDir) + kit::kMapPackageName + "," + member;
}

bool HasMember(const std::string& member) {
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, PackagePath(member).c_str(), "rb");
  // The archive can open without holding the member, so a handle alone proves nothing; `current`
  // is negative when the member was not found.
  const bool found = a && a->current >= 0;
  kit::Pkg_Close(a);
  return found;
}

// The whole of a package member of at most `limit` bytes; false when it is
// absent, longer or cannot be read.
bool ReadMember(const std::string& member, std::string* bytes, size_t limit) {
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, PackagePath(member).c_str(), "rb");
  // The size is compared with the limit before any memory is taken, so an oversized entry in the
  // package's index costs no allocation. Further down, a read that comes back short counts as a
  // failure too.
  bool ok = a && a->current >= 0 && a->entries[a->current].size <= limit;
  if (ok) {
    const int32_t size = static_cast<int32_t>(a->entries[a->current].size);
    bytes->assign(static_cast<size_t>(size), '\0');
    ok = kit::Pkg_Read(a, nullptr, -1, bytes->data(), size) == size;
  }
  kit::Pkg_Close(a);
  return ok;
}

// The catalogue in the package's "GisBase" member, one record per map.
std::vector<GisBase> ReadCatalogue() {
  std::string bytes;
  // The limit keeps the record count within kCatalogEntries; StartEngine later copies record i
  // into the engine's catalogue entry i without a check of its own.
  if (!ReadMember("GisBase", &bytes, kCatalogEntries * sizeof(GisBase)))
    throw std::runtime_error(std::string("no readable map package ") + kit::kMapPackageName +
                             " with its catalogue GisBase in the data folder");
  // The division drops an incomplete record at the end, and the copy below moves whole records
  // only.
  std::vector<GisBase> records(bytes.size() / sizeof(GisBase));
  if (records.empty()) throw std::runtime_error("the map package's catalogue GisBase is empty");
  std::memcpy(records.data(), bytes.data(), records.size() * sizeof(GisBase));
  return records;
}

void CopyText(char* field, size_t size, const std::string& text) {
  // Clearing first and copying at most size - 1 bytes leaves the field ending in a zero: "abcde"
  // in a field of 4 becomes "abc". The size must be at least 1, or the subtraction wraps around.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

intptr_t OnMapEvent(CallbackPair*, int32_t, int32_t, intptr_t) { return 0; }

float Radians(double degrees) { return static_cast<float>(degrees * kPi / 180.0); }

// A box is least x, least y, greatest x, greatest y. Its edges belong to it, so a point on the
// border of two adjoining boxes is inside both; RegionAt has to settle such cases.
bool Inside(const float* box, float x, float y) {
  return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

bool Overlap(const float* a, const float* b) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

}  // namespace

// The folder the map font is opened from: one the caller names, the data
// folder when it holds "map.ft", or a scratch folder with links to Debian's
// fonts, removed with the object.
class MapSession::FontFolder {
 public:
  FontFolder(const std::string& asked, const std::string& dataFolder) {
    if (!asked.empty()) {
      Platform_Mount(kFontsMount, fs::absolute(asked).c_str());
      device_ = kFontsDir;
    } else if (fs::exists(fs::path(dataFolder) / kMapFont)) {
      // The session's constructor has mounted the data folder before the fonts are opened, so no
      // second mount is needed here.
      device_ = kMapsDir;
    } else {
      MakeScratch();
    }
  }
  ~FontFolder() {
    // The error code form keeps a failed removal from throwing out of the destructor. remove_all
    // deletes the links in the scratch folder, not the fonts they point to.
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }
  FontFolder(const FontFolder&) = delete;
  FontFolder& operator=(const FontFolder&) = delete;

  std::string MapFont() const { return device_ + kMapFont; }

 private:
  void MakeScratch() {
    if (!fs::exists(kDejaVuSans))
      throw std::runtime_error(std::string("no map font: ") + kDejaVuSans +
                               " is missing (Debian package fonts-dejavu-core)");
    std::string pattern = (fs::temp_directory_path() / "roavel_fonts_XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters, so afterwards `pattern` holds the
    // real folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch font folder");
    scratch_ = pattern;
    fs::create_symlink(kDejaVuSans, scratch_ / kMapFont);
    // The fallback face of the font engine is the font's path and "a".
    if (fs::exists(kMicroHei)) fs::create_symlink(kMicroHei, scratch_ / (std::string(kMapFont) + "a"));
    Platform_Mount(kFontsMount, scratch_.c_str());
    device_ = kFontsDir;
  }

  std::string device_;
  fs::path scratch_;
};

class MapSession::ViewWindow {
 public:
  ViewWindow(int32_t width, int32_t height) {
    // The static local registers the window class once per process, so later sessions reuse the
    // same atom.
    static const ATOM kClass = [] {
      WNDCLASSW c{};
      c.lpfnWndProc = DefWindowProcW;
      c.lpszClassName = u"RoavelRenderView";
      return RegisterClassW(&c);
    }();
    handle_ = CreateWindowExW(0, MAKEINTATOM(kClass), u"", WS_POPUP, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
    if (!handle_) throw std::runtime_error("the view's window cannot be made");
  }
  ~ViewWindow() { DestroyWindow(handle_); }
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;
  HWND get() const { return handle_; }

 private:
  HWND handle_;
};

MapSession::MapSession(const SessionOptions& options)
    : width_(options.width), height_(options.height) {
  // The core's record is shared by the whole process, so a second session at the same time is
  // refused before anything is mounted or loaded.
  if (BaseApi_Record()) throw std::runtime_error("a core session is running already");
  if (!fs::is_directory(options.dataFolder))
    throw std::runtime_error("no data folder " + options.dataFolder);
  // The mount has to precede StartEngine, which reads the catalogue through the device path.
  Platform_Mount(kMapsMount, fs::absolute(options.dataFolder).c_str());
  record_ = BaseApi_Load();
  engine_ = record_->engine;
  // C++ does not run the destructor of an object whose constructor throws, so whatever was started
  // is closed here before the exception goes on.
  try {
    StartEngine(options);
    if (options.fonts) OpenFonts(options);
    window_ = std::make_unique<ViewWindow>(width_, height_);
  } catch (...) {
    Close();
    throw;
  }
}

MapSession::~MapSession() { Close(); }

// The order matters. The view goes before the window and engine it was registered with, and the
// engine closes while its font is still open. The engine's pointer to the font is then cleared
// before the font itself is closed, and the font folder, perhaps a scratch one, is removed after
// that. BaseApi_Exit comes last because the steps above still use the record and the engine.
void MapSession::Close() {
  DropView();
  window_.reset();
  if (engine_) record_->api->MapEngine_Close(engine_);
  if (engine_ && engine_->draw) engine_->draw->fontEngine = nullptr;
  kit::Font_Close(fontEngine_);
  fontEngine_ = nullptr;
  fonts_.reset();
  if (record_) BaseApi_Exit();
  record_ = nullptr;
  engine_ = nullptr;
}

void MapSession::StartEngine(const SessionOptions& options) {
  const BaseApiTable* api = record_->api;
  if (width_ < 1 || height_ < 1 || width_ > 4096 || height_ > 4096)
    throw std::runtime_error("the view size must be 1 to 4096 pixels each way");
  std::vector<GisBase> catalogue = ReadCatalogue();
  const bool ownTable = HasMember(kCodePageMember);
  // A code page given by the caller wins. Otherwise a package with its own table is read as 1252
  // and one without it as GBK.
  codePage_ = options.codePage ? options.codePage
              : ownTable       ? kSingleByteDefault
                               : kit::kCodePageGbk;

  api->MapEngine_SetDataDir(engine_, kMapsDir);  // slot 31
  DrawState* draw = engine_->draw;
  draw->backWidth = width_;
  draw->backHeight = height_;
  api->MapEngine_Start(engine_);  // slot 32: clears the callbacks
  // The event callback is installed after the start, which would have cleared it.
  draw->mapEventFn = OnMapEvent;
  draw->mapEventPair = {5004, this};
  if (ownTable) CopyText(draw->codePagePath2, sizeof draw->codePagePath2, PackagePath(kCodePageMember));
  api->Api_SetCodePage(engine_, codePage_, 0);  // slot 77

  MapCatalog* catalog = engine_->catalog;
  CopyText(catalog->mapDir, sizeof catalog->mapDir, kMapsDir);
  CopyText(catalog->installDir, sizeof catalog->installDir, kMapsDir);
  const std::string_view base(draw->baseMapName, strnlen(draw->baseMapName, sizeof draw->baseMapName));
  for (size_t i = 0; i < catalogue.size(); ++i) {
    RegionEntry& e = catalog->entries[i];
    const GisBase& g = catalogue[i];
    const std::string name(FieldText(g.name, sizeof g.name));
    if (name.empty())
      throw std::runtime_error("record " + std::to_string(i) +
                               " of the map package's catalogue GisBase names no map");
    CopyText(e.name, sizeof e.name, name);
    e.extent = g.extent;
    std::memcpy(e.box, g.box, sizeof e.box);
    // The map whose name equals the engine's base map name is the overview; the others count as
    // region maps.
    RegionInfo info{name, {}, name == base};
    std::memcpy(info.box, g.box, sizeof info.box);
    // regions_ is filled in step with the catalogue, so index i means the same map in both.
    // RegionAt depends on this when it passes its own index to Boundary_Load.
    regions_.push_back(info);
  }
  catalog->firstKindCount = static_cast<int32_t>(catalogue.size());
  catalog->currentIndex = -1;
  // The ready flag is stored last and atomically, so a thread that reads 1 from it in the same way
  // also finds the entries filled in.
  std::atomic_ref<int32_t>(catalog->ready).store(1);
}

void MapSession::OpenFonts(const SessionOptions& options) {
  fonts_ = std::make_unique<FontFolder>(options.fontFolder, options.dataFolder);
  const std::string path = fonts_->MapFont();
  fontEngine_ = kit::Font_Open(path.c_str());
  if (!fontEngine_ || !fontEngine_->face || !fontEngine_->face->face)
    throw std::runtime_error("the map font " + path + " does not open");
  DrawState* draw = engine_->draw;
  draw->fontEngine = fontEngine_;
  LOGFONTW font{};
  font.lfHeight = kLabelFontPixels;
  font.lfWeight = kNormalWeight;
  const std::u16string face = u"DejaVu Sans";
  // The struct was zeroed, so the 11 characters copied here are followed by the zero that ends the
  // face name.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  draw->labelFont = font;
  draw->secondFont = font;
}

MapHandle MapSession::Open(const std::string& name) {
  MapHandle h = MapEngine_OpenMap(engine_, 0, name.c_str(), "sa", 0);
  if (!h || !*h) throw std::runtime_error("map " + name + " does not open");
  return h;
}

const RegionInfo* MapSession::ChooseRegion(const ViewSettings& settings, float* x, float* y) {
  // With no map named, the first region map serves as a starting point, and the overview is passed
  // over. A named map may be the overview, and it is returned even when the centre lies outside
  // it. Without a name, a given position decides through RegionAt and the starting map merely
  // supplies the projection.
  const RegionInfo* chosen = nullptr;
  for (const RegionInfo& r : regions_)
    if (settings.map.empty() ? !r.overview && !chosen : r.name == settings.map) chosen = &r;
  if (!chosen) throw std::runtime_error(settings.map.empty() ? "the package has no region map"
                                                         : "no map " + settings.map + " in the package");
  if (settings.centre == CentreKind::kMapCentre) {
    *x = (chosen->box[0] + chosen->box[2]) / 2;
    *y = (chosen->box[1] + chosen->box[3]) / 2;
    return chosen;
  }
  if (settings.centre == CentreKind::kMapUnits) {
    *x = static_cast<float>(settings.x);
    *y = static_cast<float>(settings.y);
  } else {
    // Every map of a package shares its projection: convert with the first.
    MapHandle h = Open(chosen->name);
    kit::PointF p{};
    if (!record_->api->Map_LonLatToMap(h, &p.x, &p.y, static_cast<float>(settings.x),
                                       static_cast<float>(settings.y)))  // slot 40
      throw std::runtime_error("the position cannot be converted to map units");
    *x = p.x;
    *y = p.y;
  }
  if (!settings.map.empty()) return chosen;
  if (const RegionInfo* r = RegionAt(*x, *y)) return r;
  throw std::runtime_error("no region map holds the centre");
}

const RegionInfo* MapSession::RegionAt(float x, float y) {
  // Boxes of neighbouring maps can overlap, so a box hit is just a candidate. It is kept as the
  // answer for a point that lies in no boundary polygon; null means that no region box holds the
  // point.
  const RegionInfo* first = nullptr;
  CrossMapState* s = engine_->crossMap;
  for (size_t i = 0; i < regions_.size(); ++i) {
    const RegionInfo& r = regions_[i];
    if (r.overview || !Inside(r.box, x, y)) continue;
    if (!first) first = &r;
    // The map's boundary (its cell), read into the engine's boundary cache.
    const int32_t index = static_cast<int32_t>(i);
    // The cache holds one map's boundary, so it is loaded again when it belongs to another map. If
    // no polygons can be had, the box hit is accepted as it is.
    if (!s || (s->boundaryMap != index && !Boundary_Load(engine_, index)) || s->boundaryMap != index ||
        s->polygonCount <= 0)
      return &r;
    for (int32_t p = 0; p < s->polygonCount; ++p)
      if (Boundary_Holds(s->boundary, p, x, y)) return &r;
  }
  return first;
}

// The maps of an earlier view are closed (slot 17). Then the view's map
// first (it takes the first road slot), the region maps the view covers
// (the frame draws them too), and the overview map that draws the
// surroundings.
void MapSession::OpenAround(const RegionInfo& region, float x, float y, float reach) {
  // Releasing the slots is possible because SetView has already destroyed the view that used them.
  // It also invalidates handles taken earlier, and covering_ is emptied since its names no longer
  // stand for open maps.
  for (int i = 0; i < kMapSlots; ++i)
    if (engine_->maps[i]) record_->api->MapEngine_ReleaseMap(engine_, &engine_->maps[i]);
  covering_.clear();
  Open(region.name);
  OpenCovering(x, y, reach);
  for (const RegionInfo& r : regions_)
    if (r.overview) Open(r.name);
}

MapHandle MapSession::OpenSlotOf(const std::string& name) const {
  for (int i = 0; i < kMapSlots; ++i) {
    const MapContext* m = MapHandle_Context(&engine_->maps[i]);
    if (m && MapContext_Name(m) == name) return &engine_->maps[i];
  }
  return nullptr;
}

// Brings the open region maps in line with a square around the centre and returns how many were
// newly opened. covering_ lists the maps opened here, and those are the ones this method may close
// again; a map that was already open is left out of the list.
int32_t MapSession::OpenCovering(float x, float y, float reach, const std::vector<MapHandle>& keep) {
  const float around[4] = {x - reach, y - reach, x + reach, y + reach};
  // The region maps the view meets, nearest first; a frame draws at most
  // kFrameMapsMax maps, the view's own among them.
  std::vector<std::pair<double, const RegionInfo*>> meeting;
  for (const RegionInfo& r : regions_)
    if (!r.overview && Overlap(r.box, around)) {
      // The distance to the box along one axis, 0 within it. For a box from 100 to 200, a centre
      // at 250 gives 50 and one at 150 gives 0.
      const double dx = std::max({r.box[0] - x, 0.0f, x - r.box[2]});
      const double dy = std::max({r.box[1] - y, 0.0f, y - r.box[3]});
      meeting.push_back({std::hypot(dx, dy), &r});
    }
  // Maps at equal distance keep their catalogue order, so the cut below picks the same ones each
  // time.
  std::stable_sort(meeting.begin(), meeting.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (meeting.size() > static_cast<size_t>(kFrameMapsMax)) meeting.resize(kFrameMapsMax);
  auto wanted = [&](const std::string& name) {
    return std::any_of(meeting.begin(), meeting.end(), [&](const auto& m) { return m.second->name == name; });
  };
  // Those opened for an earlier view that it no longer meets are closed,
  // unless the caller keeps them (the navigator's own maps).
  auto kept = [&](MapHandle h) {
    // Contexts are compared, not handles, because two handles may lead to the same map.
    const MapContext* m = MapHandle_Context(h);
    if (view_ && MapHandle_Context(view_->mapCell) == m) return true;
    return std::any_of(keep.begin(), keep.end(), [&](MapHandle k) { return MapHandle_Context(k) == m; });
  };
  for (auto it = covering_.begin(); it != covering_.end();) {
    // A map still wanted is not looked up. For an unwanted one, a null slot means it was closed
    // elsewhere, and then just its name is dropped.
    MapHandle h = wanted(*it) ? nullptr : OpenSlotOf(*it);
    if (wanted(*it) || (h && kept(h))) {
      ++it;
      continue;
    }
    if (h) record_->api->MapEngine_ReleaseMap(engine_, h);  // slot 17
    it = covering_.erase(it);
  }
  int32_t opened = 0;
  for (const auto& [distance, r] : meeting) {
    if (OpenSlotOf(r->name)) continue;
    Open(r->name);
    covering_.push_back(r->name);
    ++opened;
  }
  return opened;
}

void MapSession::DropView() {
  if (view_) record_->api->MapView_Destroy(view_);  // slot 16
  view_ = nullptr;
}

void MapSession::MakeView(MapHandle map, int32_t styleNumber) {
  view_ = MapView_Register(engine_, map, window_->get(), styleNumber, nullptr);
  if (!view_) throw std::runtime_error("the map view cannot be made");
  Vars& v = vars_;
  // The view receives the addresses of these variables, so vars_ must outlive it, and later
  // changes to them steer the view without a new call.
  MapView_BindParams(view_, &v.lon, &v.lat, &v.heightOut, &v.widthDegrees, &v.cx, &v.cy,
                     &v.heightMetres, &v.widthUnits, &v.coordMode, &v.anchorX, &v.anchorY,
                     &v.redraw, &v.sinRot, &v.cosRot, &v.angle, &v.base);
}

void MapSession::Aim(MapHandle map, const ViewSettings& settings, float x, float y) {
  ViewParams& r = view_->requested;
  r.perspective = settings.perspective ? 1 : 0;
  Vars& v = vars_;
  v.coordMode = kCoordMapUnits;
  v.cx = x;
  v.cy = y;
  // The width variable spans the drawing rectangle: the window and its
  // margins outside perspective, the window alone in it.
  const float units = record_->api->Geo_MetresToMapUnits(map, static_cast<float>(settings.widthMetres));
  const int32_t drawWidth = settings.perspective ? width_ : width_ + kViewMargin;
  // Scaling by the drawing width keeps the asked width across the window itself: units per pixel
  // stay at `units` divided by the window's width in both modes.
  v.widthUnits = units * static_cast<float>(drawWidth) / static_cast<float>(width_);
  // The setting counts clockwise and the view's angle the other way, hence the minus sign: 90
  // degrees gives a sine of -1. Angle, sine and cosine are bound separately and have to be changed
  // together.
  const float angle = -Radians(settings.rotationDegrees);
  v.angle = angle;
  v.sinRot = std::sin(angle);
  v.cosRot = std::cos(angle);
  v.anchorX = width_ / 2;
  // At a height of 480 the centre sits on row 360 in perspective and on row 240 in the flat view.
  v.anchorY = settings.perspective ? static_cast<int32_t>(height_ * kPerspectiveAnchorY) : height_ / 2;
}

float MapSession::ReachOf(double unitsPerPixel, bool perspective) const {
  // The diagonal of the drawing rectangle (the window and its margins)
  // reaches every corner whatever the rotation and the anchor's place; the
  // perspective view sees farther.
  const double diagonal = std::hypot(width_ + kViewMargin, height_ + kViewMargin) * unitsPerPixel;
  // The result is half the side of the square that OpenCovering tests. A diagonal of 1000 pixels
  // at 2 units per pixel gives 2000 units, or 8000 in perspective.
  return static_cast<float>(diagonal * (perspective ? kPerspectiveReach : 1.0));
}

float MapSession::Reach(MapHandle map, double widthMetres, bool perspective) const {
  const float units = record_->api->Geo_MetresToMapUnits(map, static_cast<float>(widthMetres));
  return ReachOf(units / static_cast<double>(width_), perspective);
}

void MapSession::SetView(const ViewSettings& settings) {
  // Written as a negated comparison so that NaN is refused along with zero and negative widths;
  // isfinite then catches infinity.
  if (!(settings.widthMetres > 0) || !std::isfinite(settings.widthMetres))
    throw std::runtime_error("the view width must be a positive number of metres");
  DropView();
  float x = 0, y = 0;
  const RegionInfo* region = ChooseRegion(settings, &x, &y);
  OpenAround(*region, x, y, Reach(Open(region->name), settings.widthMetres, settings.perspective));
  // OpenAround released the handle that was used to work out the reach, so the map's handle is
  // fetched afresh for the view.
  MapHandle map = Open(region->name);
  mapName_ = region->name;
  MakeView(map, settings.styleNumber);
  Aim(map, settings, x, y);
}

void MapSession::SetSwitches(const FrameSwitches& switches) {
  view_->drawAreas = switches.areas ? 1 : 0;
  view_->drawRoads = switches.roads ? 1 : 0;
  view_->drawPoints = switches.points ? 1 : 0;
}

bool MapSession::Render(const FrameSwitches& switches) {
  if (!view_) return false;
  // The view may have moved since it was set (panned, zoomed in a window).
  const bool perspective = view_->requested.perspective != 0;
  // This must match the drawing width used in Aim, because dividing by it turns the bound width
  // back into units per pixel.
  const int32_t drawWidth = perspective ? width_ : width_ + kViewMargin;
  OpenCovering(vars_.cx, vars_.cy, ReachOf(vars_.widthUnits / drawWidth, perspective));
  SetSwitches(switches);
  std::atomic_ref<int32_t>(vars_.redraw).store(1);
  // A refused request would leave the result of an earlier frame standing. The frame therefore
  // counts only if the request number has changed and the last frame was drawn.
  const int32_t before = std::atomic_ref<int32_t>(view_->render.requestId).load();
  NavMap_Draw(view_, nullptr, nullptr, nullptr);  // the body of slot 22
  return std::atomic_ref<int32_t>(view_->render.requestId).load() != before &&
         MapView_LastFrameDrawn(view_) == 1;
}

bool MapSession::DrawHere(const FrameSwitches& switches) {
  if (!view_) return false;
  SetSwitches(switches);
  MapView_RaiseDrawLevel(view_, 1);
  const RECT client = MapView_ClientRect(view_);
  // Renders by a direct call instead of a request, and does not look for newly reached maps as
  // Render does.
  return MapView_RenderFrame(view_, 1, client.left, client.top, client.right, client.bottom) == 1;
}

std::vector<uint16_t> MapSession::Pixels() const {
  std::vector<uint16_t> out;
  if (!view_) return out;
  const BITMAP& bm = view_->screen.section.dsBm;
  const auto* bits = static_cast<const uint8_t*>(bm.bmBits);
  out.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  // Rows are copied one by one because a bitmap row can be longer than its pixels: 801 pixels of 2
  // bytes take 1602 bytes, padded to 1604.
  for (LONG y = 0; y < bm.bmHeight; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * bm.bmWidth], bits + static_cast<size_t>(y) * bm.bmWidthBytes,
                static_cast<size_t>(bm.bmWidth) * 2);
  return out;
}

uint64_t MapSession::FrameHash() const { return HashPixels(Pixels()); }

bool MapSession::SavePng(const std::string& hostPath) const {
  return view_ && Platform_SavePng(view_->screenDC, hostPath.c_str());
}

double MapSession::Scale() const { return view_ ? view_->applied.scale : 0.0; }

uint64_t HashPixels(const std::vector<uint16_t>& pixels) {
  // This is the 64-bit FNV-1a hash. The low byte of a pixel goes in first, 0x34 before 0x12 for
  // 0x1234, so the result does not depend on the host's byte order. An empty frame gives the
  // starting value.
  uint64_t h = 14695981039346656037ull;
  for (uint16_t p : pixels)
    for (int shift : {0, 8}) {
      h ^= static_cast<uint8_t>(p >> shift);
      h *= 1099511628211ull;
    }
  return h;
}

}  // namespace render
