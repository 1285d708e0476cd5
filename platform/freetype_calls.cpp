/*
 * Loads FreeType on the first request and hands out a table of its entry points. The outcome is
 * kept in a function-local static, so a failed load is remembered with its reason and not tried
 * again.
 */
#include "platform/freetype_calls.h"

#include <string>

#include "platform/internal/bound_library.h"

namespace {

// The runtime library's name as Debian's libfreetype6 installs it.
constexpr const char* kLibraryName = "libfreetype.so.6";

// ok stays false, and error holds the reason, unless the library opened and every call was found.
struct Loaded {
  PlatformFreeType calls{};
  bool ok = false;
  std::string error;
};

template <class Fn>
bool Bind(void* handle, const char* name, Fn* slot, std::string* error) {
  return platform::bound::Bind(handle, "FreeType", name, slot, error);
}

Loaded LoadOnce() {
  Loaded l;
  // Kept for the life of the process: faces opened through it stay open.
  void* handle = platform::bound::Open(kLibraryName, &l.error);
  if (!handle) return l;
  PlatformFreeType& c = l.calls;
  // &= does not short-circuit, so every slot is tried even after a failure, while error keeps the
  // first missing name. One missing call makes the whole table unavailable.
  bool ok = true;
  ok &= Bind(handle, "FT_Init_FreeType", &c.Init_FreeType, &l.error);
  ok &= Bind(handle, "FT_Done_FreeType", &c.Done_FreeType, &l.error);
  ok &= Bind(handle, "FT_New_Face", &c.New_Face, &l.error);
  ok &= Bind(handle, "FT_New_Memory_Face", &c.New_Memory_Face, &l.error);
  ok &= Bind(handle, "FT_Done_Face", &c.Done_Face, &l.error);
  ok &= Bind(handle, "FT_Set_Pixel_Sizes", &c.Set_Pixel_Sizes, &l.error);
  ok &= Bind(handle, "FT_Set_Transform", &c.Set_Transform, &l.error);
  ok &= Bind(handle, "FT_Get_Char_Index", &c.Get_Char_Index, &l.error);
  ok &= Bind(handle, "FT_Load_Glyph", &c.Load_Glyph, &l.error);
  ok &= Bind(handle, "FT_Render_Glyph", &c.Render_Glyph, &l.error);
  ok &= Bind(handle, "FT_GlyphSlot_Embolden", &c.GlyphSlot_Embolden, &l.error);
  ok &= Bind(handle, "FT_Get_Glyph", &c.Get_Glyph, &l.error);
  ok &= Bind(handle, "FT_Glyph_To_Bitmap", &c.Glyph_To_Bitmap, &l.error);
  ok &= Bind(handle, "FT_Done_Glyph", &c.Done_Glyph, &l.error);
  l.ok = ok;
  return l;
}

}  // namespace

const PlatformFreeType* Platform_FreeType(const char** error) {
  // Initialised once, by the first caller, whichever thread it runs on.
  static const Loaded loaded = LoadOnce();
  // The text belongs to the static above, so the pointer stays valid after the return. On success
  // *error is left untouched.
  if (!loaded.ok && error) *error = loaded.error.c_str();
  return loaded.ok ? &loaded.calls : nullptr;
}
