// Package-wide members that come with the maps: the code-page table of a
// single-byte map code page and the pinyin table of GBK names.
#pragma once

#include <string>

#include "tools/lib/map_model.h"
#include "tools/lib/name_keys.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/mapmake/map_names.h"

namespace mapmake {

inline constexpr char kCodePageMember[] = "MapCodePage.T";

// Adds "MapCodePage.T" when the names are in a single-byte code page;
// returns whether it did.
bool AddCodePageTable(tools::MapPackage* package, const NameEncoder& names);

// Adds "GB_PY_2.DAT" written from the Unihan readings file at `unihanPath`
// (plain or bzip2). Throws std::runtime_error when the file cannot be read.
tools::PinyinTableStats AddPinyinTable(tools::MapPackage* package, const std::string& unihanPath);

}  // namespace mapmake

namespace mapmake {

// The keys of the name index for the package's names: with its pinyin
// table when it has one.
tools::NameKeys NameKeysOf(const tools::MapPackage& package, int32_t codePage);

}  // namespace mapmake
