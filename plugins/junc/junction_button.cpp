#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/rect_fields.h"
#include "common/strip_font.h"
#include "common/text_fields.h"
#include "kit/blit.h"
#include "plugins/junc/junc.h"
#include "plugins/junc/junction_shape.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kNameMin = 12;      // "BusJunc_ZW" + mode + kind
constexpr int32_t kTypePlugin = 3;    // the panel leaves the button to us
constexpr UINT kCentred = 37;         // centred on one line
constexpr double kSecondOfTravel = 0.27778;  // metres a second per km/h
constexpr int32_t kNumberMax = 32767;
constexpr int32_t kTextMax = 255;     // bytes of a road name or distance text
constexpr LONG kFontWeight = 400;     // the road name's GDI font: normal
constexpr int32_t kBlitKeyed = 1;     // every pixel but the key's copied
constexpr COLORREF kBarKey = 0xFFFFFF;

// The next number of a name at *p ended by '_', within the room of a
// button name's numbers: false (nothing moved past the field) when it is not
// one.
bool Number(const char** p, const char* end, int32_t* out) {
  const char* s = *p;
  int32_t v = 0;
  if (!Text_IntField(&s, end, '_', &v) || v > kNumberMax || v < -kNumberMax) return false;
  *out = v;
  *p = s;
  return true;
}

const ManeuverEntry* FirstManeuver(const JuncState* s) {
  return s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
}

const RouteRecord* Route(const JuncState* s) {
  return s->base && s->base->shared ? s->base->shared->route : nullptr;
}

// The button's own image, as the panel would draw it.
void DrawNormally(JuncState* s, HDC dc, OprtButton* b) {
  auto draw = reinterpret_cast<int32_t (*)(HDC, const RECT*, int32_t, int32_t, const kit::DibHeader*, HBITMAP,
                                           int32_t)>(BusPlugin_Query(&s->host, SVC_PANEL_BUTTON_TEXT));
  if (draw && b->normalImage && b->normalBitmap)
    draw(dc, &b->rect, b->scrollMode, b->scrollSpeed, b->normalImage, b->normalBitmap, b->blend);
}

RECT Inside(const OprtButton* b, const JuncButtonName& n) {
  if (!n.hasRect) return b->rect;
  return TField_Rect(int64_t{b->rect.left} + n.rect.left, int64_t{b->rect.top} + n.rect.top,
                     int64_t{b->rect.left} + n.rect.right, int64_t{b->rect.top} + n.rect.bottom);
}

// The GDI font made from the engine's map font description at `height`
// pixels, kept until another height is asked for.
HFONT RoadFont(JuncState* s, int32_t height) {
  if (s->font && s->fontHeight == height) return s->font;
  if (s->font) DeleteObject(s->font);
  s->font = nullptr;
  const DrawState* draw = s->base->engine ? s->base->engine->draw : nullptr;
  if (!draw) return nullptr;
  LOGFONTW description = draw->labelFont;
  description.lfHeight = height;
  description.lfWeight = kFontWeight;
  s->font = CreateFontIndirectW(&description);
  s->fontHeight = height;
  return s->font;
}

// The text widened from the map code page into `wide` (kTextMax + 1
// units); its length, 0 when it cannot be widened.
int32_t Widen(const JuncState* s, const char* text, int32_t length, WCHAR* wide) {
  const BaseApiTable* api = s->base->api;
  const WCHAR* widened =
      api->CodePage_AnsiToWideBuf ? api->CodePage_AnsiToWideBuf(s->base->engine->codePage, text, length) : nullptr;
  int32_t k = 0;
  for (; widened && widened[k] && k < kTextMax; ++k) wide[k] = widened[k];
  wide[k] = 0;
  return k;
}

