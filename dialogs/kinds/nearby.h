// The index dialogs that lead into the searches by category, and the
// nearby query: the address index (136) lists the TxIndex rows and opens
// the select-map dialog, the favourites or the name query of a row; the
// nearby index (6) lists the TxNearIndex rows and opens the nearby query of
// a row (7 + row, return code 6); the nearby query (7-135) lists the
// points of its category nearest to the view's reference point, with their
// distance, and moves the map to the chosen one.
//
// Threads: the window thread; the nearby search runs when the dialog opens.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

struct IndexDialog {
  DlgForm* form;
  HWND window;
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  int32_t rowCount;
  DlgList list;
  int32_t code;
  int32_t returnValue;
  EditCtl* edit;
};

extern const DlgKindOps kAddrIndexOps;
extern const DlgKindOps kNearIndexOps;
extern const DlgKindOps kNearbyQueryOps;

int32_t NearbyQuery_Search(IndexDialog* dialog);
int32_t NearbyQuery_OnResult(void* user, const uint8_t* attributes, const kit::ObjId* id, const char* name,
                             float x, float y);
