/*
 * Readies the label tables for a new frame by zeroing counts, leaving old entries to be
 * overwritten.
 */
#include "core/view/view_labels.h"

void Labels_BeginFrame(ViewLabels* labels) {
  labels->nameCount = 0;
  labels->calloutCount = 0;
  labels->markCount = 0;
  labels->reservedCount = 0;
  labels->pointRects = 0;
  labels->calloutRectCount = 0;
  for (NameAnchor& a : labels->anchors) {
    // Tests the flag before clearing it, so an anchor survives exactly one frame without use.
    if (!a.used) a.name = nullptr;
    a.used = 0;
  }
}
