/*
 * Appends package-wide member tables to a package and derives the name-index keys from them;
 * NameKeysOf finds a pinyin table only if AddPinyinTable has already run on that package.
 */
#include "tools/mapmake/package_members.h"

#include "tools/mapmake/source_file.h"

namespace mapmake {

bool AddCodePageTable(tools::MapPackage* package, const NameEncoder& names) {
  std::string table = names.CodePageMember();
  if (table.empty()) return false;
  package->members.emplace_back(kCodePageMember, std::move(table));
  return true;
}

tools::PinyinTableStats AddPinyinTable(tools::MapPackage* package, const std::string& unihanPath) {
  tools::UnihanReadings readings = tools::ParseUnihanReadings(ReadSourceFile(unihanPath));
  tools::PinyinTableStats stats;
  package->members.emplace_back(tools::kPinyinTableMember, tools::PinyinTableBytes(readings, &stats));
  return stats;
}

tools::NameKeys NameKeysOf(const tools::MapPackage& package, int32_t codePage) {
  // The first member of that name wins; without one the keys get an empty table.
  for (const auto& [name, bytes] : package.members)
    if (name == tools::kPinyinTableMember) return tools::NameKeys(codePage, bytes);
  return tools::NameKeys(codePage, {});
}

}  // namespace mapmake
