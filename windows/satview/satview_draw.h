// What the satellite window draws from the core's GPS record: the values as
// texts, the position dot on the map picture, one signal bar per satellite
// and the sky plot, straight into the pixels of a 16-bit DIB section.
//
// Positions, altitudes and times come from a receiver: a value that is not
// a number, or too large for its integer form, is drawn as 0 (a position
// off the picture is not drawn), never cast as it is.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "kit/surface_rows.h"
#include "windows/satview/satview_layout.h"

inline constexpr int32_t kSatviewMaxSnr = 60;
inline constexpr int32_t kSatviewTableSize = 36;
inline constexpr int32_t kSatviewTextSize = 32;
inline constexpr char kSatviewDegreeMark = 15;  // the strip font's degree glyph
inline constexpr int32_t kSatviewDotFix = 8, kSatviewDotPlain = 5;

// Degrees (toward zero, sign kept), minutes and seconds of an angle, the
// minutes and seconds never negative.
void Satview_SplitDegrees(double value, int32_t* degrees, int32_t* minutes, double* seconds);
// "12<15>34'56"" of an angle (the strip font's form).
void Satview_FormatDms(double value, char* out);
// The altitude: with the strip font "5.05 m" ("-3.50 m"), else "%+.2f m".
void Satview_FormatAltitude(float metres, bool stripFont, char* out);
// A dilution of precision to one decimal ("1.8"); "--" when the receiver
// sent none (0), or the value is not a number or past any a receiver sends.
void Satview_FormatDop(double value, char* out);
// "hh:mm:ss", or with `hour12` "hh:mm:ss am" for hours 0 to 12 (the hour as
// it is) and "hh:mm:ss pm" for 13 to 23 (less 12).
void Satview_FormatTime(const SYSTEMTIME& time, int32_t hour12, char* out);
// The pixel of the dot on the map picture for a position; false when the
// position is not a number or lies far off the picture.
bool Satview_DotPoint(const SatviewLayout& layout, float lon, float lat, POINT* point);
// A disc on the pixels: rows max(1, cy - r) to min(height - 1, cy + r),
// filled strictly inside the overlap of each row's span and the row's
// above (the first row stays empty); r at least 2.
void Satview_FillCircle(const kit::SurfaceRows& rows, int32_t cx, int32_t cy, int32_t radius,
                        const COLORREF* fill, const COLORREF* outline);
// The colour of a satellite's bar and sky dot: without a fix the no-fix
// colour; with one, the fix colour for a satellite the fix uses, and the
// no-fix colour for one it does not (when the receiver tells which it
// uses: a GSA came; else every satellite takes the fix colour).
COLORREF Satview_SatelliteColour(const SatviewLayout& layout, const GpsRecord& gps, int32_t entry);
// The satellites the signal bars show, as entries of the record's table in
// table order, at most `columns` of them: every satellite (a number above
// 0) while they fit; else those the fix uses (when the receiver does not
// say which it uses, those heard with a signal) and, in the columns left,
// the others with the strongest signal, so that a satellite of the fix is
// never left out for one it does not use. When the fix uses more than
// there are columns they take turns, a column's worth at a time: page
// `turn` modulo the pages (*pages, 1 while one page holds them). Returns
// how many entries went into `entries` (room for kSatviewTableSize).
int32_t Satview_BarEntries(const GpsRecord& gps, int32_t columns, uint32_t turn, int32_t* entries,
                           int32_t* pages);
// The signal bars of the satellites Satview_BarEntries chooses (page
// `turn`); `numbers` is called for each satellite number drawn (text, the
// rectangle under its bar). Sets *signalSeen when a bar is drawn.
void Satview_DrawBars(const kit::SurfaceRows& rows, const SatviewLayout& layout,
                      const GpsRecord& gps, int32_t* signalSeen,
                      void (*number)(void* user, const char* text, const RECT& rect), void* user,
                      uint32_t turn = 0);
// The sky plot: a dot per satellite of the table (every one: the sky has
// room where the bars may not) at its elevation and azimuth.
void Satview_DrawSky(const kit::SurfaceRows& rows, const SatviewLayout& layout, const GpsRecord& gps,
                     void (*number)(void* user, const char* text, const RECT& rect), void* user);
// Fills [left, right) x [top, bottom) inside the surface.
void Satview_FillRect(const kit::SurfaceRows& rows, int64_t left, int64_t top, int64_t right,
                      int64_t bottom, COLORREF colour);
