// The dialog codes table: which dialog kind a code opens, with which
// layout name, and which tab of the common skin it marks.
//
// Threads: any; the table is constant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/records/dlg_records.h"

enum DlgTab : int32_t { kTabNone, kTabSelectPoi, kTabSelectMap, kTabSelectFav, kTabSelectRnt, kTabRds };

struct DlgCodeEntry {
  DlgKindId kind;     // kKindNone: no dialog (the common skin alone)
  std::string layout;  // the "Btn.T" and "Lst.T" name
  DlgTab tab;
};

// A code of 0 or more; a negative code accepts and has no entry (kKindNone).
DlgCodeEntry DlgCode_Entry(int32_t code, std::string_view plugLayout);
// The category suffix of the dealer codes ("_A" to "_Z", "_0" to "_9").
std::string DlgCode_DealerSuffix(int32_t category);
