/*
 * Fills a LayerStyleList from style text, cutting the caller's buffer in place. Both text parsers
 * walk line by line and read the first field to decide where the rest goes. Style_ParseShwText
 * first restores line defaults and empties the list, then lets ParseLine append layers and group
 * stops. Style_ParseRouteLineText changes only the route and trace line styles, so layers loaded
 * earlier survive it.
 */
#include "core/view/style_shw.h"

#include <algorithm>
#include <cstring>

#include "kit/text_table.h"

namespace {

constexpr int32_t kWeightMax = 1000;

bool Is(const char* field, const char* key) { return std::strcmp(field, key) == 0; }

bool LayerCode(int32_t code) {
  return (code >= 100 && code <= 149) || (code >= 200 && code <= 249) ||
         (code >= 300 && code <= 349);
}

// One decimal value field into *out; nothing when the line has no more fields.
void ReadInt(char** cursor, int32_t* out) {
  if (const char* field = kit::Tok_NextField(cursor)) *out = kit::Tok_Int(field);
}

// The colour a key names in a layer entry, or null.
COLORREF* LayerColour(LayerStyle* s, const char* key) {
  if (Is(key, "ShwArrowFillColor")) return &s->arrowFill;
  if (Is(key, "ShwArrowOutLineColor")) return &s->arrowOutline;
  if (Is(key, "ShwTextBkOutLineColor")) return &s->textBackOutline;
  if (Is(key, "ShwTextBkFillColor")) return &s->textBackFill;
  if (Is(key, "ShwTextColor")) return &s->textColour;
  if (Is(key, "ShwTextBrdColor")) return &s->textBorder;
  return nullptr;
}

COLORREF* LineColour(RouteLineStyle* s, const char* key) {
  if (Is(key, "ShwArrowFillColor")) return &s->arrowFill;
  if (Is(key, "ShwArrowOutLineColor")) return &s->arrowOutline;
  if (Is(key, "ShwFillColor")) return &s->fill;
  if (Is(key, "ShwFillColor_Passed")) return &s->fillPassed;
  if (Is(key, "ShwOutLineColor")) return &s->outline;
  return nullptr;
}

// An unknown key uses up only its own field. Its values are then read as keys themselves, match
// nothing and drop out one by one. When a key is repeated, the last value wins.
void ParseLayerPairs(char** cursor, LayerStyle* s) {
  while (const char* key = kit::Tok_NextField(cursor)) {
    if (Is(key, "ShwArrowStyle")) {
      ReadInt(cursor, &s->arrowStyle);
    } else if (Is(key, "ShwTextWeight")) {
      ReadInt(cursor, &s->textWeight);
      // The clamp also runs when the value field is missing, and then bounds the default. A weight
      // of 1500 becomes 1000.
      s->textWeight = std::clamp(s->textWeight, 0, kWeightMax);
    } else if (COLORREF* colour = LayerColour(s, key)) {
      *colour = static_cast<COLORREF>(kit::Tok_ParseRgb(cursor));
    }
  }
}

RouteLineStyle* LineOf(const char* first, LayerStyleList* list) {
  if (Is(first, "RouteLine")) return &list->routeLine;
  if (Is(first, "TraceLine")) return &list->traceLine;
  return nullptr;
}

void ParseLine(char* line, LayerStyleList* list) {
  char* cursor = line;
  const char* first = kit::Tok_NextField(&cursor);
  if (!first) return;
  if (RouteLineStyle* style = LineOf(first, list)) {
    Style_ParseRouteLine(&cursor, style);
    return;
  }
  // Checked after the line styles, so a "RouteLine" following a full list still takes effect. A
  // stop uses up an entry just as a layer does.
  if (list->count >= kMaxLayerStyles) return;
  if (Is(first, "Stop2")) {
    list->entries[list->count++] = LayerStyle_Default(kStyleGroupStop);
    return;
  }
  int32_t code = kit::Tok_Int(first);
  if (!LayerCode(code)) return;
  // The entry is built in the slot past the end and counted only once its pairs are read.
  LayerStyle* s = &list->entries[list->count];
  *s = LayerStyle_Default(static_cast<int16_t>(code));
  ParseLayerPairs(&cursor, s);
  ++list->count;
}

// Zero stands for unset, so black kept from an earlier load is replaced by the default, while
// black set by the text being parsed stays.
void SetIfZero(COLORREF* field, COLORREF value) {
  if (*field == 0) *field = value;
}

}  // namespace

void Style_RouteLineDefaults(LayerStyleList* list) {
  SetIfZero(&list->routeLine.fill, 0xFF00FF);
  SetIfZero(&list->routeLine.fillPassed, 0xFFA0FF);
  SetIfZero(&list->routeLine.outline, 0xFF00FF);
  SetIfZero(&list->traceLine.fill, 0xFF80FF);
  SetIfZero(&list->traceLine.fillPassed, 0xFFA0FF);
  SetIfZero(&list->traceLine.outline, 0xFF80FF);
}

void Style_ParseRouteLine(char** cursor, RouteLineStyle* style) {
  while (const char* key = kit::Tok_NextField(cursor)) {
    if (Is(key, "ShwArrowStyle")) {
      ReadInt(cursor, &style->arrowStyle);
    } else if (COLORREF* colour = LineColour(style, key)) {
      *colour = static_cast<COLORREF>(kit::Tok_ParseRgb(cursor));
    }
  }
}

void Style_ParseShwText(char* text, LayerStyleList* list) {
  Style_RouteLineDefaults(list);
  list->count = 0;
  for (char* line = text; line;) {
    // Found before the line is split, because fields are cut in the same buffer.
    char* next = kit::Tok_NextLine(line);
    ParseLine(line, list);
    line = next;
  }
}

void Style_ParseRouteLineText(char* text, LayerStyleList* list) {
  for (char* line = text; line;) {
    char* next = kit::Tok_NextLine(line);
    char* cursor = line;
    const char* first = kit::Tok_NextField(&cursor);
    if (first)
      if (RouteLineStyle* style = LineOf(first, list)) Style_ParseRouteLine(&cursor, style);
    line = next;
  }
}
