#include "core/api/nav_slots.h"

#include "core/api/nav_engine.h"
#include "core/nav/nav_services.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"

NavContext* MapView_GetNavContext(MapView* view) {
  return view && view->engine ? view->engine->nav : nullptr;
}

int32_t Api_ViewCommand(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  NavContext* nav = MapView_GetNavContext(view);
  if (!nav) return 1;
  return Nav_ViewCommand(nav, view, command, a, b, c, frameHook, paintHook, hookUser);
}

int32_t Api_GetVolume(void*, int32_t* left, int32_t* right) {
  MapEngine* engine = NavEngine_Current();
  auto get = NavServices_Get()->volumeGet;
  if (engine && get) return get(engine->nav, left, right);
  if (left) *left = -1;
  if (right) *right = -1;
  return 0;
}

int32_t Api_SetVolume(void*, const int32_t* left, const int32_t* right) {
  MapEngine* engine = NavEngine_Current();
  auto set = NavServices_Get()->volumeSet;
  return engine && set ? set(engine->nav, left, right) : 0;
}

int32_t Api_ClearHeldMatch(NavContext* nav) {
  auto clear = NavServices_Get()->matchClear;
  if (nav && nav->heldMatch && clear) clear(nav->heldMatch);
  return 1;
}
