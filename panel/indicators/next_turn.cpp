/*
 * Picks and draws the icon, distance text and gauge for the coming maneuver and the one after it,
 * and handles taps and hot keys on the icon. Oprt_LoadTurnSets fills the icon sets held in the
 * panel's indicator state; the draw functions then choose a set and a picture, load pictures by
 * skin name when first needed and free the class and ramp pictures they replace. Oprt_DrawTurnNext
 * also records in junctionViewState which set it used. ActiveSet reads that word later to find the
 * rectangle and hot key that count, so taps follow the last paint. The exit of a roundabout is
 * remembered between paints in nextExit.
 */
#include "panel/indicators/next_turn.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "panel/base/command_split.h"
#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/level_bar.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/text.h"
#include "panel/indicators/indicators.h"
#include "platform/platform.h"

namespace {

constexpr float kKmPerMile = 1.609344f;
constexpr float kFeetPerMile = 5280.0f;
constexpr float kMetresPerSecondPerKmh = 0.2777778f;
constexpr float kKmPerMetre = 0.001f;
// The sign of a road kind picks the picture group: PickRamp reads positive kinds as "UpRoad" and
// negative ones as "DownRoad". This pair is tested before that general rule.
constexpr int32_t kRoundaboutIn = 9;
constexpr int32_t kRoundaboutOut = -9;
constexpr int32_t kStraightAlias = 7;  // taken as class 2
constexpr int32_t kSetValue = 400;
constexpr int32_t kCentred = 37;
constexpr int32_t kRightAligned = 38;
constexpr int32_t kImperial = 1;
constexpr int32_t kJunctionNone = 0;
constexpr int32_t kJunctionMedium = 1;
constexpr int32_t kJunctionLarge = 2;
constexpr int32_t kJunctionPlugin = 11;
// InitSet indexes this by set number, so the order must match the TURN_SET_ values the draw
// functions use.
constexpr const char* kSuffixes[kTurnSets] = {"_S", "_M", "_L", "_N"};

PanelIndicators* Ind() {
  PanelState* p = Panel();
  return p ? p->indicators : nullptr;
}

bool Usable(const TurnIcon& icon) { return Image_Usable(icon.image, icon.bitmap); }

void FreeIcon(TurnIcon* icon) { Skin_FreeImage(&icon->image, &icon->bitmap); }

// Loads an icon by name once; true when it has an image.
bool LoadIcon(TurnIcon* icon, const char* format, int32_t n, const char* suffix) {
  // A loaded slot is kept whatever name is asked for, so a slot must stand for one name until it
  // is freed.
  if (Usable(*icon)) return true;
  char name[64];
  if (!Skin_Format(name, sizeof name, format, n, suffix)) return false;
  Skin_LoadImage(name, &icon->image, &icon->bitmap, nullptr, nullptr);
  return Usable(*icon);
}

// The class icons, through the named image loader, which also sets the
// set's places, colours, blend, hot key and command.
bool LoadClassIcon(TurnIconSet* set, int32_t c) {
  // The set's rectangles, colours, hot key and command are filled as a side effect of loading an
  // image. When the icon is already there, they stay as they were.
  if (Usable(set->icons[c])) return true;
  char name[64];
  if (!Skin_Format(name, sizeof name, "zw%d%s", c, set->suffix)) return false;
  NamedImageOut out;
  out.rects = &set->rect;
  out.secondRects = &set->textRect;
  // The two rectangle pointers lead to single fields, not arrays, so the loader may write one
  // entry to each.
  out.rectCapacity = 1;
  out.size = &set->textSize;
  out.colour1 = &set->textColour;
  out.a = &set->blend;
  out.b = &set->hotKey;
  out.command = set->command;
  out.commandCapacity = sizeof set->command;
  Oprt_LoadNamedImage(name, &set->icons[c].image, &set->icons[c].bitmap, out);
  return Usable(set->icons[c]);
}

// Selecting class c keeps icon 0 and frees the other classes.
bool SelectClass(TurnIconSet* set, int32_t c) {
  // The loop starts at 1 because icon 0 is also the picture Oprt_DrawTurnNext shows while there is
  // no maneuver to draw.
  for (int32_t i = 1; i < kTurnClasses; ++i)
    if (i != c) FreeIcon(&set->icons[i]);
  return LoadClassIcon(set, c);
}

// Prepares one set from zero. The memset forgets image, gauge and font handles without freeing
// them, so the set must have been freed before, as Oprt_LoadTurnSets does. The suffix has to come
// first, since the names below are built from it.
void InitSet(TurnIconSet* set, int32_t index, int32_t style) {
  std::memset(static_cast<void*>(set), 0, sizeof *set);
  // Set 1 with style 3 gets the suffix "_M_3", so its class 2 icon is named "zw2_M_3"; with style
  // 0 it is "zw2_M".
  if (style != 0)
    Skin_Format(set->suffix, sizeof set->suffix, "%s_%d", kSuffixes[index], style);
  else
    Text_Copy(set->suffix, sizeof set->suffix, kSuffixes[index]);
  set->value = kSetValue;
  char name[32];
  if (Skin_Format(name, sizeof name, "zw1%s_DF", set->suffix))
    Oprt_LoadLevelBar(&set->gauge, name, nullptr);
  // These loads come before the scroll lines because they fill the command that Oprt_ScrollTail
  // reads and the rectangle that Oprt_ApplyScrollLength adjusts.
  LoadClassIcon(set, 0);
  LoadClassIcon(set, 1);
  int32_t mode, length, speed;
  // The value -1 stays when the command yields no scroll settings; mode, length and speed have no
  // value until Oprt_ScrollTail returns true.
  set->scrollMode = -1;
  if (Oprt_ScrollTail(set->command, &mode, &length, &speed)) {
    set->scrollMode = static_cast<int16_t>(mode);
    set->scrollSpeed = static_cast<int16_t>(speed);
    Oprt_ApplyScrollLength(&set->rect, mode, length);
  }
  if (Skin_Format(name, sizeof name, "zw%s", set->suffix)) set->font = Oprt_LoadFont(name);
}

// Releases the images, gauge and font but leaves suffix, rectangles and command in place. It also
// runs ahead of the first InitSet, so the sets must start out zeroed.
void FreeSet(TurnIconSet* set) {
  for (TurnIcon& i : set->icons) FreeIcon(&i);
  for (TurnIcon& i : set->down) FreeIcon(&i);
  for (TurnIcon& i : set->up) FreeIcon(&i);
  for (TurnIcon& i : set->exits) FreeIcon(&i);
  Oprt_FreeLevelBar(&set->gauge);
  Oprt_FreeFont(&set->font);
}

void FreeExits(TurnIconSet* set) {
  for (TurnIcon& i : set->exits) FreeIcon(&i);
}

// The ramp icon of group `group` (down or up) number n, the rest of the
// group freed.
const TurnIcon* Ramp(TurnIconSet* set, TurnIcon (&group)[kRampIcons], const char* format,
                     int32_t n) {
  // Numbers count from 1 in the skin names and from 0 in the array: n = 3 in the up group of the
  // medium set loads "UpRoad3_M" into slot 2. Freeing the others first leaves at most one picture
  // per group in memory.
  if (n < 1 || n > kRampIcons) return nullptr;
  for (int32_t i = 0; i < kRampIcons; ++i)
    if (i != n - 1) FreeIcon(&group[i]);
  return LoadIcon(&group[n - 1], format, n, set->suffix) ? &group[n - 1] : nullptr;
}

const TurnIcon* ExitIcon(TurnIconSet* set, int32_t sector) {
  // Unlike Ramp, this frees no neighbours: exit pictures gather in the set until FreeExits or
  // FreeSet runs. Sector 3 in the medium set without a style is "DownRoad9_3_M".
  if (sector < 1 || sector > kExitSectors) return nullptr;
  TurnIcon* icon = &set->exits[sector - 1];
  if (Usable(*icon)) return icon;
  char name[64];
  if (!Skin_Format(name, sizeof name, "DownRoad%d_%d%s", kRoundaboutIn, sector, set->suffix))
    return nullptr;
  Skin_LoadImage(name, &icon->image, &icon->bitmap, nullptr, nullptr);
  return Usable(*icon) ? icon : nullptr;
}

// The ramp or exit icon of a maneuver with road kind k, or null.
const TurnIcon* PickRamp(TurnIconSet* set, bool next, int32_t k, int32_t* exitWord) {
  PanelState* p = Panel();
  // There are no null checks here because both draw functions test the panel and its core before
  // calling.
  const ManeuverEntry* m = p->core->maneuvers;
  // At a roundabout entry whose exit comes right after, the picture shows the way out. An entry
  // angle of 0 and an exit angle of 90 give sector 3. The sector is kept in exitWord so that the
  // same picture can be shown once the exit itself is the next maneuver.
  if (next && k == kRoundaboutIn && m[1].roadKind == kRoundaboutOut) {
    const int32_t sector = Oprt_TurnSector(m[1].angleOut - m[0].angleIn);
    *exitWord = sector;
    if (const TurnIcon* icon = ExitIcon(set, sector)) return icon;
    *exitWord = -1;
    // Without a picture for the sector, the general "UpRoad9" icon stands in, and the exit word is
    // back at -1 so that no exit is remembered.
    FreeExits(set);
    return Ramp(set, set->up, "UpRoad%d%s", kRoundaboutIn);
  }
  // By now the entry is no longer in the list to measure from, so the exit relies on the
  // remembered sector. With none remembered the result is null and Oprt_DrawTurnNext falls back to
  // the class icon.
  if (k == kRoundaboutOut) return *exitWord >= 0 ? ExitIcon(set, *exitWord) : nullptr;
  if (k >= -kRampIcons && k <= -1) return Ramp(set, set->down, "DownRoad%d%s", -k);
  if (k >= 1 && k <= kRampIcons) return Ramp(set, set->up, "UpRoad%d%s", k);
  return nullptr;
}

// Builds a throwaway bar record from the set and the chosen icon and draws it, then the unit, then
// the gauge. The panel and its core must exist.
void DrawSet(HDC dc, TurnIconSet* set, const TurnIcon& icon, const char* text, const char* unit) {
  PanelState* p = Panel();
  OprtBar bar;
  std::memset(static_cast<void*>(&bar), 0, sizeof bar);
  bar.scrollMode = set->scrollMode;
  bar.scrollSpeed = set->scrollSpeed;
  bar.rect = set->rect;
  bar.textRect = set->textRect;
  bar.value = set->value;
  bar.textSize = set->textSize;
  bar.textColour = set->textColour;
  bar.font = set->font;
  bar.blend = set->blend;
  bar.hotKey = set->hotKey;
  // The handles are only lent to the record; the set goes on owning them, so nothing is freed at
  // the end.
  bar.image = icon.image;
  bar.bitmap = icon.bitmap;
  Text_Copy(bar.text, sizeof bar.text, text);
  bar.format = kCentred;
  Oprt_DrawImageRecord(dc, 0, &bar);
  // Without a strip font the unit goes in the core's text, right-aligned,
  // so the distance never shows without its unit.
  if (unit && unit[0] && text && text[0] && set->textRect.right > set->textRect.left)
    Oprt_DrawText(dc, set->font, unit, &set->textRect, kRightAligned, set->textSize,
                  set->textColour);
  const ManeuverEntry& m = p->core->maneuvers[0];
  LevelBar* gauge = &set->gauge;
  if (!Oprt_LevelBarUsable(gauge)) return;
  // A gauge whose second section value is negative measures against the
  // first spoken distance of this maneuver, for this draw only.
  const float kept = gauge->layout.sections[1];
  if (kept < 0.0f) gauge->layout.sections[1] = m.spokenDistances[0];
  Oprt_DrawLevelBar(gauge, m.maneuverDistance, set->rect.left, set->rect.top, dc);
  // Putting the negative value back keeps the gauge marked as relative. Left overwritten, it would
  // go on measuring later maneuvers against the spoken distance of this one.
  gauge->layout.sections[1] = kept;
}

// Whether a straight-on maneuver (class 0, or 2, which class 7 is taken as)
// of road kind k shows a ramp (or exit) picture in place of its class's
// arrow: any kind but 0. Kind 1, the road going on as the kind it was, is
// the picture "UpRoad1" that both the destination and a fork's middle road
// show: a skin draws it to read right for either.
bool ShowsRamp(int32_t c, int32_t k) { return (c == 0 || c == 2) && k != 0; }

bool HasRouteResult() {
  PanelState* p = Panel();
  return p && p->core && p->core->route->currentResult != nullptr;
}

bool Imperial() {
  PanelState* p = Panel();
  return p && p->core && p->core->view->unitMode == kImperial;
}

}  // namespace

