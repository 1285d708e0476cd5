// The shell's dot-matrix fonts: the set of the 12-, 14- and 16-pixel fonts
// of a language folder ("%sMAP%d.DT" and "%sENG%d.DT"), read whole through
// the package reader as plain files, and the draw function stored in each
// entry, with which the core draws map text into its 16-bit surfaces.
//
// A fixed-cell main file has its ENG file beside it; a proportional
// ("oVER") main file stands alone. A file that is cut, larger than
// kDotFontFileLimit or an "oVER" file with a broken header is refused: its
// entry stays empty (format 0), and a set in which nothing loaded is none.
//
// Threads: a set is made and freed by the thread that handles the core's
// map events (the worker at the first run, the window thread after a
// change of language); the core's render thread and the window thread draw
// with a set, which the shell installs and retires only while no frame is
// drawn (NavCore_InstallDotFonts).
#pragma once

#include <cstdint>

#include "kit/dot_font.h"
#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kDotFontSizes[] = {12, 14, 16};  // entries 0, 1 and 2
inline constexpr uint32_t kDotFontFileLimit = 16u << 20;  // bytes of one font file
// Draw flags of DotFont_DrawText.
inline constexpr UINT kDotFontCentre = 1;
inline constexpr UINT kDotFontRight = 2;
inline constexpr UINT kDotFontMiddle = 4;

// Loads one size into an entry: the main file, then (fixed cells only) the
// ENG file. 1 when the main file loaded, else 0 (the entry as it was).
int32_t DotFont_Load(kit::DotFont* entry, const char* folder, int32_t pixelSize);
// Frees *set (when any), then makes a set of the three sizes from `folder`
// (ending with a separator); *set stays null when no file at all loaded or
// memory is short. 1 when a set was made.
int32_t DotFont_LoadAll(const char* folder, kit::DotFontSet** set);
// Frees both files of every entry and the set; clears the pointer.
void DotFont_Free(kit::DotFontSet** set);

// The draw function of every loaded entry (kit::DotFontDrawFn): the 8-bit
// text (count bytes, -1 up to its zero, never past a zero) in cells of a
// fixed-cell font, or the UTF-16 text in the glyphs of a proportional one,
// into a 16-bit DIB section at the rectangle's top left (flags: centre,
// right, middle), each set bit a pixel of the colour, nothing outside the
// surface. A fixed-cell font stops at the last whole character that fits
// and answers the text's length; a proportional one answers the number of
// characters. 0 for any other entry or without a surface.
int32_t DotFont_DrawText(kit::DotFont* font, const DIBSECTION* target, const char* text,
                         int32_t count, const WCHAR* wide, const RECT* rect, UINT flags,
                         COLORREF colour, intptr_t extra);

// Makes the set the core draws with the one of `folder` (the language
// folder): the new set is loaded first, put in place while no frame of the
// core is drawn, and the old one freed after it. When no frame ever ends
// the new set is dropped and the old one kept. 1 when a set is now in place.
int32_t NavCore_InstallDotFonts(NavCoreContext* context, const char* folder);
// Takes the set away from the core, while no frame is drawn, and frees it.
void NavCore_RetireDotFonts(NavCoreContext* context);
