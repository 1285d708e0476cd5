/*
 * Turns a script's text into one flat list of timed actions that the host plays in order. Each
 * line is cut at its comment, its first word picks the step in any letter case, and the remaining
 * words are checked before any action is added. One step may become many actions, each carrying
 * the delay to wait after it, so a drag is a pen down, a row of moves and a pen up. The first bad
 * line empties the list and leaves only an error with its line number, so a script is played whole
 * or not at all.
 */
#include "host/script.h"

#include <cctype>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace host {
namespace {

constexpr uint32_t kVkAdd = 0x6B;
constexpr uint32_t kVkSubtract = 0x6D;
// The function keys' codes follow one another from here: F5 is 0x70 + 4 = 0x74.
constexpr uint32_t kVkF1 = 0x70;
constexpr int kFunctionKeys = 12;

std::string Upper(std::string s) {
  // The cast matters for bytes above 0x7F, as in UTF-8 text: toupper is undefined for a negative
  // char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A whole decimal number within the range.
bool Number(const std::string& word, int64_t low, int64_t high, int64_t* value) {
  if (word.empty()) return false;
  size_t at = word[0] == '-' ? 1 : 0;
  if (at == word.size()) return false;
  for (size_t i = at; i < word.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
  // Twelve characters, sign and leading zeros included, always fit in 64 bits, so stoll cannot
  // throw; the caller's range is tested after it.
  if (word.size() > 12) return false;
  const int64_t v = std::stoll(word);
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// UTF-8 to UTF-16 units; false for text that is not UTF-8.
bool Utf16(const std::string& text, std::vector<uint32_t>* units) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return text.empty();
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  // A character beyond U+FFFF gives two units here, and so two character actions in a text step.
  for (char16_t c : wide) units->push_back(c);
  return true;
}

// The name becomes a file name in the shots folder with ".png" added, so separators, control
// characters and the two dot names are refused.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

// The order of the tests decides what a short name means: "5" is the digit key, 0x35, while "05"
// falls through to the decimal codes and gives 5. Likewise "F" is the letter and "F5" the function
// key. Zero means that no key has the name.
uint32_t Script_KeyCode(const std::string& name) {
  const std::string k = Upper(name);
  static const struct {
    const char* name;
    uint32_t code;
  } kNames[] = {{"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"UP", VK_UP},
                {"DOWN", VK_DOWN},     {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
                {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},    {"SPACE", VK_SPACE},
                {"BACK", VK_BACK},     {"TAB", VK_TAB},       {"PAGEUP", VK_PRIOR},
                {"PAGEDOWN", VK_NEXT}, {"PLUS", kVkAdd},      {"MINUS", kVkSubtract}};
  for (const auto& n : kNames)
    if (k == n.name) return n.code;
  if (k.size() == 1 && (std::isupper(static_cast<unsigned char>(k[0])) ||
                        std::isdigit(static_cast<unsigned char>(k[0]))))
    return static_cast<uint32_t>(k[0]);
  if (k.size() >= 2 && k[0] == 'F') {
    int64_t f = 0;
    if (Number(k.substr(1), 1, kFunctionKeys, &f)) return kVkF1 + static_cast<uint32_t>(f - 1);
  }
  int64_t code = 0;
  if (Number(name, 1, 254, &code)) return static_cast<uint32_t>(code);
  return 0;
}

Script Script_Parse(const std::string& text) {
  Script script;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  // Returns a copy of the script with its actions dropped; the host tells failure by the error
  // text not being empty.
  auto fail = [&](const std::string& why) {
    script.actions.clear();
    script.error = "line " + std::to_string(lineNumber) + ": " + why;
    return script;
  };
  while (std::getline(in, raw)) {
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // A # starts a comment anywhere in the line, so a text step cannot type one.
    const size_t hash = raw.find('#');
    std::string line = hash == std::string::npos ? raw : raw.substr(0, hash);
    std::istringstream words(line);
    std::string step;
    if (!(words >> step)) continue;
    step = Upper(step);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    std::vector<int64_t> n(args.size());
    // Fills n from the arguments, so n may be read only after this has returned true. The halved
    // 32-bit range lets each value pass through the int32_t casts below unchanged.
    auto numbers = [&](size_t count, size_t optional = 0) {
      if (args.size() < count || args.size() > count + optional) return false;
      for (size_t i = 0; i < args.size(); ++i)
        if (!Number(args[i], INT32_MIN / 2, INT32_MAX / 2, &n[i])) return false;
      return true;
    };
    auto add = [&](ActionKind kind, int64_t x, int64_t y, uint32_t delay) {
      Action a{kind, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, {}, delay, lineNumber};
      script.actions.push_back(a);
    };
    if (step == "TAP") {
      if (!numbers(2)) return fail("tap wants X Y");
      add(ActionKind::kPenDown, n[0], n[1], kTapHoldMs);
      add(ActionKind::kPenUp, n[0], n[1], kStepGapMs);
    } else if (step == "DRAG") {
      if (!numbers(4, 1)) return fail("drag wants X1 Y1 X2 Y2 and at most a duration");
      const int64_t ms = args.size() == 5 ? n[4] : kDragDefaultMs;
      if (ms < 0 || ms > kLongestWaitMs) return fail("a drag's duration is 0 to 3600000 ms");
      // At least one move, so that a drag of 0 ms still reaches its end point.
      const int64_t moves = ms / kPenMoveMs > 1 ? ms / kPenMoveMs : 1;
      add(ActionKind::kPenDown, n[0], n[1], kPenMoveMs);
      // Each point is reckoned from the start, not from the point before, so rounding does not add
      // up and the last move lands exactly on the end: from 100 to 200 in 3 moves gives 133, 166,
      // 200.
      for (int64_t i = 1; i <= moves; ++i)
        add(ActionKind::kPenMove, n[0] + (n[2] - n[0]) * i / moves, n[1] + (n[3] - n[1]) * i / moves,
            kPenMoveMs);
      add(ActionKind::kPenUp, n[2], n[3], kStepGapMs);
    } else if (step == "STROKE") {
      // A written stroke: the pen down at the first point, moved along the
      // points, up at the last.
      std::vector<std::pair<int64_t, int64_t>> points;
      for (const std::string& a : args) {
        // Only the first comma splits, so "1,2,3" fails, as "2,3" is not a number.
        const size_t comma = a.find(',');
        int64_t x = 0, y = 0;
        if (comma == std::string::npos || !Number(a.substr(0, comma), INT32_MIN / 2, INT32_MAX / 2, &x) ||
            !Number(a.substr(comma + 1), INT32_MIN / 2, INT32_MAX / 2, &y))
          return fail("stroke wants two or more points X,Y");
        points.emplace_back(x, y);
      }
      if (points.size() < 2) return fail("stroke wants two or more points X,Y");
      add(ActionKind::kPenDown, points[0].first, points[0].second, kPenMoveMs);
      for (size_t k = 1; k < points.size(); ++k) {
        const auto [x0, y0] = points[k - 1];
        const auto [x1, y1] = points[k];
        // The longer axis sets the number of moves, and a point given twice still gets one.
        const int64_t longer = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
        const int64_t moves = std::max<int64_t>(1, longer / kStrokeStepPixels);
        for (int64_t i = 1; i <= moves; ++i)
          add(ActionKind::kPenMove, x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves, kPenMoveMs);
      }
      add(ActionKind::kPenUp, points.back().first, points.back().second, kStepGapMs);
    } else if (step == "HOLD") {
      if (!numbers(3) || n[2] < 0 || n[2] > kLongestWaitMs) return fail("hold wants X Y MS");
      // The hold is the pen down's own delay: the host plays the pen up only when it has passed.
      add(ActionKind::kPenDown, n[0], n[1], static_cast<uint32_t>(n[2]));
      add(ActionKind::kPenUp, n[0], n[1], kStepGapMs);
    } else if (step == "KEY") {
      if (args.size() != 1) return fail("key wants one key name");
      const uint32_t code = Script_KeyCode(args[0]);
      if (!code) return fail("no key named " + args[0]);
      Action down{ActionKind::kKeyDown, 0, 0, code, {}, kPenMoveMs, lineNumber};
      Action up{ActionKind::kKeyUp, 0, 0, code, {}, kStepGapMs, lineNumber};
      script.actions.push_back(down);
      script.actions.push_back(up);
    } else if (step == "TEXT") {
      // Skips the indent, the step word and the blanks after it, then takes the rest of the line
      // as it stands: "TEXT a  b" types both inner spaces, which the split arguments would lose.
      // With nothing after the word the result is npos, and the step is refused.
      const size_t at = line.find_first_not_of(" \t", line.find_first_of(" \t", line.find_first_not_of(" \t")));
      const std::string typed = at == std::string::npos ? std::string() : line.substr(at);
      std::vector<uint32_t> units;
      if (typed.empty() || !Utf16(typed, &units)) return fail("text wants UTF-8 characters");
      for (uint32_t u : units) script.actions.push_back({ActionKind::kChar, 0, 0, u, {}, kPenMoveMs, lineNumber});
    } else if (step == "WAIT") {
      if (!numbers(1) || n[0] < 0 || n[0] > kLongestWaitMs) return fail("wait wants MS, 0 to 3600000");
      // A wait is no action of its own but lengthens the delay of the one before, so waits in a
      // row add up. At the start of a script an empty action is added to carry it.
      if (script.actions.empty())
        script.actions.push_back({ActionKind::kNothing, 0, 0, 0, {}, 0, lineNumber});
      script.actions.back().delayAfterMs += static_cast<uint32_t>(n[0]);
    } else if (step == "PAUSE") {
      if (!numbers(1) || n[0] < 0 || n[0] > kLongestWaitMs) return fail("pause wants MS, 0 to 3600000");
      // The duration travels in the key field, where the host reads it for a pause.
      script.actions.push_back({ActionKind::kPause, 0, 0, static_cast<uint32_t>(n[0]), {}, kStepGapMs, lineNumber});
    } else if (step == "SHOT") {
      if (args.size() != 1 || !PlainName(args[0])) return fail("shot wants a plain file name");
      script.actions.push_back({ActionKind::kShot, 0, 0, 0, args[0], kStepGapMs, lineNumber});
    } else if (step == "SPLASH") {
      if (args.size() != 1 || !PlainName(args[0])) return fail("splash wants a plain file name");
      // The host plays splash shots from the front of the list before its message loop runs, so
      // they may follow only one another; even a wait ahead of them is refused.
      if (!script.actions.empty() && script.actions.back().kind != ActionKind::kSplashShot)
        return fail("splash comes before every other step");
      script.actions.push_back({ActionKind::kSplashShot, 0, 0, 0, args[0], 0, lineNumber});
    } else if (step == "QUIT") {
      if (!args.empty()) return fail("quit takes nothing");
      // The host sets no further timer after a quit, so steps below it are still checked but not
      // played.
      script.actions.push_back({ActionKind::kQuit, 0, 0, 0, {}, 0, lineNumber});
    } else {
      return fail("no step named " + step);
    }
  }
  // A text without steps gives no actions and no error; the host then starts no script, and so
  // does not quit by itself as it does at the end of one.
  return script;
}

}  // namespace host
