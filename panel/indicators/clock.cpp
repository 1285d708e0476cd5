/*
 * Interprets button commands that begin with "VCurDateTime", whose further characters choose what
 * the clock shows, speaks and sets. Drawing a button formats the time from its command; running it
 * takes over the command's time zone and speaks the date. "Hour12" and "Hour24" work on the
 * 12-hour flag. That flag and the zone are shared state, are written to the configuration when
 * changed, and affect the other clock texts too.
 */
#include "panel/indicators/clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/draw/button_image.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/scrolled_image.h"
#include "panel/draw/text.h"
#include "panel/view/route_summary.h"
#include "platform/platform.h"

namespace {

constexpr char kClockPrefix[] = "VCurDateTime";
constexpr size_t kPrefixLength = sizeof kClockPrefix - 1;  // 12
// One character per position. "VCurDateTime1112AMA8" speaks (1), shows day and month (1), the
// weekday (1) and hours with minutes (2), uses glyph font A, is centred (M) and stands for zone +8
// (A, then 8).
constexpr size_t kSpeakAt = 12;
constexpr size_t kDateAt = 13;
constexpr size_t kWeekdayAt = 14;
constexpr size_t kTimeAt = 15;
constexpr size_t kFontAt = 16;
constexpr size_t kAlignAt = 17;
constexpr size_t kZoneSignAt = 18;
constexpr size_t kZoneAt = 19;
// Lies outside the range Oprt_NameZoneHours accepts, so it cannot be confused with a zone read
// from a name.
constexpr float kNoZone = -10001.0f;
constexpr float kLargestZone = 24.0f;  // hours either way; the day carry handles one day at most
constexpr int32_t kChineseVariant = 86001;
constexpr size_t kClockTextBytes = 64;
constexpr size_t kSpokenBytes = 256;
constexpr int32_t kAlignCentre = 1;  // DT_CENTER
constexpr int32_t kAlignRight = 2;   // DT_RIGHT
constexpr int32_t kLeftMiddle = 36;  // DT_SINGLELINE | DT_VCENTER

// GBK words of the spoken date.
constexpr char kMonth[] = "\xD4\xC2";
constexpr char kDayOfMonth[] = "\xC8\xD5 ";
constexpr char kWeek[] = "\xD0\xC7\xC6\xDA";
constexpr char kSunday[] = "\xCC\xEC";
constexpr char kOClock[] = "\xB5\xE3";
constexpr char kMinutes[] = "\xB7\xD6";

bool IsClock(const char* name) { return std::strncmp(name, kClockPrefix, kPrefixLength) == 0; }

// The character at a position, '\0' past the end of a short name.
char At(const char* name, size_t position) {
  return std::strlen(name) > position ? name[position] : '\0';
}

// Needs terminated text. Unused numbers are harmless, as printf ignores surplus arguments, and
// text that does not fit is cut at the buffer's end.
void Append(char* text, size_t size, const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
  const size_t used = std::strlen(text);
  if (used + 1 >= size) return;
  std::snprintf(text + used, size - used, format, a, b, c);
}

void AppendText(char* text, size_t size, const char* more) {
  const size_t used = std::strlen(text);
  if (used + 1 >= size) return;
  std::snprintf(text + used, size - used, "%s", more);
}

// Puts one blank between parts, and none before the first, so any part may be absent.
void BlankIfNeeded(char* text, size_t size) {
  const size_t used = std::strlen(text);
  if (used > 0 && text[used - 1] != ' ') AppendText(text, size, " ");
}

// Zones are read from decimal text, so they are compared with a tolerance rather than exactly.
bool SameZone(float a, float b) { return std::fabs(a - b) < 0.0001f; }

}  // namespace

// "A5.5" gives 5.5 and "B3" gives -3. On false `hours` is left untouched, and callers rely on this
// by setting a default first. A name ending at the sign is refused, as are values of 24 or more
// either way and those that are not finite.
bool Oprt_NameZoneHours(const char* name, float* hours) {
  if (!name || !IsClock(name)) return false;
  const char sign = At(name, kZoneSignAt);
  if (sign != 'A' && sign != 'B') return false;
  if (std::strlen(name) <= kZoneAt) return false;
  const float h = std::strtof(name + kZoneAt, nullptr);
  if (!std::isfinite(h) || std::fabs(h) >= kLargestZone) return false;
  *hours = sign == 'A' ? h : -h;
  return true;
}

