/*
 * Loads the shell's companion libraries by file name, resolves their load and exit exports, and
 * keeps the resulting handles and modules for the matching unbinders. Apart from the network link,
 * the other libraries are given the base record, so Lib_LoadBase has to succeed before they are
 * loaded. An unbinder that finds nothing bound returns true, which makes a repeated call harmless.
 * The unbinders of the base, the panel and the dialogs share a retry loop with message boxes,
 * while the rest try FreeLibrary once.
 */
#include "shell/links/lib_binders.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/links/bound_library.h"

namespace {

constexpr WCHAR kCaption[] = u"Roavel";

typedef void* (*LoadLibraryHandleFn)(BaseApiRecord* base, HINSTANCE instance);
typedef void* (*LoadRouteListFn)(BaseApiRecord* base, HINSTANCE instance, intptr_t reserved);
typedef int32_t (*ExitLibraryFn)(void* handle);

// The library, or null with the system error code kept.
HMODULE Load(const WCHAR* name) { return LoadLibraryW(name); }

// FreeLibrary, retried with its message box while it fails; true once freed.
bool FreeBounded(HMODULE module, const char* failFormat, bool withHandle) {
  // Each failed try shows a modal box and then pauses, the last one included. Ten failures
  // therefore mean ten boxes and 10 x 100 ms of sleep, besides the time the user takes to dismiss
  // them.
  for (int32_t attempt = 0; attempt < kUnbindTries; ++attempt) {
    if (FreeLibrary(module)) return true;
    // Read before the message box, whose own system calls could replace the error code.
    const DWORD error = GetLastError();
    // A format with one placeholder ignores the second number, so 0 can be passed when the handle
    // is not wanted.
    Lib_ReportLoadFailure(failFormat, error,
                          withHandle ? reinterpret_cast<uintptr_t>(module) : 0);
    Sleep(kUnbindRetryMs);
  }
  std::fprintf(stderr, "SmartRoavelDll: a library stays loaded after %d failed unloads\n",
               kUnbindTries);
  return false;
}

// Loads a library whose Load_ takes (base record, module instance).
void* BindHandle(NavCoreContext* context, const WCHAR* file, const char* load, HMODULE* module) {
  *module = Load(file);
  // The module field was just set to null as well, so the context shows the library as not loaded.
  if (!*module) return nullptr;
  auto fn = Bound_Export<LoadLibraryHandleFn>(*module, load);
  void* handle = fn ? fn(context->base, context->state->moduleInstance) : nullptr;
  if (!handle) {
    // A library that gives no handle is released at once. Handle and module are thus either both
    // set or both null, and the unbinders, which test the handle alone, rely on that.
    FreeLibrary(*module);
    *module = nullptr;
  }
  return handle;
}

// A missing exit export is tolerated: the call is skipped and the caller goes on to unload the
// module.
void ExitHandle(HMODULE module, const char* exit, void* handle) {
  if (auto fn = Bound_Export<ExitLibraryFn>(module, exit)) fn(handle);
}

}  // namespace

// The text is cut to 159 characters plus the terminator. The numbers are unsigned long long, so a
// format must use %llu or %llX, and its text should be ASCII because the bytes are widened without
// any code page conversion.
void Lib_ReportLoadFailure(const char* format, unsigned long long first, unsigned long long second) {
  char text[160];
  std::snprintf(text, sizeof text, format, first, second);
  WCHAR wide[160];
  int n = 0;
  // The cast keeps a byte above 127 from being sign-extended where char is signed: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (; text[n] && n < 159; ++n) wide[n] = static_cast<unsigned char>(text[n]);
  wide[n] = 0;
  MessageBoxW(nullptr, wide, kCaption, MB_OK | MB_ICONERROR);
}

bool Lib_LoadBase(NavCoreContext* context) {
  HMODULE module = Load(u"RoavelBaseDll.Dll");
  if (!module) return false;
  auto load = Bound_Export<LoadRoavelBaseFn>(module, "Load_RoavelBase");
  BaseApiRecord* record = load ? load() : nullptr;
  if (!record) {
    // Chosen before FreeLibrary can overwrite the last error, then put back for the caller. A load
    // function that ran but returned null is reported as lack of memory; a missing export keeps
    // the error left by the lookup.
    const DWORD error = load ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
    FreeLibrary(module);
    SetLastError(error);
    return false;
  }
  // Lib_FreeBase takes the module from the record, since the base has no field of its own in
  // context->modules.
  record->module = module;
  record->shared->module = module;
  context->base = record;
  return true;
}

bool Lib_FreeBase(NavCoreContext* context) {
  BaseApiRecord* record = context->base;
  if (!record) return true;
  // Copied out first, so the record is not touched once the exit function has run.
  HMODULE module = record->module;
  if (auto exit = Bound_Export<ExitRoavelBaseFn>(module, "Exit_RoavelBase")) exit();
  // Cleared whether or not the unload succeeds, so a second call returns true and cannot run the
  // exit function twice.
  context->base = nullptr;
  return FreeBounded(module, "Free RoavelBase Fail %llu, handle: %llX", true);
}

bool Lib_LoadOprt(NavCoreContext* context) {
  HMODULE module = Load(u"RoavelOprt_A_Dll");
  if (!module) return false;
  auto load = Bound_Export<LoadRoavelOprtAFn>(module, "Load_RoavelOprtA");
  OprtHandle* handle = load ? load(context->base, context->state->moduleInstance) : nullptr;
  // A handle without its shared block or its function table counts as a failed load. It is still
  // given back through the exit function before the library goes.
  if (!handle || !handle->shared || !handle->ops) {
    if (handle)
      if (auto exit = Bound_Export<ExitRoavelOprtAFn>(module, "Exit_RoavelOprtA")) exit(handle);
    FreeLibrary(module);
    return false;
  }
  // The shared block holds the only copy of the module stored here, and Lib_FreeOprt reads it from
  // there.
  handle->shared->panelModule = module;
  handle->shared->hostInstance = context->state->moduleInstance;
  context->panel = handle;
  return true;
}

