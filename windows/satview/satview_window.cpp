/*
 * Runs the satellite window from creation to release. Satview_Load builds the handle and its
 * records, Satview_Show opens the window, loads the main layout and stays in a message loop until
 * the window is closed, and Satview_Exit releases what is left. BeforeDispatch does the painting
 * and tap handling ahead of the window procedure, which only swallows those messages. Layout,
 * images, package, fonts and drawing surface all live in one SatviewDrawState, which each step
 * reads or replaces.
 */
#include "windows/satview/satview_window.h"

#include <cmath>
#include <cstdio>

#include "common/dates.h"
#include "common/skin_source.h"
#include "common/skin_window.h"
#include "core/gps_tail.h"
#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "kit/surface_rows.h"
#include "windows/satview/satview_draw.h"

namespace {

constexpr DWORD kDialogModalFrame = 0x00000001;  // WS_EX_DLGMODALFRAME
constexpr UINT kFieldFlags = 6;                  // right, vertically centred
// A value's label at the left of the value's rectangle: drawn right-aligned
// like the value it would lie over the value's last characters.
constexpr UINT kLabelFlags = 4;                  // left, vertically centred
constexpr UINT kNumberFlags = 5;                 // centred both ways
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int32_t kKeyedCopy = 1;  // blit mode: all but the key colour
constexpr int32_t kFieldChars = 16;  // of a text drawn with the strip font

// False also when the joined text does not fit, so a caller never opens a path that was cut short.
template <size_t N>
bool Format(char (&out)[N], const char* a, const char* b, const char* c = "") {
  const int n = std::snprintf(out, N, "%s%s%s", a, b, c);
  return n > 0 && static_cast<size_t>(n) < N;
}

void FreeImage(SatviewDrawState* s, SatviewImage* image) {
  Skin_FreeImage(s->api, &image->header, &image->bitmap);
}

bool LoadImage(SatviewDrawState* s, const char* name, const char* suffix, SatviewImage* image,
               int32_t* width, int32_t* height) {
  const SkinSource source{s->api, &s->package, s->imageDc, s->skinFolder};
  return Skin_LoadImage(source, name, suffix, &image->header, &image->bitmap, width, height);
}

// Runs at the end of Satview_Show and again in Satview_Exit, so it must leave the state fit for a
// second call.
void CloseLayout(SatviewDrawState* s) {
  FreeImage(s, &s->layout.background);
  FreeImage(s, &s->layout.pressed);
  s->package = kit::Pkg_Close(s->package);
}

// 8-bit text (ASCII and the degree mark) as UTF-16 for the strip fonts.
void Widen(const char* text, WCHAR* wide) {
  // Stops at kFieldChars, so the buffer needs one more element for the terminator. The cast
  // through uint8_t keeps bytes above 127 from being sign-extended.
  int32_t i = 0;
  for (; text[i] && i < kFieldChars; ++i) wide[i] = static_cast<uint8_t>(text[i]);
  wide[i] = 0;
}

void DrawText(SatviewDrawState* s, BmpFont* font, const char* text, const RECT& rect, UINT flags,
              int32_t height, COLORREF colour) {
  // A strip font uses neither height nor colour, and flags other than kNumberFlags all mean
  // right-aligned. Labels would land on their values here, which is why DrawTexts passes none with
  // a strip font.
  if (font) {
    WCHAR wide[kFieldChars + 1];
    Widen(text, wide);
    BmpFont_Draw(font, s->surface.dc, wide, 0, &rect,
                 flags == kNumberFlags ? kBmpFontCentre : kBmpFontRightToLeft);
    return;
  }
  RECT r = rect;
  s->api->TextOut_DrawAnsi(s->handle->base->engine, s->surface.dc, text, -1, &r, flags, height,
                           colour, 0);  // slot 11
}

void DrawField(SatviewDrawState* s, const char* label, const char* value, const RECT& rect) {
  // An empty rectangle turns a value off. Rectangles are zero after SatviewLayout_Reset, so a
  // value whose key the layout lacks is not drawn.
  if (rect.left >= rect.right) return;
  const SatviewLayout& l = s->layout;
  if (l.titles && label) DrawText(s, s->textFont, label, rect, kLabelFlags, l.textHeight, l.textColour);
  DrawText(s, s->textFont, value, rect, kFieldFlags, l.textHeight, l.textColour);
}

void DrawTexts(SatviewDrawState* s, const GpsRecord& gps) {
  const SatviewLayout& l = s->layout;
  // The strip font decides the form of the texts as well: degrees, minutes and seconds without
  // labels, against plain decimals with "N:", "E:" and so on.
  const bool strip = s->textFont != nullptr;
  char text[kSatviewTextSize];
  if (strip) {
    Satview_FormatDms(gps.lat, text);
    DrawField(s, nullptr, text, l.latRect);
    Satview_FormatDms(gps.lon, text);
    DrawField(s, nullptr, text, l.lonRect);
  } else {
    std::snprintf(text, sizeof text, "%f", std::isfinite(gps.lat) ? gps.lat : 0.0f);
    DrawField(s, "N:", text, l.latRect);
    std::snprintf(text, sizeof text, "%f", std::isfinite(gps.lon) ? gps.lon : 0.0f);
    DrawField(s, "E:", text, l.lonRect);
  }
  Satview_FormatAltitude(gps.altitude, strip, text);
  DrawField(s, strip ? nullptr : "H:", text, l.altRect);
  std::snprintf(text, sizeof text, "%d km/h", gps.speed);
  DrawField(s, strip ? nullptr : "V:", text, l.speedRect);
  SYSTEMTIME utc = gps.utcTime;
  // Without a fix, the system clock stands in until signalSeen is set. Satview_DrawBars sets that
  // flag after the texts are drawn, so the value read here comes from an earlier paint.
  if (gps.status != 'A' && !s->signalSeen) GetSystemTime(&utc);
  SYSTEMTIME local{};
  // The date below is taken from this shifted time too, so that date and time agree when the zone
  // crosses midnight.
  Time_UtcToLocal(utc, l.timeZoneHours, &local);
  Satview_FormatTime(local, l.hour12, text);
  DrawField(s, strip ? nullptr : "T:", text, l.timeRect);
  if (l.dateRect.left != l.dateRect.right) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.wYear, local.wMonth, local.wDay);
    DrawField(s, nullptr, text, l.dateRect);
  }
  // The dilutions of precision of the receiver's last GSA (HDOP from GGA
  // too): PDOP and VDOP ride in the record's label tail.
  Satview_FormatDop(GpsTail_U16(gps, kGpsTailPdop), text);
  DrawField(s, strip ? nullptr : "PDOP:", text, l.pdopRect);
  Satview_FormatDop(gps.hdop, text);
  DrawField(s, strip ? nullptr : "HDOP:", text, l.hdopRect);
  Satview_FormatDop(GpsTail_U16(gps, kGpsTailVdop), text);
  DrawField(s, strip ? nullptr : "VDOP:", text, l.vdopRect);
}

