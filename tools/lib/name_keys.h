// Keys of the name index (table 19): a name's first 8 initials, one byte
// per character, read as the initials match of the pinyin table reads a
// name typed with Latin letters:
//  - code page 936: a double-byte character gives the first initial of its
//    entry in the pinyin table ("GB_PY_2.DAT" bytes: u16 code, two letters,
//    dense from the first code to the last), its lead byte when the table
//    has no entry for it, and ends the key when its entry has no letter;
//  - a space gives nothing, "(" ends the key, a lower-case ASCII letter
//    gives its upper-case form, any other byte itself (in single-byte code
//    pages every byte is a character).
// So a Chinese street is found by the initials of its pinyin and a Latin
// one by its first letters without spaces or case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

inline constexpr size_t kNameKeyLength = 8;

class NameKeys {
 public:
  // `pinyinTable` is read for code page 936 (empty: no table).
  NameKeys(int32_t codePage, std::string pinyinTable);

  // The initials of the whole name.
  std::string Initials(std::string_view name) const;
  // The first 8 of them.
  std::string KeyOf(std::string_view name) const;
  // The letters of one double-byte character: empty when the table has an
  // entry without a letter, the lead byte alone when it has none.
  std::string LettersOf(uint8_t lead, uint8_t trail) const;

 private:
  bool doubleByte_;
  std::string table_;
  uint16_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace tools
