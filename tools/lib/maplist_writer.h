// "MapList.Dat" written from its format: the region tree (three levels)
// and the places of a map folder with their name, code and map indexes.
//
//   0     header text, 32 bytes
//   32    directory: 128 little-endian 32-bit words
//   544   the blocks, in the order below, each named by directory words:
//         0, 1 level-1 records (offset, size), 56 bytes: name (24), +32
//              level-2 count, +36 a zero slot, +40 level-3 count
//         2, 3 level-2 records (offset, size), 60 bytes: name (24), +44
//              level-3 count, +48 a zero slot
//         4, 5 level-3 records (offset, size), 44 bytes: name (24), +36 a
//              zero slot, +40 map id (32-bit)
//         8, 9 place list (offset, size), 64 bytes a place in the order
//              given: name (24), +24 longitude, +28 latitude (f32), +32
//              code (8), +52 map id (u16), +56 rank (byte), +60 order (u16)
//         12, 13 name index: the place records sorted by normalised name
//         16, 17 code index, 12 bytes: code (8), name-index position (u32),
//              sorted by normalised code; places without a code are left out
//         18, 19 map index, 16 bytes: map id (u16), +4 rank (u16), +8 order
//              (u32), +12 name-index position, sorted by those three
//         20   the place the navigator starts at when it keeps no view of
//              its own: 1 + its number in the place list (0: none, the
//              navigator shows the whole map)
// The level-2 records take the level-3 records in order, each as many as
// its count; the level-1 counts add up what their level-2 records hold.
//
// The normalised name, as the navigator's searches compare names: ASCII
// letters upper-cased byte by byte (code page 936), or every byte through the
// code page's compare table (other code pages, when one is given); then
// spaces dropped, and apostrophes too in code pages other than 936.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr size_t kMapListNameBytes = 23;  // of the 24-byte fields, with their zero
inline constexpr size_t kMapListCodeBytes = 8;
inline constexpr size_t kMapListStartPlaceWord = 20;

struct MapListPlace {
  std::string name;  // map code page text; cut on a character to 23 bytes
  float lon = 0;
  float lat = 0;
  std::string code;  // at most 8 bytes; empty: not in the code index
  uint16_t mapId = 0;
  // What the map index orders a map's places by, then by order: the map
  // compiler writes 1 city, 2 town, 3 village, 4 smaller place, then the
  // administrative areas 5 country, 6 region, 7 district, 8 smaller.
  uint8_t rank = 0;
  uint16_t order = 0;  // the place's number within its map
};

struct MapListLevel3 {
  std::string name;
  uint32_t mapId = 0;
};
struct MapListLevel2 {
  std::string name;
  std::vector<MapListLevel3> maps;
};
struct MapListLevel1 {
  std::string name;
  std::vector<MapListLevel2> regions;
};

struct MapListModel {
  std::vector<MapListLevel1> tree;
  std::vector<MapListPlace> places;
  int32_t startPlace = -1;  // a number in `places`; -1: none named
};

struct MapListKeyRules {
  int32_t codePage = 936;
  // Other code pages: the compare table of the map's code page (byte ->
  // byte); empty: ASCII letters upper-cased.
  std::vector<uint8_t> compare;
};

// The normalised name of a text (up to its first zero).
std::string MapList_KeyOf(const MapListKeyRules& rules, const std::string& text);
// A text cut to at most `bytes` bytes without splitting a double-byte
// character of code page 936.
std::string MapList_Cut(const std::string& text, size_t bytes, int32_t codePage);

// The file's bytes.
std::string MapList_Build(const MapListModel& model, const MapListKeyRules& rules);

// Where the blocks of a built file begin (for tests that damage one).
struct MapListLayout {
  uint32_t level1 = 0, level2 = 0, level3 = 0, places = 0, names = 0, codes = 0, mapIndex = 0;
};
MapListLayout MapList_LayoutOf(const MapListModel& model);

}  // namespace tools
