/*
 * Builds the shell's context in stages and takes it apart again. The context and its state are
 * allocated first and made global, then the core is bound, then the records are made; a stage that
 * fails undoes the earlier ones and null is returned. Freeing the records reads the context and
 * its state, so it has to come before the context itself is freed.
 */
#include "shell/context_records.h"

#include <cstdlib>

#include "kit/zeroed.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/events/overlay.h"
#include "shell/events/route_wait.h"
#include "shell/gps/gps_link.h"
#include "shell/gps/net_link.h"
#include "shell/links/lib_binders.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/places/homes.h"
#include "shell/voice/voice.h"

namespace {

constexpr WCHAR kShellLibrary[] = u"SmartRoavelDll";

}  // namespace

bool NavCore_CreateRecords(NavCoreContext* context) {
  context->holder = kit::Zeroed<NavCoreContext*>();
  NavCoreState* state = context->state;
  state->launch = kit::Zeroed<LaunchRequest>();
  state->callbackPair = CallbackPair{kViewPairId, context};
  context->settings = kit::Zeroed<ShellSettings>();
  context->drag = kit::Zeroed<MapDragState>();
  context->voice = Voice_Create(context);
  context->gpsLink = GpsLink_Create();
  context->bus = kit::Zeroed<PlugBusHost>();
  context->friends = FriendTable_Create(context);
  context->routeWait = RouteWait_Create();
  // One test covers all nine pointers. A partial set goes to the free function through the address
  // of the local pointer, because the holder cell may be the one that is null.
  if (!context->holder || !state->launch || !context->settings || !context->drag ||
      !context->voice || !context->gpsLink || !context->bus || !context->friends || !context->routeWait) {
    NavCore_FreeRecords(&context);
    return false;
  }
  *context->holder = context;
  ShellSettings* settings = context->settings;
  settings->owner = context;
  // The record comes zeroed, so the fields that start at -1 are set by hand.
  settings->portHandle = -1;
  settings->codePage = -1;
  settings->region = -1;
  context->drag->owner = context;
  return true;
}

void NavCore_FreeRecords(NavCoreContext** holder) {
  NavCoreContext* context = holder ? *holder : nullptr;
  if (!context) return;
  // The cell is taken aside because the context's field is cleared before the cell is freed. The
  // context stays allocated; NavCore_FreeContext releases it.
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
  RouteWait_Free(context->routeWait);
  context->routeWait = nullptr;
  context->holder = nullptr;
  std::free(cell);
}

void NavCore_FreeContext(NavCoreContext* context) {
  if (!context) return;
  // The global is emptied first so that it no longer yields a context about to go. The two calls
  // after it take the context and have to run while it is still allocated.
  NavCore_SetGlobal(nullptr);
  Cmd_HomeFree(context);
  Overlay_Free(context);
  std::free(context->state);
  std::free(context);
}

NavCoreContext* NavCore_CreateContext() {
  auto* context = kit::Zeroed<NavCoreContext>();
  auto* state = context ? kit::Zeroed<NavCoreState>() : nullptr;
  // A null state stands for either allocation failing; free accepts the null context of the first
  // case.
  if (!state) {
    std::free(context);
    return nullptr;
  }
  context->state = state;
  state->returnPage = -1;
  state->returnButton = -1;
  state->coorPW = 1;
  state->candidateMap = 0;
  state->warnPoint = -1;
  state->moduleInstance = GetModuleHandleW(kShellLibrary);
  NavCore_SetGlobal(context);
  if (!Lib_LoadBase(context)) {
    // The error code is read before the cleanup, whose calls could change it.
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
