/*
 * Reads texts and images of the skin through one archive kept in the panel state. Skin_Cache
 * points that archive at the wanted path and returns the address of the cell, so a reader can
 * replace the archive in place. Skin_OpenPackage opens it on the skin prefix and reports damage,
 * and Skin_ClosePackage ends its life. Each call may change the current entry, so a reader must
 * select its path again before reading.
 */
#include "panel/base/skin_file.h"

#include <cstring>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "kit/user_notice.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"

kit::PkgArchive** Skin_Cache(const char* path) {
  PanelState* p = Panel();
  if (!p) return nullptr;
  // The old archive goes in and the result replaces it, so an archive pointer copied earlier must
  // not be used after this call.
  p->package = kit::Pkg_OpenKeepingSound(p->package, path);
  return &p->package;
}

int32_t Skin_ReadText(const char* path, char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return -1;
  // Cleared before any check can fail, so a caller that ignores -1 still finds an empty text.
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  PanelState* p = Panel();
  if (!p || !path) return -1;
  kit::PkgArchive** cell = Skin_Cache(path);
  if (!cell || !*cell || (*cell)->current < 0) return -1;
  // The archive stays open between reads, so reading starts again from the beginning of the entry.
  kit::Pkg_Seek(p->package, nullptr, -1, 0, 0);
  // One byte is held back for the terminator written below.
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
    // The old image is released on this path too, so a failed load does not leave the previous
    // picture in the slots.
    Skin_FreeImage(header, bitmap);
    return 0;
  }
  return kit::Bitmap_LoadFile(Skin_Cache(path), path, nullptr, header, bitmap, width, height);
}

void Skin_FreeImage(kit::DibHeader** header, HBITMAP* bitmap) {
  if (header && bitmap) kit::Bitmap_Free(header, bitmap);
}

void Skin_OpenPackage() {
  PanelState* p = Panel();
  if (!p) return;
  p->package = kit::Pkg_OpenKeepingSound(p->package, p->skinPrefix);
  // The package's own path: the prefix without its closing comma.
  char file[kit::kPkgPathMax];
  const size_t length = strnlen(p->skinPrefix, sizeof p->skinPrefix);
  // Without the closing comma no package path can be cut from the prefix, and no notice is given.
  if (length == 0 || length >= sizeof file || p->skinPrefix[length - 1] != ',') return;
  std::memcpy(file, p->skinPrefix, length - 1);
  file[length - 1] = '\0';
  // Told once for the panel's life, however often the skin is read again.
  if (p->skinDamageTold) return;
  if (p->package && p->package->damaged > 0) {
    // Set before the notice, so a call made while the message is up does not tell it again.
    p->skinDamageTold = 1;
    kit::Notice_DamagedFile(file, "its damaged parts are left out and the rest of the skin is shown");
  } else if (!p->package) {
    // Present as a plain file but not as a package: damaged, not missing.
    if (kit::PkgArchive* plain = kit::Pkg_Open(nullptr, file, "rb")) {
      // The file was opened only to learn that it exists; the panel's cache cell stays null.
      kit::Pkg_Close(plain);
      p->skinDamageTold = 1;
      kit::Notice_DamagedFile(file, "the panel is shown without its skin");
    }
  }
}

void Skin_ClosePackage() {
  if (PanelState* p = Panel()) p->package = kit::Pkg_Close(p->package);
}
