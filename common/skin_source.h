// Where a skinned window finds its looks: the layout texts and pictures of
// its skin, in its package "<install><skin folder><package>" when that holds
// the layout, else as files of the skin folder. Pictures are read through
// the core's bitmap slots (59 and 60) into the window's image DC.
//
// Threads: the window's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base_api.h"

namespace kit {
struct DibHeader;
struct PkgArchive;
}  // namespace kit

// What a window's skin is read with.
struct SkinSource {
  const BaseApiTable* api;
  kit::PkgArchive** package;  // kept open between the reads of one layout
  HDC imageDc;
  const char* folder;  // the skin folder, or the package and a comma
};

// The skin folder "<install><skin>" into `folder` (`size` bytes); then,
// when "<folder><package>,<layout>.T" opens, the folder becomes
// "<folder><package>," (the package stays open). Whether the package
// holds the layout.
bool Skin_ChooseFolder(kit::PkgArchive** package, char* folder, size_t size, const char* install,
                       const char* skin, const char* packageName, const char* layout);
// The layout text "<folder><layout>.T", at most `capacity` bytes and a zero
// into `text` (capacity + 1 bytes): its length, or -1 when it does not open.
int32_t Skin_ReadLayout(kit::PkgArchive** package, const char* folder, const char* layout, char* text,
                        int32_t capacity);
// The picture "<folder><name><suffix>": its header, bitmap and size; false
// (nothing kept) when it is missing or empty.
bool Skin_LoadImage(const SkinSource& source, const char* name, const char* suffix,
                    kit::DibHeader** header, HBITMAP* bitmap, int32_t* width, int32_t* height);
void Skin_FreeImage(const BaseApiTable* api, kit::DibHeader** header, HBITMAP* bitmap);
