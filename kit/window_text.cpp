/*
 * Moves window text between the caller's form and the UTF-16 the window holds. The 8-bit setter
 * widens, reorders for code page 1256 and then sets; the 8-bit getter reads, reorders and narrows.
 * The wide setter reorders a private copy, because the reordering works in place, while the wide
 * getter hands over the window's text as it is.
 */
#include "kit/window_text.h"

#include <cstring>

#include "kit/arabic.h"
#include "platform/win_window.h"

namespace kit {

namespace {

bool RightToLeft(int32_t codePage) { return codePage == kCodePageArabic; }

}  // namespace

int32_t WinText_SetAnsiIn(CodePageTable* table, int32_t codePage, HWND window, const char* text) {
  WCHAR own[kCodePageText];
  WCHAR* wide = table ? CodePage_AnsiToWideBuf(table, text, -1)
                      : CodePage_AnsiToWide(nullptr, text, -1, own);
  if (RightToLeft(codePage)) CodePage_ReorderRtl(wide);
  SetWindowTextW(window, wide);
  return 1;
}

int32_t WinText_GetAnsiIn(CodePageTable* table, int32_t codePage, HWND window, char* dest,
                          intptr_t capacity) {
  if (!dest || capacity < 1) return 1;
  WCHAR wide[kWindowText] = {0};
  int length = GetWindowTextW(window, wide, kWindowText);
  if (RightToLeft(codePage)) CodePage_ReorderRtl(wide);
  // The longest run of whole characters whose 8-bit form fits with its zero.
  char own[kCodePageText];
  // Each pass drops one more UTF-16 unit and converts again. With "abc" and a capacity of 3, three
  // characters leave no room for the zero, so "ab" is copied.
  for (; length >= 0; --length) {
    wide[length] = 0;
    const char* ansi = table ? CodePage_WideToAnsiBuf(table, wide)
                             : CodePage_WideToAnsi(nullptr, wide, own);
    size_t n = std::strlen(ansi);
    if (n < static_cast<size_t>(capacity)) {
      std::memcpy(dest, ansi, n + 1);
      break;
    }
  }
  return 1;
}

int32_t WinText_SetWideIn(int32_t codePage, HWND window, const WCHAR* text) {
  WCHAR copy[kWindowText];
  int n = 0;
  // A null text ends the loop at once and so sets an empty title.
  for (; text && n < kWindowText - 1 && text[n]; ++n) copy[n] = text[n];
  copy[n] = 0;
  if (RightToLeft(codePage)) CodePage_ReorderRtl(copy);
  SetWindowTextW(window, copy);
  return 1;
}

int32_t WinText_GetWideIn(HWND window, WCHAR* dest) {
  if (!dest) return 1;
  dest[0] = 0;
  GetWindowTextW(window, dest, kWindowText);
  return 1;
}

}  // namespace kit
