/*
 * Turns a layout's text into the fields of a SatviewLayout. SatviewLayout_Parse reads the first
 * line as the text style and hands each later line to ParseLine, which chooses the fields by the
 * line's key; both move a cursor along the text and cut it as they go. Parsing clears nothing, so
 * a key the text lacks leaves its field as it was, and a caller wanting defaults runs
 * SatviewLayout_Reset first.
 */
#include "windows/satview/satview_layout.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/rect_fields.h"
#include "kit/text_table.h"

namespace {

char* Field(char** cursor) { return kit::Tok_NextField(cursor); }

int32_t IntField(char** cursor) {
  const char* f = Field(cursor);
  return f ? kit::Tok_Int(f) : 0;
}

// Unlike IntField, lets the caller tell an absent or empty field from a written 0.
float FloatField(char** cursor, float otherwise) {
  const char* f = Field(cursor);
  return f && *f ? static_cast<float>(std::atof(f)) : otherwise;
}

// Entries of a letter and a colour until the line ends.
template <class Apply>
void ColourEntries(char** cursor, Apply apply) {
  // An empty key has a NUL first character, so it matches no letter, but its colour is still
  // consumed.
  while (const char* key = Field(cursor)) {
    const int32_t colour = kit::Tok_ParseRgb(cursor);
    if (colour < 0) return;
    apply(key[0], static_cast<COLORREF>(colour));
  }
}

void ParseLine(SatviewLayout* l, char* line) {
  char* cursor = line;
  // The comma belongs to the comparison: "SNT_TxtRectA" fails it and goes on to the key tests
  // below.
  if (std::strncmp(line, "SNT,", 4) == 0) {
    Field(&cursor);
    TField_ReadRectXYWH(&l->barRect, &cursor);
    const int32_t count = IntField(&cursor);
    // A count outside 1 to kSatviewMaxBars leaves the old one, so 16 after a reset keeps 12.
    if (count >= 1 && count <= kSatviewMaxBars) l->barCount = count;
    l->unusedNumber = FloatField(&cursor, 0.0f);
    ColourEntries(&cursor, [l](char key, COLORREF c) {
      if (key == 'B') l->barSlot = c;
      if (key == 'A') l->barFix = c;
      if (key == 'V') l->barNoFix = c;
    });
    return;
  }
  if (std::strncmp(line, "MAP,", 4) == 0) {
    Field(&cursor);
    TField_ReadRectXYWH(&l->mapRect, &cursor);
    l->centreLon = FloatField(&cursor, 0.0f);
    l->centreLat = FloatField(&cursor, 0.0f);
    l->widthDegrees = FloatField(&cursor, 0.0f);
    l->heightDegrees = FloatField(&cursor, 0.0f);
    ColourEntries(&cursor, [l](char key, COLORREF c) {
      if (key == 'A') l->dotFix = c;
      if (key == 'V') l->dotNoFix = c;
    });
    return;
  }
  const char* key = Field(&cursor);
  if (!key || !key[0]) return;
  // Comparisons are case-sensitive, so "hour12" is no 'H' key. Keys that match nothing are
  // ignored.
  const std::string_view k(key);
  if (k == "hour12") {
    l->hour12 = IntField(&cursor) >= 1 ? 1 : 0;
  } else if (k == "SNT_TxtRectA") {
    TField_ReadRectXYWH(&l->numberRect, &cursor);
  } else if (k == "ReturnRect") {
    TField_ReadRectXYWH(&l->returnRect, &cursor);
  } else if (key[0] == 'A') {
    TField_ReadRectXYWH(&l->window, &cursor);
  } else if (k == "DrawNEHVT_Title") {
    l->titles = IntField(&cursor) >= 1 ? 1 : 0;
  } else if (k == "GPS_DATE_Rect") {
    TField_ReadRectXYWH(&l->dateRect, &cursor);
  } else if (k == "GPS_PDOP_Rect") {
    TField_ReadRectXYWH(&l->pdopRect, &cursor);
  } else if (k == "GPS_HDOP_Rect") {
    TField_ReadRectXYWH(&l->hdopRect, &cursor);
  } else if (k == "GPS_VDOP_Rect") {
    TField_ReadRectXYWH(&l->vdopRect, &cursor);
  } else if (key[0] == 'N') {
    TField_ReadRectXYWH(&l->latRect, &cursor);
  } else if (key[0] == 'E') {
    TField_ReadRectXYWH(&l->lonRect, &cursor);
  } else if (key[0] == 'H') {
    TField_ReadRectXYWH(&l->altRect, &cursor);
  } else if (key[0] == 'V') {
    TField_ReadRectXYWH(&l->speedRect, &cursor);
  } else if (key[0] == 'T') {
    TField_ReadRectXYWH(&l->timeRect, &cursor);
    // Without a zone field the value already there stays, which is the one Satview_LoadLayout set
    // before parsing.
    l->timeZoneHours = FloatField(&cursor, l->timeZoneHours);
  } else if (key[0] == 'C') {
    TField_ReadRectXYWH(&l->skyRect, &cursor);
    const int32_t radius = IntField(&cursor);
    l->skyDotRadius = radius < kSatviewMinSkyDot ? kSatviewMinSkyDot : radius;
  }
}

}  // namespace

void SatviewLayout_Reset(SatviewLayout* layout) {
  // The images are carried over the memset, or their handles would be lost without being freed.
  const SatviewImage background = layout->background, pressed = layout->pressed;
  std::memset(layout, 0, sizeof *layout);
  layout->background = background;
  layout->pressed = pressed;
  layout->barCount = kSatviewMaxBars;
  layout->titles = 1;
}

void SatviewLayout_Parse(SatviewLayout* l, char* text) {
  if (!text) return;
  char* next = kit::Tok_NextLine(text);
  char* cursor = text;
  const int32_t colour = kit::Tok_ParseRgb(&cursor);
  // A colour that does not parse keeps the earlier one, 0 after a reset.
  if (colour >= 0) l->textColour = static_cast<COLORREF>(colour);
  l->textHeight = IntField(&cursor);
  l->textWidth = IntField(&cursor);
  l->textWeight = IntField(&cursor);
  while (next) {
    // The next line is found before ParseLine cuts this one into fields.
    char* line = next;
    next = kit::Tok_NextLine(line);
    ParseLine(l, line);
  }
}
