/*
 * Draws and measures UTF-16 text for device contexts, manages font objects and font files, and
 * keeps a list of what DrawTextW drew. The calls that measure or draw check their arguments, look
 * up the DC, take the text lock, choose faces from the DC's font, then add up advances or hand
 * lines to the renderer. DrawTextW works in stages: copy the text, strip prefixes, measure, break
 * into lines, place each line. Positions are summed in 64 bits so that extreme rectangles do not
 * overflow. Where the text lock and the record's lock are both held, the text lock is taken first.
 */
#include "platform/win_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal/device_path_impl.h"
#include "platform/internal/font_faces.h"
#include "platform/internal/gdi_object.h"
#include "platform/internal/text_render.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"

using namespace platform::gdi;
namespace text = platform::text;

namespace {

// One finished DrawTextW call. The text is an owned copy, so the caller's buffer may go away; the
// DC is kept only as a handle value, which may no longer be valid when the record is read.
struct Drawing {
  HDC dc;
  std::u16string text;
  RECT rect;
  UINT format;
};

// Guards g_drawings alone. DrawTextW takes it while holding the text lock, so code that holds it
// must not ask for the text lock, or two threads could block each other.
std::mutex g_recordLock;
std::vector<Drawing> g_drawings;

// Lets an entry point set the last error and return its failure value in one expression. Calls
// name T because a literal such as nullptr or 0 would not give the right type.
template <class T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647, so a far-off edge stays on
// its own side.
LONG ToLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A DC rectangle in the target's bitmap coordinates, within its clip.
RECT ClipTo(const Target& t, const RECT& r) {
  // When the rectangle and the clip do not overlap, left ends at or beyond right, or top at or
  // beyond bottom; such a result means an empty clip.
  return RECT{std::max<LONG>(t.clip.left, ToLong(int64_t{r.left} + t.ox)),
              std::max<LONG>(t.clip.top, ToLong(int64_t{r.top} + t.oy)),
              std::min<LONG>(t.clip.right, ToLong(int64_t{r.right} + t.ox)),
              std::min<LONG>(t.clip.bottom, ToLong(int64_t{r.bottom} + t.oy))};
}

// Fills [x0, x1) x [y0, y1) of DC coordinates.
void Fill(const Target& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, COLORREF colour) {
  // The colour is converted once for the bitmap. Rows are cut to the clip before the loop, so a
  // huge rectangle costs no more rows than the clip has; columns go to FillSpan uncut.
  uint32_t raw = t.bmp->FromColour(colour);
  int64_t top = std::max<int64_t>(y0 + t.oy, t.clip.top), end = std::min<int64_t>(y1 + t.oy, t.clip.bottom);
  for (int64_t y = top; y < end; ++y) t.FillSpan(y, x0 + t.ox, x1 + t.ox, raw);
}

// The characters a call draws: `count`, or up to the zero, never past one.
std::u16string TextOf(const WCHAR* text, int count) {
  // The count is tested before text[n] is read, so a buffer of exactly `count` characters needs no
  // zero. A negative count relies on the zero being there.
  size_t n = 0;
  while ((count < 0 || n < static_cast<size_t>(count)) && text[n]) ++n;
  return std::u16string(text, n);
}

// An '&' is skipped and the character after it copied unexamined: "a&b" gives "ab", "a&&b" gives
// "a&b", and a lone '&' at the end vanishes.
std::u16string WithoutPrefixes(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && ++i == s.size()) break;
    out.push_back(s[i]);
  }
  return out;
}

// A half-open range [begin, end) of the prepared text with its summed advances. The same indices
// serve the advances vector, which has one entry per UTF-16 unit.
struct Line {
  size_t begin, end;
  int64_t width;
};

int64_t Span(const std::vector<int32_t>& advances, size_t begin, size_t end) {
  int64_t w = 0;
  for (size_t i = begin; i < end; ++i) w += advances[i];
  return w;
}

