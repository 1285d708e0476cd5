// Reference files the map tools read whole (the Unicode Han database and
// the like), plain or bzip2-compressed as Debian ships them.
#pragma once

#include <string>

namespace mapmake {

// The text of a host file, decompressed when it is a bzip2 stream (it starts
// with "BZh"). Throws std::runtime_error when it cannot be read.
std::string ReadSourceFile(const std::string& path);

// The Unihan readings file of Debian's unicode-data package.
inline constexpr char kDefaultUnihanPath[] = "/usr/share/unicode/Unihan_Readings.txt.bz2";

}  // namespace mapmake
