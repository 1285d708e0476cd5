/*
 * Gives bounds-checked access to the main object's chosen bars and their flags, and tells whether
 * the calling thread is the one painting.
 */
#include "panel/base/panel_main.h"

#include <atomic>

#include "panel/base/panel.h"
#include "platform/platform.h"

OprtBar* Bars_Role(int32_t role) {
  PanelState* p = Panel();
  if (!p || !p->main || role < 0 || role >= kBarRoles) return nullptr;
  return p->main->barList[role];
}

void Bars_SetFlag(int32_t role, int32_t value) {
  PanelState* p = Panel();
  if (p && p->main && role >= 0 && role < kBarRoles) p->main->barFlags[role] = value;
}

int32_t Bars_Flag(int32_t role) {
  PanelState* p = Panel();
  // An unknown role or an absent panel reads as -1, the same as a bar switched off.
  return p && p->main && role >= 0 && role < kBarRoles ? p->main->barFlags[role] : -1;
}

void Bars_AllOn() {
  for (int32_t role = 0; role < kBarRoles; ++role) Bars_SetFlag(role, 1);
}

bool Oprt_PaintingHere() {
  PanelState* p = Panel();
  if (!p || !p->main) return false;
  // No thread has id 0, so the idle value 0 matches no caller.
  return std::atomic_ref<DWORD>(p->main->paintingThread).load() == GetCurrentThreadId();
}