// One paragraph broken between words where it passes maxWidth.
void BreakWords(const std::u16string& s, const std::vector<int32_t>& advances, size_t begin,
                size_t end, int64_t maxWidth, std::vector<Line>* lines) {
  size_t start = begin;
  int64_t width = 0;
  // The value `end` means that no space has been seen since the last break.
  size_t lastSpace = end;
  for (size_t i = begin; i < end; ++i) {
    if (s[i] == u' ') lastSpace = i;
    width += advances[i];
    // The space must lie after the line's start, so a word wider than the limit stays whole and no
    // empty line is stored here. With advances of 8 and a limit of 30, "aa bb" passes the limit at
    // the first b (32): "aa" is stored with width 16 and "bb" starts the next line.
    if (width > maxWidth && lastSpace != end && lastSpace > start) {
      lines->push_back({start, lastSpace, Span(advances, start, lastSpace)});
      // The space at the break belongs to neither line. The new width counts the characters
      // already read past it, up to and including i.
      start = lastSpace + 1;
      width = Span(advances, start, i + 1);
      lastSpace = end;
    }
  }
  lines->push_back({start, end, Span(advances, start, end)});
}

std::vector<Line> BreakLines(const std::u16string& s, const std::vector<int32_t>& advances,
                             UINT format, int64_t maxWidth) {
  std::vector<Line> lines;
  // An empty text has no lines, so DT_CALCRECT gives it a height of 0.
  if (s.empty()) return lines;
  // Tested first, so it overrides DT_WORDBREAK; any '\n' stays inside the one line.
  if (format & DT_SINGLELINE) {
    lines.push_back({0, s.size(), Span(advances, 0, s.size())});
    return lines;
  }
  size_t begin = 0;
  // The <= lets a text ending in '\n' yield a last, empty line: "a\n" gives the ranges [0, 1) and
  // [2, 2).
  while (begin <= s.size()) {
    size_t nl = s.find(u'\n', begin);
    size_t end = nl == std::u16string::npos ? s.size() : nl;
    // A '\r' before the line end, or at the end of the text, is neither measured nor drawn.
    size_t stop = end > begin && s[end - 1] == u'\r' ? end - 1 : end;
    if (format & DT_WORDBREAK) {
      BreakWords(s, advances, begin, stop, maxWidth, &lines);
    } else {
      lines.push_back({begin, stop, Span(advances, begin, stop)});
    }
    if (nl == std::u16string::npos) break;
    begin = nl + 1;
  }
  return lines;
}

// DT_CENTER wins over DT_RIGHT. A line of 40 in a rectangle from 10 to 110 starts at 10 + (100 -
// 40) / 2 = 40; a centred line wider than the rectangle starts left of it.
int64_t LineX(const RECT& r, int64_t width, UINT format) {
  if (format & DT_CENTER) return r.left + (int64_t{r.right} - r.left - width) / 2;
  if (format & DT_RIGHT) return r.right - width;
  return r.left;
}

int64_t FirstLineY(const RECT& r, int64_t lineHeight, UINT format) {
  if (!(format & DT_SINGLELINE)) return r.top;
  if (format & DT_VCENTER) return r.top + (int64_t{r.bottom} - r.top - lineHeight) / 2;
  if (format & DT_BOTTOM) return r.bottom - lineHeight;
  return r.top;
}

void Record(HDC dc, const std::u16string& s, const RECT& rect, UINT format) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  g_drawings.push_back({dc, s, rect, format});
}

}  // namespace

PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) return Fail<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
  auto f = std::make_shared<Font>();
  // Only the description is stored. No face is looked for here, so an unknown face name does not
  // fail; ChooseFaces reads the description when text is measured or drawn.
  f->log = *log;
  return Register(f);
}

PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) return Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
  // The mask keeps a colour set here distinct from CLR_INVALID, so the old colour returned by a
  // later call cannot be mistaken for a failure.
  return std::exchange(dc->textColour, colour & 0x00FFFFFF);
}

PLATFORM_API COLORREF GetTextColor(HDC hdc) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  return dc ? dc->textColour : Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
}

PLATFORM_API int AddFontResourceW(const WCHAR* path) {
  if (!path) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  std::string host = platform::MapDevicePath(path);
  auto hold = text::Lock();
  int faces = text::AddFontFile(host);
  return faces ? faces : Fail<int>(ERROR_FILE_NOT_FOUND, 0);
}

