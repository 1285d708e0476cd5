#include "tools/mapmake/map_names.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/gbk.h"
#include "tools/lib/code_page_writer.h"

namespace mapmake {

namespace {

constexpr char kLatinRules[] = "Any-Latin; Latin-ASCII";
// A single-byte page maps most of its upper half; a multi-byte page none of it.
constexpr int kSingleByteMinimum = 64;

std::string IconvName(int32_t codePage) { return "CP" + std::to_string(codePage); }

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::u32string CodePoints(const icu::UnicodeString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out += static_cast<char32_t>(s.char32At(i));
  return out;
}

// A character as the code page writes it.
struct Written {
  char32_t c;
  std::string bytes;
};

bool IsSpace(char32_t c) { return c == U' '; }

// Scripts written without spaces between words, where any two characters
// may part: CJK (ideographs, kana, Hangul syllables, fullwidth forms).
bool IsIdeographic(char32_t c) { return c >= 0x2E80 && c < 0xFFF0; }

// Punctuation a cut name does not end on.
bool IsTrailingSeparator(char32_t c) {
  return IsSpace(c) || c == U'-' || c == U',' || c == U'/' || c == U';' || c == U':' ||
         c == U'(' || c == U'&' || c == 0x2013 || c == 0x3001;
}

// Whether a name may be cut between two characters without parting a word.
bool BreaksBetween(char32_t before, char32_t after) {
  return IsSpace(after) || IsSpace(before) || before == U'-' || before == U'/' ||
         IsIdeographic(before) || IsIdeographic(after);
}

// Where to cut a name whose characters [first, end) fill the limit and whose
// next character does not fit: at the last word boundary that keeps at least
// two thirds of the limit, else at `end` itself (inside the word).
size_t WordEnd(const std::vector<Written>& chars, size_t first, size_t end, size_t limit) {
  size_t bytes = 0;
  for (size_t i = first; i < end; ++i) bytes += chars[i].bytes.size();
  const size_t keep = (limit * 2 + 2) / 3;
  for (size_t at = end; at > first && bytes >= keep; bytes -= chars[--at].bytes.size()) {
    if (BreaksBetween(chars[at - 1].c, chars[at].c)) return at;
  }
  return end;
}

}  // namespace

struct NameEncoder::Impl {
  // Made at the first name that needs it: creating it compiles ICU's rules,
  // a tenth of a second that most compiles with GBK never need.
  mutable std::unique_ptr<icu::Transliterator> latin;
  const GbkTables* gbk = nullptr;
  std::unordered_map<char32_t, uint8_t> byteOf;  // single-byte pages

  // The bytes of one character, empty when the code page lacks it.
  std::string Bytes(char32_t c) const {
    if (gbk) {
      unsigned char out[2];
      if (c > 0xFFFF || (c >= 0xD800 && c < 0xE000)) return {};
      size_t n = Gbk_Encode(gbk, static_cast<WCHAR>(c), out);
      return std::string(reinterpret_cast<const char*>(out), n);
    }
    auto it = byteOf.find(c);
    return it == byteOf.end() ? std::string() : std::string(1, static_cast<char>(it->second));
  }

  std::u32string Latin(const std::u32string& text) const {
    if (!latin) {
      UErrorCode status = U_ZERO_ERROR;
      latin.reset(icu::Transliterator::createInstance(kLatinRules, UTRANS_FORWARD, status));
      if (U_FAILURE(status) || !latin)
        throw std::invalid_argument("ICU has no transliterator " + std::string(kLatinRules));
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                                         static_cast<int32_t>(text.size()));
    latin->transliterate(s);
    return CodePoints(s);
  }
};

NameEncoder::NameEncoder(int32_t codePage, bool transliterate)
    : codePage_(codePage), transliterate_(transliterate), impl_(std::make_unique<Impl>()) {
  if (codePage == kGbkCodePage) {
    impl_->gbk = Platform_GbkTables();
    return;
  }
  std::vector<uint32_t> codes;
  if (codePage <= 0 || !tools::SingleByteCodes(IconvName(codePage), &codes))
    throw std::invalid_argument("code page " + std::to_string(codePage) + " is not known");
  int upper = 0;
  for (int b = 255; b >= 1; --b) {
    if (!codes[b]) continue;
    impl_->byteOf[codes[b]] = static_cast<uint8_t>(b);
    upper += b >= 0x80;
  }
  if (upper < kSingleByteMinimum)
    throw std::invalid_argument("code page " + std::to_string(codePage) +
                                " is neither 936 nor a single-byte code page");
}

NameEncoder::~NameEncoder() = default;

std::string NameEncoder::Encode(std::string_view utf8, size_t limit) {
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::u32string text = CodePoints(source);
  for (char32_t& c : text)
    if (IsControl(c)) c = U' ';
  bool latin = false;
  if (transliterate_) {
    std::u32string t = impl_->Latin(text);
    latin = t != text;
    text = std::move(t);
  }
  // Each written character as its bytes; runs the code page lacks go through
  // the transliterator together, so that they keep their context.
  std::vector<Written> chars;
  auto put = [&](char32_t c) {
    std::string b = impl_->Bytes(c);
    if (b.empty()) ++stats_.dropped;
    else chars.push_back({c, std::move(b)});
  };
  for (size_t i = 0; i < text.size();) {
    if (std::string b = impl_->Bytes(text[i]); !b.empty()) {
      chars.push_back({text[i], std::move(b)});
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && impl_->Bytes(text[end]).empty()) ++end;
    for (char32_t c : impl_->Latin(text.substr(i, end - i))) put(c);
    latin = true;
    i = end;
  }
  // Trim spaces, then cut within the limit.
  size_t first = 0, last = chars.size();
  while (first < last && chars[first].c == U' ') ++first;
  while (last > first && chars[last - 1].c == U' ') --last;
  size_t end = first, bytes = 0;
  while (end < last && bytes + chars[end].bytes.size() <= limit) bytes += chars[end++].bytes.size();
  if (end < last) {
    ++stats_.cut;
    end = WordEnd(chars, first, end, limit);
    if (end == first || !BreaksBetween(chars[end - 1].c, chars[end].c)) ++stats_.cutInWord;
    while (end > first && IsTrailingSeparator(chars[end - 1].c)) --end;
  }
  std::string out;
  for (size_t i = first; i < end; ++i) {
    out += chars[i].bytes;
    if (chars[i].c >= 0x80) ++stats_.letters[chars[i].c];
  }
  if (!out.empty()) {
    ++stats_.names;
    stats_.transliterated += latin;
  }
  return out;
}

std::string NameEncoder::CodePageMember() const {
  if (codePage_ == kGbkCodePage) return {};
  tools::CodePageFileWriter w;
  tools::SingleByteCodePageFromIconv(IconvName(codePage_), &w);
  return w.Build();
}

std::string NameLettersText(const NameStats& stats) {
  std::vector<std::pair<char32_t, int64_t>> order(stats.letters.begin(), stats.letters.end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  for (const auto& [c, n] : order) {
    const icu::UnicodeString one = icu::UnicodeString(static_cast<UChar32>(c));
    std::string utf8;
    one.toUTF8String(utf8);
    out += utf8 + " " + std::to_string(n) + "\n";
  }
  return out;
}

}  // namespace mapmake
