/*
 * Hands out the loaded panel's service table, or a shared all-null one.
 */
#include "panel/base/panel_services.h"

#include "panel/base/panel.h"

const PanelServices* Panel_Services() {
  static const PanelServices kNone{};
  const PanelState* p = Panel();
  return p ? &p->services : &kNone;
}