// Text in the letter's strip font (widened from the map code page), else
// through the engine's text slot while the engine has a text engine of its
// own (dot-matrix fonts or its TrueType engine), else in a GDI font of the
// text height made from the engine's map font.
void DrawText(JuncState* s, HDC dc, const OprtShared* panel, const JuncButtonName& n, const char* text,
              const RECT& area) {
  if (!s->base || !s->base->api || !s->base->engine) return;
  const BaseApiTable* api = s->base->api;
  const int32_t length = static_cast<int32_t>(strnlen(text, kTextMax));
  WCHAR wide[kTextMax + 1];
  if (BmpFont* font = Junc_LetterFont(panel, n.letter)) {
    if (const int32_t k = Widen(s, text, length, wide)) BmpFont_Draw(font, dc, wide, k, &area, kBmpFontCentre);
    return;
  }
  RECT r = area;
  DrawState* draw = s->base->engine->draw;
  const bool textEngine = draw && (std::atomic_ref<kit::DotFontSet*>(draw->dotFonts).load() ||
                                   std::atomic_ref<kit::FontEngine*>(draw->fontEngine).load());
  if (textEngine || !draw) {
    if (api->TextOut_DrawAnsi)
      api->TextOut_DrawAnsi(s->base->engine, dc, text, length, &r, kCentred, n.textHeight, n.colour, 0);
    return;
  }
  const int32_t k = Widen(s, text, length, wide);
  HFONT font = RoadFont(s, n.textHeight);
  if (!k || !font) return;
  HGDIOBJ oldFont = SelectObject(dc, font);
  const COLORREF oldColour = SetTextColor(dc, n.colour);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, wide, k, &r, kCentred);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  if (oldFont) SelectObject(dc, oldFont);
}

void DrawDistance(JuncState* s, HDC dc, const OprtShared* panel, OprtButton* b, const JuncButtonName& n) {
  DrawNormally(s, dc, b);
  const RouteRecord* route = Route(s);
  const GpsRecord* gps = s->base->shared->gps;
  const NavViewState* view = s->base->shared->view;
  if (!route) return;
  double metres = route->nextManeuverDistance;
  if (gps) metres -= gps->speed * kSecondOfTravel;
  std::string number, unit;
  Dist_Format(view ? view->unitMode : 0, std::max(0.0, metres) / 1000.0, &number, &unit);
  DrawText(s, dc, panel, n, (number + " " + unit).c_str(), Inside(b, n));
}

// The approach bar: the button's pressed image ("_D") shown over a part of
// the rectangle as wide (or, for a bar higher than wide, as high) as the
// fraction of the first spoken distance still ahead, from its top-left, with
// a plain keyed blit of the image from its own top-left. The panel's image
// drawer is not used: it takes a bar narrower than half its image for a
// frame of an animation strip.
void DrawBar(JuncState* s, HDC dc, OprtButton* b, const JuncButtonName& n, const ManeuverEntry& m) {
  DrawNormally(s, dc, b);
  const RouteRecord* route = Route(s);
  const float first = m.spokenDistances[0];
  if (!route || !(first > 0) || !b->pressedImage || !b->pressedBitmap) return;
  const double f = std::clamp(static_cast<double>(route->nextManeuverDistance) / first, 0.0, 1.0);
  const bool reversed = n.letter == 'B';
  const RECT r = Inside(b, n);
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  if (h > w) h = static_cast<int32_t>(h * (reversed ? f : 1.0 - f));
  else w = static_cast<int32_t>(w * (reversed ? 1.0 - f : f));
  if (w <= 0 || h <= 0) return;
  kit::Gfx_BlitToDC(dc, r.left, r.top, w, h, b->pressedImage, b->pressedBitmap, 0, 0, SRCCOPY, kBlitKeyed,
                    kBarKey);
}

void DrawRoadName(JuncState* s, HDC dc, const OprtShared* panel, OprtButton* b, const JuncButtonName& n) {
  if (!s->base || !s->base->api || !s->base->api->Api_GetNamePair) return;
  char current[256] = {};
  char next[256] = {};
  s->base->api->Api_GetNamePair(s->base->engine, current, next);
  next[sizeof next - 1] = 0;
  if (!next[0]) return;
  DrawNormally(s, dc, b);
  DrawText(s, dc, panel, n, next, Inside(b, n));
}

}  // namespace

