/*
 * Holds the program's one service table, a function-local static built at its first use, whichever
 * function comes first.
 */
#include "core/nav/nav_services.h"

#include "kit/function_table.h"

namespace {

kit::FunctionTable<NavServices>& Services() {
  static kit::FunctionTable<NavServices> table;
  return table;
}

}  // namespace

const NavServices* NavServices_Get() { return Services().Get(); }

void NavServices_Install(const NavServices* services) { Services().Install(services); }
