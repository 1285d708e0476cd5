#include "tools/lib/text_codes.h"

#include <iconv.h>

#include <cstring>

namespace tools {

std::string Recode(std::string_view text, const char* from, const char* to) {
  const std::string target = std::string(to) + "//IGNORE";
  iconv_t cd = iconv_open(target.c_str(), from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in(text), out(text.size() * 4 + 16, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  while (inLeft > 0 && iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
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
  return Recode(std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2),
                "UTF-16LE", "UTF-8");
}

std::string GbkOf(std::u16string_view utf16) {
  return Recode(std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2),
                "UTF-16LE", "GBK");
}

std::string Utf8OfGbk(std::string_view gbk) { return Recode(gbk, "GBK", "UTF-8"); }

}  // namespace tools
