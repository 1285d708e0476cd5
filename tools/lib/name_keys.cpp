/*
 * Reduces names to short keys, replacing double-byte characters with letters from a table the
 * object holds. KeyOf cuts what Initials returns, and Initials asks LettersOf about each complete
 * double-byte character. The constructor reads the table's first code once, and lookups compute
 * their position from it without a search.
 */
#include "tools/lib/name_keys.h"

namespace tools {

namespace {

constexpr int32_t kGbk = 936;
constexpr size_t kEntry = 4;

uint16_t CodeAt(const std::string& table, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(table[kEntry * i]) |
                               static_cast<uint8_t>(table[kEntry * i + 1]) << 8);
}

}  // namespace

NameKeys::NameKeys(int32_t codePage, std::string pinyinTable)
    : doubleByte_(codePage == kGbk), table_(std::move(pinyinTable)) {
  count_ = table_.size() / kEntry;
  if (count_) first_ = CodeAt(table_, 0);
}

std::string NameKeys::LettersOf(uint8_t lead, uint8_t trail) const {
  const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
  // With a first code of 0xB0A1, code 0xB0A3 is entry 2, at byte 8. A smaller code wraps to a huge
  // index, which the next test rejects before reading the table.
  const size_t index = static_cast<size_t>(code - first_);
  if (count_ == 0 || code < first_ || index >= count_ || CodeAt(table_, index) != code)
    return std::string(1, static_cast<char>(lead));
  std::string letters;
  for (size_t k = 2; k < kEntry; ++k) {
    const char c = table_[kEntry * index + k];
    if (!c) break;
    letters += c;
  }
  return letters;
}

std::string NameKeys::Initials(std::string_view name) const {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b == 0 || b == '(') break;
    if (b == ' ') continue;
    if (doubleByte_ && b >= 0x80) {
      // A lead byte that ends the name has no trail and stands for itself.
      const uint8_t trail = i + 1 < name.size() ? static_cast<uint8_t>(name[i + 1]) : 0;
      const std::string letters = trail ? LettersOf(b, trail) : std::string(1, static_cast<char>(b));
      if (letters.empty()) break;
      out += letters[0];
      if (trail) ++i;
      continue;
    }
    out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  return out;
}

std::string NameKeys::KeyOf(std::string_view name) const {
  std::string key = Initials(name);
  if (key.size() > kNameKeyLength) key.resize(kNameKeyLength);
  return key;
}

}  // namespace tools
