// FreeType, bound at run time: the platform's text drawing and the kit's
// font engine call FreeType through this table, filled from
// "libfreetype.so.6" the first time either needs a font. A process that
// never draws text (most commands) never maps FreeType nor the libraries it
// pulls in (libpng, zlib, brotli).
//
// Threads: any; the first call loads the library (one thread loads, the
// others wait), later calls read the filled table.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SYNTHESIS_H

#include "platform/win_types.h"

// The FreeType calls made in the process, with FreeType's own prototypes.
struct PlatformFreeType {
  decltype(&::FT_Init_FreeType) Init_FreeType;
  decltype(&::FT_Done_FreeType) Done_FreeType;
  decltype(&::FT_New_Face) New_Face;
  decltype(&::FT_New_Memory_Face) New_Memory_Face;
  decltype(&::FT_Done_Face) Done_Face;
  decltype(&::FT_Set_Pixel_Sizes) Set_Pixel_Sizes;
  decltype(&::FT_Set_Transform) Set_Transform;
  decltype(&::FT_Get_Char_Index) Get_Char_Index;
  decltype(&::FT_Load_Glyph) Load_Glyph;
  decltype(&::FT_Render_Glyph) Render_Glyph;
  decltype(&::FT_GlyphSlot_Embolden) GlyphSlot_Embolden;
  decltype(&::FT_Get_Glyph) Get_Glyph;
  decltype(&::FT_Glyph_To_Bitmap) Glyph_To_Bitmap;
  decltype(&::FT_Done_Glyph) Done_Glyph;
};

// The table, loading FreeType on the first call; null when the library or
// one of its calls is missing, with the reason in *error (when given; the
// text lives as long as the process).
PLATFORM_API const PlatformFreeType* Platform_FreeType(const char** error);
