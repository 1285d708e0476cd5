/*
 * Turns map models into packages and brings one of their region maps to the state a search needs.
 * A test builds features, wraps their map with PackageOf, may overwrite bytes of a table through
 * PatchedPackage, and hands the result to SearchWorld. Both constructors open the map, activate it
 * and then mark the catalogue ready. View depends on that opened handle, and the view it makes is
 * bound by address to variables the world owns, so the world has to outlive any use of the view.
 */
#include "tests/core/search/search_test_support.h"

#include <atomic>
#include <cstring>

#include "core/map/map_table.h"
#include "core/view/view_frame.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/lib/text_codes.h"

namespace searchtest {

std::string Gbk(const std::u16string& text) { return tools::GbkOf(text); }

std::string PinyinTableFile() {
  static const char kReadings[] =
      "U+5317\tkMandarin\tběi\n"
      "U+4EAC\tkMandarin\tjīng\n"
      "U+4E2D\tkMandarin\tzhōng\n"
      "U+5C71\tkMandarin\tshān\n"
      "U+8DEF\tkMandarin\tlù\n"
      "U+91CD\tkMandarin\tzhòng\n"
      "U+91CD\tkXHC1983\t0149.100:chóng 1502.040:zhòng\n"
      "U+957F\tkMandarin\tcháng\n"
      "U+957F\tkXHC1983\t0112.010:cháng 1452.010:zhǎng\n"
      "U+4EBA\tkMandarin\trén\n"
      "U+6C11\tkMandarin\tmín\n"
      "U+5927\tkMandarin\tdà\n"
      "U+9053\tkMandarin\tdào\n"
      "U+8857\tkMandarin\tjiē\n"
      "U+897F\tkMandarin\txī\n"
      "U+4E1C\tkMandarin\tdōng\n"
      "U+5357\tkMandarin\tnán\n";
  // Built on the first call and kept, so later calls copy the finished bytes without parsing the
  // readings again.
  static const std::string table = tools::PinyinTableBytes(tools::ParseUnihanReadings(kReadings));
  return table;
}

tools::MapFeature Feature(uint32_t id, std::string name, std::vector<tools::MapPoint> points,
                          std::array<uint8_t, 3> category) {
  tools::MapFeature f;
  f.id = id;
  f.name = std::move(name);
  f.points = std::move(points);
  f.category = category;
  return f;
}

std::vector<tools::MapPoint> Square(float x, float y, float side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

tools::MapPackage PackageOf(tools::RegionMap map, const std::string& style,
                            std::vector<std::pair<std::string, std::string>> members) {
  tools::MapPackage p;
  // The style name is read here, before the next statement moves the map away.
  if (!style.empty()) p.styles.emplace_back(map.styleName, style);
  // The overview map comes first, so the caller's map has index 1, which is the index to give
  // PatchedPackage for it.
  p.maps = {maptest::OverviewMap(), std::move(map)};
  p.members = std::move(members);
  return p;
}

SearchRequest Request(MapHandle map, SearchResultFn callback, void* user) {
  SearchRequest r;
  std::memset(&r, 0, sizeof r);
  r.callback = callback;
  r.map = map;
  r.user = user;
  return r;
}

std::string I32(int32_t v) {
  tools::ByteWriter w;
  w.I32(v);
  return w.bytes();
}

std::string PatchedPackage(const tools::MapPackage& package, size_t mapIndex, int table, size_t at,
                           const std::string& bytes) {
  const tools::RegionMap& m = package.maps.at(mapIndex);
  std::string member = tools::MapMemberBytes(m, package.packed());
  // The offset of a table is stored as four little-endian bytes at 8 * table, so table 2 is read
  // from bytes 16 to 19. The casts to uint8_t keep a byte of 0x80 or more from being sign-extended
  // into the higher ones.
  const auto offset = static_cast<size_t>(static_cast<uint8_t>(member[8 * table]) |
                                          static_cast<uint8_t>(member[8 * table + 1]) << 8 |
                                          static_cast<uint8_t>(member[8 * table + 2]) << 16 |
                                          static_cast<uint8_t>(member[8 * table + 3]) << 24);
  // Replaces as many bytes as it writes, so the offsets of later tables stay right; the patch must
  // end within the member.
  member.replace(offset + at, bytes.size(), bytes);
  return tools::MapPackageBytes(package, {{m.name + ".mhw", member}});
}

struct SearchWorld::Vars {
  float lon = 0, lat = 0, heightOut = 0, widthDegrees = 0;
  float cx = 0, cy = 0, heightMetres = 0, widthUnits = 0;
  int32_t coordMode = kCoordMapUnits, anchorX = 200, anchorY = 150, redraw = 1;
  float sinRot = 0, cosRot = 1, angle = 0, base = 0;
};

SearchWorld::SearchWorld(const tools::MapPackage& package, const std::string& mapName)
    : fixture_(package), vars_(std::make_unique<Vars>()) {
  Start(mapName);
}

SearchWorld::SearchWorld(const std::string& packageBytes, const std::vector<tools::RegionMap>& maps,
                         const std::string& mapName)
    : fixture_(packageBytes, maps), vars_(std::make_unique<Vars>()) {
  Start(mapName);
}

void SearchWorld::Start(const std::string& mapName) {
  handle_ = fixture_.Open(mapName);
  if (handle_) MapEngine_ActivateMap(engine(), handle_);
  std::atomic_ref<int32_t>(engine()->catalog->ready).store(1);
}

SearchWorld::~SearchWorld() {
  // Runs before the members are destroyed, while the engine and the bound variables still exist.
  if (view_) MapView_Dispose(view_);
}

MapView* SearchWorld::View(const std::string& styleBlock, float cx, float cy, double scale) {
  if (!view_) {
    view_ = MapView_Create(engine(), 400, 300, kViewMargin, kViewMargin);
    if (!view_) return nullptr;
    view_->mapCell = handle_;
    Vars& v = *vars_;
    MapView_BindParams(view_, &v.lon, &v.lat, &v.heightOut, &v.widthDegrees, &v.cx, &v.cy,
                       &v.heightMetres, &v.widthUnits, &v.coordMode, &v.anchorX, &v.anchorY,
                       &v.redraw, &v.sinRot, &v.cosRot, &v.angle, &v.base);
  }
  // A block shorter than the view's leaves the rest of the style bytes as they were.
  std::memcpy(view_->styleBlock, styleBlock.data(),
              std::min(styleBlock.size(), static_cast<size_t>(kStyleBlockBytes)));
  Vars& v = *vars_;
  v.cx = cx;
  v.cy = cy;
  // The width covers the buffer with its margin: at scale 2 a buffer of 480 pixels spans 960 map
  // units.
  v.widthUnits = static_cast<float>(scale * view_->requested.bufferWidth);
  RECT client;
  MapView_SetupFrame(&client, view_, 0, 0, view_->requested.viewWidth, view_->requested.viewHeight);
  view_->applied = view_->requested;
  return view_;
}

}  // namespace searchtest
