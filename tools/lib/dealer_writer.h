// Writer of the dealer directory's files for one category: the name,
// telephone, fax, post-code, contact and address files ".chr" and the
// position file ".fp", written from the format (little-endian, 72-byte text
// header with the record size and count, 36-byte position header). Text
// files are written with fixed records (the longest text's size, at most
// 255 bytes, so the detail reads them) or length-prefixed (one length byte
// a record; texts cut to 255 bytes).
//
// Runs on the calling thread (a maker, a test); keeps no state between
// calls, so no busy word.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

struct Dealer {
  std::string name;  // map code page text
  std::string telephone;
  std::string fax;
  std::string postCode;
  std::string contact;
  std::string address;
  float x = 0;  // map units
  float y = 0;
};

enum class DealerTextForm { kFixed, kLengthPrefixed };

// The dealer directory's categories a map's places give: "_A" the car
// services (garages, car dealers), "_B" the fuel stations.
struct DealerCategory {
  std::string suffix;
  int pointLayer;
};
std::vector<DealerCategory> DealerCategories();
// The named places of a point layer in the package's region maps (not the
// overview map), in map order: names as stored, positions in map units,
// the region map's caption as the address.
std::vector<Dealer> DealersOfLayer(const MapPackage& package, int pointLayer);
// Writes every category's files into the folder; returns the dealers written.
size_t WriteDealerDirectory(const MapPackage& package, const std::string& folder, DealerTextForm form);

// One text file's bytes.
std::string DealerTextFile(const std::vector<std::string>& texts, DealerTextForm form, int fixedSize = 0);
// The position file's bytes.
std::string DealerPositionFile(const std::vector<std::pair<float, float>>& points);
// Every file of a category (name -> bytes) with its suffix ("_A"): "Vek_Nam", "Vek_Tel", "Vek_Fax",
// "Vek_P_C", "Vek_LXR", "Vek_Addr" + suffix + ".chr" and "Vek_FP" + suffix + ".fp".
std::vector<std::pair<std::string, std::string>> DealerFiles(const std::vector<Dealer>& dealers,
                                                             const std::string& suffix, DealerTextForm form);

}  // namespace tools
