// The shell's display, fonts and language, as a change of code page asks
// for them (shell/events/gis_events.h): the texts the core draws and the
// language folder written first, then the fonts of that folder registered
// with the system, its dot-matrix fonts loaded and the core's TrueType
// engine reopened on its "map.ft".
//
// Every text written into a fixed field of a core record (the language
// folder, the font path, the second code-page file, the voice folder) is
// written only when it fits; one that does not leaves the field empty.
//
// Threads: the events arrive on the thread that set the code page (the
// window thread, or the worker at the first run). The dot-font set and the
// TrueType engine are put in place while no frame of the core is drawn and
// the old ones freed after (NavCore_InstallDotFonts, shell/context/frame_hold.h).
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

// The language sub-folder of the skins and voices for a code page and a
// region ("cn\", "eng\", "farsi\", ...) into `output` (kLanguageFolderSize
// bytes or more); 1.
int32_t NavCore_LanguageFolder(int32_t codePage, int32_t region, char* output);
// The texts the core draws, the language folder and the paths made from it.
int32_t NavCore_SetUiTexts(NavCoreContext* context, int32_t codePage);
// The fonts of the language folder: its "Eng.tt" and map font registered,
// the dot-matrix fonts and the TrueType engine loaded again.
int32_t NavCore_RegisterFonts(NavCoreContext* context, int32_t codePage);
// Removes the map font the shell registered (the font path in the
// DisplayBlock, when it names one).
void NavCore_RemoveMapFont(NavCoreContext* context);
