// What Waypath's slot handlers call of its features: the stop-list editor
// (stop_list.cpp), the route-information widgets (route_info.cpp) and the
// screen effects and button flights (screen_effects.cpp, button_fly.cpp).
// Each takes the suffix of a "BusWP" name (the text after the prefix) and
// says whether it recognised it, so the handlers try them in turn.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "platform/win_types.h"

struct StopEntry;
struct StopList;

// ---- Stop-list editor ----
// Phase-1 state of an editor button: 1 when recognised.
int32_t StopList_ButtonState(OprtButton* button, const char* suffix);
// A press: 1 when recognised.
int32_t StopList_OnButton(const char* suffix, OprtButton* button);
// A release: the row-menu slide of the button; 1 when recognised.
int32_t StopList_OnRelease(const char* suffix, OprtButton* button);
// Phase -1: draws a row button ("E_L" and its number below the count);
// false for any other suffix.
bool StopList_DrawRowIfRow(HDC dc, OprtButton* button, const char* suffix);
// The dialog-closed slot: a picked place appended while adding.
int32_t Waypath_OnDialogClosed(intptr_t result, int32_t dialogCode);
// The edits, on the current list; each 0 without one.
int32_t StopList_CommitRoute();
int32_t StopList_TakeRoute();
int32_t StopList_Swap(int32_t direction);
int32_t StopList_Delete();
int32_t StopList_SetDestination();
int32_t StopList_Select(int32_t row);
// The current list, made the first list on first use; null without state.
StopList* StopList_Current();
// An entry for a position: its map, region and grid filled from the shell;
// false when a service it needs is missing (the entry then keeps the
// position, an empty region and map index -1).
bool StopEntry_SetPosition(float lon, float lat, StopEntry* entry);

// ---- Saved stop lists (stop_list_file.cpp, stop_list_dialogs.cpp) ----
// A list name as a file name: at most 63 bytes, every character that could
// leave the folder or that file systems refuse (\ / : * ? " < > | . and
// control characters) replaced by "_", spaces at the ends dropped; false
// (and empty) when nothing but spaces and replacements is left.
bool StopListFile_Name(const char* text, char* out, size_t capacity);
// "<user folder>Waypath\<name>.wpl"; false without a user folder, for a
// refused name or when it does not fit.
bool StopListFile_Path(const char* name, char* out, size_t capacity);
// Writes the list (1 to 5 stops) under its name (temporary file, then
// rename); 1 when the file reads back as written.
int32_t StopListFile_Save(const StopList* list);
// Reads a saved list into `list`, each stop's map, region and grid taken
// afresh from its position; 0 (the list unchanged) for a missing, short or
// damaged file, or one of no stops or more than five.
int32_t StopListFile_Load(const char* name, StopList* list);
// The saved lists' names, sorted, at most `capacity`.
int32_t StopListFile_Names(char (*names)[64], int32_t capacity);
// The save and import dialogs ("E_LJ_Save", "E_LJ_Import"): 1 when a list
// was saved or imported. The save names the current list, into which the
// editor's button has taken the navigator's route.
int32_t StopList_OpenSave(OprtButton* button);
int32_t StopList_OpenImport(OprtButton* button);
// Their search functions, as the plug-in search dialog calls them.
int32_t StopList_SaveSearch(intptr_t mode, const char* key, MsgDlgPlugRowFn row);
int32_t StopList_ImportSearch(intptr_t mode, const char* key, MsgDlgPlugRowFn row);

// ---- Route-information widgets ("_RB_" names) ----
int32_t RouteInfo_ButtonState(OprtButton* button, const char* suffix);
int32_t RouteInfo_OnButton(const char* suffix);
void RouteInfo_Draw(HDC dc, OprtButton* button, const char* suffix);
// The route's remaining distance (km) and time (hours): 1, or 0 without a
// current route (the values then hold the current leg's).
int32_t RouteInfo_Remaining(float* km, float* hours);
// The texts the widgets draw, for a remaining distance, a remaining time
// and an arrival time.
void RouteInfo_DistanceText(float km, char* out, size_t capacity);
void RouteInfo_TimeText(float hours, char* out, size_t capacity);
// false when the time zone is unset or the arrival is a day or more away.
bool RouteInfo_ArrivalText(const SYSTEMTIME& utc, float zoneHours, float hours, bool hour12, char* out,
                           size_t capacity);

// ---- Screen effects and button flights ----
constexpr int32_t kTransitionPage = 1;
constexpr int32_t kTransitionRelease = 2;
// A button flight from a command's "^" part.
void ButtonFly_Run(const char* list);
// The "!" effect the panel left in effectText, on a release (kind 2, the
// released button or null) or a page change (kind 1).
int32_t Transition_FromSpec(int32_t kind, OprtButton* button);
