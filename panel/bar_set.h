// Named bars (OprtBar): loading one from its skin image and description,
// freeing it and painting it with its text; the panel's set of bars over
// the map (status, distance, time, speed, city, north pointer, scale bar,
// GPS state), chosen for their roles on every paint; and the on/off flags
// that enable lists switch (numbers 600 to 631).
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h); bars are loaded, painted and freed there, under the paint
// guard (PanelMain::painting) while painting.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

constexpr int32_t kBarRoles = 32;
constexpr int32_t kPaintedRoles = 9;

enum BarRole : int32_t {
  BAR_STATUS = 0,
  BAR_STATUS2 = 1,
  BAR_CITY = 2,
  BAR_SPEED = 3,
  BAR_TIME = 4,
  BAR_DISTANCE = 5,
  BAR_NORTH = 6,
  BAR_SCALE = 7,
  BAR_GPS = 8,
};

constexpr int32_t kGpsNumbered = 6;
constexpr int32_t kSpeedBars = 8;

struct PanelBars {
  OprtBar scalerAuto;
  OprtBar scalerManual;
  OprtBar gpsNumbered[kGpsNumbered];  // "RoavelOprtGpsStat_A_A01" to "_A06"
  OprtBar gpsValid;
  OprtBar gpsNone;
  OprtBar needle;       // "RoavelNorthPointer_P"
  OprtBar north;
  OprtBar scaler;       // "RoavelScaler"
  OprtBar status, statusNight;
  OprtBar status2, status2Night;
  OprtBar distance, distanceMile;
  OprtBar time;
  OprtBar distanceNone;
  OprtBar timeNone;
  OprtBar speed[kSpeedBars];  // 0, 0_MPH, 1, 1_MPH, C, C_MPH, D, H
  OprtBar city;
  int32_t scaleBarLength;  // pixels
};

// Slot 30: frees what the bar held, then loads "<name>.B" with its
// description, the pressed "<name>_D.B" and the bar font; with `fit`, a text
// rectangle that is empty or outside the bar becomes the bar rectangle less
// 5 pixels left and right and 4 at the bottom. Returns the loader's result.
int32_t Oprt_LoadNamedBar(const char* name, OprtBar* bar, int32_t page, const char* command,
                          int32_t fit);
// The bar "<name>_<style>" for a Waypath style other than 0 when it has a
// picture, else "<name>". 1.
int32_t Oprt_LoadBarVariant(const char* name, OprtBar* bar, int32_t page, const char* command,
                            int32_t fit);
// Slot 31.
void Oprt_FreeNamedBar(OprtBar* bar);
// Slot 29: 1 drawn, -1 without image.
int32_t Oprt_DrawImageRecord(HDC dc, intptr_t ignored, OprtBar* bar);
// The blend mode under the blend floor.
int32_t Oprt_BlendMode(int32_t mode);

void Oprt_LoadBars();
void Oprt_FreeBars();
// Per paint: the bar of every role and its text.
void Oprt_UpdateBars();
// The bar chosen for a role, or null.
OprtBar* Bars_Role(int32_t role);
// Enable lists: the on/off flag of a role (1 on, -1 off); all on at start.
void Bars_SetFlag(int32_t role, int32_t value);
int32_t Bars_Flag(int32_t role);
void Bars_AllOn();

// The bar has a bitmap and shows on the current page (0 every page, 32 the
// map page while no page is shown).
bool Oprt_BarVisible(const OprtBar* bar);
bool Oprt_BarContains(const OprtBar* bar, int32_t x, int32_t y);
// A tap (point) or a key on a visible bar presses it: 1 when one took it.
int32_t Oprt_BarAt(const POINT* point, const int32_t* key);
int32_t Oprt_PressBar(OprtBar* bar);

// The remaining kilometres and hours of the route: 1 with a route, 0 without.
int32_t Oprt_RouteRemaining(float* km, float* hours);
// The distance bar's text of a remaining distance.
void Oprt_FormatRemaining(float value, char* text, size_t size);