PLATFORM_API BOOL RemoveFontResourceW(const WCHAR* path) {
  if (!path) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  std::string host = platform::MapDevicePath(path);
  auto hold = text::Lock();
  return text::RemoveFontFile(host) ? TRUE : Fail<BOOL>(ERROR_FILE_NOT_FOUND, FALSE);
}

PLATFORM_API int EnumFontFamiliesW(HDC hdc, const WCHAR* family, FONTENUMPROCW proc, LPARAM data) {
  if (!proc) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  if (!Lookup<Dc>(hdc, Kind::Dc)) return Fail<int>(ERROR_INVALID_HANDLE, 0);
  std::vector<text::FaceInfo> faces;
  {
    auto hold = text::Lock();
    faces = text::ListFaces(family, LF_FACESIZE);
  }
  // The callbacks run outside the text lock: they may draw.
  int answer = 1;
  for (const text::FaceInfo& f : faces) {
    LOGFONTW log{};
    TEXTMETRICW metrics{};
    metrics.tmAscent = f.ascent;
    metrics.tmDescent = f.descent;
    // An ascent of 15 and a descent of 4 give a height of 19 in both structures; the internal
    // leading below is what this exceeds the default em by, never less than 0.
    metrics.tmHeight = log.lfHeight = f.ascent + f.descent;
    metrics.tmInternalLeading = std::max(0, f.ascent + f.descent - text::kDefaultPixels);
    metrics.tmAveCharWidth = log.lfWidth = f.averageWidth;
    metrics.tmMaxCharWidth = f.maxWidth;
    metrics.tmWeight = log.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
    metrics.tmItalic = log.lfItalic = f.italic ? 1 : 0;
    metrics.tmPitchAndFamily = log.lfPitchAndFamily = f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
    metrics.tmCharSet = log.lfCharSet = f.chinese ? GB2312_CHARSET : ANSI_CHARSET;
    metrics.tmDigitizedAspectX = metrics.tmDigitizedAspectY = 96;
    metrics.tmFirstChar = u' ';
    metrics.tmLastChar = 0xFFFF;
    metrics.tmDefaultChar = u'?';
    metrics.tmBreakChar = u' ';
    // Longer names are cut to leave one place for the zero, which the cleared structure already
    // holds.
    const size_t n = std::min<size_t>(f.family.size(), LF_FACESIZE - 1);
    std::copy_n(f.family.begin(), n, log.lfFaceName);
    answer = proc(&log, &metrics, f.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
    if (answer == 0) break;
  }
  return answer;
}

PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect,
                              const WCHAR* txt, UINT count, const int* spacing) {
  std::shared_ptr<Dc> dc;
  Target t;
  if (!ResolveToDraw(hdc, &dc, &t)) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (count > 0 && !txt) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if ((options & ETO_OPAQUE) && rect) Fill(t, rect->left, rect->top, rect->right, rect->bottom, dc->bkColour);
  // Narrows this call's own Target, which holds both the background fill below and the glyphs to
  // the rectangle.
  if ((options & ETO_CLIPPED) && rect) t.clip = ClipTo(t, *rect);
  auto hold = text::Lock();
  text::FaceChoice faces = text::ChooseFaces(dc->font->log);
  // Fill paints upright rectangles only, so turned text gets no cell background. The width follows
  // `spacing` when given, to match the line that DrawLine lays out.
  if (dc->bkMode == OPAQUE && faces.angle == 0 && count > 0) {
    int64_t width = 0;
    for (UINT i = 0; i < count; ++i) width += spacing ? spacing[i] : text::AdvanceOf(faces, txt[i]);
    Fill(t, x, y, x + width, y + text::MetricsOf(faces).Height(), dc->bkColour);
  }
  text::DrawLine(faces, t, int64_t{x} + t.ox, int64_t{y} + t.oy, txt, count, spacing, dc->textColour);
  return TRUE;
}

