// The panel's query-point area as the shell's dialogs fill it: the place a
// search found (country, city, street, house number, postcode), which route
// point the next result sets (the selector: -1 start, -2 destination, 1 to
// 10 a stop, 0 none) and that route point's record, with the re-plan request
// word set to the selector.
//
// Every name is cut to its field (31, 15 or 11 bytes); an empty text
// changes nothing.
//
// Threads: the host's window thread, after a dialog ended (or inside the
// dialog library's modal loop for the map choosers).
#pragma once

#include <cstdint>

struct NavCoreContext;
struct OprtPageTail;

// The panel's query-point area, or null without the panel.
OprtPageTail* QueryPoint_Area(const NavCoreContext* context);
// The main view's centre: longitude, latitude and map units.
void NavView_GetCentre(const NavCoreContext* context, float* lon, float* lat, float* x, float* y);
// The route point the selector names gets the name and the position (the
// view centre when `position` is false); the re-plan request becomes the
// selector. 1 when a record was set.
int32_t QueryPoint_Set(NavCoreContext* context, const char* name, bool position, float lon,
                       float lat, float x, float y);
// The same with the name at the start of the display block's selection.
int32_t QueryPoint_SetFromSelection(NavCoreContext* context);
void QueryPoint_SetCity(NavCoreContext* context, const char* text);
// The street; it is also kept as the road the dialogs' house-number query
// lists (their host record's road name, at most 63 bytes of whole
// characters), with or without the panel.
void QueryPoint_SetStreet(NavCoreContext* context, const char* text);
void QueryPoint_SetHouse(NavCoreContext* context, const char* text);
void QueryPoint_SetZip(NavCoreContext* context, const char* text);
// The dialog library's map choosers (onMapChosen, onPostMapChosen): the city
// from the current place; the second one also its postcode. The argument is
// the context or null (the process's context then).
int32_t QueryPoint_SetArea(void* context);
int32_t QueryPoint_SetAreaPostcode(void* context);
// The selection's name, zero-terminated in `out` (at most size - 1 bytes).
void QueryPoint_SelectionName(const NavCoreContext* context, char* out, int32_t size);
