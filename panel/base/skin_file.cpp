#include "panel/base/skin_file.h"

#include <cstring>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"

int32_t Skin_ReadText(const char* path, char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return -1;
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  PanelState* p = Panel();
  if (!p || !path) return -1;
  p->package = kit::Pkg_Open(p->package, path, "rb");
  if (!p->package || p->package->current < 0) return -1;
  kit::Pkg_Seek(p->package, nullptr, -1, 0, 0);
  const int32_t n = kit::Pkg_Read(p->package, nullptr, -1, buffer, capacity - 1);
  if (n < 0) return -1;
  buffer[n] = '\0';
  return n;
}

int32_t Skin_LoadImage(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                       int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  PanelState* p = Panel();
  char path[kit::kPkgPathMax];
  if (!p || !name || !Skin_Format(path, sizeof path, "%s%s.B", p->skinPrefix, name)) {
    Skin_FreeImage(header, bitmap);
    return 0;
  }
  return kit::Bitmap_LoadFile(&p->package, path, nullptr, header, bitmap, width, height);
}

void Skin_FreeImage(kit::DibHeader** header, HBITMAP* bitmap) {
  if (header && bitmap) kit::Bitmap_Free(header, bitmap);
}

void Skin_ClosePackage() {
  if (PanelState* p = Panel()) p->package = kit::Pkg_Close(p->package);
}
