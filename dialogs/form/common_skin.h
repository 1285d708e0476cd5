// The common skin of every dialog: loaded at the first DoModal after a
// reload request (text tables, the fixed places, the common layout and list
// template, the tabs, labels and go-to-map buttons) and released at the end
// of every DoModal; drawn over each dialog with its result-count label and
// the map-name label. What its tabs and go-to-map buttons do is the
// switch's (switch/skin_tabs.h).
//
// Threads: the window thread.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/records/dlg_records.h"

inline constexpr int32_t kSkinTabsShown = 5;

int32_t MsgDlg_LoadSkin();
void MsgDlg_FreeSkin();
void CommonSkin_Draw(HDC dc);
// The tabs in the order taps and keys try them (and the skin draws them).
std::array<SkinButton*, kSkinTabsShown> CommonSkin_TabsInOrder();
// The result-count label: empty for no rows, "%d" with current -1, else
// "%d / %d"; drawn at once on the window whenever the count is a multiple of
// `every`, so that a long search shows its count growing.
void CommonSkin_UpdateCount(int32_t every, int32_t current, int32_t count);
// After a search that ran to its end and found nothing: the label says so,
// "0" and a word ("0 results", or "0 个结果" in a map of GBK names),
// rather than staying empty as it does before any search.
void CommonSkin_ShowNoResults();
// The please-wait panel over the dialog window.
void MsgDlg_ShowWait();
