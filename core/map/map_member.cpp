/*
 * Selects members of a map package in an archive cell and reads checked byte ranges from them. A
 * map's member goes through Map_EnsureMember to Map_OpenMember, which builds the path, selects the
 * member and, when asked, reads its table directory with Member_ReadAt. MapTable_Present and
 * Member_ReadAt work on whichever member the cell has selected last, so they are meaningful only
 * straight after a successful select.
 */
#include "core/map/map_member.h"

#include <cstdio>
#include <cstring>

#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

constexpr char kVersionPlain[] = "ROAVEL_MAP_PKG 2.0.0.1";
constexpr char kVersionPacked[] = "ROAVEL_MAP_PKG 2.0.0.2";

// Entry i takes eight little-endian bytes, offset first and then size: table 15 has its offset at
// byte 120 and its size at byte 124.
void DecodeDirectory(const uint8_t* bytes, MapTableEntry* directory) {
  for (int i = 0; i < kMapTables; ++i) {
    directory[i].offset = kit::LoadLeI32(bytes + 8 * i);
    directory[i].size = kit::LoadLeI32(bytes + 8 * i + 4);
  }
}

}  // namespace

// With a null engine the lock holds nothing, and the destructor then leaves nothing.
MapArchiveLock::MapArchiveLock(MapEngine* engine) : flag_(engine ? &engine->archiveBusy : nullptr) {
  if (flag_) kit::Busy_Enter(flag_, 1);
}

MapArchiveLock::~MapArchiveLock() {
  if (flag_) kit::Busy_Leave(flag_);
}

void Map_ShowDataError(int n) {
  char16_t text[] = u"Data Error 0";
  // Index 11 is the single digit at the end of the text, so n must lie in 0 to 9.
  text[11] = static_cast<char16_t>(u'0' + n);
  MessageBoxW(nullptr, text, nullptr, MB_OK);
}

bool Map_OpenPackageMember(kit::PkgArchive** cell, const char* prefix, std::string_view member) {
  char path[kit::kPkgPathMax];
  int n = std::snprintf(path, sizeof path, "%s%.*s", prefix, static_cast<int>(member.size()),
                        member.data());
  // snprintf returns the length it needed, so a result of the buffer's size or more means a cut
  // path, which must not be opened.
  if (n <= 0 || n >= static_cast<int>(sizeof path)) return false;
  *cell = kit::Pkg_OpenInGroup(*cell, -1, path, "rb");
  return *cell && (*cell)->current >= 0;
}

int32_t Pkg_GetVersion(kit::PkgArchive* const* cell) {
  if (!cell || !*cell) return kPackageVersionOther;
  std::string_view header = FieldText((*cell)->header, sizeof (*cell)->header);
  if (header == kVersionPlain) return kPackageVersionPlain;
  if (header == kVersionPacked) return kPackageVersionPacked;
  return kPackageVersionOther;
}

bool MapTable_Present(kit::PkgArchive* const* cell, const MapTableEntry& entry) {
  if (entry.size <= 0 || entry.offset < 0 || !cell || !*cell) return false;
  const kit::PkgArchive* a = *cell;
  if (a->current < 0 || a->current >= a->entryCount) return false;
  // Added in 64 bits: an offset of 2,147,483,000 plus a size of 1,000 would overflow 32.
  return static_cast<int64_t>(entry.offset) + entry.size <= a->entries[a->current].size;
}

bool Member_ReadAt(kit::PkgArchive** cell, int64_t offset, void* buffer, int32_t size) {
  if (!cell || !*cell || offset < 0 || size < 0) return false;
  const kit::PkgArchive* a = *cell;
  if (a->current < 0 || a->current >= a->entryCount) return false;
  if (offset + size > a->entries[a->current].size) return false;
  if (kit::Pkg_Seek(*cell, nullptr, -1, static_cast<int32_t>(offset), 0) < 0) return false;
  return kit::Pkg_Read(*cell, nullptr, -1, buffer, size) == size;
}

int32_t Map_OpenMember(kit::PkgArchive** cell, MapEngine* engine, int32_t catalogIndex,
                       MapTableEntry* directory, int32_t* version) {
  const MapCatalog* catalog = engine->catalog;
  bool opened = false;
  if (catalogIndex >= 0 && catalogIndex < kCatalogEntries) {
    std::string_view dir = FieldText(catalog->mapDir, sizeof catalog->mapDir);
    std::string_view name = FieldText(catalog->entries[catalogIndex].name, kMapNameSize);
    char path[kit::kPkgPathMax];
    int n = std::snprintf(path, sizeof path, "%.*s%s,%.*s.mhw", static_cast<int>(dir.size()),
                          dir.data(), kMapPackage, static_cast<int>(name.size()), name.data());
    if (n > 0 && n < static_cast<int>(sizeof path)) {
      *cell = kit::Pkg_OpenInGroup(*cell, catalogIndex, path, "rb");
      opened = *cell && (*cell)->current >= 0;
    }
  }
  uint8_t bytes[kMapDirectorySize];
  // A directory that cannot be read counts as a failed open and shows the same message.
  if (opened && directory) opened = Member_ReadAt(cell, 0, bytes, kMapDirectorySize);
  if (!opened) {
    Map_ShowDataError(1);
    return 0;
  }
  if (directory) DecodeDirectory(bytes, directory);
  if (version) *version = Pkg_GetVersion(cell);
  return 1;
}

// The member is selected again even when the directory is known, because another map may have
// moved the shared cell to its own member.
int32_t Map_EnsureMember(kit::PkgArchive** cell, MapContext* map) {
  if (map->directoryRead)
    return Map_OpenMember(cell, map->engine, map->catalogIndex, nullptr, nullptr);
  // Read into locals first, so a failed open leaves the context unchanged and the next call tries
  // again.
  MapTableEntry directory[kMapTables];
  int32_t version = 0;
  if (!Map_OpenMember(cell, map->engine, map->catalogIndex, directory, &version)) return 0;
  std::memcpy(map->directory, directory, sizeof directory);
  map->version = version;
  map->directoryRead = 1;
  return 1;
}
