/*
 * Recolours the roads of a cloned view in its own style block, and may then switch off the layers
 * whose class is neither plain nor roundabout.
 */
#include "plugins/junc/junction_style.h"

#include "plugins/junc/junction_compute.h"

namespace {

constexpr int32_t kRoadOff = 0;  // a road mode that draws nothing
constexpr int32_t kPlainKind = 1, kRoundaboutKind = 9;

}  // namespace

bool JunctionStyle_Apply(const JuncState* s, MapView* clone, const JunctionRecord& record) {
  if (!s->base || !s->base->api || !s->base->api->Api_ViewStyleBlock) return false;
  StyleBlock* block = s->base->api->Api_ViewStyleBlock(clone);
  if (!block) return false;
  // Kinds are looked up through the engine, so while none is bound all layers stay drawn, whatever
  // the side word says.
  const bool plainOnly = record.side[0] != 0 && s->engineBound;
  for (int32_t layer = 0; layer < kStyleLayers; ++layer) {
    Style_SetRoadColours(block, layer, s->colours[kJuncRoadFill], s->colours[kJuncRoadBorder]);
    if (!plainOnly) continue;
    const int32_t kind = Junction_ClassKind(s->engine, clone, kJuncRoadClassBase + layer);
    if (kind != kPlainKind && kind != kRoundaboutKind) Style_SetRoadMode(block, layer, kRoadOff);
  }
  return true;
}