// Chooses the precision by distance: whole numbers when far, decimals in the middle, and steps of
// ten metres or feet when near. Returns 0 without writing if either buffer is null, otherwise 1.
int32_t Oprt_FormatTurnDistance(float km, bool imperial, char* text, size_t textSize, char* unit,
                                size_t unitSize) {
  if (!text || !unit) return 0;
  if (!(km == km)) km = 0.0f;  // NaN
  if (!imperial) {
    if (km > 9.0f) {
      // Rounds to the nearest whole, so 9.6 gives "10". The limit keeps the conversion within
      // int32_t, since converting a larger float is undefined.
      const float rounded = km + 0.5f;
      std::snprintf(text, textSize, "%d", rounded >= 2.0e9f ? 2000000000 : static_cast<int32_t>(rounded));
    } else if (km > 1.0f) {
      const int32_t whole = static_cast<int32_t>(km);
      // The decimal is cut off, not rounded: 1.27 km becomes 12 tenths, then "1.2".
      std::snprintf(text, textSize, "%d.%d", whole, static_cast<int32_t>(km * 10.0f) % 10);
    } else if (km > 0.01f) {
      // Counts tens of metres and prints a fixed 0 behind them: 0.256 km gives 25 and so "250".
      std::snprintf(text, textSize, "%d0", static_cast<int32_t>(km * 100.0f));
    } else {
      // Negative distances end up here too, which happens when the speed correction in
      // Oprt_DrawTurnNext exceeds what is left.
      std::snprintf(text, textSize, "%d", 0);
    }
    // The limit has to match the branches above: exactly 1.0 km is printed as "1000" and must get
    // "m".
    std::snprintf(unit, unitSize, "%s", km > 1.0f ? "km" : "m");
    return 1;
  }
  const float miles = km / kKmPerMile;
  if (miles > 9.0f) {
    const float rounded = miles + 0.5f;
    std::snprintf(text, textSize, "%d", rounded >= 2.0e9f ? 2000000000 : static_cast<int32_t>(rounded));
  } else if (miles > 0.189f) {
    const int32_t hundredths = static_cast<int32_t>(miles * 100.0f);
    // Prints the hundredths digit by digit so that zeros are kept: 1.25 miles is 125, giving 1, 2
    // and 5.
    std::snprintf(text, textSize, "%d.%d%d", hundredths / 100, hundredths / 10 % 10, hundredths % 10);
  } else if (miles > 0.01f) {
    const int32_t feet = static_cast<int32_t>(miles * kFeetPerMile);
    // Rounds to the nearest ten feet: 0.1 miles is about 528 feet, 533 / 10 is 53, and the text is
    // "530". The limit of 0.189 miles lies just below 1000 feet.
    std::snprintf(text, textSize, "%d0", (feet + 5) / 10);
  } else {
    std::snprintf(text, textSize, "%d", 0);
  }
  std::snprintf(unit, unitSize, "%s", miles > 0.189f ? "mi" : "ft");
  return 1;
}

