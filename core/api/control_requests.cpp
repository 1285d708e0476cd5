/*
 * Answers requests that name a value or a function by integer code and pass untyped arguments.
 * BaseApi_Control settles codes 5, 6 and 7 itself and sends the rest, arguments unchanged, through
 * NavEngine_ParamCtl and then MapEngine_ParamCtl. The code alone decides what a1 points to, so the
 * two stages must not share a code: each would cast the same a1 to its own type. The engine stage
 * tries hand-outs first, then codes 2 and 25, then the codes of a view.
 */
#include "core/api/control_requests.h"

#include "core/api/nav_slots.h"

#include <cstring>
#include <type_traits>

#include "core/api/search_slots.h"
#include "core/draw/view_draw.h"
#include "core/guide/maneuver.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/road_kind.h"
#include "core/nav/held_road.h"
#include "core/nav/route_draw.h"
#include "core/nav/simulation.h"
#include "core/draw/text_out.h"
#include "core/guide/maneuver.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/road_kind.h"
#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "core/search/feature_pick.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "core/view/style_load.h"
#include "core/view/view_frame.h"
#include "kit/font_engine.h"
#include "kit/geom_polyline.h"

namespace {

constexpr int32_t kFirstPointLayer = 300;
constexpr int32_t kLastPointLayer = kFirstPointLayer + kPointLayers - 1;
// Code 15 copies the whole record into the caller's buffer, so a change of its size would overrun
// buffers laid out for 48 bytes; the assertion stops such a build.
constexpr size_t kRouteLineBytes = 48;
static_assert(sizeof(RouteLineStyle) == kRouteLineBytes);

// Get and set of one field: the old value to `out`, then the new one from
// `in`, each exactly the field's size.
template <class Field>
void Swap(Field* field, const void* in, void* out) {
  static_assert(std::is_trivially_copyable_v<Field>);
  // The old value leaves before the new one is read, so `in` and `out` must be separate buffers:
  // with one buffer for both, the old value would be copied back into the field.
  if (out) std::memcpy(out, field, sizeof *field);
  if (in) std::memcpy(field, in, sizeof *field);
}

// A pointer-sized word written to `out` (an address or a handle).
template <class T>
void Give(void* out, T value) {
  static_assert(sizeof(T) == sizeof(void*));
  if (out) std::memcpy(out, &value, sizeof value);
}

// Fn is deduced from the function, so different signatures share this template. The caller gets a
// bare address and must cast it back to the exact signature before calling.
template <class Fn>
void HandOut(void* out, Fn* fn) {
  Give(out, reinterpret_cast<void*>(fn));
}

// A hand-out code: the function's address goes to a3; a1 and a2 are ignored.
bool HandOutCode(int32_t code, void* a3) {
  // A known code returns true even with a null a3, where nothing is written, so MapEngine_ParamCtl
  // never goes on to treat its a1 as a view.
  switch (code) {
    case 17: HandOut(a3, kit::Geom_PointOnPolyline); return true;
    case 26: HandOut(a3, TextOut_DotFontRunHook); return true;
    case 32: HandOut(a3, Api_JunctionRoads); return true;
    case 27: HandOut(a3, TextOut_DrawWideHook); return true;
    case 33: HandOut(a3, MapView_BindParamCells); return true;
    case 34: HandOut(a3, MapView_Clone); return true;
    case 35: HandOut(a3, MapView_GetBuffers); return true;
    case 36: HandOut(a3, MapView_RenderSync); return true;
    case 37: HandOut(a3, MapView_Release); return true;
    case 48: HandOut(a3, kit::Font_Close); return true;
    case 49: HandOut(a3, kit::Font_Open); return true;
    case 50: HandOut(a3, kit::Font_Measure); return true;
    case 51: HandOut(a3, kit::Font_DrawText); return true;
    case 81: HandOut(a3, Api_ClassStyle); return true;
    // The junction-view plug-in's maneuver helpers.
    case 28: HandOut(a3, guide::Maneuver_IsRoadClass); return true;
    case 29: HandOut(a3, Api_JunctionGeometry); return true;
    case 30: HandOut(a3, Api_JunctionArms); return true;
    case 31: HandOut(a3, guide::Guide_MergeKinds); return true;
    case 80: HandOut(a3, guide::Guide_ClassifyRoadWords); return true;
    case 39: HandOut(a3, MapView_DrawPolyline); return true;
    case 83: HandOut(a3, MapView_DrawTransform); return true;
    case 85: HandOut(a3, kit::Geom_AlongDistanceTolerant); return true;
    case 87: HandOut(a3, Pick_FeaturesNear); return true;
    default: return false;
  }
}

void ViewCode(int32_t code, MapView* view, void* a2, void* a3, intptr_t a4) {
  switch (code) {
    case 3: Swap(&view->show3D, a2, a3); break;
    case 4:
      // a4 is the layer number, not an index: 302 reaches entry 2 of poiLayerOn. The range test
      // must come before the subtraction is used as an index.
      if (a4 >= kFirstPointLayer && a4 <= kLastPointLayer)
        Swap(&view->poiLayerOn[a4 - kFirstPointLayer], a2, a3);
      break;
    case 8: Give(a2, view->screen.bitmap); break;
    case 9: Swap(&view->iconBlend, a2, a3); break;
    case 15:
      // The current style is copied out before a load can replace it. a2 is an integer carried in
      // a pointer, not an address, so Swap gets a null input; a nonzero a2 starts the load, with
      // a4 as the address of a string.
      if (view->styles) Swap(&view->styles->routeLine, nullptr, a3);
      if (a2)
        Style_LoadRouteLine(view, static_cast<int32_t>(reinterpret_cast<intptr_t>(a2)),
                            reinterpret_cast<const char*>(a4));
      break;
    case 16: Swap(&view->requested.spreadY, a2, a3); break;
    case 38:
      Give(a2, view->styleBlock);
      Give(a3, view->styles);
      break;
    case 82:
      // The caller receives addresses inside the view, not copies, so they hold only while the
      // view exists.
      Give(a2, &view->requested);
      Give(a3, &view->applied);
      break;
    default: break;
  }
}

// The three spoken distances (far, middle, near: 12 bytes) of one group of
// the navigator's miles or metres table.
using PromptTable = float[guide::kPromptGroups][4];
void SwapGroup(NavContext* nav, PromptTable guide::PromptTables::*table, int32_t group, const void* in,
               void* out) {
  auto* tables = static_cast<guide::PromptTables*>(nav->promptTables);
  if (!tables) return;
  // A row holds four floats, but only the first three are exchanged; the fourth keeps its value.
  constexpr size_t kSpokenBytes = 3 * sizeof(float);
  float* distances = (tables->*table)[group];
  if (out) std::memcpy(out, distances, kSpokenBytes);
  if (in) std::memcpy(distances, in, kSpokenBytes);
}

}  // namespace

