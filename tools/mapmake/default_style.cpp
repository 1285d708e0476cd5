#include "tools/mapmake/default_style.h"

#include "tools/lib/default_day_style.h"
#include "tools/mapmake/map_names.h"

namespace mapmake {

void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t codePage) {
  NameEncoder labels(codePage, false);
  const tools::MapStyleSet day = tools::DefaultDayStyle(
      [&labels](std::string_view utf8, size_t limit) { return labels.Encode(utf8, limit); });
  package->styles.emplace_back(styleName, day.styleBlock);
  for (auto& member : tools::StyleMembers(styleName, day)) package->members.push_back(member);
}

}  // namespace mapmake