// A satellite's number centred on its place, whole: where it is wider
// than its bar (a three-digit number of another system than GPS) the place
// widens about its centre, as the numbers a column apart leave room.
RECT NumberPlace(SatviewDrawState* s, BmpFont* font, const char* text, const RECT& rect, int32_t height) {
  // Stays 0 when measuring fails, and the rectangle is then returned unchanged.
  int32_t width = 0;
  if (font) {
    WCHAR wide[kFieldChars + 1];
    Widen(text, wide);
    width = BmpFont_Measure(font, wide, 0);
  } else {
    SIZE size{};
    if (s->api->TextOut_MeasureAnsi(s->handle->base->engine, s->surface.dc, text, -1, &size, height))  // slot 10
      width = size.cx;
  }
  const int64_t have = int64_t{rect.right} - rect.left;
  if (width <= have) return rect;
  // The new place is the text width plus a spare pixel on each side. For a rectangle from 10 to 20
  // and a text 18 wide, the centre is 15, left is 15 - 9 - 1 = 5 and right is 5 + 18 + 2 = 25. The
  // sums are 64-bit so that the range check below sees the true values before the casts to LONG.
  const int64_t centre = (int64_t{rect.left} + rect.right) / 2;
  const int64_t left = centre - width / 2 - 1;
  if (left < INT32_MIN || left + width + 2 > INT32_MAX) return rect;
  return RECT{static_cast<LONG>(left), rect.top, static_cast<LONG>(left + width + 2), rect.bottom};
}

