/*
 * Holds the table of map layers, one row per area, road or point class with its labels, and
 * derives values from it. Lookups scan the table by layer code or by label, and road types come
 * from words found inside a label. The remaining functions pack a feature's layer and details into
 * three attribute bytes, choose a building's layer from its height, and join a layer code with a
 * serial number into an object id.
 */
#include "tools/lib/map_layer_plan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tools {

namespace {

// Both limits are exclusive: a building of exactly 12 metres is still low, one of exactly 40 still
// mid.
constexpr double kMidRiseMetres = 12.0;
constexpr double kHighRiseMetres = 40.0;

uint8_t ByteOf(double v) {
  // Written as a negated test so that NaN also gives 0, along with zero and negative values.
  if (!(v > 0)) return 0;
  // Capped before the cast, since a double beyond the byte's range has no defined conversion: 300
  // becomes 255.
  return static_cast<uint8_t>(std::min(255.0, std::round(v)));
}

}  // namespace

const std::vector<LayerClass>& LayerClasses() {
  using K = FeatureKind;
  // Built on the first call and kept until the program ends, so pointers to its rows stay valid
  // for callers.
  static const std::vector<LayerClass> kClasses = {
      {K::kArea, area_layer::kBuiltUp, "built-up", "建成区", "jian cheng qu"},
      {K::kArea, area_layer::kForest, "forest", "林地", "lin de"},
      {K::kArea, area_layer::kGreen, "green", "绿地", "lu de"},
      {K::kArea, area_layer::kWater, "water", "水域", "shui yu"},
      {K::kArea, area_layer::kParking, "parking-area", "停车场", "ting che chang"},
      {K::kArea, area_layer::kBuildingLow, "building-low", "低层建筑", "di ceng jian zhu"},
      {K::kArea, area_layer::kBuildingMid, "building-mid", "多层建筑", "duo ceng jian zhu"},
      {K::kArea, area_layer::kBuildingTall, "building-tall", "高层建筑", "gao ceng jian zhu"},
      {K::kArea, area_layer::kCoverage, "coverage", "图幅范围", "tu fu fan wei"},
      {K::kRoad, road_layer::kService, "service", "内部路", "nei bu lu"},
      {K::kRoad, road_layer::kResidential, "residential", "街巷", "jie xiang"},
      {K::kRoad, road_layer::kUnclassified, "unclassified", "乡道", "xiang dao"},
      {K::kRoad, road_layer::kTertiary, "tertiary", "支路", "zhi lu"},
      {K::kRoad, road_layer::kSecondary, "secondary", "次干道", "ci gan dao"},
      {K::kRoad, road_layer::kPrimary, "primary", "主干道", "zhu gan dao"},
      {K::kRoad, road_layer::kTrunk, "trunk", "快速路", "kuai su lu"},
      {K::kRoad, road_layer::kMotorwayLink, "motorway-link", "匝道", "za dao"},
      {K::kRoad, road_layer::kMotorway, "motorway", "高速公路", "gao su gong lu"},
      {K::kRoad, road_layer::kFerry, "ferry", "轮渡", "lun du"},
      {K::kRoad, road_layer::kPedestrian, "pedestrian", "步行街", "bu xing jie"},
      {K::kPoint, point_layer::kCity, "city", "城市", "cheng shi"},
      {K::kPoint, point_layer::kTown, "town", "城镇", "cheng zhen"},
      {K::kPoint, point_layer::kVillage, "village", "乡村", "xiang cun"},
      {K::kPoint, point_layer::kLocality, "locality", "地名", "de ming"},
      {K::kPoint, point_layer::kFuel, "fuel", "加油站", "jia you zhan"},
      {K::kPoint, point_layer::kParking, "parking", "停车场", "ting che chang"},
      {K::kPoint, point_layer::kHospital, "hospital", "医院", "yi yuan"},
      {K::kPoint, point_layer::kPharmacy, "pharmacy", "药店", "yao dian"},
      {K::kPoint, point_layer::kPolice, "police", "公安消防", "gong an xiao fang"},
      {K::kPoint, point_layer::kBank, "bank", "银行", "yin xing"},
      {K::kPoint, point_layer::kGovernment, "government", "政府机关", "zheng fu ji guan"},
      {K::kPoint, point_layer::kFood, "food", "餐饮", "can yin"},
      {K::kPoint, point_layer::kHotel, "hotel", "宾馆", "bin guan"},
      {K::kPoint, point_layer::kShop, "shop", "购物", "gou wu"},
      {K::kPoint, point_layer::kAttraction, "attraction", "景点", "jing dian"},
      {K::kPoint, point_layer::kSchool, "school", "学校", "xue xiao"},
      {K::kPoint, point_layer::kWorship, "worship", "宗教场所", "zong jiao chang suo"},
      {K::kPoint, point_layer::kPost, "post", "邮局", "you ju"},
      {K::kPoint, point_layer::kCarService, "car-service", "汽车服务", "qi che fu wu"},
      {K::kPoint, point_layer::kTransport, "transport", "交通", "jiao tong"},
      {K::kPoint, point_layer::kToilets, "toilets", "厕所", "ce suo"},
      {K::kPoint, point_layer::kInformation, "information", "旅游信息", "lu you xin xi"},
      {K::kPoint, point_layer::kCamp, "camp", "营地", "ying de"},
      {K::kPoint, point_layer::kSports, "sports", "体育", "ti yu"},
  };
  return kClasses;
}