bool JuncButtonName_Parse(const char* name, JuncButtonName* out) {
  *out = JuncButtonName{};
  out->textHeight = kJuncTextHeight;
  out->colour = kJuncTextColour;
  if (!name) return false;
  const size_t length = strnlen(name, kOprtCommandSize);
  if (length < kNameMin || std::strncmp(name, kJuncPrefix, 8) != 0 || std::strncmp(name + 8, "ZW", 2) != 0)
    return false;
  out->mode = name[10];
  out->kind = name[11];
  if (out->mode < '0' || out->mode > '2' || !std::strchr("DQTZ", out->kind)) return false;
  const char* end = name + length;
  if (length > 13) out->letter = name[13];
  if (length > 16 && name[14] == '_' && name[15] == 'R') {
    const char* p = name + 16;
    int32_t v[4];
    bool ok = true;
    for (int32_t& x : v) ok = ok && Number(&p, end, &x);
    if (ok && v[2] > 0 && v[3] > 0 && v[0] >= 0 && v[1] >= 0) {
      out->hasRect = true;
      out->rect = TField_Rect(v[0], v[1], int64_t{v[0]} + v[2], int64_t{v[1]} + v[3]);
    }
    if (ok && out->kind == 'T') {
      int32_t height = 0;
      if (p < end && *p == 'H') {
        ++p;
        if (Number(&p, end, &height) && height > 0) out->textHeight = height;
      }
      int32_t rgb[3];
      if (p < end && *p == 'C') {
        ++p;
        bool c = true;
        for (int32_t& x : rgb) c = c && Number(&p, end, &x) && x >= 0 && x <= 255;
        if (c) out->colour = static_cast<COLORREF>(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
      }
    }
  }
  return true;
}

BmpFont* Junc_LetterFont(const OprtShared* panel, char letter) {
  int32_t index = -1;
  if (letter >= '0' && letter <= '8') index = letter - '0';
  if (letter >= 'A' && letter <= 'Y') index = 10 + (letter - 'A');
  if (!panel || index < 0 || index >= kOprtGlyphFonts) return nullptr;
  return panel->glyphFonts[index];
}

int32_t JunctionButton_Draw(JuncState* s, HDC dc, OprtButton* b, const char* name) {
  JuncButtonName n;
  if (!JuncButtonName_Parse(name, &n)) return 0;
  const OprtShared* panel = reinterpret_cast<const OprtShared*>(BusPlugin_Query(&s->host, SVC_PANEL_RECORD));
  const ManeuverEntry* maneuvers = FirstManeuver(s);
  const RouteRecord* route = Route(s);
  b->type = 0;
  bool valid = false;
  bool within = false;
  if (maneuvers && route && route->currentResult) {
    const ManeuverEntry& m = maneuvers[0];
    within = route->nextManeuverDistance < m.spokenDistances[0];
    valid = m.valid == 1 && m.routeStep >= 0 && (!within || (m.turnClass >= 0 && m.turnClass <= 9));
  }
  if (!valid) {
    if (n.mode == '1') {
      b->type = kTypePlugin;
      DrawNormally(s, dc, b);
    }
    int32_t now = s->state.load(std::memory_order_acquire);
    if (now > 0) s->state.compare_exchange_strong(now, kJuncNew);
    return 1;
  }
  const int32_t state = s->state.load(std::memory_order_acquire);
  if (state == kJuncNew) return 1;
  // The mode says whether this button is drawn; any junction-view button
  // on the page shown moves a waiting view on once the car is near.
  bool drawn = !(n.mode == '0' && !(within || b->enabled > 0));
  if (n.mode == '2') {
    b->type = kTypePlugin;
    drawn = !within;
  }
  if (state == kJuncWaiting && within) {
    int32_t from = kJuncWaiting;
    s->state.compare_exchange_strong(from, kJuncShowing);
  }
  if (!drawn || b->enabled < 0) return 1;
  b->type = kTypePlugin;
  const ManeuverEntry& m = maneuvers[0];
  switch (n.kind) {
    case 'D': DrawDistance(s, dc, panel, b, n); break;
    case 'Q': DrawBar(s, dc, b, n, m); break;
    case 'T': DrawRoadName(s, dc, panel, b, n); break;
    case 'Z': JunctionPicture_Show(s, dc, b); break;
    default: break;
  }
  return 1;
}
