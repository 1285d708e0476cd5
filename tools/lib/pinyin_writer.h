// The pinyin table "GB_PY_2.DAT" written from its format: a dense table of
// 4-byte entries, one for every code from the first to the last in code
// order: u16 code (lead byte x 256 + trail byte, little-endian), then up to
// two initial letters, upper case (the second 0 for one; both 0 where the
// code is no character).
//
// The letters come from the Unicode Han database (Unihan_Readings.txt,
// Debian's unicode-data): the first from the customary reading (kMandarin),
// the second from the first further reading with another initial
// (kMandarin, kHanyuPinlu, kXHC1983, kTGHZ2013, in that order); kHanyuPinyin
// serves only characters that have none of these. The codes are those of
// the GB2312 characters, decoded through iconv.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

inline constexpr char kPinyinTableMember[] = "GB_PY_2.DAT";
inline constexpr uint16_t kPinyinFirstCode = 0xB0A1;  // the first GB2312 hanzi
inline constexpr uint16_t kPinyinLastCode = 0xF7FE;

// The readings of one character, by Unihan field name.
using UnihanReadings = std::map<char32_t, std::map<std::string, std::vector<std::string>>>;

// The reading fields of the Unihan readings text ("U+XXXX<TAB>field<TAB>value"
// lines; other lines and fields are skipped).
UnihanReadings ParseUnihanReadings(std::string_view text);

// The initial letters of a character: one or two upper-case letters, empty
// when the database has no reading for it.
std::string PinyinInitials(const UnihanReadings& readings, char32_t code);

struct PinyinTableStats {
  int characters = 0;      // GB2312 characters in the range
  int withLetters = 0;     // ... that got letters
  int twoLetters = 0;      // ... with a second initial
};

// The whole table from kPinyinFirstCode to kPinyinLastCode. Throws
// std::runtime_error when iconv does not know GB2312.
std::string PinyinTableBytes(const UnihanReadings& readings, PinyinTableStats* stats = nullptr);

}  // namespace tools
