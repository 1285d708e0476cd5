// A whole map package with one member damaged, opened and drawn by a fresh
// engine for every input, the way the render command does it: the
// catalogue ("GisBase"), the projection ("GisJC", "GisJW"), the fast-map
// buffer ("FastMapPara"), the style block, its layer list and icon strips,
// and the region maps, their neighbour and the overview map, then one
// frame of a view on the render thread.
//
// Byte 0 picks the member (its entry, modulo the entry count). Byte 1 bit 0
// cuts the member to the length that bytes 2-3 give (modulo its size);
// otherwise each 3 bytes from byte 1 on are a 16-bit position in the member
// (modulo its size) and the byte to store there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/default_day_style.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/render/map_session.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;
using tools::MapPoint;
namespace al = tools::area_layer;
namespace pl = tools::point_layer;
namespace rl = tools::road_layer;

constexpr char kStyle[] = "DAY";

std::string Gbk(const char16_t* text) {
  char out[64] = {};
  const int n = WideCharToMultiByte(936, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return std::string(out, n > 0 ? n - 1 : 0);
}

std::vector<MapPoint> Box(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

// A town of every kind of feature, in a region map, its neighbour and the
// overview map.
tools::RegionMap Town(const std::string& name, float x0, bool overview) {
  tools::RegionMap m(name);
  m.overview = overview;
  m.styleName = kStyle;
  m.projection = {1.0, 0, 116.4, 0, 1, -2000, 4417000};
  m.box = {x0, 0, x0 + 4000, 4000};
  m.boxDegrees = {116.4f + x0 / 85000, 39.9f, 116.4f + (x0 + 4000) / 85000, 39.94f};
  const int tile = m.AddTile(m.box);
  uint32_t serial = 0;
  auto add = [&](int code, std::string label, std::vector<MapPoint> points, std::array<uint8_t, 3> c) {
    m.Add(overview ? 0 : tile, code, {tools::MakeObjId(code, ++serial), std::move(label), std::move(points), c});
  };
  add(LayerCode(FeatureKind::kArea, al::kCoverage), "", Box(x0, 0, 4000, 4000), {al::kCoverage, 0, 0});
  add(LayerCode(FeatureKind::kArea, al::kBuiltUp), "", Box(x0 + 500, 500, 3000, 3000), {al::kBuiltUp, 1, 0});
  add(LayerCode(FeatureKind::kArea, al::kWater), Gbk(u"玉带河"),
      {{x0 + 500, 1600}, {x0 + 3500, 1700}, {x0 + 3500, 1760}, {x0 + 500, 1680}, {x0 + 500, 1600}},
      {al::kWater, 1, 0});
  add(LayerCode(FeatureKind::kArea, al::kGreen), "Park", Box(x0 + 2300, 2100, 300, 220), {al::kGreen, 1, 0});
  for (int i = 0; i < 6; ++i) {
    const double h = 9.0 + 20 * i;
    add(LayerCode(FeatureKind::kArea, tools::BuildingLayer(h)), "",
        Box(x0 + 1850 + 90 * (i % 3), 2050 + 90 * (i / 3), 60, 50),
        tools::AreaAttributes(tools::BuildingLayer(h), 1, h));
  }
  add(LayerCode(FeatureKind::kRoad, rl::kPrimary), Gbk(u"长安街"),
      {{x0 + 200, 2000}, {x0 + 2000, 2010}, {x0 + 3800, 2030}}, tools::RoadAttributes(rl::kPrimary, 0, 60));
  add(LayerCode(FeatureKind::kRoad, rl::kResidential), "Guangming Lu",
      {{x0 + 2100, 400}, {x0 + 2110, 2000}, {x0 + 2120, 3600}},
      tools::RoadAttributes(rl::kResidential, tools::kRoadOneWay, 30));
  add(LayerCode(FeatureKind::kRoad, rl::kMotorway), "G4",
      {{x0 + 200, 1500}, {x0 + 2000, 1450}, {x0 + 3800, 1520}},
      tools::RoadAttributes(rl::kMotorway, tools::kRoadOneWay | tools::kRoadBridge, 120));
  add(LayerCode(FeatureKind::kPoint, pl::kFuel), Gbk(u"中石化加油站"), {{x0 + 2180, 1950}},
      tools::PointAttributes(pl::kFuel, 1));
  add(LayerCode(FeatureKind::kPoint, pl::kHospital), "Hospital (East)", {{x0 + 1950, 2300}},
      tools::PointAttributes(pl::kHospital, 1));
  add(LayerCode(FeatureKind::kPoint, pl::kTown), Gbk(u"玉河镇"), {{x0 + 2000, 2100}},
      tools::PointAttributes(pl::kTown, 0));
  return m;
}

struct Template {
  std::string bytes;
  tools::PkgWriter writer;
};

const Template& Package() {
  static const Template t = [] {
    tools::MapPackage p;
    p.maps = {Town("00000002", 0, false), Town("00000003", 4000, false), Town("00000001", 0, true)};
    p.maps.back().box = {0, 0, 8000, 4000};
    const tools::MapStyleSet day = tools::DefaultDayStyle();
    p.styles.emplace_back(kStyle, day.styleBlock);
    for (auto& member : tools::StyleMembers(kStyle, day)) p.members.push_back(member);
    tools::PkgWriter w = tools::MapPackageWriter(p);
    return Template{w.Build().bytes(), w};
  }();
  return t;
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::string Damaged(const uint8_t* data, size_t size) {
  const Template& t = Package();
  std::string bytes = t.bytes;
  const size_t entry = data[0] % t.writer.entryCount();
  const size_t sizeAt = t.writer.EntryAt(entry) + tools::PkgWriter::kEntrySizeField;
  const uint32_t length = Le32(bytes, sizeAt);
  if (length == 0) return bytes;
  if (size >= 4 && (data[1] & 1)) {
    const uint32_t cut = (data[2] | data[3] << 8) % length;
    for (int i = 0; i < 4; ++i) bytes[sizeAt + i] = static_cast<char>(cut >> (8 * i));
    return bytes;
  }
  const size_t at = t.writer.DataAt(entry);
  for (size_t i = 1; i + 3 <= size; i += 3)
    bytes[at + (data[i] | data[i + 1] << 8) % length] = static_cast<char>(data[i + 2]);
  return bytes;
}

}  // namespace

// Seeds: for every member, a patch list spread over it (byte 0 picks the
// member; even positions keep byte 1's bit 0 clear, so nothing is cut).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    const Template& t = Package();
    for (size_t entry = 0; entry < t.writer.entryCount(); ++entry) {
      const size_t length = Le32(t.bytes, t.writer.EntryAt(entry) + tools::PkgWriter::kEntrySizeField);
      seeds.push_back(fuzz::SpreadPatches(static_cast<uint8_t>(entry),
                                          t.bytes.substr(t.writer.DataAt(entry), length), 32));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string file = fuzz::WriteScratchFile(tools::kMapPackageFile, Damaged(data, size));
  render::SessionOptions options;
  options.dataFolder = std::filesystem::path(file).parent_path().string();
  options.width = 160;
  options.height = 120;
  try {
    render::MapSession session(options);
    render::ViewSettings view;
    view.widthMetres = 1200;
    session.SetView(view);
    session.Render();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
