/*
 * Loads a separate library that shows value windows and forwards calls to it through the function
 * table in its handle. The handle is shared through the panel state and is bound by the first
 * Oprt_ShowValueWindow; the other calls do nothing while it is absent. A non-null record in the
 * caller's params marks a window as open.
 */
#include "panel/indicators/value_window.h"

#include <cstring>

#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/indicators/indicators.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kLibrary[] = u"RoavelShowValue_A_Dll";
constexpr char kLoadExport[] = "Load_RoavelShowValue_A";
constexpr char kExitExport[] = "Exit_RoavelShowValue_A";

}  // namespace

ShowValueHandle* Oprt_LoadShowValue() {
  PanelState* p = Panel();
  if (!p || !p->handle) return nullptr;
  if (p->handle->showValue) return static_cast<ShowValueHandle*>(p->handle->showValue);
  // A bind that failed is not tried again on every press.
  if (!p->indicators || p->indicators->showValueTried) return nullptr;
  // Set before loading, so a failure at any later step counts as the one try.
  p->indicators->showValueTried = 1;
  HMODULE module = LoadLibraryW(kLibrary);
  if (!module) return nullptr;
  auto load = reinterpret_cast<LoadRoavelShowValueFn>(GetProcAddress(module, kLoadExport));
  ShowValueHandle* handle = load ? load(p->base, p->shared->hostInstance) : nullptr;
  if (!handle) {
    FreeLibrary(module);
    return nullptr;
  }
  // Oprt_ReleaseShowValue needs the module to look up the exit function.
  handle->module = module;
  p->handle->showValue = handle;
  return handle;
}

void Oprt_ReleaseShowValue(ShowValueParams* const* open, int32_t count) {
  PanelState* p = Panel();
  auto* h = p && p->handle ? static_cast<ShowValueHandle*>(p->handle->showValue) : nullptr;
  if (!h) return;
  // Windows are closed first because closing goes through the handle that the exit call gives up.
  for (int32_t i = 0; i < count; ++i) Oprt_CloseValueWindow(open[i]);
  auto exit = reinterpret_cast<ExitRoavelShowValueFn>(GetProcAddress(h->module, kExitExport));
  // The handle is forgotten only if the exit reports 1. The tried mark stays set, so a later load
  // returns null unless it is reset.
  if (exit && exit(h) == 1) p->handle->showValue = nullptr;
}

int32_t Oprt_ShowValueWindow(ShowValueParams* params) {
  if (!params) return -1;
  ShowValueHandle* h = Oprt_LoadShowValue();
  if (!h || !h->ops) return -1;
  // The result 2 means the window is already up and was left alone.
  if (params->window && IsWindow(params->window)) return 2;
  // A record whose window is gone is closed before a new one is created in the same params.
  if (params->record) h->ops->RoavelShowValue_A__Close(h, params);
  return h->ops->RoavelShowValue_A__Create(h, params);
}

void Oprt_CloseValueWindow(ShowValueParams* params) {
  PanelState* p = Panel();
  auto* h = p && p->handle ? static_cast<ShowValueHandle*>(p->handle->showValue) : nullptr;
  if (h && params && params->record) h->ops->RoavelShowValue_A__Close(h, params);
}

void Oprt_SetValueWindow(ShowValueParams* params, float value, int32_t direction, const char* text) {
  PanelState* p = Panel();
  auto* h = p && p->handle ? static_cast<ShowValueHandle*>(p->handle->showValue) : nullptr;
  if (h && params && params->record) h->ops->RoavelShowValue_A__SetValue(params, value, direction, text);
}

void Oprt_FlashValueWindows() {
  PanelState* p = Panel();
  auto* h = p && p->handle ? static_cast<ShowValueHandle*>(p->handle->showValue) : nullptr;
  if (h) h->ops->RoavelShowValue_A__OnFlash(0);
}

bool Oprt_ValueWindowOpen(const ShowValueParams* params) {
  return params && params->record != nullptr;
}

void Oprt_InitValueParams(ShowValueParams* params, float minimum, float maximum, float step,
                          const char* layout) {
  PanelState* p = Panel();
  // This also wipes the record, so an open window must be closed before its params are set up
  // again.
  std::memset(static_cast<void*>(params), 0, sizeof *params);
  params->minimum = minimum;
  params->maximum = maximum;
  params->step = step;
  if (!p) return;
  params->instance = p->shared->hostInstance;
  params->parent = Panel_MapWindow();
  Text_Copy(params->skinFolder, sizeof params->skinFolder, p->skinPrefix);
  Text_Copy(params->layout, sizeof params->layout, layout);
}

bool Oprt_TickValueWindow(ShowValueParams* params) {
  if (!Oprt_ValueWindowOpen(params)) return false;
  // The counter runs upwards: from 0 with a limit of 3, the fourth tick closes the window. After
  // Oprt_InitValueParams the limit is 0, so the caller has to set one.
  if (++params->closeCountdown > params->closeLimit) {
    Oprt_CloseValueWindow(params);
    return false;
  }
  Oprt_FlashValueWindows();
  return true;
}
