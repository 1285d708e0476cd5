/*
 * Passes installing and fetching of the route services to one shared table.
 */
#include "core/route/route_services.h"

#include "kit/function_table.h"

namespace {

kit::FunctionTable<RouteServices>& Services() {
  // Constructed on the first call, so static initializers elsewhere can already use it.
  static kit::FunctionTable<RouteServices> table;
  return table;
}

}  // namespace

const RouteServices* RouteServices_Get() { return Services().Get(); }

void RouteServices_Install(const RouteServices* services) { Services().Install(services); }
