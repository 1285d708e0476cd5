/*
 * Keeps the one process-wide pass table that installs replace and frames read.
 */
#include "core/view/render_passes.h"

#include "kit/function_table.h"

namespace {

kit::FunctionTable<RenderPasses>& Passes() {
  // Constructed on first call, so an install during static initialisation still finds it built.
  static kit::FunctionTable<RenderPasses> table;
  return table;
}

}  // namespace

const RenderPasses* RenderPasses_Get() { return Passes().Get(); }

void RenderPasses_Install(const RenderPasses* passes) { Passes().Install(passes); }
