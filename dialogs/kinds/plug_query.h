// The plug-in search list (2807): a Bus plug-in opens it through the shell
// with a layout name, a search function and a user value; every typed key
// goes to that function, which answers row by row through the dialog's row
// callback; choosing a row shows it on the map, may keep it as a recent
// destination, and hands the row's identifier back (plugChosenRow).
//
// Threads: the window thread; the plug-in's search runs from the dialog's
// timer step. The busy word (1 while the plug-in searches) refuses a second
// search; a stop call (user value, null, null) always comes before the
// next search.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

struct PlugQueryDialog {
  DlgForm* form;
  int32_t stopCounter;
  SkinButton distToggle;  // "<layout>_ChkDist"
  int32_t distanceOn;
  SkinButton distColumn;  // "<layout>_LstDist"
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  int32_t seen;
  int32_t request;
  HWND window;
  int32_t returnValue;
  int32_t busy;
  char key[256];
  DlgList list;
  int32_t rowCount;
  EditCtl* edit;
  int32_t restarting;
  QueryCursor* areaCursor;
};

extern const DlgKindOps kPlugQueryOps;

int32_t PlugQuery_RunSearch(PlugQueryDialog* dialog);
// The row callback handed to the plug-in.
int32_t PlugQuery_OnResult(int32_t featureId, const char* text, float x, float y);
void PlugQuery_Choose(PlugQueryDialog* dialog, int32_t row);
int32_t PlugQuery_StopSearch();
