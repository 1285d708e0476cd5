/*
 * Paints buttons that show a value or a plug-in's text in place of a fixed caption. For
 * information buttons the command is matched against the known value names, the text is fetched
 * from the query area, the route points or the names near the cursor, and the image is drawn
 * before the text. Plug-in buttons carry their text inside the command itself. Both painters end
 * in the same focus-frame and caption step, and return -1 for a button that is not theirs so that
 * the caller can go on.
 */
#include "panel/indicators/info_buttons.h"

#include <cstring>

#include "common/query_cursor.h"
#include "panel/base/command_split.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/draw/button_image.h"
#include "panel/draw/dc_compose.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/text.h"
#include "panel/view/route_points.h"

namespace {

constexpr int32_t kLeft = 36, kCentred = 37, kRightAligned = 38;
constexpr int32_t kKeyed = 1;  // blit mode: every pixel but the white ones
constexpr COLORREF kKeyWhite = 0x00FFFFFF;
constexpr int32_t kNearNames = 5;  // names found near the map cursor, kNameBytes each
constexpr int32_t kNameBytes = 128;
constexpr int32_t kBusAlignAt = 4;
constexpr int32_t kBusTextAt = 10;
constexpr char kCountryImage[] = "BCountry_";
constexpr char kBusPrefix[] = "VBus";

// "_M" centres, "_R" aligns right, anything else left.
int32_t AlignmentAt(const char* command, size_t at) {
  // Two characters must follow the value name. "VCity_M" has length 7 and at 5, so it just passes
  // and is centred; a bare "VCity" stays left-aligned.
  if (std::strlen(command) < at + 2 || command[at] != '_') return kLeft;
  return command[at + 1] == 'M' ? kCentred : command[at + 1] == 'R' ? kRightAligned : kLeft;
}

// The stop number (1 to 10) a character '1' to ':' names, else 0.
int32_t StopNumber(char c) { return c >= '1' && c <= ':' ? c - '0' : 0; }

OprtPageTail* Tail() { return &Panel()->pages->area.tail; }

// A text field of a record, bounded by the field.
template <size_t N>
void Field(char* out, size_t size, const char (&field)[N]) {
  // The extra zero byte ends the copy even when the field is filled to its last byte.
  char copy[N + 1] = {};
  std::memcpy(copy, field, N);
  Text_Copy(out, size, copy);
}

// The shared image and text part of both painters.
void DrawTextButton(HDC dc, int32_t page, int32_t button, const RECT& rect, const char* text,
                    int32_t format) {
  PanelState* p = Panel();
  Oprt_DrawFocusFrame(dc, page, button);
  // An empty text still gets the focus frame, which is drawn before this test.
  if (!text[0]) return;
  const OprtPage* record = Panel_Page(page);
  const bool focused = page == p->shared->currentPage && button == p->shared->focusedButton;
  const COLORREF colour = focused ? record->focusCaptionColour : record->captionColour;
  const RECT area{rect.left, rect.top + 2, rect.right - 4, rect.bottom - 4};
  Oprt_DrawText(dc, nullptr, text, &area, format, record->captionSize, colour);
}

}  // namespace

