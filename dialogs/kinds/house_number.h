// The house-number query (2705): the house numbers of the road the road
// query last showed, loaded once from the core (the road's pieces found by
// name, each piece's numbers from the map's keyed index), then filtered as
// the user types: every number, or the typed one, or the typed one placed
// between its nearest neighbours of the same parity ("15(11-19)").
//
// Threads: the window thread; the load and each filter pass run from the
// dialog's timer step. The load state word (-1 not loaded, 1 loading, 2
// filtering, 0 idle) keeps a pass from starting inside another.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

inline constexpr int32_t kHouseRoads = 16;
inline constexpr int32_t kHouseRecords = 1024;
inline constexpr int32_t kHouseUpperStart = 10000000;

struct HouseRecord {
  int32_t road;    // the road piece's feature id
  int32_t number;
  float x;         // map units
  float y;
};
static_assert(sizeof(HouseRecord) == 16);

struct HouseRow {
  char text[32];
  float x;
  float y;
};

struct HouseNoDialog {
  DlgForm* form;
  int32_t typed;  // -1 none
  int32_t roadCount;
  int32_t roads[kHouseRoads];
  int32_t recordCount;
  HouseRecord* records;  // kHouseRecords
  SkinButton toggle;     // "RoavelMsgDlgHosn_Dist"
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  int32_t request;
  HWND window;
  int32_t returnValue;
  int32_t loadState;
  char roadName[64];
  DlgList list;
  int32_t rowCount;
  EditCtl* edit;
  QueryCursor* areaCursor;
};

extern const DlgKindOps kHouseNoOps;

// The typed number: the text's digits read as a decimal number when it
// begins with 1-9; -1 otherwise, and for a number past the int32 range.
int32_t HouseNo_ParseTyped(const char* text);
// The rows of the records for the typed number (-1: every record), road by
// road in the order given, at most `max`. Returns the count.
int32_t HouseNo_FilterRows(const HouseRecord* records, int32_t count, const int32_t* roads,
                           int32_t roadCount, int32_t typed, HouseRow* rows, int32_t max);

int32_t HouseNo_Load(HouseNoDialog* dialog);
void HouseNo_Filter(HouseNoDialog* dialog);
void HouseNo_Ok(HouseNoDialog* dialog);
void HouseNo_Cancel(HouseNoDialog* dialog);
int32_t HouseNo_Repaint(int32_t target);
