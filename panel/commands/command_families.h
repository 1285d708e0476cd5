// The panel's command families that the dispatcher tries in its fixed
// order: each execute operation takes a command name and the pressed button
// (none for a command by name) and answers non-zero when the name was its
// own; each state operation sets a button's type word (-1 not pressable, 1
// pressable) and checked word before it is drawn, and may rename a
// two-state button in place. Settings that change are written at once into
// the user copy.
//
// Threads: the host's window thread (the panel's taps, keys, timer and
// paint, and the shell's commands by name).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Map mode: heading up, 2D and 3D, zoom modes, day and night, layer types,
// 3D buildings, POI labels, zoom presets, "GoStartP", the "ShowTx" switches.
int32_t Oprt_MapModeState(char* name, const OprtButton* button, int32_t* type, int32_t* checked);
int32_t Oprt_MapModeRun(const char* name, const OprtButton* button);
// The automatic night time and the outside day/night control.
int32_t Oprt_NightTimeRun(const char* name, const OprtButton* button);
int32_t Oprt_NightState(const char* name, int32_t* checked);

// Route: start, destination and stops at the map cursor, clearing, the
// whole route, reordering, re-planning; the availability of the route and
// simulation buttons.
int32_t Oprt_RouteState(char* name, const OprtButton* button, int32_t* type, int32_t* checked);
int32_t Oprt_RouteRun(const char* name, const OprtButton* button);
// The core's answer (0 refused; the records then stay as they were).
int32_t Oprt_SetStartPoint(float lon, float lat, const char* name);
int32_t Oprt_AddStopPoint(float lon, float lat, const char* name);
// Slot 142, and the destination and stop records emptied (the start stays).
int32_t Oprt_ClearRoute();

// Query points: the place of a query, the view saved around it, the route
// point the next result sets, a stop cleared, the route planned again from
// the records.
int32_t Oprt_QueryRun(const char* name, const OprtButton* button);
int32_t Oprt_QueryState(const char* name, const OprtButton* button, int32_t* type, int32_t* checked);
// Plans the route from the records: always when `onlyWhenRequested` is
// false, else only while the re-plan request word is set.
void Oprt_ReplanFromRecords(bool onlyWhenRequested);

// Settings: start and variable page slots, button and fix sounds, speed
// warnings, units, restore; car type; route line.
int32_t Oprt_SettingsRun(const char* name, const OprtButton* button);
int32_t Oprt_SettingsState(const char* name, const OprtButton* button, int32_t* type, int32_t* checked);
int32_t Oprt_CarTypeState(const char* name, int32_t* checked);
int32_t Oprt_RouteLineState(const char* name, int32_t* checked);
// The next larger (or, for Previous, smaller) value among the page's
// buttons named with the prefix and a number.
int32_t Oprt_NextButtonValue(const OprtPage* page, const char* prefix, int32_t current);
int32_t Oprt_PreviousButtonValue(const OprtPage* page, const char* prefix, int32_t current);

// Voice and volume, skin choice, language and code page.
int32_t Oprt_SoundRun(const char* name, const OprtButton* button);
int32_t Oprt_SoundState(char* name, int32_t* checked);
int32_t Oprt_SkinRun(const char* name, const OprtButton* button);
int32_t Oprt_SkinState(const char* name, int32_t* checked);
int32_t Oprt_LanguageRun(const char* name, const OprtButton* button);

// The junction view's switch ("Show_Zoom_ZW") and the route style
// ("Waypath_TypeStr_"), whose change loads the bar set and the turn icon
// sets again under the style's names.
int32_t Oprt_JunctionViewState(const char* name, int32_t* checked);
int32_t Oprt_JunctionViewRun(const char* name);
int32_t Oprt_WaypathTypeState(const char* name, int32_t* checked);
int32_t Oprt_WaypathTypeRun(const char* name);

// Simulation, track recording and GPS view.
int32_t Oprt_SimulationRun(const char* name, const OprtButton* button);
// "Adjust GPS" and "Real GPS" switch the car between the matched point on
// the route and the position as the GPS gives it, and rename the button to
// the other one.
int32_t Oprt_TraceRun(const char* name, OprtButton* button);
int32_t Oprt_TraceState(char* name, const OprtButton* button, int32_t* type, int32_t* checked);
