// The satellite window's layouts ("GpsInfo", "GpsInfo_Map"): the text of a
// layout read into a SatviewLayout, and the layout's images.
//
// Layout text: the first line is the text colour (r, g, b), the text height
// in pixels, a width and a weight (read, not applied); every other line a
// key and its values, each followed by a comma: "SNT," bar rectangle, bar
// count, a number not used, then "B"/"A"/"V" entries with a colour each
// (bar slot, bar with a fix, bar without); "MAP," map picture rectangle,
// centre longitude and latitude, width and height in degrees, then "A"/"V"
// dot colours; "hour12"; "SNT_TxtRectA" (satellite numbers); "ReturnRect";
// keys beginning with 'A' (the window); "DrawNEHVT_Title"; "GPS_DATE_Rect";
// "GPS_PDOP_Rect", "GPS_HDOP_Rect", "GPS_VDOP_Rect" (the dilutions of
// precision); keys beginning with 'N', 'E', 'H', 'V' (latitude, longitude, altitude,
// speed), 'T' (time, optional time-zone hours) and 'C' (sky circle and the
// satellites' dot radius, at least 5). Rectangles are x, y, width, height.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {
struct DibHeader;
}

inline constexpr int32_t kSatviewMaxBars = 12;
inline constexpr int32_t kSatviewMinSkyDot = 5;
inline constexpr int32_t kSatviewLayoutBytes = 1024;  // of a layout text read

struct SatviewImage {
  kit::DibHeader* header;
  HBITMAP bitmap;
};

struct SatviewLayout {
  RECT window;
  SatviewImage background;
  SatviewImage pressed;
  int32_t mapView;  // 1 while "GpsInfo_Map" is shown
  RECT mapRect;
  COLORREF dotFix;
  COLORREF dotNoFix;
  float centreLon;
  float centreLat;
  float widthDegrees;
  float heightDegrees;
  RECT skyRect;
  int32_t skyDotRadius;
  int32_t titles;  // labels beside the values
  RECT latRect, lonRect, altRect, speedRect, timeRect, dateRect;
  float timeZoneHours;
  int32_t hour12;
  RECT barRect;
  RECT numberRect;
  int32_t barCount;  // 1 to 12
  float unusedNumber;
  COLORREF barSlot;
  COLORREF barFix;
  COLORREF barNoFix;
  int32_t textHeight;
  int32_t textWidth;   // read, not applied
  int32_t textWeight;  // read, not applied
  COLORREF textColour;
  RECT returnRect;
  RECT pdopRect, hdopRect, vdopRect;  // empty: not shown
};

// Clears the layout but its images (which the caller frees first), with a
// bar count of 12 and the titles on.
void SatviewLayout_Reset(SatviewLayout* layout);
// Reads a layout text (cut in place) over the layout's fields.
void SatviewLayout_Parse(SatviewLayout* layout, char* text);
