// Route-information widgets: panel buttons "BusWP_RB_<field>..." that draw
// the route's remaining distance and time, the arrival time and the
// destination's name into their areas, from the navigator's route record,
// the GPS time and the panel's time zone.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "common/rect_fields.h"
#include "common/text_fields.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr char kWidgetPrefix[] = "_RB_";
constexpr UINT kTextLeft = 36, kTextRight = 38;
constexpr int32_t kDefaultTextSize = 16;
constexpr float kKmPerMetre = 0.001f;
constexpr float kTimeZoneUnset = -10000.0f;
constexpr float kDayHours = 24.0f;
constexpr int32_t kFieldText = 96;
constexpr int32_t kDestinationRecord = 1;

// Returns a pointer into suffix, not a copy. The 4 is the length of the prefix and must change
// with it.
const char* Widget(const char* suffix) {
  return suffix && std::strncmp(suffix, kWidgetPrefix, 4) == 0 ? suffix + 4 : nullptr;
}

bool StartsWith(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

const BaseApiRecord* Base() { return reinterpret_cast<const BaseApiRecord*>(Waypath_Query(SVC_BASE_RECORD)); }

// The field's rectangle: "x_y_w_h_" relative to the button's top-left
// corner, the button's size where w or h is 0 or less.
RECT FieldRect(const OprtButton* b, char** cursor) {
  RECT r{};
  Text_ParseRect(&r, cursor, '_');
  const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
  const int64_t bw = static_cast<int64_t>(b->rect.right) - b->rect.left;
  const int64_t bh = static_cast<int64_t>(b->rect.bottom) - b->rect.top;
  const int64_t left = b->rect.left + static_cast<int64_t>(r.left), top = b->rect.top + static_cast<int64_t>(r.top);
  const int64_t right = left + (w > 0 ? w : bw), bottom = top + (h > 0 ? h : bh);
  return TField_Rect(left, top, right, bottom);
}

// Takes rect by value because the drawing service gets a pointer to it; the caller's copy stays as
// it was.
void Draw(HDC dc, const char* text, RECT rect, UINT format) {
  // Empty text is how the widgets say that they have no data, so nothing is drawn for it.
  if (!text[0]) return;
  auto draw = reinterpret_cast<SvcDrawTextFn>(Waypath_Query(SVC_DRAW_TEXT));
  if (!draw) return;
  // Page 0 is used when the service for the current button is missing. Without a page record the
  // text gets the default size and colour 0.
  int32_t page = 0;
  auto current = reinterpret_cast<SvcGetCurrentButtonFn>(Waypath_Query(SVC_GET_CURRENT_BUTTON));
  if (current) current(&page, nullptr);
  const OprtPage* record = Waypath_PageRecord(page);
  draw(dc, text, static_cast<int32_t>(std::strlen(text)), &rect, format,
       record ? record->captionSize : kDefaultTextSize, record ? record->captionColour : 0, 0);
}

}  // namespace

// Sums the rest of the current leg and the legs after it. The outputs are kilometres and hours
// only when 1 is returned, so callers must test the result before they use them.
int32_t RouteInfo_Remaining(float* km, float* hours) {
  const BaseApiRecord* base = Base();
  const RouteRecord* route = base && base->shared ? base->shared->route : nullptr;
  if (!route || !km || !hours) return 0;
  double metres = route->remainingLength, h = route->remainingTime;
  *km = static_cast<float>(metres);
  *hours = static_cast<float>(h);
  if (!route->currentResult || route->currentLeg < 0) return 0;
  // Caps the record's own count, so that a larger value cannot carry the loop past kRouteLegs
  // entries.
  const int32_t legs = route->legCount < kRouteLegs ? route->legCount : kRouteLegs;
  // Starts one past the current leg, whose rest is already in the starting values. With current
  // leg 1 of 4, legs 2 and 3 are added: 500 m left plus 1200 m and 800 m gives 2.5 km.
  for (int32_t i = route->currentLeg + 1; i < legs; ++i) {
    metres += route->legs[i].length;
    h += route->legs[i].time;
  }
  *km = static_cast<float>(metres * kKmPerMetre);
  *hours = static_cast<float>(h);
  return 1;
}

// Cuts digits off instead of rounding: 12.9 gives "12", 3.47 gives "3.4" and 0.999 gives "0.99".
// Exactly 10 still takes the branch with one decimal and gives "10.0".
void RouteInfo_DistanceText(float km, char* out, size_t capacity) {
  // Must come before the casts below, since converting a NaN or a float beyond the range of int is
  // undefined.
  if (!std::isfinite(km) || km < 0.0f || km > 1.0e7f) {
    std::snprintf(out, capacity, "--");
    return;
  }
  if (km > 10.0f) {
    std::snprintf(out, capacity, "%d", static_cast<int>(km));
  } else if (km >= 1.0f) {
    const int tenths = static_cast<int>(km * 10.0f);
    std::snprintf(out, capacity, "%d.%d", tenths / 10, tenths % 10);
  } else {
    const int hundredths = static_cast<int>(km * 100.0f);
    std::snprintf(out, capacity, "%d.%d%d", 0, hundredths / 10, hundredths % 10);
  }
}

