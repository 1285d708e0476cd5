// Waypath's slot handlers: its state's life (Init_Bus, Close_Bus), the effect
// clock, the button hooks and the panel events routed to the stop-list
// editor, the presets, the route widgets and the screen effects.
#include <cstdio>
#include <cstring>
#include <new>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/prompt_preset.h"
#include "plugins/waypath/waypath.h"

namespace {


// Page number of an event id (page << 16 | button).
constexpr int32_t kPageShift = 16;

// Operator event types.
enum : int32_t { kPressById = 1, kReleaseById = 2, kPressByName = 3, kReleaseByName = 4, kPageChange = 6 };

constexpr char kIconStrip[] = "ROAVEL_OPRT_A.PKG,P_StartEnd_WPE.B";
// The other-map event after which the icon strip loads: type 1 with a 0.
constexpr int32_t kIconStripEvent = 1;

// Frees the strip when either half of it is held, and zeroes the size so that it never describes a
// bitmap that is gone.
void FreeStrip(WaypathState* s) {
  if (s->stripHeader || s->stripBitmap) kit::Bitmap_Free(&s->stripHeader, &s->stripBitmap);
  s->stripWidth = s->stripHeight = 0;
}

}  // namespace

// Answers 1 on each path, even when the allocation fails, so the handlers that use the state test
// it for null themselves. A second call keeps the existing record.
int32_t Waypath_Init() {
  if (Waypath_State()) return 1;
  auto* s = new (std::nothrow) WaypathState{};
  if (!s) return 1;
  // The zeroed record would hold 0 here, which is neither the hidden code (-1) nor the shown one
  // (1).
  s->rowMenuState = kRowMenuHidden;
  // Published before the settings are read, so Waypath_State() already answers while the preset
  // lines are applied.
  Waypath_SetState(s);
  Waypath_LoadConfig();
  return 1;
}

// Takes the pointer out before freeing, so later callers of Waypath_State() get null and a
// repeated close finds nothing to free.
int32_t Waypath_Close() {
  WaypathState* s = Waypath_TakeState();
  if (!s) return 1;
  FreeStrip(s);
  delete s;
  return 1;
}

int32_t Waypath_OnBusThread(uint32_t periodMs) {
  WaypathState* s = Waypath_State();
  if (!s) return 0;
  s->lastPeriod.store(periodMs, std::memory_order_relaxed);
  const uint32_t now = s->clock.load(std::memory_order_relaxed);
  // With a period of 20, a clock of 1,000,000 still advances to 1,000,020, and the next tick
  // stores 0 without adding its period. The load and the store are separate steps, so the count
  // relies on one ticking thread at a time.
  s->clock.store(now > kEffectClockWrapMs ? 0 : now + periodMs, std::memory_order_release);
  return 0;
}

int32_t Waypath_OnDrawButton(OprtButton*, const char* name) { return name && name[0] ? 1 : 0; }

// A strip already held is kept. While stripHeader is null, a later event of the same kind tries
// the load again.
int32_t Waypath_OnOtherGisEventAfter(int32_t type, int32_t, intptr_t a) {
  WaypathState* s = Waypath_State();
  if (!s || type != kIconStripEvent || a != 0 || s->stripHeader) return 1;
  const OprtShared* panel = Waypath_Panel();
  const char* skin = reinterpret_cast<const char*>(Waypath_Query(SVC_SKIN_FOLDER));
  if (!panel || !skin) return 1;
  char path[MAX_PATH];
  // The precision bounds how much of each folder text is read. A path that would be cut short is
  // refused below instead of being opened.
  const int n = std::snprintf(path, sizeof path, "%.*s%.*s%s", static_cast<int>(sizeof panel->userFolder),
                              panel->userFolder, MAX_PATH, skin, kIconStrip);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return 1;
  kit::PkgArchive* archive = nullptr;
  if (!kit::Bitmap_LoadFile(&archive, path, nullptr, &s->stripHeader, &s->stripBitmap, &s->stripWidth,
                            &s->stripHeight))
    s->stripWidth = s->stripHeight = 0;
  kit::Pkg_Close(archive);
  return 1;
}

