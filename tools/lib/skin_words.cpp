// The labels' languages as the skin options want them: two-language labels
// kept, or their English words alone for the English language folder. Apart
// from the panel's skin maker because the glance pictures' maker, which it
// calls, uses them too.
#include <cctype>
#include <string>

#include "tools/lib/skin_maker.h"

namespace tools {

std::string SkinWords(const std::string& utf8, const SkinOptions& o) {
  if (!o.english) return utf8;
  // Chinese characters and the marks of Chinese text (U+2E80 and above, as
  // UTF-8 lead bytes E2 BA and up) are left out.
  std::string kept;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const bool chinese = n >= 3 && (lead > 0xE2 || (i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0xBA));
    if (!chinese) kept += utf8.substr(i, n);
    i += n;
  }
  // The spaces and marks left where the Chinese words stood.
  const auto word = [](unsigned char c) { return std::isalnum(c) != 0 || c >= 0x80; };
  size_t first = 0;
  while (first < kept.size() && !word(static_cast<unsigned char>(kept[first]))) ++first;
  kept.erase(0, first);
  if (kept.size() >= 3 && kept.compare(0, 3, "\xE2\x80\xA6") == 0) kept.erase(0, 3);  // an ellipsis left alone
  while (!kept.empty() && kept[0] == ' ') kept.erase(0, 1);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

SkinButton SkinLabelled(SkinButton b, const SkinOptions& o) {
  if (o.english && !b.labelEn.empty()) b.labelZh.clear();
  return b;
}

}  // namespace tools