PLATFORM_API int DrawTextW(HDC hdc, const WCHAR* txt, int count, RECT* rect, UINT format) {
  if (!txt || !rect) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) return Fail<int>(ERROR_INVALID_HANDLE, 0);
  std::u16string s = TextOf(txt, count);
  if (!(format & DT_NOPREFIX)) s = WithoutPrefixes(s);
  auto hold = text::Lock();
  text::FaceChoice faces = text::ChooseFaces(dc->font->log);
  // Changes only this call's choice of faces; the font's own description keeps its escapement for
  // ExtTextOutW.
  faces.angle = 0;
  const int64_t lineHeight = text::MetricsOf(faces).Height();
  std::vector<int32_t> advances(s.size());
  for (size_t i = 0; i < s.size(); ++i) advances[i] = text::AdvanceOf(faces, s[i]);
  // The rectangle's present width is the wrapping limit, also for DT_CALCRECT, which must
  // therefore overwrite the right edge only after this.
  std::vector<Line> lines = BreakLines(s, advances, format, int64_t{rect->right} - rect->left);
  const int64_t height = lineHeight * static_cast<int64_t>(lines.size());
  if (format & DT_CALCRECT) {
    int64_t widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    rect->right = ToLong(rect->left + widest);
    rect->bottom = ToLong(rect->top + height);
    return static_cast<int>(std::min<int64_t>(height, INT32_MAX));
  }
  Target t;
  if (!ResolveToDraw(hdc, nullptr, &t)) return Fail<int>(ERROR_INVALID_HANDLE, 0);
  if (!(format & DT_NOCLIP)) t.clip = ClipTo(t, *rect);
  int64_t y = FirstLineY(*rect, lineHeight, format);
  for (const Line& l : lines) {
    int64_t x = LineX(*rect, l.width, format);
    if (dc->bkMode == OPAQUE) Fill(t, x, y, x + l.width, y + lineHeight, dc->bkColour);
    text::DrawLine(faces, t, x + t.ox, y + t.oy, s.data() + l.begin, l.end - l.begin, nullptr,
                   dc->textColour);
    y += lineHeight;
  }
  // Comes last, so failed and measuring calls leave no record. The text is stored with its
  // prefixes already handled.
  Record(hdc, s, *rect, format);
  bool placed = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM));
  return static_cast<int>(std::clamp<int64_t>(placed ? y - rect->top : height, 0, INT32_MAX));
}

PLATFORM_API BOOL GetTextExtentExPointW(HDC hdc, const WCHAR* txt, int count, int maxExtent,
                                        int* fit, int* dx, SIZE* size) {
  if (!txt || count < 0 || !size) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  auto hold = text::Lock();
  text::FaceChoice faces = text::ChooseFaces(dc->font->log);
  int64_t extent = 0;
  int fitting = 0;
  for (int i = 0; i < count; ++i) {
    extent += text::AdvanceOf(faces, txt[i]);
    // Advances of 8, 8 and 16 with a limit of 20 give 2. The loop goes on past the limit because
    // dx and size cover the whole count.
    if (extent <= maxExtent) fitting = i + 1;
    if (dx) dx[i] = ToLong(extent);
  }
  if (fit) *fit = fitting;
  size->cx = ToLong(extent);
  size->cy = text::MetricsOf(faces).Height();
  return TRUE;
}

PLATFORM_API void Platform_SetGlyphSink(PlatformGlyphSinkFn sink, void* context) {
  // Lines are drawn under the same lock, so the function and its context change together and never
  // in the middle of a line.
  auto hold = text::Lock();
  text::SetGlyphSink(sink, context);
}

PLATFORM_API int Platform_DrawTextCount(void) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  return static_cast<int>(g_drawings.size());
}

PLATFORM_API BOOL Platform_GetDrawText(int index, HDC* dc, WCHAR* txt, int capacity, RECT* rect,
                                       UINT* format) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  if (index < 0 || static_cast<size_t>(index) >= g_drawings.size()) return FALSE;
  const Drawing& d = g_drawings[static_cast<size_t>(index)];
  if (dc) *dc = d.dc;
  if (txt && capacity > 0) {
    // One place is kept for the zero: a capacity of 4 turns "hello" into "hel".
    size_t n = std::min(d.text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(txt, d.text.data(), n * sizeof(WCHAR));
    txt[n] = 0;
  }
  if (rect) *rect = d.rect;
  if (format) *format = d.format;
  return TRUE;
}

PLATFORM_API void Platform_ClearDrawText(void) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  g_drawings.clear();
}
