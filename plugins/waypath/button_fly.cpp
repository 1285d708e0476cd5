// Button flights and the effect text of a release or a page change. A
// pressed button's "^" part lists buttons of the current page that fly in
// ("+n") or out ("-n"); each flying button's own "^" part holds its mode and
// its offsets ("_1_X0_-200_Y0_0_"). The "!" part the panel leaves in
// effectText names a transition of the window ("!21_0_0_400_480_M200_").
#include <cstdlib>
#include <cstring>

#include "common/rect_fields.h"
#include "common/text_fields.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/screen_effects.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr int32_t kFlyEntries = kOprtButtons;
constexpr int32_t kFlyMode = 1;
constexpr int32_t kFlyFrameMs = 10;
// Digits of a button number read at most (more cannot name one of 48).
constexpr int32_t kMaxNumberDigits = 4;

struct FlyEntry {
  int16_t direction;  // 0 none, +1 in, -1 out
  int16_t mode;
  int16_t dx;
  int16_t dy;
  RECT rect;
};

int16_t Clamp16(long v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v)); }

// A number ended by '_' at *p, *p moved past it; 0, *p as it was, when
// there is none.
long Number(const char** p) {
  int32_t v = 0;
  Text_IntField(p, nullptr, '_', &v);
  return v;
}

// A button's own flight: mode and offsets after its "^"; false without one.
bool ReadFlight(const OprtButton& b, FlyEntry* e) {
  char command[kOprtCommandSize];
  std::memcpy(command, b.command, sizeof command);
  command[sizeof command - 1] = '\0';
  const char* p = std::strchr(command, '^');
  if (!p) return false;
  ++p;
  const char* field = std::strchr(p, '_');  // the first field, maybe empty
  if (!field) return false;
  p = field + 1;
  e->mode = Clamp16(Number(&p));
  e->dx = e->dy = 0;
  if (std::strncmp(p, "X0_", 3) == 0) {
    p += 3;
    e->dx = Clamp16(Number(&p));
  }
  if (std::strncmp(p, "Y0_", 3) == 0) {
    p += 3;
    e->dy = Clamp16(Number(&p));
  }
  return true;
}

RECT Moved(const RECT& r, int64_t dx, int64_t dy) {
  return RECT{static_cast<LONG>(r.left + dx), static_cast<LONG>(r.top + dy), static_cast<LONG>(r.right + dx),
              static_cast<LONG>(r.bottom + dy)};
}

// The effect text: code, an optional rectangle, "M", "X0_", "Y0_".
struct EffectSpec {
  int32_t code;
  RECT rect;
  int32_t m, x0, y0;
};

int32_t Int(const char** p) {
  const long v = Number(p);
  return static_cast<int32_t>(v < -1000000 ? -1000000 : (v > 1000000 ? 1000000 : v));
}

EffectSpec ParseEffect(const char* text) {
  EffectSpec s{};
  const char* p = text + 1;
  if (*p == '!') ++p;
  s.code = Int(&p);
  if (*p >= '0' && *p <= '9') {
    const int64_t x = Int(&p), y = Int(&p), w = Int(&p), h = Int(&p);
    s.rect = TField_Rect(x, y, x + w, y + h);
  }
  if (*p == 'M') {
    ++p;
    s.m = Int(&p);
  }
  if (std::strncmp(p, "X0_", 3) == 0) {
    p += 3;
    s.x0 = Int(&p);
  }
  if (std::strncmp(p, "Y0_", 3) == 0) {
    p += 3;
    s.y0 = Int(&p);
  }
  return s;
}

int32_t Swapped(int32_t code) {
  switch (code) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 21: return 22;
    case 22: return 21;
    case 23: return 24;
    case 24: return 23;
    default: return code;
  }
}

}  // namespace

void ButtonFly_Run(const char* list) {
  if (!list || !list[0]) return;
  int32_t page = 0;
  auto current = reinterpret_cast<SvcGetCurrentButtonFn>(Waypath_Query(SVC_GET_CURRENT_BUTTON));
  if (!current) return;
  current(&page, nullptr);
  OprtPage* record = Waypath_PageRecord(page);
  if (!record) return;
  FlyEntry entries[kFlyEntries] = {};
  // From the last character to the first: digits, then the sign before them.
  int32_t n = 0, digits = 0, unit = 1;
  for (size_t i = std::strlen(list); i-- > 0;) {
    const char c = list[i];
    if (c >= '0' && c <= '9') {
      if (digits < kMaxNumberDigits) n += (c - '0') * unit;
      else n = kFlyEntries;  // too long: names no button
      unit *= digits < kMaxNumberDigits ? 10 : 1;
      ++digits;
    } else if ((c == '+' || c == '-') && digits > 0) {
      const int16_t sign = c == '+' ? 1 : -1;
      if (n >= 0 && n < kFlyEntries && sign != record->buttons[n].enabled) entries[n].direction = sign;
      n = digits = 0;
      unit = 1;
    } else {
      n = digits = 0;
      unit = 1;
    }
  }
  int32_t counted = 0;
  for (int32_t i = 0; i < kFlyEntries; ++i) {
    FlyEntry& e = entries[i];
    if (!e.direction) continue;
    if (!ReadFlight(record->buttons[i], &e) || (e.dx == 0 && e.dy == 0 && e.mode == kFlyMode)) {
      e = FlyEntry{};
      continue;
    }
    e.rect = record->buttons[i].rect;
    ++counted;
  }
  if (counted == 0) return;
  Fx_SetBusy(1);
  OffscreenCtx* ctx = OffscreenCtx_Create(0, 1);
  if (ctx) {
    const int64_t frames = (ctx->client.right - ctx->client.left) < kWideWindow ? 8 : 12;
    uint32_t start = 0;
    Fx_WaitFrame(&start, -1);
    for (int64_t j = 1; j <= frames; ++j) {
      for (int32_t i = 0; i < kFlyEntries; ++i) {
        const FlyEntry& e = entries[i];
        if (!e.direction || e.mode != kFlyMode) continue;
        OprtButton& b = record->buttons[i];
        if (e.direction < 0) {
          b.rect = Moved(e.rect, j * e.dx / frames, j * e.dy / frames);
        } else {
          b.rect = Moved(e.rect, (frames - j) * e.dx / frames, (frames - j) * e.dy / frames);
          b.enabled = 1;
        }
      }
      OffscreenCtx_PaintWindow(ctx);
      Fx_WaitFrame(&start, kFlyFrameMs);
      OffscreenCtx_Present(ctx);
      Fx_CountFrame();
    }
    OffscreenCtx_Free(ctx);
  }
  // Back as they were; the panel's own command sets the final states.
  for (int32_t i = 0; i < kFlyEntries; ++i) {
    const FlyEntry& e = entries[i];
    if (!e.direction) continue;
    record->buttons[i].rect = e.rect;
    if (e.direction > 0) record->buttons[i].enabled = -1;
  }
  Fx_SetBusy(0);
}

int32_t Transition_FromSpec(int32_t, OprtButton* button) {
  OprtShared* panel = Waypath_Panel();
  if (!panel || panel->effectText[0] != '!') return 1;
  char text[kOprtEffectTextSize];
  std::memcpy(text, panel->effectText, sizeof text);
  text[sizeof text - 1] = '\0';
  EffectSpec s = ParseEffect(text);
  if (button && button->checked == 1) s.code = Swapped(s.code);
  Transition_Run(s.code, s.rect, s.m, s.x0, s.y0);
  panel->effectText[0] = '\0';
  return 1;
}
