// Places of a map package found the way the navigator's dialogs find them,
// through the base API of the core: names beginning with a text (the
// keyword search, slot 73), pinyin initials (the name index, slot 75 query
// 700, checked with the initials match of slot 50), keywords with a
// category, the crossroads of a named street (slot 75 query 600) and its
// house numbers (the keyed index, slot 76). Text comes and goes as UTF-8 and
// is converted to and from the map's code page.
//
// Region maps are searched one after the other, each activated for the
// search (its areas and points loaded); the overview map only when named.
// One PlaceSearch (one core session) lives in a process at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/obj_id.h"

namespace render {
class MapSession;
}

namespace placesearch {

struct Match {
  std::string name;      // UTF-8
  std::string category;  // the class key of the map's layer plan ("fuel", "residential", ...)
  int32_t layerCode = 0;
  kit::ObjId id = 0;
  std::string map;       // the region map
  float x = 0, y = 0;    // map units
  double lon = 0, lat = 0;
  int32_t number = 0;    // house numbers: the number
};

struct Query {
  std::string map;       // one region map by name; empty: every region map
  std::string category;  // a class key; empty: every class
  size_t limit = 0;      // matches at most; 0: all
};

class PlaceSearch {
 public:
  // Starts the core on the folder that holds ROAVEL_MAP_A_2.PKG. Code page
  // 0: 936, or 1252 when the package carries MapCodePage.T. Throws
  // std::runtime_error with a message for people.
  explicit PlaceSearch(const std::string& dataFolder, int32_t codePage = 0);
  ~PlaceSearch();
  PlaceSearch(const PlaceSearch&) = delete;
  PlaceSearch& operator=(const PlaceSearch&) = delete;

  // Names beginning with the text (spaces and case aside), roads once per
  // name and class, whatever region maps their pieces lie in.
  std::vector<Match> ByName(const std::string& text, const Query& query);
  // Names whose pinyin initials (Chinese names) or first letters (Latin
  // names) begin with the typed letters, roads once per name.
  std::vector<Match> ByInitials(const std::string& letters, const Query& query);
  // Names holding the words of the text in their order.
  std::vector<Match> ByKeywords(const std::string& text, const Query& query);
  // The roads crossing the street of this full name, and where.
  std::vector<Match> Crossroads(const std::string& street, const Query& query);
  // The house numbers along the street of this full name, by number.
  std::vector<Match> HouseNumbers(const std::string& street, const Query& query);

  int32_t CodePage() const;
  // The category keys of the layer plan, with their layer codes.
  static std::vector<std::pair<std::string, int32_t>> Categories();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace placesearch
