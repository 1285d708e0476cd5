/*
 * Holds the process's one context pointer and the atomic reads and writes for words that threads
 * share; the other functions answer from the context they are given.
 */
#include "shell/context/nav_core.h"

#include <atomic>

namespace {

NavCoreContext* g_context = nullptr;  // written on the window thread, read by the worker

}  // namespace

int32_t NavCore_Load(const int32_t& word) {
  // atomic_ref is used here on a non-const word, so const is cast away for a load that does not
  // write.
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load();
}

void NavCore_Store(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value); }

bool NavCore_Running(const NavCoreContext* context) {
  return context && NavCore_Load(context->ready) == kShellRunning;
}

NavCoreContext* NavCore_Global() {
  return std::atomic_ref<NavCoreContext*>(g_context).load();
}

void NavCore_SetGlobal(NavCoreContext* context) { std::atomic_ref<NavCoreContext*>(g_context).store(context); }

bool NavCore_MapOpen(const NavCoreContext* c) {
  if (!c || !c->base || !c->base->shared) return false;
  const SharedBlocks* shared = c->base->shared;
  MapHandle map = std::atomic_ref<MapHandle>(shared->catalog->currentMap).load();
  // The handle being set is not enough: the map pointer it leads to must be set too.
  return map && std::atomic_ref<MapContext*>(*map).load() && shared->view->mainView;
}

WCHAR* NavCore_StartAtExitPath(NavCoreContext* context) { return context->state->startAtExit; }
