/*
 * Builds the paths of a skin's layouts and pictures and reads them. Skin_ChooseFolder runs first:
 * the prefix it leaves in the folder, ending in a comma when the package holds the layout, is what
 * the later reads put before each name, so one way of joining serves both packages and plain
 * folders.
 */
#include "common/skin_source.h"

#include <cstdio>
#include <cstring>

#include "kit/pkg.h"

namespace {

constexpr char kLayoutSuffix[] = ".T";

// snprintf returns the length it wanted, so a cut result is caught: with 8 bytes, 7 characters
// pass and 8 fail. An empty result fails as well.
bool Join(char* out, size_t size, const char* a, const char* b, const char* c) {
  const int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool Opened(const kit::PkgArchive* package) { return package && package->current >= 0; }

}  // namespace

bool Skin_ChooseFolder(kit::PkgArchive** package, char* folder, size_t size, const char* install,
                       const char* skin, const char* packageName, const char* layout) {
  if (!Join(folder, size, install, skin, "")) folder[0] = '\0';
  char inPackage[kit::kPkgPathMax];
  char path[kit::kPkgPathMax];
  // Built aside, so the folder keeps its plain form unless the package really opens.
  if (!Join(inPackage, sizeof inPackage, folder, packageName, ",") || std::strlen(inPackage) >= size ||
      !Join(path, sizeof path, inPackage, layout, kLayoutSuffix))
    return false;
  *package = kit::Pkg_Open(*package, path, "rb");
  if (!Opened(*package)) return false;
  std::memcpy(folder, inPackage, std::strlen(inPackage) + 1);
  return true;
}

int32_t Skin_ReadLayout(kit::PkgArchive** package, const char* folder, const char* layout, char* text,
                        int32_t capacity) {
  char path[kit::kPkgPathMax];
  if (capacity < 0 || !Join(path, sizeof path, folder, layout, kLayoutSuffix)) return -1;
  *package = kit::Pkg_Open(*package, path, "rb");
  if (!Opened(*package)) return -1;
  kit::Pkg_Seek(*package, nullptr, -1, 0, 0);
  const int32_t n = kit::Pkg_Read(*package, nullptr, -1, text, capacity);
  text[n > 0 ? n : 0] = '\0';
  return n > 0 ? n : 0;
}

bool Skin_LoadImage(const SkinSource& s, const char* name, const char* suffix, kit::DibHeader** header,
                    HBITMAP* bitmap, int32_t* width, int32_t* height) {
  char path[kit::kPkgPathMax];
  if (!Join(path, sizeof path, s.folder, name, suffix)) return false;
  int32_t w = 0, h = 0;
  const int32_t ok = s.api->Bitmap_LoadFile(s.package, path, s.imageDc, header, bitmap, &w, &h);  // slot 59
  // The outputs are freed and nulled here, and the caller's width and height are written on
  // success only.
  if (!ok || !*bitmap || w <= 0 || h <= 0) {
    Skin_FreeImage(s.api, header, bitmap);
    return false;
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

void Skin_FreeImage(const BaseApiTable* api, kit::DibHeader** header, HBITMAP* bitmap) {
  if (*header || *bitmap) api->Bitmap_Free(header, bitmap);  // slot 60
  *header = nullptr;
  *bitmap = nullptr;
}
