// Information buttons: text buttons whose command names a value to show
// instead of an action ("VCountry", "VCity", "VStreet", "VHouseN",
// "VZipCode", "VStartP", "VDestP", "VMidP_" with a stop, "V_GisMsg_" with
// a line of the names found near the map cursor), and the plug-ins' text
// buttons ("VBus" commands whose text from position 10 a plug-in writes).
// The button draw hands each such button here before its own image.
//
// A command may end in "_M" (centred) or "_R" (right-aligned) right after
// its value name; otherwise the text is left-aligned.
//
// Threads: the host's window thread (the panel's paint), like the rest of
// the panel (panel/base/panel.h).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// The text an information button shows (also its side effects: "VCountry"
// stores the country, "VCity" locates the current place when the cursor
// lies in another map, the route-point buttons reset the query-point
// selector); false when the command is not an information button.
bool Oprt_InfoButtonText(const char* command, char* text, size_t size, int32_t* format);
// The button when it is an information button: its image (or the
// country's "BCountry_" image), its focus frame and its text; the button
// index, or -1 when it is not one.
int32_t Oprt_DrawInfoButton(HDC dc, int32_t page, int32_t button, const kit::DibHeader* image,
                            HBITMAP bitmap, const RECT* rect);
// A plug-in text button: its image through the core's blit, its focus
// frame and the text from position 10; the button index, or -1.
int32_t Oprt_DrawBusTextButton(HDC dc, int32_t page, int32_t button, const kit::DibHeader* image,
                               HBITMAP bitmap, const RECT* rect);
// The image of the first button of the page with a normal image whose
// command is "BCountry_" and exactly the name: 1, else 0.
int32_t Oprt_FindCountryImage(const char* name, int32_t page, const kit::DibHeader** image,
                              HBITMAP* bitmap);
