// Named skin images and their description files: the loader every panel
// image goes through (buttons, bars, markers), the page descriptions, and
// the alpha value under a point of a shaped button.
//
// Image description "<name>.R": line 1 text size, two values, a command, a
// page (kept when 0 to 128) and a value, each field after the first read
// only when its comma is there; lines 2 and 3 two colours; line 4 a count n,
// then n lines x, y and four optional offsets a, b, c, d. Rectangle i is
// (x, y, x + image width, y + image height) ((x, y, x, y) without image); the
// second rectangle (x + a, y + b, x + c, y + d), each missing field -1.
// Reading stops at a line that lacks its commas or its line end.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); page descriptions are read one at a time under a busy
// word (PanelState::descriptionBusy, kit::BusyGuard polling every 100 ms).
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/oprt_api.h"

// What a description gives beside the image; any pointer may be null.
struct NamedImageOut {
  RECT* rects = nullptr;          // room for rectCapacity rectangles
  RECT* secondRects = nullptr;    // the same room, or null
  int32_t rectCapacity = 0;
  int32_t* size = nullptr;
  COLORREF* colour1 = nullptr;
  COLORREF* colour2 = nullptr;
  int32_t* a = nullptr;
  int32_t* b = nullptr;
  char* command = nullptr;        // kept when the description's is not empty
  size_t commandCapacity = 0;
  int32_t* page = nullptr;
  int32_t* c = nullptr;
};

constexpr int32_t kNamedImageNone = 0;
constexpr int32_t kNamedImageOnly = 10000;
constexpr int32_t kNamedDescriptionOnly = 1;
constexpr int32_t kNamedImageBoth = 10001;

// Loads "<prefix><name>.B" into the slots and reads "<prefix><name>.R" into
// `out`; at most min(count, 48, rectCapacity) rectangles are written.
int32_t Oprt_LoadNamedImage(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                            const NamedImageOut& out);

// A page description ("<prefix><name>.R" of a page image or the common
// image): the image into the slots, the rectangles and blend modes of the 48
// buttons, and the page's values (caption size, blend, value 3, focus keys,
// caption colours, "Show_GisMsg") into `values`. `sizeFallback` gives the
// button size when the page has no image (the common image), or null.
// Returns 1, or -1 without a description (nothing changed but the image).
int32_t Oprt_LoadPageDescription(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                                 RECT rects[kOprtButtons], int32_t blends[kOprtButtons],
                                 OprtPage* values, const kit::DibHeader* sizeFallback);

// The alpha value 0..255 of an 8-bit image with an alpha plane at (x, y)
// counted from its top-left corner; 255 for any other image and for a point
// outside it.
int32_t Bitmap_AlphaAt(const kit::DibHeader* header, HBITMAP bitmap, int32_t x, int32_t y);