// Returns 0 and leaves `checked` alone for commands that are not the clock's. A clock name without
// a zone compares as kNoZone, so it is checked only while the shared zone holds that same value.
int32_t Oprt_ClockState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  int32_t state = checked ? *checked : 0;
  if (std::strncmp(name, "Hour12", 6) == 0) {
    state = p->shared->hour12 ? 1 : 0;
  } else if (std::strncmp(name, "Hour24", 6) == 0) {
    state = p->shared->hour12 ? 0 : 1;
  } else if (IsClock(name)) {
    float hours = kNoZone;
    Oprt_NameZoneHours(name, &hours);
    state = SameZone(hours, p->shared->timeZoneHours) ? 1 : 0;
  } else {
    return 0;
  }
  if (checked) *checked = state;
  return 1;
}

int32_t Oprt_ClockRun(const char* name, OprtButton*) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  if (std::strncmp(name, "Hour12", 6) == 0 || std::strncmp(name, "Hour24", 6) == 0) {
    p->shared->hour12 = p->shared->hour12 ? 0 : 1;
    char line[32];
    // Written as the key, the value and three empty fields, for example "hour12,1,,,".
    std::snprintf(line, sizeof line, "%s,%d,,,", "hour12", p->shared->hour12);
    Oprt_WriteCfgKey("hour12", line);
    Panel_InvalidateMap();
    return 1;
  }
  if (!IsClock(name)) return 0;
  // The null text asks for speech instead of a copy of the words.
  Oprt_SpeakDateTime(0, name, nullptr);
  Panel_InvalidateMap();
  return 1;
}

int32_t Oprt_SpeakDateTime(int32_t, const char* name, char* text) {
  PanelState* p = Panel();
  if (!p || !name) return 1;
  OprtShared* s = p->shared;
  float hours = 0;
  // Taken over before the speech conditions are tested, so a name that does not speak still sets
  // the zone. An unchanged zone is not written again.
  if (Oprt_NameZoneHours(name, &hours) && !SameZone(hours, s->timeZoneHours)) {
    s->timeZoneHours = hours;
    char line[48];
    std::snprintf(line, sizeof line, "%s,%f,,,", "T_diff", static_cast<double>(hours));
    Oprt_WriteCfgKey("T_diff", line);
  }
  // Goes on only if the name asks for speech, there is a speaker or a buffer to fill, and the
  // map's variant is the one the GBK words suit.
  if (At(name, kSpeakAt) != '1' || (!s->speak && !text) || !p->core ||
      p->core->draw->codePageVariant != kChineseVariant)
    return 1;
  SYSTEMTIME t;
  Oprt_LocalTime(Time_ZoneOrDevice(s->timeZoneHours), &t);
  char spoken[kSpokenBytes] = "";
  Append(spoken, sizeof spoken, "%d", t.wMonth);
  AppendText(spoken, sizeof spoken, kMonth);
  Append(spoken, sizeof spoken, "%d", t.wDay);
  AppendText(spoken, sizeof spoken, kDayOfMonth);
  AppendText(spoken, sizeof spoken, kWeek);
  // Sunday has a word of its own; the other days are spoken as the numbers 1 to 6.
  if (t.wDayOfWeek == 0)
    AppendText(spoken, sizeof spoken, kSunday);
  else
    Append(spoken, sizeof spoken, "%d", t.wDayOfWeek);
  AppendText(spoken, sizeof spoken, " ");
  int32_t hour = t.wHour;
  if (s->hour12) {
    // The word for the part of the day needs the 24-hour value, so it is chosen before the hour is
    // reduced.
    AppendText(spoken, sizeof spoken, Oprt_DayPeriodWord(hour));
    if (hour > 12) hour -= 12;
  }
  Append(spoken, sizeof spoken, "%d", hour);
  AppendText(spoken, sizeof spoken, kOClock);
  Append(spoken, sizeof spoken, "%02d", t.wMinute);
  AppendText(spoken, sizeof spoken, kMinutes);
  // The caller's buffer must hold kSpokenBytes (256) bytes, as its size is not passed in.
  if (text)
    std::snprintf(text, kSpokenBytes, "%s", spoken);
  else
    s->speak(nullptr, 0, 1, spoken, -1);
  return 1;
}