int32_t Oprt_TurnSector(float degrees) {
  if (!std::isfinite(degrees)) return 4;
  // Half a turn is added so that 0 degrees lands at 180, in the middle of sector 2. Sectors are 45
  // degrees wide: -90 gives 1, 0 gives 2, 90 gives 3, 180 gives 4, and 5 to 8 lie between them.
  float b = std::fmod(degrees + 180.0f, 360.0f);
  // fmod keeps the sign of its input, so angles below -180 would otherwise miss the ranges.
  if (b < 0.0f) b += 360.0f;
  if (b >= 22.5f && b < 67.5f) return 8;
  if (b >= 67.5f && b < 112.5f) return 1;
  if (b >= 112.5f && b < 157.5f) return 5;
  if (b >= 157.5f && b < 202.5f) return 2;
  if (b >= 202.5f && b < 247.5f) return 6;
  if (b >= 247.5f && b < 292.5f) return 3;
  if (b >= 292.5f && b < 337.5f) return 7;
  // Sector 4 spans the wrap, from 337.5 up and below 22.5, which is why it is the remainder and
  // not a range test.
  return 4;
}

void Oprt_LoadTurnSets() {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind) return;
  // Must come before InitSet, which zeroes each set and would lose the loaded handles.
  Oprt_FreeTurnSets();
  const int32_t style = p->shared->waypathType;
  for (int32_t i = 0; i < kTurnSets; ++i) InitSet(&ind->turnSets[i], i, style);
  ind->nextExit = ind->followingExit = -1;
}

