// The route list's layout "RouteList_A": the text of the layout read into a
// RouteListLayout, and the layout's images (loaded by the window).
//
// Layout text (at most 2,048 bytes read): the first line is the road text
// colour (r, g, b); every other line is a key and its values, each followed
// by a comma, matched by the key's beginning: keys beginning with 'A' (the
// window), "DistTxtColor", "RoadTxtColor", "SelRoadTxtColor", "Font" (a
// name, then the row text height, a width and a weight: only the height is
// applied), "Map_Cen" (the centre mark on the map window), "Line_" (four
// fields skipped, fields up to one beginning with 'A', then the row
// rectangle: each such line adds a row to the page, at most 32),
// "MarkRect", "ZWRect", "RoadRect", "DistRect" (the row's inner rectangles,
// relative to a row) and the 13 buttons by name (image name, key code,
// window flag 0 map / 1 list, draw mode, rectangle). Rectangles are x, y,
// width, height.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {
struct DibHeader;
}

struct RouteListState;

inline constexpr int32_t kRouteListSlots = 32;   // rows on a page at most
inline constexpr int32_t kRouteListButtons = 13;
inline constexpr int32_t kRouteListLayoutBytes = 2048;  // of a layout text read
inline constexpr int32_t kRouteListImageName = 64;

enum RouteListButtonIndex : int32_t {
  kButtonZoomIn, kButtonZoomOut, kButtonMapLeft, kButtonMapRight, kButtonMapUp, kButtonMapDown,
  kButtonLastPage, kButtonNextPage, kButtonListUp, kButtonListDown, kButtonDefault, kButtonReRoute,
  kButtonOk,
};
// The buttons' names in the layout, in the order above.
extern const char* const kRouteListButtonNames[kRouteListButtons];

struct RouteListImage {
  kit::DibHeader* header;
  HBITMAP bitmap;
  int32_t width;
  int32_t height;
};

typedef void (*RouteListAction)(RouteListState* state, int32_t button);

struct RouteListButton {
  RouteListAction action;
  RECT rect;
  int32_t key;  // virtual key code, 0 for none
  char image[kRouteListImageName];  // its pictures' name, empty for none
  RouteListImage normal;
  RouteListImage pressed;
  int32_t onList;    // 0 on the map window, 1 on the list window
  int32_t drawMode;  // 1: white is transparent
};

// One row slot of the page, in list window pixels.
struct RouteListSlot {
  RECT row;
  RECT mark;
  RECT icon;
  RECT road;
  RECT distance;
};

struct RouteListLayout {
  RECT window;
  RouteListImage background;
  int32_t textHeight;
  int32_t textWidth;   // read, not applied
  int32_t textWeight;  // read, not applied
  COLORREF distanceColour;
  COLORREF roadColour;
  COLORREF selectedColour;
  UINT textFlags;
  RouteListImage strips[2];  // "RouteListZW0/1": turn icons, square cells
  RouteListImage marks[2];   // "RouteListMark0/1": not avoided, avoided
  RouteListImage startEnd;   // "RouteList_P_StartEnd"
  int32_t page;
  int32_t selected;     // row slot on the page
  int32_t rowsPerPage;  // the "Line_" lines, 0 to 32
  RouteListSlot slots[kRouteListSlots];
  int32_t dragging;
  RouteListButton buttons[kRouteListButtons];
  POINT centre;  // "Map_Cen"; -1, -1 when the layout has none
};

// Clears the layout but its row text height, which the caller sets from
// the engine's label font first.
void RouteListLayout_Reset(RouteListLayout* layout, int32_t textHeight);
// Reads a layout text (cut in place) over the layout's fields; the inner
// rectangles end offset by each row slot's origin.
void RouteListLayout_Parse(RouteListLayout* layout, char* text);
// The slot k's rectangles' union test: which part of a row a point is in
// (0 mark, 1 turn icon, 2 road, 3 distance), -1 for none.
int32_t RouteListLayout_PartAt(const RouteListSlot& slot, int32_t x, int32_t y);