// Compares full layer codes, which combine kind and layer, so equal layer numbers of different
// kinds are not confused. Returns null for a code without a row.
const LayerClass* FindLayerClass(int layerCode) {
  for (const LayerClass& c : LayerClasses())
    if (LayerCode(c.kind, c.layer) == layerCode) return &c;
  return nullptr;
}

// The first row with exactly this label answers. "停车场" stands both as an area and as a point, but
// with the same Latin text, so the order does not matter there.
const char* LatinLabel(std::string_view label) {
  for (const LayerClass& c : LayerClasses())
    if (label == c.label) return c.latin;
  return nullptr;
}

namespace {

// The words of the road types, UTF-8 and English, in the order they are
// tested.
struct RoadTypeWords {
  int type;
  const char* chinese;
  const char* english;
};
// Order decides when a label holds several words: "高架桥" contains both 高架 and 桥 and gets type 3,
// not 7.
constexpr RoadTypeWords kRoadTypeWords[] = {
    {2, "高速", "HIGHWAY"}, {3, "高架", "MOTORWAY"}, {4, "立交", "CROSSROAD"}, {5, "隧道", "TUNNEL"},
    {6, "渡", "FERRY"},     {7, "桥", "BRIDGE"},     {8, "快速", "FASTWAY"},  {9, "环岛", "CIRCLE"},
};

}  // namespace

// Searches for the words anywhere in the label, so "轮渡" is type 6 through 渡. The English words
// match in capitals only. A label with none of them, even an empty one, is type 1.
int RoadTypeOfLabel(std::string_view label) {
  for (const RoadTypeWords& w : kRoadTypeWords)
    if (label.find(w.chinese) != std::string_view::npos || label.find(w.english) != std::string_view::npos)
      return w.type;
  return 1;
}

// The reverse of the label search, in English only. Type 1 has no word, so it gives null just like
// an unknown number.
const char* RoadTypeWord(int roadType) {
  for (const RoadTypeWords& w : kRoadTypeWords)
    if (w.type == roadType) return w.english;
  return nullptr;
}

// Covers the road rows alone, keyed by full layer code. Ordinary roads are entered too, with type
// 1; "高速公路" gives 2 and "快速路" gives 8.
std::map<int, int> RoadTypesOfPlan() {
  std::map<int, int> types;
  for (const LayerClass& c : LayerClasses())
    if (c.kind == FeatureKind::kRoad) types[LayerCode(c.kind, c.layer)] = RoadTypeOfLabel(c.label);
  return types;
}

// The speed is clamped to 0 to 255, while the layer is simply cut to its low eight bits.
std::array<uint8_t, 3> RoadAttributes(int layer, uint8_t flags, int speedKmh) {
  return {static_cast<uint8_t>(layer), flags, ByteOf(speedKmh)};
}

// The third byte holds the height in whole metres, rounded and capped at 255 by the same helper
// that BuildingLayer uses.
std::array<uint8_t, 3> AreaAttributes(int layer, int subclass, double heightMetres) {
  return {static_cast<uint8_t>(layer), static_cast<uint8_t>(subclass), ByteOf(heightMetres)};
}

// Points have no measure to store, so the third byte stays 0.
std::array<uint8_t, 3> PointAttributes(int layer, int subclass) {
  return {static_cast<uint8_t>(layer), static_cast<uint8_t>(subclass), 0};
}

int BuildingLayer(double heightMetres) {
  // By the whole metres the attribute byte keeps, so that layer and byte agree.
  heightMetres = ByteOf(heightMetres);
  // Tested from the tallest down. 12.4 metres has been rounded to 12 and is low, while 12.5 became
  // 13 and is mid; likewise 40.5 counts as 41 and is tall.
  if (heightMetres > kHighRiseMetres) return area_layer::kBuildingTall;
  if (heightMetres > kMidRiseMetres) return area_layer::kBuildingMid;
  return area_layer::kBuildingLow;
}

// Puts the layer code less 100 in the top byte and the serial below it, so ids of different layers
// cannot collide. Code 103 with serial 5 would give 0x03000005.
uint32_t MakeObjId(int layerCode, uint32_t serial) {
  KindOfLayer(layerCode);  // refuses codes outside the three kinds
  // Serial 0 is refused, so no id has empty low bits; a serial above the maximum throws as well
  // instead of spilling into the layer's byte.
  if (serial == 0 || serial > kMaxObjSerial) throw std::invalid_argument("no room for the id");
  return (static_cast<uint32_t>(layerCode - 100) << 24) | serial;
}

}  // namespace tools