// Callback of Satview_DrawBars; user is the SatviewDrawState passed along with it. The text is 2
// pixels lower than its rectangle, so 14 gives 12.
void DrawNumber(void* user, const char* text, const RECT& rect) {
  auto* s = static_cast<SatviewDrawState*>(user);
  const int32_t height = rect.bottom - rect.top - 2;
  DrawText(s, s->numberFont, text, NumberPlace(s, s->numberFont, text, rect, height), kNumberFlags, height,
           kWhite);
}

// Callback of Satview_DrawSky. It passes no font, so these numbers are drawn by the engine's text
// call even when the layout has a strip font.
void DrawSkyNumber(void* user, const char* text, const RECT& rect) {
  auto* s = static_cast<SatviewDrawState*>(user);
  const int32_t height = rect.bottom - rect.top - 4;
  DrawText(s, nullptr, text, NumberPlace(s, nullptr, text, rect, height), kNumberFlags, height, kWhite);
}


void Paint(SatviewDrawState* s) {
  // The window procedure answers WM_PAINT without BeginPaint, so the update region must be cleared
  // here; otherwise Windows would keep producing WM_PAINT.
  Window_Validate(s->window);
  Satview_Draw(s);
  WindowSurface_Show(s->surface, s->window);
}

// The loop's look at each message before it is dispatched: a key pressed
// anywhere, or the window's destruction, closes the window; the host's
// timer repaints it.
bool BeforeDispatch(void* user, const MSG& msg) {
  auto* s = static_cast<SatviewDrawState*>(user);
  // Tested before the window handle is compared, so a key meant for another window of this thread
  // counts too.
  if (msg.message == WM_KEYDOWN) return false;
  if (msg.hwnd == s->window) {
    if (msg.message == WM_PAINT) {
      Paint(s);
    } else if (msg.message == WM_LBUTTONDOWN) {
      // The casts keep the sign of coordinates left of or above the client area: 0xFFFF becomes
      // -1, not 65535.
      Satview_OnTap(s, static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam)));
    } else if (msg.message == WM_DESTROY) {
      // Only a posted WM_DESTROY arrives here, as this file's PostMessageW calls send it; the one
      // from DestroyWindow goes straight to the window procedure. The window therefore still
      // exists when the loop ends, and Satview_Show destroys it.
      return false;
    }
  }
  // Any timer message of the thread counts, whichever window it names. These repaints also drive
  // the pulsing dot and the turning bar pages.
  if (msg.message == WM_TIMER) InvalidateRect(s->window, nullptr, FALSE);
  return true;
}

}  // namespace

SatviewHandle* Satview_Load(BaseApiRecord* base, HINSTANCE instance) {
  SkinWindowParts<SatviewHandle, SatviewWindow, SatviewShowTable, SatviewDrawState> p{};
  if (!SkinWindow_Make(&p, base, instance, kSatviewClass, Satview_WndProc)) return nullptr;
  // Callers reach Satview_Show through this table. The handle assembled next ties all parts
  // together and belongs to the caller until Satview_Exit.
  p.table->Satview_Show = Satview_Show;
  *p.handle = SatviewHandle{p.window, p.table, p.state, base};
  return p.handle;
}

int32_t Satview_Exit(SatviewHandle* handle) {
  if (!handle) return 1;
  SatviewDrawState* s = handle->draw;
  // The fonts outlive Satview_Show, which closes only images and package. They must go before
  // SkinWindow_Free releases the state that points to them.
  BmpFont_Free(&s->textFont);
  BmpFont_Free(&s->numberFont);
  CloseLayout(s);
  SkinWindow_Free(SkinWindowParts<SatviewHandle, SatviewWindow, SatviewShowTable, SatviewDrawState>{
      handle, handle->window, handle->table, s});
  return 1;
}

