// Names of map features in the map code page: UTF-8 text from the sources
// (OpenStreetMap tags, the demo city's name parts) turned into the bytes the
// name tables hold.
//
// Code page 936 (the default) writes GBK through the platform's table, the
// one the system reads names with. Another code page (1252 for a Western
// extract, 1251, ...) writes single bytes through iconv and comes with the
// "MapCodePage.T" table that tells the system what they mean. Characters the
// code page lacks are transliterated into Latin letters (ICU's Any-Latin and
// Latin-ASCII); with `transliterate` every name is, whatever the code page.
// Control characters are dropped, and so is what even transliteration cannot
// write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace mapmake {

struct NameStats {
  int64_t names = 0;          // non-empty names encoded
  int64_t transliterated = 0; // names with transliterated characters
  int64_t dropped = 0;        // characters that could not be written at all
  int64_t cut = 0;            // names cut to their byte limit
  int64_t cutInWord = 0;      // ... with no word boundary near the limit
  // The characters beyond ASCII the names hold as written (after any
  // transliteration and cut), each with how often: what a keyboard for the
  // map's names must type beside a-z and the digits.
  std::map<char32_t, int64_t> letters;
};

class NameEncoder {
 public:
  // Throws std::invalid_argument for a code page other than 936 that iconv
  // does not know as a single-byte page. The transliterator is made at the
  // first name that needs it; Encode throws std::invalid_argument when ICU
  // lacks it.
  NameEncoder(int32_t codePage, bool transliterate);
  ~NameEncoder();
  NameEncoder(const NameEncoder&) = delete;
  NameEncoder& operator=(const NameEncoder&) = delete;

  int32_t codePage() const { return codePage_; }
  bool transliterating() const { return transliterate_; }

  // The bytes of a name of at most `limit` bytes, without surrounding
  // spaces. A longer name is cut at a character boundary: at the last word
  // boundary (a space, after a hyphen or slash, or beside a CJK character)
  // that keeps two thirds of the limit, else inside the word; a cut name
  // does not end on a space or a separator.
  std::string Encode(std::string_view utf8, size_t limit);
  // "MapCodePage.T" for a single-byte code page; empty for 936.
  std::string CodePageMember() const;

  const NameStats& stats() const { return stats_; }

 private:
  struct Impl;
  int32_t codePage_;
  bool transliterate_;
  std::unique_ptr<Impl> impl_;
  NameStats stats_;
};

// The letters file of roavel_mapc --letters: one line a character of
// `stats.letters`, "<character in UTF-8> <count>", the most used first
// (ties in code order), lines ending in LF.
std::string NameLettersText(const NameStats& stats);

// The map code page of GBK.
inline constexpr int32_t kGbkCodePage = 936;
// Longest area and road names: the system draws and searches only names of
// at most 30 bytes. Point names are drawn whole beside their icon: 40 bytes
// (20 Chinese characters) keep a label within about 280 pixels at the
// 14-pixel text of points of interest, a third of a wide screen.
inline constexpr size_t kLineNameLimit = 30;
inline constexpr size_t kPointNameLimit = 40;

}  // namespace mapmake
