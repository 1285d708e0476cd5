/*
 * Builds and tears down the one context that the shell's code shares, and gives atomic access to
 * words that cross threads. NavCore_CreateContext allocates the context and its state, publishes
 * the pointer, binds the base library, then makes the records. A step that fails undoes the
 * earlier ones, so the caller gets a context with its base and records, or null. Teardown has two
 * parts: NavCore_FreeRecords empties the context, then NavCore_FreeContext withdraws the pointer
 * and frees the memory.
 */
#include "shell/nav_core.h"

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "shell/gps_link.h"
#include "shell/homes.h"
#include "shell/lib_binders.h"
#include "shell/net_link.h"
#include "shell/outside_bindings.h"
#include "shell/overlay.h"
#include "shell/plug_bus_host.h"
#include "shell/voice.h"

namespace {

constexpr WCHAR kShellLibrary[] = u"SmartRoavelDll";

NavCoreContext* g_context = nullptr;  // written on the window thread, read by the worker

template <class T>
T* Zeroed() {
  // No constructor runs, so T must be valid as all zero bits, and the memory is released with
  // std::free.
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

}  // namespace

int32_t NavCore_Load(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load();
}

void NavCore_Store(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value); }

bool NavCore_Running(const NavCoreContext* context) {
  return context && NavCore_Load(context->ready) == kShellRunning;
}

NavCoreContext* NavCore_Global() {
  return std::atomic_ref<NavCoreContext*>(g_context).load();
}

bool NavCore_CreateRecords(NavCoreContext* context) {
  context->holder = Zeroed<NavCoreContext*>();
  NavCoreState* state = context->state;
  state->launch = Zeroed<LaunchRequest>();
  state->callbackPair = CallbackPair{kViewPairId, context};
  context->settings = Zeroed<ShellSettings>();
  context->drag = Zeroed<MapDragState>();
  context->voice = Voice_Create(context);
  context->gpsLink = GpsLink_Create();
  context->bus = Zeroed<PlugBusHost>();
  context->friends = FriendTable_Create(context);
  if (!context->holder || !state->launch || !context->settings || !context->drag ||
      !context->voice || !context->gpsLink || !context->bus || !context->friends) {
    // The local pointer's address is passed because the holder cell may be the very allocation
    // that failed.
    NavCore_FreeRecords(&context);
    return false;
  }
  *context->holder = context;
  ShellSettings* settings = context->settings;
  settings->owner = context;
  // Zero could pass for a real value in these three fields, so -1 replaces what calloc left.
  settings->portHandle = -1;
  settings->codePage = -1;
  settings->region = -1;
  context->drag->owner = context;
  return true;
}

void NavCore_FreeRecords(NavCoreContext** holder) {
  NavCoreContext* context = holder ? *holder : nullptr;
  if (!context) return;
  // The caller's holder may be this same cell, so it is kept aside and freed last.
  NavCoreContext** cell = context->holder;
  std::free(context->state->launch);
  context->state->launch = nullptr;
  std::free(context->settings);
  context->settings = nullptr;
  std::free(context->drag);
  context->drag = nullptr;
  Voice_Free(context->voice);
  context->voice = nullptr;
  SoundCtl_Unbind(static_cast<SoundCtlBinding*>(context->soundControl));
  context->soundControl = nullptr;
  GpsLink_Free(context->gpsLink);
  context->gpsLink = nullptr;
  std::free(context->bus);
  context->bus = nullptr;
  FriendTable_Free(static_cast<FriendTable*>(context->friends));
  context->friends = nullptr;
  context->holder = nullptr;
  std::free(cell);
}

void NavCore_FreeContext(NavCoreContext* context) {
  if (!context) return;
  // Withdrawn first, so NavCore_Global gives null from here on; code that already holds the
  // pointer must have finished.
  std::atomic_ref<NavCoreContext*>(g_context).store(nullptr);
  Cmd_HomeFree(context);
  Overlay_Free(context);
  std::free(context->state);
  std::free(context);
}

NavCoreContext* NavCore_CreateContext() {
  auto* context = Zeroed<NavCoreContext>();
  auto* state = context ? Zeroed<NavCoreState>() : nullptr;
  if (!state) {
    std::free(context);
    return nullptr;
  }
  context->state = state;
  state->returnPage = -1;
  state->returnButton = -1;
  state->coorPW = 1;
  state->candidateMap = 0;
  state->moduleInstance = GetModuleHandleW(kShellLibrary);
  // Published once the state is attached, so a reader that finds the context also finds its state;
  // the records are still null here.
  std::atomic_ref<NavCoreContext*>(g_context).store(context);
  if (!Lib_LoadBase(context)) {
    Lib_ReportLoadFailure("Load Base Fail %llu", GetLastError());
    NavCore_FreeContext(context);
    return nullptr;
  }
  if (!NavCore_CreateRecords(context)) {
    Lib_FreeBase(context);
    NavCore_FreeContext(context);
    return nullptr;
  }
  // The sound-control library, when installed, switches the channel
  // around each prompt.
  context->soundControl = SoundCtl_Bind();
  return context;
}
