// The default day style of the maps this project makes: a clear navigation
// map on a light land colour, water blue, parks and forests green (forests
// with a tree pattern), buildings grey, roads by class from white residential
// streets to orange motorways with darker casings, names along the roads,
// and points of interest as small pictograms on coloured badges by category.
// It follows the layer plan of tools/lib/map_layer_plan.h.
//
// The set (MapStyleSet of style_writer.h): the style block, the ".shw"
// layer list and four icon strips:
// "M1" fill patterns, "M2" the pictograms at 24 pixels, "M3" at 16 pixels
// (codes "00".."19"), "M3I" place dots (codes "I0".."I3").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/style_writer.h"

namespace tools {

// Turns a UTF-8 class label into the map code page, at most `limit` bytes.
using LabelEncoder = std::function<std::string(std::string_view utf8, size_t limit)>;

// The bank's pictogram: the yuan sign on a map of Chinese names; on any
// other a banknote, as a currency sign is wrong where the currency is
// another.
enum class BankIcon { kYuan, kBanknote };

// The style; class labels go through `encode` (UTF-8 cut at a character
// boundary without one).
MapStyleSet DefaultDayStyle(const LabelEncoder& encode = {}, BankIcon bank = BankIcon::kYuan);

// The pictogram cells of the point layers, in "M3" order, at a size.
std::vector<IconCell> PoiIconCells(int size, BankIcon bank = BankIcon::kYuan);
// The "M3" cell of the bank's pictogram.
int PoiBankCell();

}  // namespace tools
