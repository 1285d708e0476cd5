// The start marker "RecentTest" beside the settings file: an empty file
// that exists while a start is in progress. The settings load creates it;
// the navigation worker deletes it after 35 of its cycles (a library-wide
// countdown: +30 a cycle up to 1,000), whatever their period, and the
// navigator's destruction deletes it too. A marker still there at the next
// start means that start did not get that far, and the settings are then
// dropped instead of read (settings_file.h).
//
// The countdown is touched by the worker thread and reset at load.
//
// No busy word: the countdown is an atomic word of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/nav_records.h"
#include "kit/code_page.h"

inline constexpr char kStartMarkerFile[] = "RecentTest";
inline constexpr int32_t kStartMarkerBytes = 32;  // zeros

// Deletes folder + "RecentTest"; 1 when a file was deleted.
int32_t StartMarker_Delete(kit::CodePageTable* table, const char* folder, size_t folderSize);
// Whether folder + "RecentTest" opens for reading.
bool StartMarker_Exists(kit::CodePageTable* table, const char* folder, size_t folderSize);
// Creates the marker (32 zero bytes); false when it cannot be written.
bool StartMarker_Create(kit::CodePageTable* table, const char* folder, size_t folderSize);

// One worker cycle of the countdown: below 1,000 it grows by 30; at 1,000
// or more the marker of the catalogue's start-marker folder is deleted and
// the countdown stops (-1).
void StartMarker_Tick(NavContext* nav);
// The countdown back to 0 (the library's load).
void StartMarker_ResetCountdown();
// The countdown (tests).
int32_t StartMarker_Countdown();
