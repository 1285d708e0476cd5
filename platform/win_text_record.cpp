/*
 * Measures text by a fixed cell per UTF-16 unit and, instead of painting, appends each drawing to
 * a list that the Platform_ functions read back or clear. One lock guards both the cell setting
 * and the list. Measuring works on a copy of the cell taken under the lock, so one call uses one
 * setting throughout even if another thread changes it.
 */
#include "platform/win_text_record.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "platform/win_base.h"

namespace platform {
namespace {

struct TextCell {
  LONG narrow = 8;
  LONG wide = 16;
  LONG height = 16;
};

// Owns a copy of the text, so the caller's buffer may be reused after the call.
struct Drawing {
  HDC dc;
  std::u16string text;
  RECT rect;
  UINT format;
};

std::mutex g_lock;
TextCell g_cell;
std::vector<Drawing> g_drawings;

// The lock is released on return. DrawTextW depends on that, since it takes the same non-recursive
// mutex afterwards.
TextCell Cell() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_cell;
}

// Judges single UTF-16 units, so a surrogate pair counts as two wide cells. With the default cell,
// 'A' followed by U+4E00 measures 8 + 16 = 24.
LONG Advance(const TextCell& cell, WCHAR c) { return c < 0x2E80 ? cell.narrow : cell.wide; }

LONG Width(const TextCell& cell, const WCHAR* text, int count) {
  LONG width = 0;
  for (int i = 0; i < count; ++i) width += Advance(cell, text[i]);
  return width;
}

// A count that is not negative is taken as it stands, without stopping at a zero.
int Count(const WCHAR* text, int count) {
  return count < 0 ? static_cast<int>(WideLen(text)) : count;
}

}  // namespace
}  // namespace platform

PLATFORM_API int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format) {
  if (!text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = platform::Count(text, count);
  platform::TextCell cell = platform::Cell();
  // A '\n' is measured as one more narrow character, so the height stays that of one cell.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + platform::Width(cell, text, n);
    rect->bottom = rect->top + cell.height;
    return cell.height;
  }
  std::lock_guard<std::mutex> hold(platform::g_lock);
  // The text is kept as passed, '&' and line ends included, and the format is stored without being
  // acted on.
  platform::g_drawings.push_back({dc, std::u16string(text, static_cast<size_t>(n)), *rect, format});
  return cell.height;
}

PLATFORM_API BOOL GetTextExtentExPointW(HDC, const WCHAR* text, int count, int maxExtent,
                                        int* fit, int* dx, SIZE* size) {
  if (!text || count < 0 || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::TextCell cell = platform::Cell();
  LONG extent = 0;
  int fitting = 0;
  for (int i = 0; i < count; ++i) {
    extent += platform::Advance(cell, text[i]);
    // With the default cell, two narrow characters and a wide one reach 8, 16 and 32; a limit of
    // 20 gives 2.
    if (extent <= maxExtent) fitting = i + 1;
    if (dx) dx[i] = extent;
  }
  if (fit) *fit = fitting;
  size->cx = extent;
  size->cy = cell.height;
  return TRUE;
}

PLATFORM_API void Platform_SetTextCell(LONG narrowWidth, LONG wideWidth, LONG height) {
  std::lock_guard<std::mutex> hold(platform::g_lock);
  platform::g_cell = {narrowWidth, wideWidth, height};
}

PLATFORM_API int Platform_DrawTextCount(void) {
  std::lock_guard<std::mutex> hold(platform::g_lock);
  return static_cast<int>(platform::g_drawings.size());
}

PLATFORM_API BOOL Platform_GetDrawText(int index, HDC* dc, WCHAR* text, int capacity,
                                       RECT* rect, UINT* format) {
  std::lock_guard<std::mutex> hold(platform::g_lock);
  if (index < 0 || static_cast<size_t>(index) >= platform::g_drawings.size()) return FALSE;
  const platform::Drawing& d = platform::g_drawings[static_cast<size_t>(index)];
  if (dc) *dc = d.dc;
  if (text && capacity > 0) {
    // Leaves one place for the zero, so a capacity of 1 yields an empty text.
    size_t n = std::min(d.text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(text, d.text.data(), n * sizeof(WCHAR));
    text[n] = 0;
  }
  if (rect) *rect = d.rect;
  if (format) *format = d.format;
  return TRUE;
}

PLATFORM_API void Platform_ClearDrawText(void) {
  std::lock_guard<std::mutex> hold(platform::g_lock);
  platform::g_drawings.clear();
}