int32_t NavEngine_ParamCtl(int32_t code, void* a1, void* a2, void* a3, intptr_t) {
  // When the code belongs to the engine stage, a1 is a view or an engine, so nothing may be read
  // through nav before a case matches.
  auto* nav = static_cast<NavContext*>(a1);
  if (!nav) return 0;
  switch (code) {
    case 11: SwapGroup(nav, &guide::PromptTables::miles, 0, a2, a3); break;
    case 12: SwapGroup(nav, &guide::PromptTables::miles, 1, a2, a3); break;
    case 13: SwapGroup(nav, &guide::PromptTables::miles, 6, a2, a3); break;
    case 19: SwapGroup(nav, &guide::PromptTables::metres, 0, a2, a3); break;
    case 20: SwapGroup(nav, &guide::PromptTables::metres, 1, a2, a3); break;
    case 21: SwapGroup(nav, &guide::PromptTables::metres, 6, a2, a3); break;
    // The prompt tables back to their defaults (a "Def" preset).
    case 10:
      if (auto* tables = static_cast<guide::PromptTables*>(nav->promptTables)) guide::PromptTables_SetDefaults(tables);
      break;
    case 14:
      if (a2) {
        const auto* tables = static_cast<const guide::PromptTables*>(nav->promptTables);
        // Without tables the answer is 0, the same as for changed tables.
        const int32_t defaults = tables && guide::PromptTables_AreDefaults(tables) ? 1 : 0;
        std::memcpy(a2, &defaults, sizeof defaults);
      }
      break;
    case 18: Api_SetDestinationFromWords(nav, a2, a3); break;
    case 22: Swap(&nav->engine->promptLeadTime, a2, a3); break;
    case 23: RouteDraw_Overview(nav, static_cast<RouteOverviewRequest*>(a2)); break;
    case 24: Nav_PoiAround(nav, static_cast<PoiAroundRequest*>(a2)); break;
    case 86:
      // With a null option neither half runs, and a3 stays unwritten.
      if (int32_t* option = Sim_Option(nav)) Swap(option, a2, a3);
      break;
    case 88: Nav_HeldRoadNames(nav, static_cast<HeldRoadNames*>(a3)); break;
    default: break;
  }
  return 0;
}

int32_t MapEngine_ParamCtl(int32_t code, void* a1, void* a2, void* a3, intptr_t a4) {
  // Hand-outs do not use a1, so they come before any cast of it and work with a null a1.
  if (HandOutCode(code, a3)) return 0;
  if (code == 2)
    return Api_RoadQuery(static_cast<MapView*>(a1), reinterpret_cast<intptr_t>(a2), static_cast<RoadQuery*>(a3), a4);
  // Code 25 takes the engine in a1 and the view in a2, so it must be settled before a1 is cast to
  // a view below.
  if (code == 25) {
    if (a1) MapEngine_SelectMap(static_cast<MapEngine*>(a1), static_cast<MapView*>(a2));
    return 0;
  }
  if (auto* view = static_cast<MapView*>(a1)) ViewCode(code, view, a2, a3, a4);
  return 0;
}

int32_t BaseApi_Control(int32_t code, void* a1, void* a2, void* a3, intptr_t a4) {
  if (code == 5 && a1) {
    HandOut(a1, MapView_DrawPolyline);
    return 0;
  }
  // With a null a1 or a2 these codes fall through; neither stage has a case for them, so the
  // result is 0.
  if ((code == 6 || code == 7) && a1 && a2) {
    auto* view = static_cast<MapView*>(a1);
    Give(a2, code == 6 ? MapView_GetAppliedParams(view) : MapView_GetRequestedParams(view));
    return 0;
  }
  NavEngine_ParamCtl(code, a1, a2, a3, a4);
  return MapEngine_ParamCtl(code, a1, a2, a3, a4);
}