// Fills the layout in a fixed order: defaults from the window record, then the text, then
// corrections from the images. Returns 1 if the text was read, else 0, but loads images and fonts
// either way. Images already in the layout must be freed by the caller first.
int32_t Satview_LoadLayout(SatviewDrawState* s, const char* name) {
  SatviewLayout& l = s->layout;
  const MapCatalog* catalog = s->shared->catalog;
  const DrawState* draw = s->shared->draw;
  char path[kit::kPkgPathMax];
  // Folder and package are chosen once and reused by later layouts while the package stays open.
  if (!s->package)
    Skin_ChooseFolder(&s->package, s->skinFolder, sizeof s->skinFolder, catalog->installDir,
                      draw->skinFolder, kSatviewPackage, name);
  const SatviewWindow* record = s->handle->window;
  // Set before parsing, so that a zone in the layout's 'T' line, or an "hour12" line, overrides
  // the record. A zone at or beyond the limits is not taken.
  if (record->timeZoneHours > -kSatviewMaxZoneHours && record->timeZoneHours < kSatviewMaxZoneHours)
    l.timeZoneHours = record->timeZoneHours;
  l.hour12 = record->hour12;
  int32_t found = 0;
  char text[kSatviewLayoutBytes + 1];
  if (Skin_ReadLayout(&s->package, s->skinFolder, name, text, kSatviewLayoutBytes) >= 0) {
    SatviewLayout_Parse(&l, text);
    found = 1;
  }
  // Posted rather than acted on at once: this function runs to its end and the message loop then
  // closes the window.
  if (!found && s->window) PostMessageW(s->window, WM_DESTROY, 0, 0);
  // Without a return rectangle the whole window serves as one, in its own coordinates: a window
  // from 10, 20 to 330, 260 gives 0, 0, 320, 240.
  if (l.returnRect.left == l.returnRect.right)
    l.returnRect = RECT{0, 0, l.window.right - l.window.left, l.window.bottom - l.window.top};
  LoadImage(s, name, "_D.B", &l.pressed, nullptr, nullptr);
  int32_t w = 0, h = 0;
  // The background's size overrides the width and height from the text; the position stays.
  if (LoadImage(s, name, ".B", &l.background, &w, &h)) {
    l.window.right = l.window.left + w;
    l.window.bottom = l.window.top + h;
  }
  // Spans are 0 when the layout has no "MAP," line, so they fall back to the full ranges.
  if (l.widthDegrees <= 0) l.widthDegrees = kSatviewFullTurnDegrees;
  if (l.heightDegrees <= 0) l.heightDegrees = kSatviewHalfTurnDegrees;
  BmpFont_Free(&s->textFont);
  BmpFont_Free(&s->numberFont);
  if (Format(path, s->skinFolder, name, "Fnt")) s->textFont = BmpFont_Create(&s->package, path);
  if (Format(path, s->skinFolder, name, "2Fnt")) s->numberFont = BmpFont_Create(&s->package, path);
  return found;
}

