// Keyboard layouts of the input method: the program's configuration
// "Roavel.cfg" and the layout text (name + ".T" in "ROAVEL_LOAD_A.PKG"):
// the window's place, the keys row by row (plain, command and switch keys)
// and the handwriting pad's settings.
//
// Threads: the program's window thread; pure parsing of texts it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ime {

inline constexpr int kMaxKeys = 128;
inline constexpr int kMaxSwitchKeys = 8;
inline constexpr int kMaxCommandKeys = 16;
inline constexpr size_t kConfigMaxBytes = 1024;
inline constexpr size_t kLayoutTextMaxBytes = 4096;
inline constexpr size_t kNameMax = 15;      // layout names
inline constexpr size_t kExecPathMax = 90;  // the configured package folder
inline constexpr size_t kFaceNameMax = 31;
inline constexpr size_t kDicPathMax = 130;
inline constexpr COLORREF kNoFrame = 0xFFFFFF;

struct ImeKey {
  int16_t switchIndex = -1;   // entry of `switches`, -1 none
  int16_t commandIndex = -1;  // entry of `commands`, -1 none
  RECT rect{};                // window pixels
  uint16_t code = 0;          // the character a plain key sends
};

struct ImeSwitch {
  std::string suffix;  // the layout "RoavelKB" + suffix
  int key = 0;
};

struct ImeCommand {
  int32_t first = 0, second = 0;
  int key = 0;
};

// The pad's settings, set to their defaults before the setting lines.
struct PenSettings {
  RECT rect{};  // "Pen_Rect", from x, y, w, h
  int32_t charsetAlc = 3;
  int32_t waitTime = 0;
  COLORREF color = 0;
  int32_t width = 0;
  RECT hzRect{};
  int32_t hzHeight = 0, hzWeight = 0;
  COLORREF hzColor = 0, hzCurColor = 0;
  POINT hzStart{}, hzSum{}, hzCell{};
  uint8_t hzCharSet = 134;
  std::string faceName;  // at most 31 characters
  std::string dicPath;   // at most 130 characters
  int32_t minMoveX = 4, minMoveY = 4;
};

struct Layout {
  int32_t x = 30, y = 30;
  std::vector<ImeKey> keys;
  std::vector<ImeSwitch> switches;
  std::vector<ImeCommand> commands;
  COLORREF frameColour = kNoFrame;  // "CUR_K_BRD_COLOR"
  PenSettings pen;
};

struct ImeConfig {
  std::string execPath;                // folder of "ROAVEL_LOAD_A.PKG", "" for the program's
  std::string defaultName = "RoavelKB";
};

// "Roavel.cfg": the header line skipped, then "ExecPath" and "NameOfKB"
// lines (a line counts for a key when it begins with it; the first such
// line with a value wins). Values too long for their field, and names that
// are no layout name, are ignored.
ImeConfig Ime_ParseConfig(std::string text);

// A layout name that may name package entries: 1 to 15 letters, digits,
// '_' or '-' (a comma or a path separator would change which file is read).
bool Ime_ValidLayoutName(const std::string& name);

// Parses a layout text (at most kLayoutTextMaxBytes of it are looked at);
// keys past the limits are ignored. Returns false when the text has no key
// rows line.
bool Ime_ParseLayout(std::string text, Layout* layout);

// The key at a window point (the first whose rectangle holds it), -1 none.
int Ime_KeyAt(const Layout& layout, POINT p);

// Whether a point lies inside a rectangle, its edges excluded: the pad and
// the candidate grid take a point so.
inline bool Ime_StrictlyInside(const RECT& r, POINT p) {
  return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

}  // namespace ime
