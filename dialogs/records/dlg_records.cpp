#include "dialogs/records/dlg_records.h"

DlgGlobals g_dlg;

MapHandle Dlg_CurrentMap() {
  const MapCatalog* c = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  return c && c->currentMap && *c->currentMap ? c->currentMap : nullptr;
}