void Oprt_FreeTurnSets() {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  for (TurnIconSet& set : ind->turnSets) FreeSet(&set);
}

// Returns 1 when a maneuver was drawn and -1 otherwise, even if the empty icons were painted. Each
// path past the first check sets junctionViewState, on which ActiveSet depends.
int32_t Oprt_DrawTurnNext(HDC dc) {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind || !p->core) return -1;
  OprtShared* s = p->shared;
  const ManeuverEntry& m = p->core->maneuvers[0];
  int32_t c = m.turnClass == kStraightAlias ? 2 : m.turnClass;
  int32_t k = m.roadKind;
  // Until the first spoken distance is reached the maneuver shows as class 0 without a ramp: with
  // a spoken distance of 1000 and 1500 to go, a turn is not pictured yet.
  if (m.maneuverDistance > m.spokenDistances[0]) c = k = 0;
  if (s->currentPage > 0) {
    s->junctionViewState = kJunctionNone;
    return -1;
  }
  TurnIconSet* medium = &ind->turnSets[TURN_SET_M];
  // The range check on c also guards the icons array, which is indexed with it below.
  if (!HasRouteResult() || c < 0 || c >= kTurnClasses || m.routeStep < 0 || m.valid != 1) {
    s->junctionViewState = kJunctionNone;
    for (TurnIconSet* set : {&ind->turnSets[TURN_SET_S], medium})
      if (Usable(set->icons[0])) DrawSet(dc, set, set->icons[0], "", "");
    return -1;
  }
  const float speed = static_cast<float>(p->core->gps->speed);
  // Takes off the way covered in one second, so the text runs slightly ahead: at 36 km/h and 515
  // m, 10 m are subtracted and 0.505 km is shown as "500" "m".
  const float km = (p->core->route->nextManeuverDistance - speed * kMetresPerSecondPerKmh) * kKmPerMetre;
  char text[16], unit[8];
  Oprt_FormatTurnDistance(km, Imperial(), text, sizeof text, unit, sizeof unit);
  // Roundabouts are turned into class 2 whatever their own class, because ShowsRamp lets ramp
  // pictures through for classes 0 and 2. Other maneuvers clear the remembered exit, so an old one
  // cannot reappear at a later roundabout.
  if (c == 0 || (k != kRoundaboutIn && k != kRoundaboutOut))
    ind->nextExit = -1;
  else
    c = 2;
  TurnIconSet* set = medium;
  s->junctionViewState = kJunctionMedium;
  bool have = SelectClass(set, c);
  // A skin without a class 0 icon gets class 2 from the same set; a missing icon of another class
  // is looked for in the large set instead.
  if (c == 0 && !have) {
    c = 2;
    have = SelectClass(set, c);
  } else if (c != 0 && !have) {
    set = &ind->turnSets[TURN_SET_L];
    s->junctionViewState = kJunctionLarge;
    SelectClass(set, c);
  }
  const TurnIcon* icon = nullptr;
  if (ShowsRamp(c, k)) icon = PickRamp(set, true, k, &ind->nextExit);
  // This also catches a failed load from the large set, whose result was not looked at.
  if (!icon && Usable(set->icons[c])) icon = &set->icons[c];
  if (!icon) return -1;
  DrawSet(dc, set, *icon, text, unit);
  return 1;
}

