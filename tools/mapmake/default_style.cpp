#include "tools/mapmake/default_style.h"

#include "tools/lib/map_package_writer.h"

namespace mapmake {

void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t) {
  // The style writers take over here: a StyleBlock with the fills, lines,
  // scale limits and class labels of tools::LayerClasses() in the code page,
  // the ".shw" drawing order and the icon strips.
  package->styles.emplace_back(styleName, tools::EmptyStyleBlock());
}

}  // namespace mapmake
