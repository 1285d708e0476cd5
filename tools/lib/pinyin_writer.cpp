/*
 * Builds a table of pinyin initials indexed by GB2312 code. ParseUnihanReadings turns the database
 * text into a map from code point to readings; PinyinTableBytes then walks the code range, decodes
 * each code to its code point through iconv, and asks PinyinInitials for the letters. The map is
 * keyed by Unicode and the table by GB2312, so the decoding step is what joins them.
 */
#include "tools/lib/pinyin_writer.h"

#include <iconv.h>

#include <memory>
#include <stdexcept>

#include "tools/lib/byte_writer.h"

namespace tools {

namespace {

// Fields that give readings, in the order they are asked for a second
// initial; kHanyuPinyin last, for characters without the others.
constexpr const char* kReadingFields[] = {"kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013"};
constexpr char kFallbackField[] = "kHanyuPinyin";

// The first code point of UTF-8 text (0 for none or a broken sequence).
char32_t FirstCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  // Rejects a stray continuation byte and a sequence cut off before its last byte.
  if (extra < 0 || s.size() <= static_cast<size_t>(extra)) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. The bytes C4 81 give 4 << 6 | 1 = 0x101, which is ā.
  char32_t c = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

// The letter a pinyin syllable starts with, upper case; 0 when it is none.
// Syllables may start with a toned vowel (a, e, o) or a toned syllabic m, n.
char InitialOf(std::string_view syllable) {
  // Only the first code point matters, so a plain consonant decides at once and the tone marks
  // further on play no part.
  char32_t c = FirstCodePoint(syllable);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  switch (c) {
    case U'ā': case U'á': case U'ǎ': case U'à':
      return 'A';
    case U'ē': case U'é': case U'ě': case U'è': case U'ê': case U'ế': case U'ề':
      return 'E';
    case U'ō': case U'ó': case U'ǒ': case U'ò':
      return 'O';
    case U'ḿ':
      return 'M';
    case U'ń': case U'ň': case U'ǹ':
      return 'N';
    default:
      return 0;
  }
}

// The parts of a text between separators, empty parts left out.
std::vector<std::string_view> Parts(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(separators, at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The readings of one field value: "zhòng chóng" (kMandarin), "ā(392) hē(64)"
// (kHanyuPinlu), "0149.100:chóng 1502.040:zhòng" (kXHC1983, kTGHZ2013) and
// "63680.020:zhòng,chóng" (kHanyuPinyin).
std::vector<std::string> FieldReadings(std::string_view value) {
  std::vector<std::string> readings;
  for (std::string_view w : Parts(value, " ")) {
    // The part before the colon goes first, so that a comma within it is not taken for a separator
    // between readings.
    if (size_t colon = w.find(':'); colon != std::string_view::npos) w.remove_prefix(colon + 1);
    if (size_t paren = w.find('('); paren != std::string_view::npos) w = w.substr(0, paren);
    for (std::string_view r : Parts(w, ",")) readings.emplace_back(r);
  }
  return readings;
}

bool KnownField(std::string_view field) {
  for (const char* f : kReadingFields)
    if (field == f) return true;
  return field == kFallbackField;
}

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// The character of a GB2312 code, 0 when the code has none.
char32_t DecodeGb2312(iconv_t cd, uint16_t code) {
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  char32_t out = 0;
  char* inp = in;
  size_t inLeft = 2;
  char* outp = reinterpret_cast<char*>(&out);
  size_t outLeft = sizeof out;
  // Puts the descriptor back in its initial state, so a code that failed before cannot affect this
  // one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // A code without a character makes iconv fail, which is an expected result here and not an
  // error.
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return 0;
  return out;
}

}  // namespace

UnihanReadings ParseUnihanReadings(std::string_view text) {
  UnihanReadings readings;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, 2) != "U+") continue;
    size_t tab1 = line.find('\t');
    // Passes a missing first tab on as a missing second one, so the single test below covers both.
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    std::string_view field = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (!KnownField(field)) continue;
    std::string_view value = line.substr(tab2 + 1);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    // The digits between "U+" and the first tab are read as hexadecimal; std::stoul throws if
    // there are none.
    auto code = static_cast<char32_t>(std::stoul(std::string(line.substr(2, tab1 - 2)), nullptr, 16));
    // A repeated line for the same character and field replaces the earlier readings.
    readings[code][std::string(field)] = FieldReadings(value);
  }
  return readings;
}

std::string PinyinInitials(const UnihanReadings& readings, char32_t code) {
  auto it = readings.find(code);
  if (it == readings.end()) return {};
  std::string letters;
  auto consider = [&](const std::vector<std::string>& list) {
    for (const std::string& r : list) {
      char c = InitialOf(r);
      // Takes a letter once and stops at two: the readings zhòng and chóng give ZC, while zhòng
      // and zhǒng give Z alone.
      if (c && letters.find(c) == std::string::npos && letters.size() < 2) letters += c;
    }
  };
  for (const char* field : kReadingFields) {
    if (auto f = it->second.find(field); f != it->second.end()) consider(f->second);
  }
  if (letters.empty()) {
    // Only the first fallback reading is considered, so this path gives at most one letter.
    if (auto f = it->second.find(kFallbackField); f != it->second.end() && !f->second.empty())
      consider({f->second.front()});
  }
  return letters;
}

std::string PinyinTableBytes(const UnihanReadings& readings, PinyinTableStats* stats) {
  Iconv cd(iconv_open("UTF-32LE", "GB2312"));
  // iconv_open reports failure as -1, not null, so the pointer would pass it to iconv_close on
  // unwinding; release prevents that.
  if (cd.get() == reinterpret_cast<iconv_t>(-1)) {
    cd.release();
    throw std::runtime_error("iconv does not know GB2312");
  }
  PinyinTableStats s;
  ByteWriter w;
  // Each code gets an entry, character or not, because readers find entries by their distance from
  // the first code. The range holds 0xF7FE - 0xB0A1 + 1 = 18270 codes, which makes 73080 bytes.
  for (uint32_t code = kPinyinFirstCode; code <= kPinyinLastCode; ++code) {
    auto c16 = static_cast<uint16_t>(code);
    std::string letters;
    // Trail bytes below 0xA1 are not decoded; they and codes without a character keep empty
    // letters and stay out of the statistics.
    if (char32_t ch = (code & 0xFF) >= 0xA1 ? DecodeGb2312(cd.get(), c16) : 0; ch >= 0x80) {
      ++s.characters;
      letters = PinyinInitials(readings, ch);
      s.withLetters += !letters.empty();
      s.twoLetters += letters.size() == 2;
    }
    // Pads with zeros to exactly two bytes, which keeps every entry at four.
    letters.resize(2, '\0');
    w.U16(c16);
    w.Bytes(letters);
  }
  if (stats) *stats = s;
  return w.bytes();
}

}  // namespace tools
