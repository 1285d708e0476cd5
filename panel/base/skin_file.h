// Reading the skin: text members and bitmaps of the skin package (or loose
// files), through the panel's package cache, which stays open between reads
// and is closed when the panel unloads.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); opened and closed with the panel.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {
struct DibHeader;
struct PkgArchive;
}  // namespace kit

// The package cache opened on the archive (or plain file) `path` names, its
// entry current: members whose data the file lacks are left out and the
// sound ones serve. For the readers that take the cache's cell; null
// without a panel.
kit::PkgArchive** Skin_Cache(const char* path);

// Reads up to capacity - 1 bytes of the member or plain file an archive path
// names into `buffer` and terminates it (the rest of the buffer zeroed);
// returns the bytes read, or -1 when it is missing.
int32_t Skin_ReadText(const char* path, char* buffer, int32_t capacity);

// Loads "<skin prefix><name>.B"; 1 when loaded, 0 when missing (both slots
// cleared). What the slots held is freed first.
int32_t Skin_LoadImage(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                       int32_t* width, int32_t* height);

// Frees a loaded image and clears its slots.
void Skin_FreeImage(kit::DibHeader** header, HBITMAP* bitmap);

// Opens the package cache on the skin package: members whose data the file
// lacks are left out and the sound ones serve. A damaged package is told to
// the user once in the panel's life (a message window naming it).
void Skin_OpenPackage();

// Closes the package cache.
void Skin_ClosePackage();