// The order matters: the reset keeps the image handles, so they are freed before the load
// overwrites them, and the window is moved last because the load may change its size. The reset
// also clears mapView.
void Satview_SwitchLayout(SatviewDrawState* s, const char* name) {
  FreeImage(s, &s->layout.background);
  FreeImage(s, &s->layout.pressed);
  SatviewLayout_Reset(&s->layout);
  Satview_LoadLayout(s, name);
  const RECT& r = s->layout.window;
  if (s->window) MoveWindow(s->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void Satview_Draw(SatviewDrawState* s) {
  const SatviewLayout& l = s->layout;
  if (!WindowSurface_Start(&s->surface, l.window, l.background.header, l.background.bitmap)) return;
  DIBSECTION section{};
  GetObjectW(s->surface.bitmap, sizeof section, &section);
  kit::SurfaceRows rows;
  if (!kit::Gfx_SectionRows(&section, &rows)) return;
  const GpsRecord& gps = *s->shared->gps;
  // Static, so the size carries over from one paint to the next. With a fix each paint swaps it, 5
  // to 8 and back; without one the dot is drawn at 5 and this value rests.
  static int32_t radius = kSatviewDotPlain;  // alternates while there is a fix
  POINT dot{};
  if (Satview_DotPoint(l, gps.lon, gps.lat, &dot)) {
    COLORREF colour = l.dotNoFix;
    int32_t r = kSatviewDotPlain;
    if (gps.status == 'A') {
      radius = radius == kSatviewDotFix ? kSatviewDotPlain : kSatviewDotFix;
      colour = l.dotFix;
      r = radius;
    }
    Satview_FillCircle(rows, dot.x, dot.y, r, &colour, nullptr);
  }
  // Pixels written through rows and text drawn through the surface's DC land in the same bitmap,
  // so the texts lie over the dot.
  DrawTexts(s, gps);
  Satview_DrawSky(rows, l, gps, DrawSkyNumber, s);
  // The tick count divided by the page time gives a number that rises by one per page time, so the
  // page depends on the clock, not on how often the window paints.
  Satview_DrawBars(rows, l, gps, &s->signalSeen, DrawNumber, s, GetTickCount() / kSatviewPageMs);
}

void Satview_OnTap(SatviewDrawState* s, int32_t x, int32_t y) {
  SatviewLayout& l = s->layout;
  // In the map view a tap anywhere leads back to the main layout. This path does not pass through
  // the reset, so mapView is cleared by hand.
  if (l.mapView) {
    FreeImage(s, &l.background);
    FreeImage(s, &l.pressed);
    Satview_LoadLayout(s, kSatviewLayoutMain);
    l.mapView = 0;
  } else if (SkinWindow_Inside(l.mapRect, x, y)) {
    Satview_SwitchLayout(s, kSatviewLayoutMap);
    // Has to follow the switch, whose reset sets it to 0.
    l.mapView = 1;
  } else if (SkinWindow_Inside(l.returnRect, x, y)) {
    if (l.pressed.bitmap) {
      HDC dc = GetDC(s->window);
      const RECT& r = l.returnRect;
      // Drawn straight to the window, not to the surface, so the next paint removes it. White
      // pixels are left out as the key colour.
      kit::Gfx_BlitToDC(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, l.pressed.header,
                        l.pressed.bitmap, r.left, r.top, SRCCOPY, kKeyedCopy, kWhite);
      ReleaseDC(s->window, dc);
      Sleep(kSatviewPressMs);
    }
    PostMessageW(s->window, WM_DESTROY, 0, 0);
  }
  InvalidateRect(s->window, nullptr, FALSE);
}

// Blocks until the window is closed. Returns 0 only for a null handle; a window that could not be
// created still gives 1.
int32_t Satview_Show(SatviewHandle* handle, intptr_t) {
  if (!handle) return 0;
  SatviewDrawState* s = handle->draw;
  SatviewWindow* record = handle->window;
  HWND window = SkinWindow_CreateOverMap(s->shared->view->mapWindow, record->className, record->instance,
                                         kDialogModalFrame);
  if (!window) return 1;
  // Set before the layout is loaded, because the load posts to this window on failure and the
  // switch moves it.
  s->window = window;
  record->window = window;
  Satview_SwitchLayout(s, kSatviewLayoutMain);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  const SkinWindowEnd end = SkinWindow_RunLoop(SkinWindowLoop{BeforeDispatch, nullptr, s});
  CloseLayout(s);
  DestroyWindow(window);
  s->window = nullptr;
  record->window = nullptr;
  // Comes last, when the window is gone and both records have forgotten it.
  SkinWindow_PassQuit(end);
  return 1;
}

// These messages need nothing more here, since BeforeDispatch has acted on the queued ones.
// Returning 0 for WM_CREATE lets creation go on.
LRESULT Satview_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_PAINT:
    case WM_LBUTTONDOWN:
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
