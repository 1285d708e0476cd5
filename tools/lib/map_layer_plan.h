// The layer plan of the map packages this project makes: which class of
// feature each area, road and point layer holds, the class label a style
// gives it, and what the three attribute bytes of a feature say.
//
// Area layers draw from 0 up, so land use lies under water and buildings;
// layers 20-22 are the buildings the renderer extrudes, by height; layer 49
// is the map's own coverage. Road layers 0-8 run from minor to major roads
// (a style draws the major ones on top), 9 holds ferries and 10 the streets
// a car may not use, which the router skips. Point layers put places first, then points of
// interest by category (10, 14, 16, 22, 29 and 45 are the landmark layers).
//
// Attribute bytes: roads {class, RoadFlags, speed limit in km/h or 0};
// areas {class, subclass, height in metres (buildings) or 0}; points
// {class, subclass, 0}. The class byte is the layer index; a subclass
// counts from 1 within its class, 0 for none.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

namespace area_layer {
inline constexpr int kBuiltUp = 0;
inline constexpr int kForest = 1;
inline constexpr int kGreen = 2;
inline constexpr int kWater = 3;
inline constexpr int kParking = 4;
inline constexpr int kBuildingLow = 20;
inline constexpr int kBuildingMid = 21;
inline constexpr int kBuildingTall = 22;
inline constexpr int kCoverage = 49;
}  // namespace area_layer

namespace road_layer {
inline constexpr int kService = 0;
inline constexpr int kResidential = 1;
inline constexpr int kUnclassified = 2;
inline constexpr int kTertiary = 3;
inline constexpr int kSecondary = 4;
inline constexpr int kPrimary = 5;
inline constexpr int kTrunk = 6;
inline constexpr int kMotorwayLink = 7;
inline constexpr int kMotorway = 8;
inline constexpr int kFerry = 9;
// Streets closed to cars (pedestrian streets): drawn as streets, never
// routed.
inline constexpr int kPedestrian = 10;
}  // namespace road_layer

namespace point_layer {
inline constexpr int kCity = 0;
inline constexpr int kTown = 1;
inline constexpr int kVillage = 2;
inline constexpr int kLocality = 3;
inline constexpr int kFuel = 4;
inline constexpr int kParking = 5;
inline constexpr int kHospital = 6;
inline constexpr int kPharmacy = 7;
inline constexpr int kPolice = 8;
inline constexpr int kBank = 9;
inline constexpr int kGovernment = 10;
inline constexpr int kFood = 11;
inline constexpr int kHotel = 12;
inline constexpr int kShop = 13;
inline constexpr int kAttraction = 14;
inline constexpr int kSchool = 15;
inline constexpr int kWorship = 16;
inline constexpr int kPost = 17;
inline constexpr int kCarService = 18;
inline constexpr int kTransport = 19;
inline constexpr int kToilets = 20;
inline constexpr int kInformation = 21;
inline constexpr int kCamp = 23;
inline constexpr int kSports = 24;
}  // namespace point_layer

// One class of the plan.
struct LayerClass {
  FeatureKind kind;
  int layer;          // 0-49
  const char* key;    // short English name, as reports print it
  const char* label;  // the class label of the style, UTF-8
  const char* latin;  // the label as ICU's "Any-Latin; Latin-ASCII" writes it
};

// Every class of the plan, areas, then roads, then points, each by layer.
const std::vector<LayerClass>& LayerClasses();
// The class of a layer code, or null when the plan leaves the layer empty.
const LayerClass* FindLayerClass(int layerCode);
// The Latin form of a class label, or null for a text that is no label.
const char* LatinLabel(std::string_view label);

// The road type a class label names for route types 3 to 6 (the first of
// these words found in it wins): 2 highway (高速), 3 motorway (高架, an
// elevated road), 4 crossroad (立交), 5 tunnel (隧道), 6 ferry (渡), 7 bridge
// (桥), 8 fastway (快速), 9 circle (环岛); 1 for every other label. Its
// English word is what a label in a single-byte code page carries instead,
// so that the routes read the same road types there (null for type 1).
int RoadTypeOfLabel(std::string_view label);
const char* RoadTypeWord(int roadType);
// The road type of each road layer code (200-249) of the plan.
std::map<int, int> RoadTypesOfPlan();

// Bits of a road's second attribute byte.
enum RoadFlag : uint8_t {
  kRoadOneWay = 1,  // open only in the direction of its points
  kRoadBridge = 2,
  kRoadTunnel = 4,
  kRoadRoundabout = 8,
  kRoadToll = 16,
  kRoadLink = 32,  // a ramp or slip road of its class
  // A neighbouring region map's road copied near the border: drawn, never
  // matched or routed (it is no part of this map's routing network).
  kRoadDrawnOnly = 64,
};

std::array<uint8_t, 3> RoadAttributes(int layer, uint8_t flags, int speedKmh);
std::array<uint8_t, 3> AreaAttributes(int layer, int subclass, double heightMetres);
std::array<uint8_t, 3> PointAttributes(int layer, int subclass);

// The building layer for a height in metres (0: unknown, a low building),
// judged by the whole metres of the attribute byte.
int BuildingLayer(double heightMetres);

// An ObjId: byte 3 is the layer code minus 100, the rest a serial number
// (1 to 16,777,215) unique within the layer of one map.
uint32_t MakeObjId(int layerCode, uint32_t serial);
inline constexpr uint32_t kMaxObjSerial = 0xFFFFFF;

}  // namespace tools
