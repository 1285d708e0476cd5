// The shell's display, fonts and language: what the core's other-map events
// ask of it. A change of code page (type 1) first has the shell write the
// texts the core draws and the language folder (value 0), then register the
// fonts of that folder with the system, load its dot-matrix fonts, reopen
// the core's TrueType engine on its "map.ft" and let the panel and the
// dialogs load their skins again (value 1). Type 2 events hold or resume the shell's paint and
// draw the panel's map cursor.
//
// Every text written into a fixed field of a core record (the language
// folder, the font path, the second code-page file, the voice folder) is
// written only when it fits; one that does not leaves the field empty.
//
// Threads: the events arrive on the thread that set the code page (the
// window thread, or the worker at the first run). The dot-font set and the
// TrueType engine are put in place while no frame of the core is drawn and
// the old ones freed after (NavCore_InstallDotFonts).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kLanguageFolderSize = 8;  // "farsi\" and its zero fit
inline constexpr int32_t kRegionChina = 86001;
inline constexpr int32_t kRegionTaiwan = 886001;
inline constexpr int32_t kRegionFarsi = 98001;
inline constexpr int32_t kCodePageArabic = 1256;
inline constexpr int32_t kCodePageGbk = 936;
inline constexpr int32_t kCodePage952 = 952;
inline constexpr COLORREF kUiColourFirst = 0x00808000;   // RGB 0, 128, 128
inline constexpr COLORREF kUiColourSecond = 0x00FFFFFF;  // white
inline constexpr char kUiTitle[] = "Roavel For You";
inline constexpr char kUiVersion[] = "V 5.4.0.1";
inline constexpr char kUiWaitText[] = "\nPLEASE WAIT \nA MOMENT !\n";
// Other-map event types of this module (1 is kGisEventCodePage).
inline constexpr int32_t kGisEventPaint = 2;
// Passed on to the route list while it is open, as its types 4 and 5.
inline constexpr int32_t kGisEventListKind = 3;
inline constexpr int32_t kGisEventListRefill = 4;
inline constexpr int32_t kGisPaintHold = 1;
inline constexpr int32_t kGisPaintCursor = 2;
inline constexpr int32_t kGisPaintResume = 3;

// The language sub-folder of the skins and voices for a code page and a
// region ("cn\", "eng\", "farsi\", ...) into `output` (kLanguageFolderSize
// bytes or more); 1.
int32_t NavCore_LanguageFolder(int32_t codePage, int32_t region, char* output);
// The texts the core draws, the language folder and the paths made from it.
int32_t NavCore_SetUiTexts(NavCoreContext* context, int32_t codePage);
// The fonts of the language folder: its "Eng.tt" and map font registered,
// the dot-matrix fonts and the TrueType engine loaded again.
int32_t NavCore_RegisterFonts(NavCoreContext* context, int32_t codePage);
// The shell's handling of an other-map event; 1.
intptr_t NavCore_OnGisEvent(NavCoreContext* context, int32_t type, int32_t kind, intptr_t value);
// Removes the map font the shell registered (the font path in the
// DisplayBlock, when it names one).
void NavCore_RemoveMapFont(NavCoreContext* context);