// `text` must hold kClockTextBytes (64) bytes. The outputs get their defaults before anything can
// return, so callers may use them after an early exit. The font stays the property of the shared
// table and must not be freed by the caller.
int32_t Oprt_FormatDateTimeText(int32_t source, const char* name, char* text, BmpFont** font,
                                int32_t* alignment) {
  PanelState* p = Panel();
  if (!text) return 0;
  text[0] = '\0';
  if (font) *font = nullptr;
  if (alignment) *alignment = 0;
  if (!p || !name) return 1;
  OprtShared* s = p->shared;
  // The shared zone applies unless the name carries a valid one, so clocks for several zones can
  // stand side by side.
  float hours = Time_ZoneOrDevice(s->timeZoneHours);
  Oprt_NameZoneHours(name, &hours);
  SYSTEMTIME t;
  if (source) {
    Oprt_LocalTime(hours, &t);
  } else {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    Time_UtcToLocal(utc, hours, &t);
  }
  // The colon shows on even seconds and a blank on odd ones, so it blinks if the clock is painted
  // every second.
  const char* separator = t.wSecond % 2 == 0 ? ":" : " ";
  const char form = At(name, kTimeAt);
  int32_t hour = t.wHour;
  const char* half = "";
  if (s->hour12) {
    half = hour <= 12 ? "am" : "pm";
    if (hour > 12) hour -= 12;
  }
  char clock[kClockTextBytes] = "";
  // At 14:07:08 in 24-hour form, '1' gives "14:07:08", '2' gives "14:07" and '3' gives "07:08";
  // another character leaves the time out.
  if (form == '1')
    std::snprintf(clock, sizeof clock, "%02d%s%02d%s%02d%s", hour, separator, t.wMinute, separator,
                  t.wSecond, half);
  else if (form == '2')
    std::snprintf(clock, sizeof clock, "%02d%s%02d%s", hour, separator, t.wMinute, half);
  else if (form == '3')
    std::snprintf(clock, sizeof clock, "%02d%s%02d", t.wMinute, separator, t.wSecond);
  AppendText(text, kClockTextBytes, clock);
  const char date = At(name, kDateAt);
  // Day 5 of month 3 is written "05/03", the day first; form '2' puts the year in front.
  if (date == '1' || date == '2') {
    BlankIfNeeded(text, kClockTextBytes);
    if (date == '1')
      Append(text, kClockTextBytes, "%02d/%02d", t.wDay, t.wMonth);
    else
      Append(text, kClockTextBytes, "%04d %02d/%02d", t.wYear, t.wDay, t.wMonth);
  }
  // The weekday is a bare digit, 0 for Sunday to 6 for Saturday.
  if (At(name, kWeekdayAt) == '1') {
    BlankIfNeeded(text, kClockTextBytes);
    const char digit[2] = {static_cast<char>('0' + t.wDayOfWeek % 7), '\0'};
    AppendText(text, kClockTextBytes, digit);
  }
  if (font) {
    const char c = At(name, kFontAt);
    // '0' to '9' select fonts 0 to 9 and 'A' to 'Z' fonts 10 to 35, as Oprt_LoadGlyphFonts numbers
    // them. Another character leaves the font null, and Oprt_DrawText then uses the core's text.
    if (c >= '0' && c <= '9') *font = s->glyphFonts[c - '0'];
    if (c >= 'A' && c <= 'Z') *font = s->glyphFonts[10 + (c - 'A')];
  }
  if (alignment) {
    const char a = At(name, kAlignAt);
    *alignment = a == 'M' ? kAlignCentre : a == 'R' ? kAlignRight : 0;
  }
  return 1;
}

// Returns -1 when the button is not a clock, else its index. The order is picture, focus frame,
// text, so the text ends up on top; a button without a picture still gets its frame and text.
int32_t Oprt_DrawDateTimeButton(HDC dc, int32_t page, int32_t button) {
  PanelState* p = Panel();
  OprtButton* b = Panel_Button(page, button);
  if (!p || !b || !IsClock(b->command)) return -1;
  char text[kClockTextBytes];
  BmpFont* font = nullptr;
  int32_t alignment = 0;
  Oprt_FormatDateTimeText(1, b->command, text, &font, &alignment);
  const kit::DibHeader* image = nullptr;
  HBITMAP bitmap = nullptr;
  RECT rect;
  if (Oprt_SelectButtonImage(page, button, b, &image, &bitmap, &rect) >= 0)
    Oprt_DrawScrolledImage(dc, &rect, b->scrollMode, b->scrollSpeed, image, bitmap,
                           Oprt_BlendMode(b->blend));
  Oprt_DrawFocusFrame(dc, page, button);
  if (!text[0]) return button;
  const RECT area{b->rect.left, b->rect.top + 2, b->rect.right - 4, b->rect.bottom - 4};
  const OprtPage* record = Panel_Page(page);
  const bool focused = page == p->shared->currentPage && button == p->shared->focusedButton;
  // The alignment is added to the left format: 36 + 1 is centred and 36 + 2 is right-aligned.
  Oprt_DrawText(dc, font, text, &area, kLeftMiddle + alignment, record->captionSize,
                focused ? record->focusCaptionColour : record->captionColour);
  return button;
}
