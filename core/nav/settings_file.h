// The settings file "SysPara.prm": the navigator's last state (current
// region map, view centre and size, route type, guidance panel flags,
// volume, and the route points of the current route), written by slot 78
// and read at the navigator's start (slot 33). Little-endian, floats in
// IEEE single precision, n the leg count:
//
//   0  char[12] name of the current region map (catalogue name)
//  12  f32 centre longitude, 16 f32 centre latitude (degrees)
//  20  f32 visible width, 24 f32 visible height (degrees)
//  28  20 zero bytes
//  48  f32 rotation base of the main view, 52 i32 heading-up flag
//  56  i32 route type
//  60  i32 guidance panel user flag, 64 i32 its automatic flag
//  68  i32 volume left, 72 i32 volume right (-1 when unknown)
//  76  i32 leg count n
//  80  when n > 0: route points 0..n, 12 bytes each: i32 catalogue map
//      index, f32 longitude, f32 latitude
//  80 + 12 (n + 1) (or 80): i32 automatic-zoom switch
//
// The file lies in the catalogue's start-marker folder, or in "\Windows\",
// beside the start marker (start_marker.h). A save writes a temporary file
// and renames it over the old one, so a failed save keeps the old settings.
// Threads: the caller's (the window thread).
#pragma once

#include <cstdint>

#include "core/nav_records.h"

inline constexpr char kSettingsFile[] = "SysPara.prm";
inline constexpr char kSettingsDefaultFolder[] = "\\Windows\\";
inline constexpr int32_t kSettingsNameBytes = 12;
// The largest file: six legs, seven route points (a longer file is read up
// to here).
inline constexpr int32_t kSettingsMaxBytes = 168;

// Slot 78. The folder is the start-marker folder for a non-zero flag. 1,
// or 0 when the file could not be written (the old one stays).
int32_t Settings_Save(NavContext* nav, int32_t folderFlag);
// Reads the settings into the navigator's records, with the defaults for
// what the file lacks or holds out of range, and hands out the map name (12
// bytes, always terminated, zeros when there is none; `mapName` may be
// null). Creates the start marker. 1 when the file was read; 0 when it is
// missing, or when a start marker was found (the file is then deleted).
int32_t Settings_Load(NavContext* nav, int32_t folderFlag, char* mapName);
