/*
 * Converts text between encodings by two roads: Recode drives iconv for any named pair, and Utf8Of
 * encodes UTF-16 to UTF-8 by hand. The other functions wrap Recode and treat UTF-16 units as
 * little-endian bytes, so they count on a little-endian host. No state is kept; each Recode call
 * opens and closes its own descriptor.
 */
#include "tools/lib/text_codes.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace tools {

std::string Recode(std::string_view text, const char* from, const char* to) {
  const std::string target = std::string(to) + "//IGNORE";
  iconv_t cd = iconv_open(target.c_str(), from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Room for four output bytes per input byte plus 16, so 3 bytes of input get 28; the unused end
  // is cut off below.
  std::string in(text), out(text.size() * 4 + 16, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  while (inLeft > 0 && iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
    // Leaves before the skip when nothing is left to read, since --inLeft at zero would wrap round
    // to a huge count.
    if (inLeft == 0 || outLeft == 0) break;
    ++inp;  // a byte the source does not know: passed over
    --inLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::u16string Utf16Of(std::string_view utf8) {
  const std::string bytes = Recode(utf8, "UTF-8", "UTF-16LE");
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf8Of(std::u16string_view utf16) {
  // Without iconv: opening a descriptor loads its converter module, and a
  // route command names every step's road through here.
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A pair of surrogates is one character; a lone one is left out.
      const bool paired = c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
      if (!paired) continue;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i uses up the low half as well.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string GbkOf(std::u16string_view utf16) {
  return Recode(std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2),
                "UTF-16LE", "GBK");
}

std::string Utf8OfGbk(std::string_view gbk) { return Recode(gbk, "GBK", "UTF-8"); }

}  // namespace tools