bool Oprt_InfoButtonText(const char* c, char* text, size_t size, int32_t* format) {
  PanelState* p = Panel();
  // The text is emptied before any test, so it is a valid string even when the result is false;
  // format is set only on true.
  text[0] = '\0';
  if (!p || !p->pages || !c || c[0] != 'V') return false;
  OprtPageTail* tail = Tail();
  QueryPointArea& q = tail->query;
  size_t at;
  if (Command_Starts(c, "VCountry")) {
    // The name is refreshed in the query area first, and the text is then read from there.
    Oprt_QueryMapName(q.country, sizeof q.country);
    Field(text, size, q.country);
    at = 8;
  } else if (Command_Starts(c, "VCity")) {
    const QueryCursor* place = p->shared->queryCursor;
    // The stored city may belong to another map than the loaded one, so the place is located and
    // the city looked up again before it is read.
    if (p->core && place && place->key.mapId != p->core->catalog->currentIndex) {
      if (p->shared->queryLocate) p->shared->queryLocate(nullptr, nullptr);
      Oprt_QueryCityFromPlace();
    }
    Field(text, size, q.city);
    at = 5;
  } else if (Command_Starts(c, "VStreet")) {
    Field(text, size, q.street);
    at = 7;
  } else if (Command_Starts(c, "VHouseN")) {
    Field(text, size, q.houseNumber);
    at = 7;
  } else if (Command_Starts(c, "VZipCode")) {
    Field(text, size, q.postcode);
    at = 8;
  } else if (Command_Starts(c, "VStartP")) {
    Field(text, size, tail->routePoints[0].name);
    q.selector = 0;
    at = 7;
  } else if (Command_Starts(c, "VDestP")) {
    Field(text, size, tail->routePoints[1].name);
    // A destination named just "D" is shown as blank.
    if (std::strcmp(text, "D") == 0) text[0] = '\0';
    q.selector = 0;
    at = 6;
  } else if (Command_Starts(c, "VMidP_") && StopNumber(c[6]) > 0) {
    // Route point 0 is the start and 1 the destination, so stop 1 is entry 2 and stop 10 is entry
    // 11.
    Field(text, size, tail->routePoints[1 + StopNumber(c[6])].name);
    q.selector = 0;
    at = 7;
  } else if (Command_Starts(c, "V_GisMsg_") && c[9] >= '1' && c[9] <= '0' + kNearNames) {
    const int32_t n = c[9] - '0';
    const DisplayBlock* d = p->core ? p->core->display : nullptr;
    if (d && n <= d->nameCount) {
      char name[kNameBytes + 1] = {};
      std::memcpy(name, d->selection + (n - 1) * kNameBytes, kNameBytes);
      Text_Copy(text, size, name);
    }
    at = 10;
  } else {
    return false;
  }
  *format = AlignmentAt(c, at);
  return true;
}

// The outputs are written only on a match, so a caller can pass in its default image and keep it
// when 0 comes back.
int32_t Oprt_FindCountryImage(const char* name, int32_t page, const kit::DibHeader** image,
                              HBITMAP* bitmap) {
  const OprtPage* record = Panel_Page(page);
  if (!record || !name) return 0;
  for (const OprtButton& b : record->buttons) {
    if (!Image_Usable(b.normalImage, b.normalBitmap) || !Command_Starts(b.command, kCountryImage)) continue;
    if (std::strcmp(b.command + sizeof kCountryImage - 1, name) != 0) continue;
    *image = b.normalImage;
    *bitmap = b.normalBitmap;
    return 1;
  }
  return 0;
}

int32_t Oprt_DrawInfoButton(HDC dc, int32_t page, int32_t button, const kit::DibHeader* image,
                            HBITMAP bitmap, const RECT* rect) {
  const OprtButton* b = Panel_Button(page, button);
  if (!b || !rect || Command_Starts(b->command, kBusPrefix)) return -1;
  // Holds a full 128-byte name and its zero.
  char text[kNameBytes + 1];
  int32_t format = kLeft;
  if (!Oprt_InfoButtonText(b->command, text, sizeof text, &format)) return -1;
  // A country picture replaces both the button's image and the caption; the cleared text leaves
  // only the focus frame to draw.
  if (Command_Starts(b->command, "VCountry") && Oprt_FindCountryImage(text, page, &image, &bitmap)) text[0] = '\0';
  Panel_BlitImage(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, image,
                  bitmap, 0, 0, kKeyed);
  DrawTextButton(dc, page, button, *rect, text, format);
  return button;
}

int32_t Oprt_DrawBusTextButton(HDC dc, int32_t page, int32_t button, const kit::DibHeader* image,
                               HBITMAP bitmap, const RECT* rect) {
  PanelState* p = Panel();
  const OprtButton* b = Panel_Button(page, button);
  if (!p || !b || !rect || !Command_Starts(b->command, kBusPrefix)) return -1;
  // The prefix matched, so position 4 is at worst the terminating zero, which means left-aligned.
  const char align = b->command[kBusAlignAt];
  const int32_t format = align == 'M' ? kCentred : align == 'R' ? kRightAligned : kLeft;
  if (bitmap && p->api->MapView_BlitBitmap)
    p->api->MapView_BlitBitmap(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                               image, bitmap, 0, 0, SRCCOPY, Oprt_BlendMode(b->blend), kKeyWhite);  // 144
  const char* text = std::strlen(b->command) > kBusTextAt ? b->command + kBusTextAt : "";
  DrawTextButton(dc, page, button, *rect, text, format);
  return button;
}
