/*
 * Draws text after settling its order and alignment. The 8-bit entry converts into a stack buffer
 * and hands over to the wide one, which finds the length, reorders a local copy for code page
 * 1256, adjusts the flags and calls DrawTextW. Reordering comes before measuring, so the width
 * tested is that of the text drawn.
 */
#include "kit/text_draw.h"

#include <cstring>

#include "kit/arabic.h"
#include "platform/win_text.h"

namespace kit {

namespace {

constexpr int kTextMax = kCodePageText - 1;

int32_t CodePageOf(const CodePageTable* table) { return table ? table->codePage : 0; }

// A centred text that does not fit is aligned to the reading start instead.
UINT AlignForWidth(HDC dc, const WCHAR* text, int32_t count, const RECT* rect, UINT flags,
                   bool rightToLeft) {
  if (!(flags & DT_CENTER) || (flags & DT_NOCLIP)) return flags;
  SIZE size{};
  if (!GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, &size)) return flags;
  // Centring stays only for a strictly narrower text: in a 100-unit rectangle, 99 stays centred
  // and 100 does not.
  if (size.cx < rect->right - rect->left) return flags;
  // DT_LEFT is zero, so clearing the centre flag is enough for left alignment.
  flags &= ~DT_CENTER;
  return rightToLeft ? flags | DT_RIGHT : flags;
}

}  // namespace

int32_t Text_DrawWide(CodePageTable* table, HDC dc, const WCHAR* text, int32_t count, RECT* rect,
                      UINT flags) {
  if (!text || !rect) return 0;
  int32_t length = 0;
  while ((count < 0 || length < count) && text[length]) ++length;
  bool rightToLeft = CodePageOf(table) == kCodePageArabic;
  WCHAR ordered[kCodePageText];
  if (rightToLeft) {
    // Only reordered text is cut to the local buffer; other text is drawn from the caller's memory
    // at its full length.
    if (length > kTextMax) length = kTextMax;
    std::memcpy(ordered, text, static_cast<size_t>(length) * sizeof(WCHAR));
    ordered[length] = 0;
    text = CodePage_ReorderRtl(ordered);
  }
  // A negative count stays negative, and DrawTextW then finds the zero itself.
  if (count >= 0) count = length;  // never past the zero
  flags = AlignForWidth(dc, text, length, rect, flags, rightToLeft);
  return DrawTextW(dc, text, count, rect, flags);
}

int32_t Text_DrawAnsi(CodePageTable* table, HDC dc, const char* text, int32_t byteCount,
                      RECT* rect, UINT flags) {
  WCHAR wide[kCodePageText];
  CodePage_AnsiToWide(table, text, byteCount, wide);
  return Text_DrawWide(table, dc, wide, -1, rect, flags);
}

}  // namespace kit
