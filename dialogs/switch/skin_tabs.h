// What the common skin's tabs and go-to-map buttons do: a tap or a key on
// one switches to another dialog (the place search, select map, recent,
// favourites, roads) or ends the modal run with a page to go to.
//
// Threads: the window thread. Busy word: DlgGlobals::tabTapBusy, one tap
// handled at a time (a tap that comes while one is handled is refused).
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// The tabs and go-to-map buttons under a tap: 1 when one ran, -1 otherwise
// (also while another tap is being handled).
int32_t SkinTabs_OnClick(int32_t x, int32_t y);
// A key pressing a tab or following a tab link: 1 when a button ran, -1 otherwise.
int32_t SkinTabs_OnKey(int32_t key);
// The offer of a message to the common skin: above 0 when it took it.
int32_t MsgDlg_OnSkinMessage(const MSG* message);
