// The recent destinations list (code 4) and the track files list (304).
// The recent list shows "RntAddr" newest first with each place's local
// date and time, moves the map to the chosen one, and deletes one or all
// of them; the track list shows the track folder's ".tce" and ".TUR" files,
// hands the chosen file's path to the shell as the trip path, and deletes
// one or all of them. Both ask through the generic message window, also
// after the pen is held on a row for two timer messages.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

struct RecentListDialog {
  DlgForm* form;
  SkinButton dateColumn;  // "RoavelMsgDlgRnt_Date"
  SkinButton timeColumn;  // "RoavelMsgDlgRnt_Time"
  int32_t hold;
  SkinButton deleteButton;  // "RoavelQueryRnt_DelBtn" / "RoavelQueryTce_DelBtn"
  HWND window;
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  int32_t returnValue;
  int32_t rowCount;
  DlgList list;
  int32_t tracks;  // 1: the track list
  int32_t code;
};

extern const DlgKindOps kRecentListOps;
extern const DlgKindOps kTrackListOps;

void RecentList_Fill(RecentListDialog* dialog);
void TrackList_Fill(RecentListDialog* dialog);
void RecentList_Ok(RecentListDialog* dialog);
void RecentList_Delete(RecentListDialog* dialog);
