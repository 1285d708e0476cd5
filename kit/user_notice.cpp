/*
 * Builds a warning in a fixed buffer, then widens it and the caption to UTF-16 for one message
 * box.
 */
#include "kit/user_notice.h"

#include <cstdint>
#include <cstdio>

#include "kit/system_text.h"
#include "platform/platform.h"

namespace kit {

namespace {

constexpr int32_t kNoticeChars = 400;

}  // namespace

void Notice_Show(const char* text) {
  WCHAR wide[kNoticeChars], caption[sizeof kNoticeCaption];
  SystemText_ToWide(text ? text : "", -1, wide, kNoticeChars);
  SystemText_ToWide(kNoticeCaption, -1, caption, sizeof kNoticeCaption);
  MessageBoxW(nullptr, wide, caption, MB_OK | MB_ICONWARNING);
}

void Notice_DamagedFile(const char* file, const char* fallback) {
  char text[kNoticeChars];
  // A null pointer may not go to %s, so it becomes empty text; a longer message is cut to 399
  // characters.
  std::snprintf(text, sizeof text, "%s is damaged: %s", file ? file : "", fallback ? fallback : "");
  Notice_Show(text);
}

}  // namespace kit
