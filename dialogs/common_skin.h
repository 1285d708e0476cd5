// The common skin of every dialog: loaded at the first DoModal after a
// reload request (text tables, the fixed places, the common layout and list
// template, the tabs, labels and go-to-map buttons) and released at the end
// of every DoModal; drawn over each dialog; its tabs and go-to-map buttons
// answer taps and keys by switching to another dialog or ending the modal
// run with a page to go to.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/dlg_records.h"

int32_t MsgDlg_LoadSkin();
void MsgDlg_FreeSkin();
void CommonSkin_Draw(HDC dc);
// The tabs and go-to-map buttons under a tap: 1 when one ran, -1 otherwise
// (also while another tap is being handled).
int32_t SkinTabs_OnClick(int32_t x, int32_t y);
// A key pressing a tab or following a tab link: 1 when a button ran, -1 otherwise.
int32_t SkinTabs_OnKey(int32_t key);
// The offer of a message to the common skin: above 0 when it took it.
int32_t MsgDlg_OnSkinMessage(const MSG* message);
// The please-wait panel over the dialog window.
void MsgDlg_ShowWait();
