/*
 * Turns the text of a level display's layout into one LevelLayout record, in a single pass over
 * its lines. The parse clears the record, cuts off one line at a time and picks a branch by the
 * line's first field; the small helpers then take the following fields from the same cursor, so
 * the order of the calls is the order of the fields. Lines between the two text markers bypass the
 * keys and are gathered into the record's text.
 */
#include "common/level_layout.h"

#include <cstdlib>
#include <cstring>

#include "common/rect_fields.h"
#include "kit/text_table.h"

namespace {

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A missing field gives 0, so a grid line with one number has no cells. A count of 300 becomes
// 256, which keeps the product in LevelLayout_Cells at 65,536 or less.
int32_t Count(char** cursor) {
  char* field = kit::Tok_NextField(cursor);
  const int32_t n = field ? kit::Tok_Int(field) : 0;
  if (n < 0) return 0;
  return n > kLevelMaxCells ? kLevelMaxCells : n;
}

int32_t Number(char** cursor) {
  char* field = kit::Tok_NextField(cursor);
  return field ? kit::Tok_Int(field) : 0;
}

// Places and sizes stay within a screen's reach, so that a cell's place
// (start + 256 x pitch) never leaves the 32-bit range.
int32_t Coordinate(char** cursor) {
  const int32_t v = Number(cursor);
  return v < -kLevelMaxCoordinate ? -kLevelMaxCoordinate
                                  : (v > kLevelMaxCoordinate ? kLevelMaxCoordinate : v);
}

void Pair(char** cursor, LONG* a, LONG* b) {
  *a = Coordinate(cursor);
  *b = Coordinate(cursor);
}

void AddText(LevelLayout* layout, const char* line) {
  const char* comma = std::strchr(line, ',');
  const char* part = comma ? comma + 1 : line;
  const size_t used = std::strlen(layout->text);
  const size_t more = std::strlen(part);
  // The terminator needs a byte too, so at most 511 characters fit. A shorter line after a dropped
  // one can still be added.
  if (used + more >= sizeof layout->text) return;
  std::memcpy(layout->text + used, part, more + 1);
}

}  // namespace

void LevelLayout_Parse(char* text, bool skipFirstLine, LevelLayout* layout) {
  if (!layout) return;
  std::memset(layout, 0, sizeof *layout);
  // Set before the null check, so a call without text also leaves "none" here rather than 0.
  layout->showMaxTimes = -1;
  if (!text) return;
  char* rest = text;
  bool inText = false;
  bool first = true;
  while (rest && *rest) {
    char* line = rest;
    rest = kit::Tok_NextLine(line);
    if (first && skipFirstLine) {
      first = false;
      continue;
    }
    first = false;
    if (Starts(line, "ShowTextStart:'")) {
      inText = true;
      continue;
    }
    if (Starts(line, "'ShowTextEnd")) {
      inText = false;
      continue;
    }
    if (inText) {
      AddText(layout, line);
      continue;
    }
    char* cursor = line;
    char* key = kit::Tok_NextField(&cursor);
    if (!key) continue;
    // Keys match by prefix, and the last branch looks at one letter only: a key starting with 'A'
    // that no earlier branch took sets the main rectangle.
    if (Starts(key, "Translate")) {
      layout->translate = Number(&cursor);
    } else if (Starts(key, "Flash_Rect")) {
      TField_ReadRectXYWH(&layout->flashRect, &cursor);
    } else if (Starts(key, "SUM_X_Y")) {
      layout->columns = Count(&cursor);
      layout->rows = Count(&cursor);
    } else if (Starts(key, "Start_P")) {
      Pair(&cursor, &layout->start.x, &layout->start.y);
    } else if (Starts(key, "P_D_XY")) {
      Pair(&cursor, &layout->pitch.x, &layout->pitch.y);
    } else if (Starts(key, "P_W_H")) {
      Pair(&cursor, &layout->cell.cx, &layout->cell.cy);
    } else if (Starts(key, "SectionValue")) {
      char* field = kit::Tok_NextField(&cursor);
      // Values past the eighth are ignored, and a line without a value uses up no slot.
      if (field && layout->sectionCount < kLevelSections)
        layout->sections[layout->sectionCount++] = std::strtof(field, nullptr);
    } else if (Starts(key, "TxtColor")) {
      const int32_t colour = kit::Tok_ParseRgb(&cursor);
      layout->textColour = colour < 0 ? 0 : static_cast<COLORREF>(colour);
    } else if (Starts(key, "TxtRect")) {
      TField_ReadRectXYWH(&layout->textRect, &cursor);
    } else if (Starts(key, "TxtFormat")) {
      layout->textFormat = Number(&cursor);
    } else if (Starts(key, "TxtFont")) {
      kit::Tok_NextField(&cursor);
      layout->fontHeight = Number(&cursor);
      layout->fontWidth = Number(&cursor);
      layout->fontWeight = Number(&cursor);
    } else if (Starts(key, "Show_MAX_Times")) {
      layout->showMaxTimes = Number(&cursor);
    } else if (key[0] == 'A') {
      TField_ReadRectXYWH(&layout->rect, &cursor);
    }
  }
}

int32_t LevelLayout_Cells(const LevelLayout& layout) { return layout.columns * layout.rows; }
