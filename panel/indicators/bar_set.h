// The panel's set of bars over the map (status, distance, time, speed,
// city, north pointer, scale bar, GPS state): loaded from the skin as named
// bars (draw/named_bar.h), chosen for their roles on every paint with their
// texts. The records, the roles and their on/off flags are PanelMain's
// (base/panel_main.h); taps and keys on the bars are the input's
// (module/panel_input.h).
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); bars are loaded, painted and freed there, under the paint
// guard (PanelMain::painting) while painting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/base/panel_main.h"
#include "panel/oprt_api.h"

void Oprt_LoadBars();
void Oprt_FreeBars();
// Per paint: the bar of every role and its text.
void Oprt_UpdateBars();

// The bar has a bitmap and shows on the current page (0 every page, 32 the
// map page while no page is shown).
bool Oprt_BarVisible(const OprtBar* bar);

// The distance bar's text of a remaining distance.
void Oprt_FormatRemaining(float value, char* text, size_t size);