// The passed name decides whether the button belongs here (0 if not); the command's name part,
// when it can be split off, then decides what is drawn. A passive copy draws nothing but still
// answers 1.
int32_t Waypath_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name) {
  bool passive = false;
  if (!Waypath_ButtonSuffix(name, &passive) || !button) return 0;
  CommandParts parts;
  const char* text = Waypath_SplitCommand(button->command, &parts) ? parts.name : name;
  const char* suffix = Waypath_ButtonSuffix(text, &passive);
  if (suffix && !passive) {
    if (phase == 1) {
      // The parts are asked in turn until one claims the suffix; route information comes last, and
      // its answer is not used.
      if (!StopList_ButtonState(button, suffix) && !PromptPreset_ButtonState(button, suffix))
        RouteInfo_ButtonState(button, suffix);
    } else if (phase == -1) {
      if (!StopList_DrawRowIfRow(dc, button, suffix)) RouteInfo_Draw(dc, button, suffix);
      if (OprtShared* panel = Waypath_Panel()) panel->effectText[0] = '\0';
    }
  }
  return 1;
}

// The animation starts before the name is tested, so it also runs for passive buttons and for
// names without the prefix.
int32_t Waypath_OnPress(int32_t, intptr_t, const char* text, OprtButton* button) {
  CommandParts parts;
  if (!Waypath_SplitCommand(text, &parts)) return -1;
  if (parts.animation[0]) ButtonFly_Run(parts.animation);
  bool passive = false;
  const char* suffix = Waypath_ButtonSuffix(parts.name, &passive);
  if (!suffix || passive) return -1;
  if (!StopList_OnButton(suffix, button) && !PromptPreset_OnButton(suffix)) RouteInfo_OnButton(suffix);
  return -1;
}

int32_t Waypath_OnRelease(int32_t, intptr_t, const char* text, OprtButton* button) {
  CommandParts parts;
  const char* name = Waypath_SplitCommand(text, &parts) ? parts.name : text;
  bool passive = false;
  const char* suffix = Waypath_ButtonSuffix(name, &passive);
  if (suffix && !passive) StopList_OnRelease(suffix, button);
  return -1;
}

int32_t Waypath_OnOprtEvent(int32_t type, intptr_t p, intptr_t a) {
  WaypathState* s = Waypath_State();
  if (!s) return 1;
  int32_t free = 0;
  // From here on, leave only through the switch's end: a return in between would keep the word at
  // 1 and refuse all later events.
  if (!s->eventBusy.compare_exchange_strong(free, 1, std::memory_order_acquire)) return -1;
  switch (type) {
    case kPressById:
    case kReleaseById: {
      const int32_t id = static_cast<int32_t>(p);
      OprtButton* button = Oprt_ButtonById(id);
      if (button) {
        char text[kOprtCommandSize];
        std::memcpy(text, button->command, sizeof text);
        text[sizeof text - 1] = '\0';
        if (type == kPressById) Waypath_OnPress(id, a, text, button);
        else Waypath_OnRelease(id, a, text, button);
      }
      // Runs after the release handler, and also when the id has no button, so it can receive
      // null.
      if (type == kReleaseById) Transition_FromSpec(kTransitionRelease, button);
      break;
    }
    case kPressByName:
    case kReleaseByName: {
      const char* text = reinterpret_cast<const char*>(p);
      if (!text || !text[0]) break;
      char copy[kOprtCommandSize];
      std::strncpy(copy, text, sizeof copy - 1);
      copy[sizeof copy - 1] = '\0';
      // Events by name have no button record, so the handlers must accept a null button.
      if (type == kPressByName) Waypath_OnPress(static_cast<int32_t>(a), a, copy, nullptr);
      else Waypath_OnRelease(static_cast<int32_t>(a), a, copy, nullptr);
      break;
    }
    case kPageChange:
      // Only the page halves are compared: 0x00020005 and 0x00020009 are both page 2 and start no
      // transition.
      if ((static_cast<int32_t>(p) >> kPageShift) != (static_cast<int32_t>(a) >> kPageShift))
        Transition_FromSpec(kTransitionPage, nullptr);
      break;
    default: break;
  }
  s->eventBusy.store(0, std::memory_order_release);
  return 1;
}