bool Lib_FreeOprt(NavCoreContext* context) {
  OprtHandle* handle = context->panel;
  if (!handle) return true;
  HMODULE module = handle->shared->panelModule;
  // Cleared before the exit call, so code that looks at the context during the exit finds no
  // panel.
  context->panel = nullptr;
  if (auto exit = Bound_Export<ExitRoavelOprtAFn>(module, "Exit_RoavelOprtA")) exit(handle);
  return FreeBounded(module, "Free OprA Fail %llu", false);
}

bool Lib_LoadMsgDlg(NavCoreContext* context) {
  context->dialogs = BindHandle(context, u"RoavelMsgDlg_A_Dll", "Load_RoavelMsgDlg_A",
                                &context->modules.dialogs);
  return context->dialogs != nullptr;
}

bool Lib_FreeMsgDlg(NavCoreContext* context) {
  if (!context->dialogs) return true;
  ExitHandle(context->modules.dialogs, "Exit_RoavelMsgDlg_A", context->dialogs);
  context->dialogs = nullptr;
  // The handle is already gone and the module field is cleared next, so a library that could not
  // be freed stays loaded and a later call does not try again.
  const bool freed = FreeBounded(context->modules.dialogs, "Free MsgDlg_A Fail %llu", false);
  context->modules.dialogs = nullptr;
  return freed;
}

bool Lib_LoadSatview(NavCoreContext* context) {
  context->satellite = BindHandle(context, u"Satview_A_Dll", "Load_RoavelSatview_A",
                                  &context->modules.satellite);
  return context->satellite != nullptr;
}

bool Lib_FreeSatview(NavCoreContext* context) {
  if (!context->satellite) return true;
  ExitHandle(context->modules.satellite, "Exit_RoavelSatview_A", context->satellite);
  context->satellite = nullptr;
  // One attempt without a message box; a failure shows only in the result.
  const bool freed = FreeLibrary(context->modules.satellite) != FALSE;
  context->modules.satellite = nullptr;
  return freed;
}

bool Lib_LoadRouteList(NavCoreContext* context) {
  HMODULE module = Load(u"RoavelRouteListDlg_A_Dll");
  if (!module) return false;
  auto load = Bound_Export<LoadRouteListFn>(module, "Load_RoavelRouteListDlg_A");
  void* handle = load ? load(context->base, context->state->moduleInstance, 0) : nullptr;
  if (!handle) {
    FreeLibrary(module);
    return false;
  }
  // Written only once a handle exists, so a failed load leaves both fields as they were.
  context->routeList = handle;
  context->modules.routeList = module;
  return true;
}

bool Lib_FreeRouteList(NavCoreContext* context) {
  if (!context->routeList) return true;
  ExitHandle(context->modules.routeList, "Exit_RoavelRouteListDlg_A", context->routeList);
  context->routeList = nullptr;
  const bool freed = FreeLibrary(context->modules.routeList) != FALSE;
  context->modules.routeList = nullptr;
  return freed;
}

bool Lib_LoadShowValue(NavCoreContext* context) {
  HMODULE module = Load(u"RoavelShowValue_A_Dll");
  if (!module) return false;
  auto load = Bound_Export<LoadRoavelShowValueFn>(module, "Load_RoavelShowValue_A");
  ShowValueHandle* handle = load ? load(context->base, context->state->moduleInstance) : nullptr;
  if (!handle || !handle->ops) {
    FreeLibrary(module);
    return false;
  }
  // The module is kept twice: in the handle, and in the context, which Lib_FreeShowValue uses.
  handle->module = module;
  context->modules.splash = module;
  context->splash = handle;
  return true;
}

bool Lib_FreeShowValue(NavCoreContext* context) {
  auto* handle = static_cast<ShowValueHandle*>(context->splash);
  if (!handle) return true;
  ShowValueParams* params = &context->settings->splash;
  // The shell's own splash is closed before the exit call, leaving other owners' windows as the
  // reason for a refusal.
  if (params->record) handle->ops->RoavelShowValue_A__Close(handle, params);  // slot 1
  auto exit = Bound_Export<ExitRoavelShowValueFn>(context->modules.splash, "Exit_RoavelShowValue_A");
  // The library refuses while a window of another owner (the panel's value
  // windows) is open: the handle is kept for a later call.
  if (exit && exit(handle) == 0) return false;
  // Without the exit export the library is not unloaded and the result is false, but the fields
  // are cleared all the same.
  const bool freed = exit && FreeLibrary(context->modules.splash) != FALSE;
  context->splash = nullptr;
  context->modules.splash = nullptr;
  return freed;
}

bool Lib_LoadInet(NavCoreContext* context) {
  HMODULE module = Load(u"Roavel_Inet_A_Dll.dll");
  if (!module) return false;
  // Stored before the table is looked up: a library without the table still counts as loaded, and
  // Lib_FreeInet can release it.
  context->modules.link = module;
  void* table = Bound_Export<void*>(module, "g_Roavel_Inet_Func");
  context->state->linkTable = table;
  if (table) *static_cast<HMODULE*>(table) = module;
  return true;
}

bool Lib_FreeInet(NavCoreContext* context) {
  if (!context->modules.link) return true;
  // The table lies inside the library's own data, so the pointer must be gone before the unload
  // makes it dangle.
  context->state->linkTable = nullptr;
  const bool freed = FreeLibrary(context->modules.link) != FALSE;
  context->modules.link = nullptr;
  return freed;
}
