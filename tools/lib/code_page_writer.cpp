/*
 * Builds the text of a code page file and can fill one from iconv. Entry lines and section lines
 * collect in separate buffers, and Build joins them behind the title and count, so entries precede
 * sections whatever the order of the calls. The iconv path first decodes each byte alone, then
 * inverts that table to find the byte of each upper-case character.
 */
#include "tools/lib/code_page_writer.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <map>

namespace tools {

namespace {

std::string Fields(std::initializer_list<int64_t> values) {
  std::string line;
  for (int64_t v : values) line += std::to_string(v) + ",";
  return line;
}

}  // namespace

bool SingleByteCodes(const std::string& iconvName, std::vector<uint32_t>* codes) {
  iconv_t cd = iconv_open("UTF-32LE", iconvName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  codes->assign(256, 0);
  // Byte 0 is not converted; its code stays 0, the same value that marks a byte without a
  // character.
  for (int b = 1; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inp = &in;
    auto* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    // Returns the descriptor to its initial state, so that nothing left from one byte affects the
    // next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Exactly one UTF-32 code must come out, leaving 4 of the 8 bytes free; otherwise the code
    // stays 0.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
        outLeft == sizeof out - 4) {
      (*codes)[b] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    }
  }
  iconv_close(cd);
  return true;
}

void CodePageFileWriter::AddEntry(int64_t byte, int64_t second, int64_t wide) {
  entries_.push_back(Fields({byte, second, wide}));
}

void CodePageFileWriter::AddSection(const std::string& name, int64_t count,
                                    const std::vector<std::pair<int64_t, int64_t>>& lines) {
  AddLine(name + "," + Fields({count}));
  for (const auto& [x, y] : lines) AddLine(Fields({x, y}));
}

void CodePageFileWriter::AddByteSection(const std::string& name,
                                        const std::vector<uint8_t>& bytes) {
  std::vector<std::pair<int64_t, int64_t>> lines;
  for (size_t j = 0; j < bytes.size(); ++j) lines.emplace_back(j, bytes[j]);
  AddSection(name, static_cast<int64_t>(lines.size()), lines);
}

std::string CodePageFileWriter::Build() const {
  // Any negative count means unset, so an explicit 0 is written as 0.
  int64_t count = entryCount_ >= 0 ? entryCount_ : static_cast<int64_t>(entries_.size());
  std::string text = title_ + "\r\n" + "Count," + Fields({count}) + "\r\n";
  for (const std::string& e : entries_) text += e + "\r\n";
  return text + body_;
}

bool SingleByteCodePageFromIconv(const std::string& iconvName, CodePageFileWriter* writer) {
  std::vector<uint32_t> codes;
  if (!SingleByteCodes(iconvName, &codes)) return false;
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) return false;
  std::map<uint32_t, uint8_t> byteOf;
  // Going downwards lets the lowest byte win when several share a code; code 0 therefore maps to
  // byte 0.
  for (int b = 255; b >= 0; --b) byteOf[codes[b]] = static_cast<uint8_t>(b);
  std::vector<uint8_t> upper(256);
  for (int b = 0; b < 256; ++b) {
    writer->AddEntry(b, 0, codes[b]);
    auto it = byteOf.find(static_cast<uint32_t>(towupper_l(static_cast<wint_t>(codes[b]), utf8)));
    // A byte maps to itself when it has no character or its upper-case form is not in the page. In
    // CP1252, byte 255 (U+00FF) has upper case U+0178 and so maps to byte 159.
    upper[b] = codes[b] && it != byteOf.end() ? it->second : static_cast<uint8_t>(b);
  }
  freelocale(utf8);
  writer->SetTitle("MapCodePage " + iconvName);
  writer->AddByteSection("UPPER", upper);
  writer->AddByteSection("CMPER", upper);
  return true;
}

}  // namespace tools
