#include "tools/mapmake/default_style.h"

#include "tools/lib/default_day_style.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_names.h"

namespace mapmake {

void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t codePage) {
  NameEncoder labels(codePage, false);
  // A single-byte page lacks the labels' characters: their Latin forms, kept
  // with the plan, write the same bytes without making the transliterator.
  // A label that names a road type (the motorway's, a fast road's, the
  // ferry's) carries the type's English word instead: route types 3 to 6
  // and the guidance read the type from the label.
  auto encode = [&labels, codePage](std::string_view utf8, size_t limit) {
    const char* latin = nullptr;
    if (codePage != kGbkCodePage) {
      for (const tools::LayerClass& c : tools::LayerClasses())
        if (c.kind == tools::FeatureKind::kRoad && utf8 == c.label)
          latin = tools::RoadTypeWord(tools::RoadTypeOfLabel(utf8));
      if (!latin) latin = tools::LatinLabel(utf8);
    }
    return labels.Encode(latin ? std::string_view(latin) : utf8, limit);
  };
  // The yuan sign for the bank is China's: a map of other names gets the
  // banknote.
  const tools::MapStyleSet day = tools::DefaultDayStyle(
      encode, codePage == kGbkCodePage ? tools::BankIcon::kYuan : tools::BankIcon::kBanknote);
  package->styles.emplace_back(styleName, day.styleBlock);
  for (auto& member : tools::StyleMembers(styleName, day)) package->members.push_back(member);
}

}  // namespace mapmake
