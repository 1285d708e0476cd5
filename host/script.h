// Scripts of a driver's pen, key and text steps for roavel_nav: one step a
// line ("#" starts a comment), played in order on the host's clock.
//
//   tap X Y                 the pen down and up at a screen point
//   drag X1 Y1 X2 Y2 [MS]   down, moved in 30 ms steps, up (300 ms by default)
//   stroke X,Y X,Y ...      a written stroke: down at the first point, moved
//                           along the others (a move every 10 pixels, 30 ms
//                           apart), up at the last
//   hold X Y MS             down, held, up
//   key NAME                a key pressed and released (LEFT, RIGHT, UP, DOWN,
//                           RETURN, ESCAPE, SPACE, BACK, TAB, PAGEUP, PAGEDOWN,
//                           PLUS, MINUS, F1-F12, A-Z, 0-9, or a key code)
//   text UTF8               the characters typed
//   wait MS                 nothing for a while
//   pause MS                nothing for a while of real time, the windows
//                           served meanwhile: other programs (the input
//                           method) run on the host's clock, not the script's
//   shot NAME               the whole screen saved as NAME.png
//   splash NAME             the screen saved as NAME.png as the navigator
//                           starts, while its loading splash shows (only
//                           before every other step: those wait for the
//                           map's first frame)
//   quit                    the navigator asked to end
//
// A script is expanded into timed actions: each runs, then the next one
// follows after its delay.
//
// Threads: parsed and played on the host's window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

inline constexpr uint32_t kStepGapMs = 50;    // between two steps
inline constexpr uint32_t kPenMoveMs = 30;    // between two moves of a drag
inline constexpr uint32_t kTapHoldMs = 80;    // the pen down in a tap
inline constexpr uint32_t kDragDefaultMs = 300;
inline constexpr int64_t kStrokeStepPixels = 10;  // a stroke's pen moves this far at most
inline constexpr uint32_t kLongestWaitMs = 3600000;

enum class ActionKind { kNothing, kPenDown, kPenMove, kPenUp, kKeyDown, kKeyUp, kChar, kShot, kQuit, kPause, kSplashShot };

struct Action {
  ActionKind kind;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t key = 0;  // virtual key, the UTF-16 unit of a character, or a pause's real milliseconds
  std::string name;  // of a shot
  uint32_t delayAfterMs = 0;
  int line = 0;      // of the script
};

struct Script {
  std::vector<Action> actions;
  std::string error;  // "line N: ..." when the script is refused
};

// Parses a script's text; on the first bad line the actions are empty and
// the error says why.
Script Script_Parse(const std::string& text);
// The virtual key of a key name, 0 when there is none.
uint32_t Script_KeyCode(const std::string& name);

}  // namespace host
