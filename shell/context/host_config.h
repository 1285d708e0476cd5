// The host program's configuration: the ".cfg" file of keys and values and
// the ".txt" file whose second line names the GPS source, both beside the
// host program and named after it; the defaults; the writer of one key
// line of the ".cfg" file; the system's memory division; the installation
// of the wake-up program into the device's "\Windows\".
//
// A file name is the host program's path with its three-letter extension
// replaced ("roavel_nav.exe" -> "roavel_nav.cfg"); a program without one (a
// Linux program) gets the extension added. Folders are taken whole or not
// at all: a value that does not fit the field it goes to leaves the default.
//
// Threads: read once on the host's window thread at start; the writer runs
// on any thread (common/config_writer.h).
#pragma once

#include <cstdint>
#include <string>

struct NavCoreContext;
struct ShellSettings;

inline constexpr int32_t kCfgReadBytes = 2048;   // of the ".cfg" file at start
inline constexpr int32_t kPortReadBytes = 1024;  // of the ".txt" file
inline constexpr int32_t kPortNameChars = 19;
inline constexpr int32_t kPortFieldChars = 63;

// What the ".cfg" keys ask of the start beyond the records they fill.
struct HostConfigWords {
  int32_t shareGpsData = 0;  // "ShareGpsData": above 0, the shared GPS block is made
  int32_t setMemoryDiv = 1;  // "SetMemoryDiv": above 0, the memory division is asked for
};

// The host program's file with the extension `ext` ("cfg", "txt"), 8-bit;
// empty when the program's path cannot be had.
std::string NavCore_HostFile(NavCoreContext* context, const char* ext);
// Reads both files into the settings and the core's records (install, map,
// track and marker folders, code page and region, the window rectangle, the
// shared GPS block, the test marker, the GPS port line). 1, or 0 when the
// ".txt" file cannot be opened or its port line is not whole.
int32_t NavCore_ReadConfig(ShellSettings* settings);
// The keys of a ".cfg" text applied to the settings and the core's records
// as NavCore_ReadConfig applies its file (without the defaults it sets
// first); later lines win. The text ends at its first zero, as the file's
// does; it is taken as it is, however damaged.
HostConfigWords NavCore_ApplyConfigText(NavCoreContext* context, const std::string& text);
// The GPS port line: the second line of a ".txt" text into the settings.
// False (nothing stored) when it is missing or has fewer than the three
// fields of source, port and baud rate, or a name longer than kept.
bool NavCore_ReadPortLine(ShellSettings* settings, const std::string& text);
// The track folder: the one given, else the sibling "TCE\" of the install
// folder.
void NavCore_TcePath(ShellSettings* settings, const char* folder);
// Writes one key line into the host program's ".cfg" file. 1 when written
// and read back, 0 when refused or not written, -1 without key or line.
int32_t NavCore_WriteHostCfgLine(const char* key, const char* line);
// "SetSystemMemoryDivision" from "coredll.dll", with 64, when present.
void NavCore_SetMemoryDivision();
