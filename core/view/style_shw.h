// The ".shw" style text: one line per layer in drawing order, "Stop2" lines
// between drawing groups, and the "RouteLine" and "TraceLine" lines. Lines
// end with LF (CR LF too); fields end with a comma. A layer line is its
// decimal code (100-149, 200-249, 300-349) followed by key/value pairs;
// keys are exact: "ShwArrowStyle" and "ShwTextWeight" take one decimal
// field, the colour keys three (red, green, blue). A key not listed is
// skipped as one field. Lines of any other code are ignored, and so are
// layer and "Stop2" lines beyond the list's 200 entries.
//
// Threads: none of its own; the text is parsed on the thread that loads
// the styles, into the caller's record.
#pragma once

#include <cstdint>

#include "core/view/map_style.h"

// Parses a whole ".shw" text (cut in place) into the list: the count starts
// at 0, the line styles get their defaults in the fields that are 0 first.
void Style_ParseShwText(char* text, LayerStyleList* list);
// Applies the "RouteLine" and "TraceLine" lines of a text (cut in place) to
// the list's line styles; other lines are ignored.
void Style_ParseRouteLineText(char* text, LayerStyleList* list);
// The key/value pairs of one "RouteLine" or "TraceLine" line after its
// first field.
void Style_ParseRouteLine(char** cursor, RouteLineStyle* style);
// The defaults of the route and trace lines, in the fields that are 0.
void Style_RouteLineDefaults(LayerStyleList* list);
