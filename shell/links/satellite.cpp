/*
 * Shows the satellite window through its bound library, tells whether it is open, and recognises
 * the panel commands that ask for it. A missing library or function makes showing it return 0.
 */
#include "shell/links/satellite.h"

#include <atomic>
#include <cstring>

#include "common/dates.h"
#include "shell/context/nav_core.h"
#include "windows/satview/satview_api.h"

namespace {

SatviewHandle* HandleOf(const NavCoreContext* c) {
  return c ? static_cast<SatviewHandle*>(c->satellite) : nullptr;
}

}  // namespace

bool NavCore_SatelliteOpen(const NavCoreContext* c) {
  const SatviewHandle* h = HandleOf(c);
  return h && h->window && std::atomic_ref<HWND>(h->window->window).load() != nullptr;
}

int32_t NavCore_ShowSatellites(NavCoreContext* c) {
  SatviewHandle* h = HandleOf(c);
  if (!h || !h->window || !h->table || !h->table->Satview_Show) return 0;
  // The panel is optional. With one, its time settings are copied just before each showing;
  // without one, the window keeps the values it had.
  if (c->panel) {
    h->window->timeZoneHours = Time_ZoneOrDevice(c->panel->shared->timeZoneHours);
    h->window->hour12 = c->panel->shared->hour12;
  }
  return h->table->Satview_Show(h, 0);
}

bool NavCore_IsSatelliteCommand(const char* command) {
  // Both spellings, with underscore and with space, are accepted; case matters.
  return command && (std::strcmp(command, "GPS_INFO") == 0 || std::strcmp(command, "GPS INFO") == 0);
}