int32_t Oprt_DrawTurnFollowing(HDC dc) {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind || !p->core) return -1;
  const ManeuverEntry& m = p->core->maneuvers[1];
  int32_t c = m.turnClass == kStraightAlias ? 2 : m.turnClass;
  const int32_t k = m.roadKind;
  // Unlike Oprt_DrawTurnNext, an unusable entry does not end the draw: it falls to class 0 and
  // that icon is painted.
  if (!HasRouteResult() || c < 0 || c >= kTurnClasses || m.routeStep < 0 || m.valid != 1) c = 0;
  char text[16] = "", unit[8] = "";
  // Both strings stay empty when the distance is zero or less, so DrawSet draws no unit.
  if (m.maneuverDistance > 0.0f)
    Oprt_FormatTurnDistance(m.maneuverDistance * kKmPerMetre, Imperial(), text, sizeof text, unit,
                            sizeof unit);
  if (c == 0 || (k != kRoundaboutIn && k != kRoundaboutOut))
    ind->followingExit = -1;
  else
    c = 2;
  TurnIconSet* set = &ind->turnSets[TURN_SET_N];
  SelectClass(set, c);
  const TurnIcon* icon = nullptr;
  if (ShowsRamp(c, k) && PickRamp(set, false, k, &ind->followingExit))
    icon = &set->icons[0];
  if (!icon) icon = &set->icons[c];
  if (!Usable(*icon)) return -1;
  DrawSet(dc, set, *icon, text, unit);
  return 1;
}

