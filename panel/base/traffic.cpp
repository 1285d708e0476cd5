/*
 * Loads the traffic library from the install folder, keeps its entry point and lets both go again.
 */
#include "panel/base/traffic.h"

#include <string>

#include "platform/platform.h"

HMODULE Panel_LoadInstallLibrary(const WCHAR* file) {
  if (!file) return nullptr;
  std::u16string path = u"\\Roavel\\";
  for (const WCHAR* c = file; *c; ++c) {
    // A separator would lead out of the folder, so only a bare file name is accepted.
    if (*c == u'\\' || *c == u'/') return nullptr;
    path += *c;
  }
  return LoadLibraryW(path.c_str());
}

void Traffic_Bind(PanelTraffic* traffic) {
  traffic->tick = -1;
  traffic->module = Panel_LoadInstallLibrary(u"Roavel_Tmc.dll");
  if (traffic->module)
    traffic->offLineNow = reinterpret_cast<void*>(GetProcAddress(traffic->module, "Get_Off_Line_Now"));
}

void Traffic_Release(PanelTraffic* traffic) {
  if (traffic->module) FreeLibrary(traffic->module);
  traffic->module = nullptr;
  // The entry point lies inside the freed library, so it is cleared with the module; a second
  // release then does nothing.
  traffic->offLineNow = nullptr;
}
