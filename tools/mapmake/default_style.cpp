#include "tools/mapmake/default_style.h"

#include "tools/lib/default_day_style.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_names.h"

namespace mapmake {

void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t codePage) {
  NameEncoder labels(codePage, false);
  // A single-byte page lacks the labels' characters: their Latin forms, kept
  // with the plan, write the same bytes without making the transliterator.
  auto encode = [&labels, codePage](std::string_view utf8, size_t limit) {
    const char* latin = codePage != kGbkCodePage ? tools::LatinLabel(utf8) : nullptr;
    return labels.Encode(latin ? std::string_view(latin) : utf8, limit);
  };
  const tools::MapStyleSet day = tools::DefaultDayStyle(encode);
  package->styles.emplace_back(styleName, day.styleBlock);
  for (auto& member : tools::StyleMembers(styleName, day)) package->members.push_back(member);
}

}  // namespace mapmake
