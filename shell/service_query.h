// NavCore_ServiceQuery: the one service function plug-ins, the bus
// manager, the panel, the dialogs and the sound-control library reach the
// shell through, with a code from 32769 to 32856 and one argument. A code
// returns a function of the shell, the core or the panel, a record or word,
// performs a small action, or stores a hook; a code without a meaning, or
// one that reaches a library that is not bound, returns 0 and does nothing.
//
// Threads: the window thread (plug-in code runs there); the hook setters
// store atomically since the hooks are read on other threads.
#pragma once

#include <cstdint>

// The host exports some codes hand out; installed once by the library's
// export file, since they live there.
struct ShellExportTable {
  void* mapCount;        // GetRoavelMap_Count
  void* currentMapBase;  // GetCurrent_RoavelMap_Base
  void* allMapBase;      // GetAll_RoavelMap_Base
  void* openAsCurrent;   // Open_As_Current_RoavelMap
  void* mapToLonLat;     // RoavelMap_GetJWxyFromGxy
  void* lonLatToMap;     // RoavelMap_GetGxyFromJWxy
  void* screenToMap;     // RoavelMap_GetFxy
  void* mapToScreen;     // RoavelMap_GetXY
  void* setCenter;       // Set_RoavelMap_Center
  void* setCodePage;     // SetCodePage_SmartRoavelDll
  void* showNavigator;   // ShowRoavel_SmartRoavelDll
};
void NavCore_SetExportTable(const ShellExportTable* table);

intptr_t NavCore_ServiceQuery(int32_t code, intptr_t argument);

// Service functions handed out.
// (page out, button out) -> 1: the panel's current page and focused button.
int32_t Svc_GetCurrentButton(int32_t* page, int32_t* button);
// (text, unused, keep) : stops the speech under way unless `keep`, then
// posts the text (flushed).
void Svc_Speak(const char* text, intptr_t unused, int32_t keep);
intptr_t Svc_Identity(intptr_t value);
// The datum conversion of a GPS fix; 1.
int32_t Svc_ConvertFix(float lon, float lat, float alt, float* outLon, float* outLat, float* outAlt);
// The region map at a point, or -1.
int32_t Svc_MapIndexAt(float lon, float lat);
