// The scale bar and the zoom steps: the table of scale classes, the scale
// text of the scaler bars, the zoom-in and zoom-out steps with their glide
// to the map cursor, the zoom factor the shell hands in, and the automatic
// zoom that resumes after a quiet while.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); the core's auto-zoom and follow words are read and written
// with atomic loads and stores because the render thread reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/base/panel_scale.h"
#include "panel/oprt_api.h"

void Oprt_InitScaleClasses(PanelScale* table);
void Oprt_SetScaleBarLength(int32_t pixels);
// The paint's scale, kept for the scale bar.
void Oprt_StoreScale(double scale);
// The class nearest to what the bar covers, or -1 (class zoom off, no
// classes or no bar length).
int32_t Oprt_NearestScaleClass(const PanelScale* table);
// Map units across the view at the next class in (4) or out (5); 0 when no
// class is near.
int32_t Oprt_ScaleClassStep(const PanelScale* table, int32_t step);
// The scaler bar's text and unit for `pixels` at scale `s`.
int32_t Oprt_FormatScaleClass(double s, int32_t pixels, char* text, size_t textSize, char* unit,
                              size_t unitSize);
// The "RoavelScaler" text: the kilometres 50 pixels cover.
void Oprt_FormatScaler(float km, char* text, size_t size);
// Paints the chosen scale bar with its text.
int32_t Oprt_DrawScaleBar(HDC dc, double scale);

// Slot 20.
void Oprt_SetZoom(double factor, intptr_t a, intptr_t b);
// "Zoom In" (4) and "Zoom Out" (5).
void Oprt_ZoomStep(int32_t step);
// Every panel timer tick.
void Oprt_AutoZoomTick();
