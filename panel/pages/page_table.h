// The page table: 128 pages of 48 buttons filled from the skin's page files
// "<prefix>RoavelOprt%02d.T", their images loaded on first use and released
// again (the level bars of the page's buttons follow them through the
// panel's services, base/panel_services.h), and the common button image
// "RoavelBtn_J_U".
//
// Page file (at most 4,094 bytes, lines ending in CR LF, every field ending
// in a comma): line 1 ignored; line 2 the count of button lines, the
// auto-press period (empty or absent: none), page and button; then one line
// per button: command, type, target page code, target button, hot key (low 8
// bits kept) and sound name (kept when shorter than 8 characters). An empty
// field keeps the default; a line that lacks a comma or its line end ends
// the reading.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); the table is built at load and read afterwards.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// The six route types and every route point with map index -1.
void Oprt_InitPageTable(OprtPageTable* table);

// "RoavelBtn_J_U" into the common image; its rectangles, blend values and
// page values into every page; every page's images marked not loaded.
void Oprt_LoadPageDefaults();
// Button and page defaults, the page file and "DefRemoveBtn", for every page.
int32_t Oprt_LoadPages();
// One page's defaults and file (a page outside 0..127 does nothing).
void Oprt_LoadPageFile(int32_t page);

// 1 when loaded (also when already), -1 for a page outside 0..127.
int32_t Oprt_LoadPageImages(int32_t page);
void Oprt_FreePageImages(int32_t page);
// The common image and every page's images; the table from the common image
// on is cleared, keeping the tail (query point, route points, re-plan word)
// and the focus-frame colour.
void Oprt_FreeAllImages();

// Index of the first button with a command, -1 when none or for a page
// outside 0..127 (the page's images are loaded first).
int32_t Oprt_FirstButton(int32_t page);
// The enable list of the page's first "DefRemoveBtn" command, applied.
void Oprt_ApplyDefRemove(int32_t page);

// Slot 4: the button record, null for indexes outside the table.
OprtButton* Oprt_GetButton(int32_t page, int32_t button);
