// The eight home points: a point list "MyHome" in the start-marker folder
// of the map catalogue that always holds the records "Home" and "Home1" to
// "Home7" (a record at -10000.0, -10000.0 is not set), the "Set As Home"
// question and "Go Home", which plans the route to a home.
//
// Records keep the user-point layout of the shared point list: the name
// (at most 30 bytes and a zero) at the start of the record's data, the type
// byte after it (0) and an empty second text.
//
// Threads: the host's window thread (the panel's tap and the commands run
// by name); the list is loaded on first use and stays loaded. The map's
// home overlay on the render thread reads the file, not this list: each
// rewrite bumps the context's homesChanged word, and the overlay reloads
// its own copy when the word has moved (saves replace the file whole).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/point_list.h"

struct NavCoreContext;
struct OprtButton;

inline constexpr int32_t kHomeCount = 8;
inline constexpr float kHomeNotSet = -10000.0f;
inline constexpr char kHomeFileName[] = "MyHome";
// The data of a user-point record (the shared point list and the homes).
inline constexpr int32_t kUserPointNameBytes = 31;   // name, its zero included
inline constexpr int32_t kUserPointTypeAt = 31;      // type byte
inline constexpr int32_t kUserPointTextAt = 32;      // second text
inline constexpr int32_t kUserPointTextBytes = 20;   // its zero included
inline constexpr uint8_t kUserPointPlain = 0;
inline constexpr uint8_t kUserPointWarning = 1;
inline constexpr uint8_t kUserPointWarningSpeed = 254;

// Fills a user-point record's name (cut to 30 bytes), type byte and second
// text (cut to 19 bytes).
void UserPoint_Fill(kit::PointRecord* record, const char* name, uint8_t type, const char* text);
// The record's name, zero-terminated in `out` (kUserPointNameBytes bytes).
void UserPoint_Name(const kit::PointRecord& record, char* out);

// Whether a user point of the shared list may be shown and used: a name in
// the code page, and a position that can be: finite map units for the two
// warning types (stored in map units), longitude and latitude on the globe
// for the others.
bool UserPoint_Sound(const kit::PointRecord& record);

// The path of "MyHome" in the start-marker folder into `out` (`size`
// bytes); false when it does not fit.
bool Home_FilePath(const NavCoreContext* context, char* out, size_t size);

// The home list of the context (loaded and completed to eight records on
// first use), or null without a core.
kit::PointList* Cmd_HomeList(NavCoreContext* context);
// A copy of home n (0 to 7); false for any other n or without a core.
bool Cmd_HomeGetPoint(NavCoreContext* context, int32_t n, kit::PointRecord* out);
// Stores home n at a position with a name (none keeps the record's) and
// rewrites the file; false for n outside 0 to 7.
bool Cmd_HomeSave(NavCoreContext* context, int32_t n, float lon, float lat, const char* name);
// Frees the list (at shutdown).
void Cmd_HomeFree(NavCoreContext* context);

// "Set As Home" [n] and "Go Home" [n [_name_]] with their GBK synonyms:
// true when the name is one of them (a home number above 7 is refused:
// taken, nothing happens).
bool Cmd_Home(NavCoreContext* context, const char* name, const OprtButton* button);
