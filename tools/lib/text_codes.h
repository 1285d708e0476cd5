// Text between encodings for the tools and their checks, through iconv(3):
// UTF-8, UTF-16 and the map code pages (GBK, CP1252, ...). Characters the
// target lacks are left out.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// `text` in encoding `from` (an iconv name) as encoding `to`; empty when
// iconv knows neither.
std::string Recode(std::string_view text, const char* from, const char* to);

std::u16string Utf16Of(std::string_view utf8);
// UTF-8 of UTF-16 text, converted here (iconv's result for valid text);
// lone surrogates are left out.
std::string Utf8Of(std::u16string_view utf16);
// GBK bytes of UTF-16 text, and UTF-8 of GBK bytes.
std::string GbkOf(std::u16string_view utf16);
std::string Utf8OfGbk(std::string_view gbk);

}  // namespace tools
