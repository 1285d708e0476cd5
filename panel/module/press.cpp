/*
 * Carries a button press from the flash and sound through the command to the page change, and also
 * runs commands given as text. A press is refused or guarded first, then its target code is
 * resolved, the shell is offered the press, and the dispatcher gets the command if the shell
 * declines. A page change follows when neither handles it. Both routes report an after-event
 * whatever the outcome, and both end in the same dispatcher.
 */
#include "panel/module/press.h"

#include <cstring>

#include "kit/busy.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/skin_name.h"
#include "panel/commands/dispatcher.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kSlotRecall = kOprtKeptSlotRecall;
constexpr DWORD kFlashMs = 50;
constexpr DWORD kSoundWaitMs = 100;
constexpr int32_t kPaintMapService = 32826;
constexpr int32_t kPanelWordPage = 1;
constexpr int32_t kPanelWordMap = 2;
constexpr int32_t kMapSwitchAfterPress = 6;
constexpr int32_t kPathBytes = 384;

typedef int32_t (*PaintMapFn)(void* context, HWND window, HDC dc);

// Was the handled command a zoom step? (compared over 7, 8, 4 and 4 bytes)
bool IsZoomCommand(const char* command) {
  // These are prefix tests, so "Zoom In Area" counts as a zoom command too.
  return std::strncmp(command, "Zoom In", 7) == 0 || std::strncmp(command, "Zoom Out", 8) == 0 ||
         std::strncmp(command, "\xB7\xC5\xB4\xF3", 4) == 0 ||
         std::strncmp(command, "\xCB\xF5\xD0\xA1", 4) == 0;
}

}  // namespace

// Resolving can write a slot, so a press does it once. Code 3005012 gives slot 3, keep 5 and page
// 12: keptPages[2] becomes 5 and 12 is returned. A later 3999000 returns that 5. Negative codes
// and small ones such as 10103 divide to slot 0 and pass through.
int32_t Oprt_ResolveKeptSlot(int32_t code) {
  const int32_t slot = code / kOprtKeptSlotUnit;
  if (slot < 1 || slot > kOprtKeptSlots) return code;
  const int32_t rest = code % kOprtKeptSlotUnit;
  const int32_t keep = rest / 1000;
  const int32_t page = rest % 1000;
  int32_t* kept = &Panel()->shared->keptPages[slot - 1];
  if (keep == kSlotRecall) return *kept;
  *kept = keep;
  return page;
}

void Oprt_FlashPressed(const kit::DibHeader* image, HBITMAP bitmap) {
  PanelState* p = Panel();
  HWND window = Panel_MapWindow();
  if (!p || !window) return;
  HDC dc = GetDC(window);
  if (bitmap) {
    OprtShared* s = p->shared;
    // The image is only lent to the shared record for the paint below and is cleared before
    // returning, so later paints do not show it. The calling thread sleeps meanwhile.
    s->pressImage = const_cast<kit::DibHeader*>(image);
    s->pressBitmap = bitmap;
    if (s->serviceQuery) {
      auto paint = reinterpret_cast<PaintMapFn>(s->serviceQuery(kPaintMapService, 0));
      if (paint) paint(nullptr, window, dc);
    }
    Sleep(kFlashMs);
    s->pressImage = nullptr;
    s->pressBitmap = nullptr;
  }
  if (dc) ReleaseDC(window, dc);
}

void Oprt_PlayButtonSound(const char* sound) {
  PanelState* p = Panel();
  if (!p || !Skin_SafeName(sound, kOprtSoundSize)) return;
  OprtShared* s = p->shared;
  char text[kPathBytes];
  // With a speak function present there is no fallback to the file: a path that does not fit
  // leaves the press silent.
  if (s->speak) {
    if (Skin_Format(text, sizeof text, "####%s%s%s.wav", Panel_InstallFolder(),
                    Panel_SkinFolder(), sound))
      s->speak(nullptr, 0, 1, text, -1);
    return;
  }
  if (!Skin_Format(text, sizeof text, "%s%s%s.wav", Panel_InstallFolder(), Panel_SkinFolder(),
                   sound))
    return;
  WCHAR wide[kPathBytes];
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kPathBytes) <= 0) return;
  PlaySoundW(wide, nullptr, SND_ASYNC | SND_NODEFAULT);
  Sleep(kSoundWaitMs);
}