int32_t Oprt_DrawNextTurn(HDC dc) {
  const int32_t next = Oprt_DrawTurnNext(dc);
  if (next < 0) return next;
  // The result is ignored: a missing second icon does not undo the first one's success.
  Oprt_DrawTurnFollowing(dc);
  return 1;
}

namespace {

// The set that taps and keys belong to, or null when nothing can be operated. It repeats the
// route, page and class checks because the state may have changed since the paint that wrote
// junctionViewState.
TurnIconSet* ActiveSet() {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind || !p->core || !HasRouteResult() || p->shared->currentPage > 0) return nullptr;
  const ManeuverEntry& m = p->core->maneuvers[0];
  if (m.valid != 1 || m.turnClass < 0 || m.turnClass >= kTurnClasses) return nullptr;
  switch (p->shared->junctionViewState) {
    case kJunctionMedium:
      return &ind->turnSets[TURN_SET_M];
    case kJunctionLarge:
    case kJunctionPlugin:
      return &ind->turnSets[TURN_SET_L];
    default:
      return nullptr;
  }
}

bool HasRect(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

bool Inside(const RECT& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The tap feedback: the other set's place flashes inverted on the map
// window, then that set's command runs through the dispatcher the panel's
// services hold.
void IconAction() {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!HasRouteResult()) return;
  TurnIconSet* medium = &ind->turnSets[TURN_SET_M];
  TurnIconSet* large = &ind->turnSets[TURN_SET_L];
  TurnIconSet* from = nullptr;
  TurnIconSet* run = nullptr;
  // The rectangles decide here, not the set on show: if the large set has a place, its command
  // runs and the medium place flashes; otherwise the roles swap.
  if (HasRect(large->rect)) {
    from = medium;
    run = large;
  } else if (HasRect(medium->rect)) {
    from = large;
    run = medium;
  }
  if (!run) return;
  const RECT& r = from->rect;
  if (p->api->Win_PatBlt && Panel_MapWindow())
    p->api->Win_PatBlt(Panel_MapWindow(), r.left, r.top, r.right, r.bottom, 0, PATINVERT);
  // Tested after the flash, so a tap gives feedback even when the set has no command.
  if (!run->command[0]) return;
  if (auto command = Panel_Services()->runCommand) command(run->command, nullptr);
}

}  // namespace

int32_t Oprt_TurnIconTap(int32_t x, int32_t y) {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind) return 0;
  if (TurnIconSet* set = ActiveSet(); set && Inside(set->rect, x, y)) {
    IconAction();
    return 1;
  }
  // On pages below 0 a tap on the small icon is reported as taken, but no command runs.
  return p->shared->currentPage < 0 && Inside(ind->turnSets[TURN_SET_S].rect, x, y) ? 1 : 0;
}

int32_t Oprt_TurnIconKey(int32_t key) {
  TurnIconSet* set = ActiveSet();
  // Key 0 is refused because a set without a hot key holds 0 from the memset and would match it.
  if (!set || key == 0 || key != set->hotKey) return 0;
  IconAction();
  return 1;
}
