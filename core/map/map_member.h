// The members of the map package as a map reads them. Package-wide members
// are named by the member prefix (data directory, package file name, comma)
// and the member name; the map member by the catalogue's map directory, the
// package file name and "<name>.mhw", in the map's group of the package
// (group = catalogue index).
//
// Every member is read through an archive cell (usually the engine's one map
// archive). A whole select-seek-read sequence holds the engine's archive lock
// (MapArchiveLock), so threads never move each other's read position.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"

namespace kit {
struct PkgArchive;
}

// 1001, 2001 or 2002 from the archive's header text (exact comparison).
int32_t Pkg_GetVersion(kit::PkgArchive* const* cell);

// Opens the map member of catalogue entry `catalogIndex` in its group and
// leaves the archive in the cell; reads the 256-byte directory into
// `directory` and the version into *version when they are given. Returns 1
// when the member is selected; otherwise shows "Data Error 1" and returns 0.
// The caller holds the map archive lock.
int32_t Map_OpenMember(kit::PkgArchive** cell, MapEngine* engine, int32_t catalogIndex,
                       MapTableEntry* directory, int32_t* version);
// Opens the map's member; the first time, reads its directory and version
// into the context. Returns 1 when the member is selected. The caller holds
// the map archive lock.
int32_t Map_EnsureMember(kit::PkgArchive** cell, MapContext* map);

// Selects the package-wide member `prefix` + `member` (whole package, group
// -1) in the cell; true when found. The caller holds the map archive lock.
bool Map_OpenPackageMember(kit::PkgArchive** cell, const char* prefix, std::string_view member);
// Whether a directory entry names a table that lies within the selected
// member of the cell.
bool MapTable_Present(kit::PkgArchive* const* cell, const MapTableEntry& entry);
// Seeks to `offset` of the selected member and reads exactly `size` bytes.
bool Member_ReadAt(kit::PkgArchive** cell, int64_t offset, void* buffer, int32_t size);

// Holds the engine's map-archive lock for one select-seek-read sequence.
class MapArchiveLock {
 public:
  explicit MapArchiveLock(MapEngine* engine);
  ~MapArchiveLock();
  MapArchiveLock(const MapArchiveLock&) = delete;
  MapArchiveLock& operator=(const MapArchiveLock&) = delete;

 private:
  int32_t* flag_;
};

// "Data Error n" in a message box without caption.
void Map_ShowDataError(int n);
