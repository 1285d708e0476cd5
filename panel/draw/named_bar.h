// Named bars (OprtBar): loading one from its skin image and description,
// freeing it and painting it with its text, under the blend floor the shell
// sets while it waits.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); bars are loaded, painted and freed there, under the paint
// guard (PanelMain::painting) while painting.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 30: frees what the bar held, then loads "<name>.B" with its
// description, the pressed "<name>_D.B" and the bar font; with `fit`, a text
// rectangle that is empty or outside the bar becomes the bar rectangle less
// 5 pixels left and right and 4 at the bottom. Returns the loader's result.
int32_t Oprt_LoadNamedBar(const char* name, OprtBar* bar, int32_t page, const char* command,
                          int32_t fit);
// The bar "<name>_<style>" for a Waypath style other than 0 when it has a
// picture, else "<name>". 1.
int32_t Oprt_LoadBarVariant(const char* name, OprtBar* bar, int32_t page, const char* command,
                            int32_t fit);
// Slot 31.
void Oprt_FreeNamedBar(OprtBar* bar);
// Slot 29: 1 drawn, -1 without image.
int32_t Oprt_DrawImageRecord(HDC dc, intptr_t ignored, OprtBar* bar);
// The blend mode under the blend floor.
int32_t Oprt_BlendMode(int32_t mode);