void RouteInfo_TimeText(float hours, char* out, size_t capacity) {
  if (!std::isfinite(hours) || hours < 0.0f || hours > 1.0e5f) {
    std::snprintf(out, capacity, "--:--");
    return;
  }
  const int whole = static_cast<int>(hours);
  // The fraction of the hour becomes whole minutes, cut off: 2.75 gives "02:45". The two digits
  // are a minimum width, so 120 hours print as "120:00".
  const int minutes = static_cast<int>((hours - static_cast<float>(whole)) * 60.0f);
  std::snprintf(out, capacity, "%02d:%02d", whole, minutes);
}

bool RouteInfo_ArrivalText(const SYSTEMTIME& utc, float zoneHours, float hours, bool hour12, char* out,
                           size_t capacity) {
  // Cleared first, so every false return leaves an empty string, which Draw skips. The buffer must
  // hold at least one character.
  out[0] = '\0';
  if (!std::isfinite(zoneHours) || zoneHours == kTimeZoneUnset || std::fabs(zoneHours) >= kDayHours) return false;
  if (!std::isfinite(hours) || hours < 0.0f) return false;
  // The zone first, then the trip, which carries a long drive into the days
  // after.
  SYSTEMTIME zoned{}, local{};
  Time_UtcToLocal(utc, zoneHours, &zoned);
  // The same conversion adds the trip, with its hours in place of a zone. At 22:30 UTC, zone +2
  // and a trip of 3.5 hours, the first call gives 00:30 and the second 04:00; the change of day is
  // not shown in the text.
  Time_UtcToLocal(zoned, hours, &local);
  int hour = local.wHour;
  const char* tail = "";
  if (hour12) {
    tail = hour <= 12 ? " am" : " pm";
    if (hour > 12) hour -= 12;
  }
  std::snprintf(out, capacity, "%02d%s%02d%s", hour, ":", static_cast<int>(local.wMinute), tail);
  return true;
}

// Returns 1 for the forms it recognises, but only "MP_" changes the button. The text fields that
// RouteInfo_Draw handles get 0 here.
int32_t RouteInfo_ButtonState(OprtButton* b, const char* suffix) {
  const char* w = Widget(suffix);
  if (!w || !b) return 0;
  if (StartsWith(w, "Line") || StartsWith(w, "SP") || StartsWith(w, "DP")) return 1;
  if (StartsWith(w, "MP_")) {
    b->type = -1;
    return 1;
  }
  return 0;
}

// Claims the press of a "Line" button without doing anything else for it.
int32_t RouteInfo_OnButton(const char* suffix) {
  const char* w = Widget(suffix);
  return w && StartsWith(w, "Line") ? 1 : 0;
}

void RouteInfo_Draw(HDC dc, OprtButton* b, const char* suffix) {
  const char* w = Widget(suffix);
  if (!w || !b) return;
  char field[kFieldText];
  std::strncpy(field, w, sizeof field - 1);
  // strncpy writes no terminating zero when the name fills the buffer; longer names are cut to 95
  // characters. The copy exists because the rectangle parser takes a writable cursor.
  field[sizeof field - 1] = '\0';
  char text[64] = "";
  float km = 0, hours = 0;
  if (StartsWith(field, "RM_DIST_")) {
    // Each of the four field names tested here is 8 characters long, so the rectangle begins at
    // offset 8.
    char* cursor = field + 8;
    const RECT r = FieldRect(b, &cursor);
    if (RouteInfo_Remaining(&km, &hours)) RouteInfo_DistanceText(km, text, sizeof text);
    Draw(dc, text, r, kTextRight);
  } else if (StartsWith(field, "RM_TIME_")) {
    char* cursor = field + 8;
    const RECT r = FieldRect(b, &cursor);
    if (RouteInfo_Remaining(&km, &hours)) RouteInfo_TimeText(hours, text, sizeof text);
    Draw(dc, text, r, kTextRight);
  } else if (StartsWith(field, "RH_TIME_")) {
    char* cursor = field + 8;
    const RECT r = FieldRect(b, &cursor);
    const BaseApiRecord* base = Base();
    const OprtShared* panel = Waypath_Panel();
    // The result of RouteInfo_ArrivalText can be ignored, because the text is empty when it fails.
    if (panel && base && base->shared && base->shared->gps && RouteInfo_Remaining(&km, &hours))
      RouteInfo_ArrivalText(base->shared->gps->utcTime, panel->timeZoneHours, hours, panel->hour12 == 1, text,
                            sizeof text);
    Draw(dc, text, r, kTextRight);
  } else if (StartsWith(field, "DSTNAME_")) {
    char* cursor = field + 8;
    const RECT r = FieldRect(b, &cursor);
    const BaseApiRecord* base = Base();
    const RouteRecord* route = base && base->shared ? base->shared->route : nullptr;
    const OprtShared* panel = Waypath_Panel();
    if (route && (route->legCount >= 1 || route->replanFlag != 0) && panel && panel->pageTable) {
      const RoutePointRecord& d = panel->pageTable->tail.routePoints[kDestinationRecord];
      // The precision stops the read at the end of the name field even if it has no terminating
      // zero; the text buffer then limits the result to 63 characters.
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof d.name), d.name);
    }
    Draw(dc, text, r, kTextLeft);
  }
}
