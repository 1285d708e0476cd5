/*
 * Uppercases a zero-terminated string in place, one 16-bit unit for one, so its length stays the
 * same; surrogate halves are skipped because alone they name no character.
 */
#include "platform/win_string.h"

#include <locale.h>
#include <wctype.h>

namespace {

// The C library's case tables of Unicode, whatever the process's locale.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

bool Surrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

PLATFORM_API WCHAR* CharUpperW(WCHAR* text) {
  if (!text) return nullptr;
  const locale_t locale = UnicodeLocale();
  for (WCHAR* p = text; *p; ++p) {
    if (Surrogate(*p)) continue;
    // Without the Unicode table only a to z change.
    if (!locale) {
      if (*p >= u'a' && *p <= u'z') *p = static_cast<WCHAR>(*p - u'a' + u'A');
      continue;
    }
    const wint_t upper = towupper_l(static_cast<wint_t>(*p), locale);
    // A result that does not fit one unit leaves the character as it was.
    if (upper <= 0xFFFF && !Surrogate(static_cast<WCHAR>(upper))) *p = static_cast<WCHAR>(upper);
  }
  return text;
}
