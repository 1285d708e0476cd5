// Scripts of roavel_nav: each step and what it expands into, and lines that
// are refused with their line number.
#include "host/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using host::ActionKind;
using host::Script_Parse;

// Joins the kinds of a script's actions into one line, so that a whole expansion compares as text;
// a script without actions gives an empty string.
std::string Kinds(const host::Script& s) {
  std::string out;
  for (const host::Action& a : s.actions) {
    // Indexed by the number of the ActionKind, so the names must stand in the enum's order, and a
    // new kind needs its name at the same place here.
    static const char* kNames[] = {"nothing", "down", "move", "up", "keydown", "keyup", "char", "shot", "quit", "pause", "splash"};
    out += std::string(out.empty() ? "" : " ") + kNames[static_cast<int>(a.kind)];
  }
  return out;
}

TEST(NavScript, StepsExpandIntoTimedActions) {
  // A wait makes an action of its own only where none stands before it to carry the delay: "wait
  // 100" at the start gives "nothing", while the "wait 10" after the splashes adds no action.
  const struct {
    const char* text;
    std::string kinds;
  } cases[] = {
      {"tap 10 20", "down up"},
      {"drag 0 0 100 0 90", "down move move move up"},
      {"stroke 0,0 0,20 25,20", "down move move move move up"},
      {"hold 5 5 2000", "down up"},
      {"key left\nkey F2\nkey 42", "keydown keyup keydown keyup keydown keyup"},
      {"text 中a", "char char"},
      {"wait 100\nshot start", "nothing shot"},
      {"splash loading\nsplash again\nwait 10\nshot map", "splash splash shot"},
      {"# a comment\n\n  tap 1 2  # and another\nquit\r\n", "down up quit"},
  };
  for (const auto& c : cases) {
    const host::Script s = Script_Parse(c.text);
    EXPECT_EQ(s.error, "") << c.text;
    EXPECT_EQ(Kinds(s), c.kinds) << c.text;
  }
  const host::Script drag = Script_Parse("drag 0 0 100 50 90\nwait 500");
  ASSERT_EQ(drag.actions.size(), 5u);
  // The 90 ms drag has three moves, so the first lies a third of the way along: 100 / 3 is 33 in
  // whole pixels. The third lands exactly on the end point.
  EXPECT_EQ(drag.actions[1].x, 33);
  EXPECT_EQ(drag.actions[3].x, 100);
  EXPECT_EQ(drag.actions[3].y, 50);
  // The wait lengthens the pen-up's own gap and does not replace it.
  EXPECT_EQ(drag.actions.back().delayAfterMs, host::kStepGapMs + 500);
  const host::Script stroke = Script_Parse("stroke 10,10 10,30 30,30");
  ASSERT_EQ(stroke.actions.size(), 6u);
  // Each leg here takes two moves, so action 2 ends the first leg at 10,30 and action 4 the second
  // at 30,30.
  EXPECT_EQ(stroke.actions[2].y, 30);
  EXPECT_EQ(stroke.actions[4].x, 30);
  EXPECT_EQ(stroke.actions[5].kind, host::ActionKind::kPenUp);
  const host::Script hold = Script_Parse("hold 5 6 2000");
  // The hold's time is the delay after the pen goes down, before the up follows.
  EXPECT_EQ(hold.actions[0].delayAfterMs, 2000u);
  const host::Script keys = Script_Parse("key RETURN\nkey plus");
  EXPECT_EQ(keys.actions[0].key, VK_RETURN);
  // Each key step gives a down and an up, so the second key's down is action 2.
  EXPECT_EQ(keys.actions[2].key, 0x6Bu);
  const host::Script text = Script_Parse("text 中 a");
  // The space inside the text is typed too, and the three UTF-8 bytes of 中 make one action with
  // its code point.
  ASSERT_EQ(text.actions.size(), 3u);
  EXPECT_EQ(text.actions[0].key, 0x4E2Du);
  EXPECT_EQ(text.actions[1].key, static_cast<uint32_t>(' '));
}

TEST(NavScript, BadLinesAreRefusedWithTheirNumbers) {
  // A number too big for 32 bits is refused like a negative one, and even a wait counts as a step
  // that a splash may not follow.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"tap 1", "line 1: tap wants X Y"},
      {"tap 1 2\ntap x 2", "line 2: tap wants X Y"},
      {"drag 1 2 3", "line 1: drag wants X1 Y1 X2 Y2 and at most a duration"},
      {"stroke 1,2", "line 1: stroke wants two or more points X,Y"},
      {"stroke 1,2 3", "line 1: stroke wants two or more points X,Y"},
      {"drag 1 2 3 4 -5", "line 1: a drag's duration is 0 to 3600000 ms"},
      {"hold 1 2", "line 1: hold wants X Y MS"},
      {"key NOSUCHKEY", "line 1: no key named NOSUCHKEY"},
      {"wait -1", "line 1: wait wants MS, 0 to 3600000"},
      {"wait 99999999999", "line 1: wait wants MS, 0 to 3600000"},
      {"shot ../escape", "line 1: shot wants a plain file name"},
      {"shot a b", "line 1: shot wants a plain file name"},
      {"quit now", "line 1: quit takes nothing"},
      {"splash a/b", "line 1: splash wants a plain file name"},
      {"wait 10\nsplash late", "line 2: splash comes before every other step"},
      {"shot map\nsplash late", "line 2: splash comes before every other step"},
      {"fly 1 2", "line 1: no step named FLY"},
      {"text", "line 1: text wants UTF-8 characters"},
  };
  for (const auto& c : cases) {
    const host::Script s = Script_Parse(c.text);
    EXPECT_EQ(s.error, c.error) << c.text;
    // One bad line empties the whole script: in "tap 1 2\ntap x 2" the good first tap is dropped
    // as well.
    EXPECT_TRUE(s.actions.empty()) << c.text;
  }
}

}  // namespace