int32_t Oprt_PressButton(int32_t page, int32_t button, int32_t force, int32_t* repaint) {
  PanelState* p = Panel();
  OprtButton* b = Panel_Button(page, button);
  if (!p || !b) return 0;
  // A forced press inside another leaves the guard to the outer one.
  const bool guarded = kit::Busy_TryEnter(&p->pressBusy);
  if (!guarded && !force) return 0;
  OprtShared* s = p->shared;
  int32_t paint = 1;
  Oprt_LoadPageImages(page);
  // A button on a page not in view can still be pressed; it only loses its flash and sound.
  const bool shown = page == kOprtCommonPage || page == s->currentPage ||
                     (page == kOprtMapPage && Oprt_MapPageShown());
  if (shown) {
    if (Image_Usable(b->pressedImage, b->pressedBitmap) && !std::strstr(b->command, "!!"))
      Oprt_FlashPressed(b->pressedImage, b->pressedBitmap);
    if (s->buttonSound >= 0 && b->sound[0]) {
      char sound[kOprtSoundSize];
      Text_Copy(sound, sizeof sound, b->sound);
      Oprt_PlayButtonSound(sound);
    }
  }
  // The resolved page stands in the record while the shell and dispatcher run. The stored code is
  // put back afterwards, otherwise a slot code would be lost after its first press.
  const int32_t storedTarget = b->targetPage;
  b->targetPage = Oprt_ResolveKeptSlot(storedTarget);
  // Page 3, button 5 is sent as 196613. A result above 0 skips both the command and the page
  // change.
  if (Panel_Event(OPRTEV_PRESS, Oprt_EventWord(page, button), 0) <= 0) {
    char command[kOprtCommandSize];
    Text_Copy(command, sizeof command, b->command);
    const int32_t handled = Oprt_Dispatch(command, b);
    if (handled < 1)
      Oprt_GoToPage(b->targetPage, b->targetButton);
    else if (IsZoomCommand(command))
      paint = 0;
  }
  Panel_Event(OPRTEV_AFTER_PRESS, Oprt_EventWord(page, button), 0);
  b->targetPage = storedTarget;
  PanelCursor* cursor = p->cursor;
  // Tests the stored code, and clears returnPage after use so the return happens once.
  if (cursor && cursor->returnPage > 0 && storedTarget == kOprtBackFromCursor) {
    Oprt_GoToPage(cursor->returnPage, s->focusedButton);
    cursor->returnPage = 0;
  }
  // Runs after any page change, because it depends on the page now showing.
  if (p->core) {
    if (Oprt_MapPageShown()) {
      s->focusedButton = 0;
      p->core->gps->panelWord = kPanelWordMap;
      if (Panel_Simulation() == 0 && Panel_FixValid())
        p->core->route->mapSwitchCounter = kMapSwitchAfterPress;
    } else {
      p->core->gps->panelWord = kPanelWordPage;
    }
  } else if (Oprt_MapPageShown()) {
    s->focusedButton = 0;
  }
  // Written only for an accepted press; a refused one leaves the caller's value alone.
  if (repaint) *repaint = paint;
  if (guarded) kit::Busy_Leave(&p->pressBusy);
  return 1;
}

int32_t Oprt_Press(int32_t page, int32_t button, int32_t force) {
  int32_t repaint = 0;
  const int32_t pressed = Oprt_PressButton(page, button, force, &repaint);
  if (pressed && repaint) Panel_InvalidateMap();
  return pressed;
}

int32_t Oprt_RunButton(int32_t page, int32_t button, const char* text) {
  if (page >= 0 && button >= 0) return Oprt_Press(page, button, 0);
  if (!text || !text[0]) return 0;
  char command[kOprtCommandSize];
  // Longer text is cut to 95 characters, and strncpy adds no terminator then, so the next line
  // does.
  std::strncpy(command, text, sizeof command - 1);
  command[sizeof command - 1] = '\0';
  int32_t handled = 0;
  if (Panel_Event(OPRTEV_COMMAND, reinterpret_cast<intptr_t>(command), 0) > 0)
    handled = 1;
  else if (Oprt_Dispatch(command, nullptr) >= kDispatchHandled)
    handled = 1;
  Panel_Event(OPRTEV_AFTER_COMMAND, reinterpret_cast<intptr_t>(command), 0);
  return handled;
}
