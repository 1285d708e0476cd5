#include "shell/display/splash.h"

#include <cstdio>
#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/context/show_window.h"
#include "shell/links/lib_binders.h"
#include "shell/voice/voice.h"
#include "windows/show_value/show_value_api.h"

namespace {

constexpr float kSplashMaximum = 10.0f;
constexpr float kSplashStep = 100.0f;
constexpr float kStepFraction = 0.25f;  // of the step, each time
constexpr DWORD kSplashPlaceMs = 10;

ShowValueHandle* Handle(const NavCoreContext* c) { return static_cast<ShowValueHandle*>(c->splash); }

bool Shown(NavCoreContext* c) { return std::atomic_ref<int32_t>(c->splashShown).load() == 1; }

// The library's sound: a prompt of the voice thread.
int32_t Speak(void* context, int32_t flush, int32_t code, const char* text, int32_t promptIndex) {
  return Prompt_Request(static_cast<NavCoreContext*>(context), flush, code, text, promptIndex);
}

// The skin field: the install folder and `tail`; false (the field emptied)
// when they do not fit.
bool SetSkin(ShowValueParams* p, const char* folder, const char* tail) {
  const int n = std::snprintf(p->skinFolder, sizeof p->skinFolder, "%s%s", folder, tail);
  if (n >= 0 && n < static_cast<int>(sizeof p->skinFolder)) return true;
  p->skinFolder[0] = '\0';
  return false;
}

}  // namespace

void NavCore_Splash(NavCoreContext* c) {
  ShellSettings* s = c->settings;
  ShowValueParams* p = &s->splash;
  // A splash made again first closes the last one's record: a window taken
  // down by WM_CLOSE leaves it for this Close, and the parameters are
  // cleared below.
  if (p->record && c->splash) Handle(c)->ops->RoavelShowValue_A__Close(Handle(c), p);  // slot 1
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->instance = c->state->moduleInstance;
  const char* folder = c->base->shared->catalog->installDir;
  p->parent = nullptr;
  if (c->state->topmost < 0) {
    p->topmost = -1;
    NavCore_ShowWindow(s, 1);
  }
  p->minimum = 0.0f;
  p->value = 0.0f;
  p->maximum = kSplashMaximum;
  p->step = kSplashStep;
  p->direction = 1;
  SetSkin(p, folder, "");
  std::memcpy(p->layout, kSplashLayout, sizeof kSplashLayout);
  p->sound = Speak;
  if (!c->splash && !Lib_LoadShowValue(c)) return;
  ShowValueHandle* h = Handle(c);
  if (!p->window || !IsWindow(p->window)) {
    int32_t made = -1;
    if (SetSkin(p, folder, kSplashPackage)) made = h->ops->RoavelShowValue_A__Create(h, p);  // slot 0
    // Skin files loose in the install folder.
    if (made < 0 && SetSkin(p, folder, "")) made = h->ops->RoavelShowValue_A__Create(h, p);
    if (made < 0) return;
  }
  if (!p->window) return;
  if (c->state->topmost < 0) {
    RECT r;
    if (GetWindowRect(p->window, &r))
      SetWindowPos(p->window, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_SHOWWINDOW);
  }
  std::atomic_ref<int32_t>(c->splashShown).store(1);
  Sleep(kSplashPlaceMs);
}

void NavCore_SplashStep(NavCoreContext* c, ShowValueParams* p) {
  ShowValueHandle* h = Handle(c);
  if (!h || !p) return;
  if (p->value > p->maximum) p->value = p->minimum;
  p->direction = 1;
  h->ops->RoavelShowValue_A__SetValue(p, p->value, 1, nullptr);  // slot 2
  p->value += p->step * kStepFraction;
}

void Splash_VoiceTick(NavCoreContext* c) {
  if (NavCore_Running(c) || !Shown(c)) return;
  Handle(c)->ops->RoavelShowValue_A__OnFlash(0);  // slot 3
  NavCore_SplashStep(c, &c->settings->splash);
}

void Splash_Flash(NavCoreContext* c) {
  if (ShowValueHandle* h = Handle(c)) h->ops->RoavelShowValue_A__OnFlash(0);
}

void Splash_Raise(NavCoreContext* c) {
  if (!Shown(c)) return;
  // Only brought up: the focus would be a message sent to the window thread.
  SetForegroundWindow(c->settings->splash.window);
}

void Splash_TakeDown(NavCoreContext* c) {
  // Once: the first run and the end of a route's planning may both ask.
  if (std::atomic_ref<int32_t>(c->splashShown).exchange(0) != 1) return;
  ShowValueParams* p = &c->settings->splash;
  if (GetWindowThreadProcessId(p->window, nullptr) == GetCurrentThreadId())
    Handle(c)->ops->RoavelShowValue_A__Close(Handle(c), p);  // slot 1
  else
    PostMessageW(p->window, WM_CLOSE, 0, 0);
}
