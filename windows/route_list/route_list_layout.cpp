/*
 * Turns the layout text into rectangles, colours, row slots and buttons. RouteListLayout_Reset has
 * to run first, because RouteListLayout_Parse adds rows to the count it finds and leaves fields
 * without a line as they are. Parse hands each line after the first to ParseLine, which picks the
 * target by the key's beginning. The rectangles inside a row are gathered separately and moved to
 * the row slots once the text has been read. RouteListLayout_PartAt then tests points against
 * those slots.
 */
#include "windows/route_list/route_list_layout.h"

#include <cstring>

#include "common/rect_fields.h"
#include "common/skin_window.h"
#include "kit/text_table.h"

const char* const kRouteListButtonNames[kRouteListButtons] = {
    "Zoom_In",        "Zoom_Out",       "Map_Left", "Map_Right", "Map_Up",  "Map_Down", "List_Last_Page",
    "List_Next_Page", "List_Up",        "List_Down", "Default",  "ReRoute", "OK"};

namespace {

char* Field(char** cursor) { return kit::Tok_NextField(cursor); }

// A missing field counts as 0, so a line that ends early still parses.
int32_t IntField(char** cursor) {
  const char* f = Field(cursor);
  return f ? kit::Tok_Int(f) : 0;
}

// Compares only the length of the key sought, so "Line_07" matches "Line_".
bool Begins(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// A negative result means no valid colour was read; the colour set before then stays.
void Colour(COLORREF* out, char** cursor) {
  const int32_t c = kit::Tok_ParseRgb(cursor);
  if (c >= 0) *out = static_cast<COLORREF>(c);
}

// Adds in 64 bits, so the sum cannot overflow before TField_Coord makes it a coordinate. A mark of
// 5, 2, 25, 22 in a row at 10, 100 becomes 15, 102, 35, 122.
RECT Offset(const RECT& r, const RECT& origin) {
  auto add = [](LONG a, LONG b) { return TField_Coord(static_cast<int64_t>(a) + b); };
  return RECT{add(r.left, origin.left), add(r.top, origin.top), add(r.right, origin.left),
              add(r.bottom, origin.top)};
}

// The inner rectangles, relative to a row, while the text is read.
struct Inner {
  RECT mark, icon, road, distance;
};

// The fields are positional, so the order of the reads here is the file format.
void ParseButton(RouteListButton* b, char** cursor) {
  const char* image = Field(cursor);
  b->image[0] = '\0';
  if (image) {
    std::strncpy(b->image, image, sizeof b->image - 1);
    // strncpy writes no terminator when the name fills the space; names are cut to 63 characters.
    b->image[sizeof b->image - 1] = '\0';
  }
  b->key = IntField(cursor);
  b->onList = IntField(cursor) == 1 ? 1 : 0;
  b->drawMode = IntField(cursor);
  TField_ReadRectXYWH(&b->rect, cursor);
}

void ParseLine(RouteListLayout* l, Inner* inner, char* line) {
  char* cursor = line;
  const char* key = Field(&cursor);
  if (!key || !key[0]) return;
  // Tested first, so a key beginning with 'A' is taken as the window whatever follows.
  if (key[0] == 'A') {
    TField_ReadRectXYWH(&l->window, &cursor);
  } else if (Begins(key, "DistTxtColor")) {
    Colour(&l->distanceColour, &cursor);
  } else if (Begins(key, "RoadTxtColor")) {
    Colour(&l->roadColour, &cursor);
  } else if (Begins(key, "SelRoadTxtColor")) {
    Colour(&l->selectedColour, &cursor);
  } else if (Begins(key, "Font")) {
    Field(&cursor);
    l->textHeight = IntField(&cursor);
    l->textWidth = IntField(&cursor);
    l->textWeight = IntField(&cursor);
  } else if (Begins(key, "Map_Cen")) {
    l->centre.x = TField_Coord(IntField(&cursor));
    l->centre.y = TField_Coord(IntField(&cursor));
  } else if (Begins(key, "Line_")) {
    // Further row lines are ignored once the slots are full, which keeps the write below inside
    // the array.
    if (l->rowsPerPage >= kRouteListSlots) return;
    // These four are skipped unseen, even one beginning with 'A'. In
    // "Line_1,a,b,c,d,x,A1,10,100,300,40" the search starts at x, stops at A1, and the row is 10,
    // 100, 300 by 40.
    for (int i = 0; i < 4; ++i) Field(&cursor);
    for (;;) {
      const char* f = Field(&cursor);
      if (!f) return;  // no "A" field: not a row
      if (f[0] == 'A') break;
    }
    TField_ReadRectXYWH(&l->slots[l->rowsPerPage++].row, &cursor);
  } else if (Begins(key, "MarkRect")) {
    TField_ReadRectXYWH(&inner->mark, &cursor);
  } else if (Begins(key, "ZWRect")) {
    TField_ReadRectXYWH(&inner->icon, &cursor);
  } else if (Begins(key, "RoadRect")) {
    TField_ReadRectXYWH(&inner->road, &cursor);
  } else if (Begins(key, "DistRect")) {
    TField_ReadRectXYWH(&inner->distance, &cursor);
  } else {
    for (int32_t b = 0; b < kRouteListButtons; ++b)
      if (Begins(key, kRouteListButtonNames[b])) {
        ParseButton(&l->buttons[b], &cursor);
        return;
      }
  }
}

}  // namespace

// The buttons' actions are set by code, not by the text, so they are carried across the clearing.
// Image pointers and bitmaps are zeroed without being freed, so they must be released before this
// call.
void RouteListLayout_Reset(RouteListLayout* layout, int32_t textHeight) {
  RouteListAction actions[kRouteListButtons];
  for (int32_t b = 0; b < kRouteListButtons; ++b) actions[b] = layout->buttons[b].action;
  std::memset(layout, 0, sizeof *layout);
  for (int32_t b = 0; b < kRouteListButtons; ++b) layout->buttons[b].action = actions[b];
  layout->textHeight = textHeight;
  layout->centre = POINT{-1, -1};
}

void RouteListLayout_Parse(RouteListLayout* l, char* text) {
  if (!text) return;
  // The next line is found before the current one is read, since the text is cut in place as it is
  // parsed.
  char* next = kit::Tok_NextLine(text);
  char* cursor = text;
  Colour(&l->roadColour, &cursor);
  Inner inner{};
  while (next) {
    char* line = next;
    next = kit::Tok_NextLine(line);
    ParseLine(l, &inner, line);
  }
  // Done after the last line, so "MarkRect" and its kin may stand before or after the rows. Slots
  // past rowsPerPage are filled too, with unshifted rectangles, so users of the slots must stop at
  // rowsPerPage.
  for (RouteListSlot& s : l->slots) {
    s.mark = Offset(inner.mark, s.row);
    s.icon = Offset(inner.icon, s.row);
    s.road = Offset(inner.road, s.row);
    s.distance = Offset(inner.distance, s.row);
  }
}

// The first match wins, so where rectangles overlap the mark goes before the icon, the road and
// the distance.
int32_t RouteListLayout_PartAt(const RouteListSlot& s, int32_t x, int32_t y) {
  if (SkinWindow_Inside(s.mark, x, y)) return 0;
  if (SkinWindow_Inside(s.icon, x, y)) return 1;
  if (SkinWindow_Inside(s.road, x, y)) return 2;
  if (SkinWindow_Inside(s.distance, x, y)) return 3;
  return -1;
}
