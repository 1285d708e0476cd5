/*
 * Lists the clips of a voice package, each with its name, its spoken text and its group, in
 * Mandarin or English. VoiceTable walks the constant word tables and appends numbers, units, the
 * "after" wording, turns, roads, exits and prompts, in that order. Clip names are the same for
 * both languages and both unit systems; only the texts change, and `imperial` alters a single one,
 * the English text of "Meter".
 */
#include "tools/lib/voice_table.h"

#include <array>

namespace tools {
namespace {

// One phrase in both languages, so that the two cannot drift apart in order or number; `say` picks
// the side.
struct Words {
  const char* zh;
  const char* en;
};

// Entry 0 is "one", so a digit d is found at d - 1; zero has no entry.
constexpr std::array<Words, 9> kDigits = {{{"一", "one"},
                                           {"二", "two"},
                                           {"三", "three"},
                                           {"四", "four"},
                                           {"五", "five"},
                                           {"六", "six"},
                                           {"七", "seven"},
                                           {"八", "eight"},
                                           {"九", "nine"}}};
// English tens are words of their own, while Mandarin builds them from the digit and needs no
// table.
constexpr std::array<const char*, 9> kTensEn = {"ten",   "twenty",  "thirty", "forty", "fifty",
                                                "sixty", "seventy", "eighty", "ninety"};
// Used for the exits; Mandarin forms the ordinal by putting 第 before the digit.
constexpr std::array<const char*, 9> kOrdinalsEn = {"first", "second",  "third",  "fourth", "fifth",
                                                    "sixth", "seventh", "eighth", "ninth"};

// Turn classes 0 to 7: 0 follow the road, 1 right, 2 straight on, 3 left,
// 4 turn back, 5 keep right, 6 keep left, 7 keep in the middle.
constexpr std::array<Words, 8> kTurns = {{{"沿路直行", "follow the road"},
                                          {"右转", "turn right"},
                                          {"直行", "go straight on"},
                                          {"左转", "turn left"},
                                          {"调头", "make a U-turn"},
                                          {"靠右行驶", "keep right"},
                                          {"靠左行驶", "keep left"},
                                          {"复杂路口 请看图行驶", "complex junction, follow the map"}}};

// Road kinds 2 to 10, entered and left.
struct RoadWords {
  // `up` is said on entering a road of this kind, `down` on leaving it.
  Words up, down;
};
// The kind is not stored: entry 0 is kind 2 and entry 8 is kind 10, so the order here must hold.
constexpr std::array<RoadWords, 9> kRoads = {{
    {{"上高速", "onto the highway"}, {"下高速", "leave the highway"}},
    {{"上高架", "onto the elevated road"}, {"下高架", "leave the elevated road"}},
    {{"上立交", "onto the interchange"}, {"下立交", "leave the interchange"}},
    {{"进隧道", "into the tunnel"}, {"出隧道", "out of the tunnel"}},
    {{"上轮渡", "onto the ferry"}, {"下轮渡", "leave the ferry"}},
    {{"上桥", "onto the bridge"}, {"下桥", "leave the bridge"}},
    {{"上快速路", "onto the expressway"}, {"下快速路", "leave the expressway"}},
    {{"进环岛", "into the roundabout"}, {"出环岛", "leave the roundabout"}},
    {{"进入掉头车道", "into the U-turn lane"}, {"出掉头车道", "leave the U-turn lane"}},
}};

// A fixed phrase with its full clip name, since these names follow no count that a loop could
// build.
struct Prompt {
  const char* name;
  Words words;
};
constexpr std::array<Prompt, 11> kPrompts = {{
    {"zw000", {"目的地已接近", "you are nearing your destination"}},
    {"zw000_1", {"目的地位于您右侧", "the destination is on your right"}},
    {"zw000_3", {"目的地位于您左侧", "the destination is on your left"}},
    {"zw333", {"请放慢行车速度", "please slow down"}},
    {"zw555", {"进入雷达测速区", "entering a speed camera zone"}},
    {"TS111", {"行车已偏离航向", "you have left the route"}},
    {"zw666", {"已离开雷达测速区", "leaving the speed camera zone"}},
    {"zw777", {"进入违章监控区", "entering a traffic camera zone"}},
    {"zw888", {"已离开违章监控区", "leaving the traffic camera zone"}},
    {"zw999", {"路径导航开始 请小心驾驶", "route guidance starts, please drive carefully"}},
    {"Test", {"语音提示测试", "this is the voice prompt test"}},
}};

}  // namespace

std::vector<VoiceClipText> VoiceTable(VoiceLanguage language, bool imperial) {
  const bool zh = language == VoiceLanguage::Mandarin;
  // Serves the phrases that stand whole in a table; those put together from parts choose the
  // language where they are built.
  auto say = [zh](const Words& w) { return std::string(zh ? w.zh : w.en); };
  std::vector<VoiceClipText> t;
  auto add = [&t](std::string name, std::string text, const char* group) {
    t.push_back({std::move(name), std::move(text), group});
  };

  // Digits, tens, hundreds and thousands: "5", "50", "500", "5000".
  for (int d = 1; d <= 9; ++d) add(std::to_string(d), say(kDigits[d - 1]), "numbers");
  // The name is the digit with "0" after it: 3 gives "30", said 三十 or "thirty". Ten is the bare 十,
  // without 一 before it.
  for (int d = 1; d <= 9; ++d)
    add(std::to_string(d) + "0", zh ? (d == 1 ? "十" : std::string(kDigits[d - 1].zh) + "十")
                                    : kTensEn[d - 1],
        "numbers");
  // One hundred is the bare word, 百 or "hundred"; from two on the digit leads, so "300" says 三百 or
  // "three hundred".
  for (int d = 1; d <= 9; ++d) {
    std::string en = d == 1 ? "hundred" : std::string(kDigits[d - 1].en) + " hundred";
    add(std::to_string(d) + "00", zh ? (d == 1 ? "百" : std::string(kDigits[d - 1].zh) + "百") : en,
        "numbers");
  }
  for (int d = 1; d <= 9; ++d) {
    std::string en = d == 1 ? "thousand" : std::string(kDigits[d - 1].en) + " thousand";
    // Two thousand takes 两, the usual word for two before 千, where the digit table has 二.
    std::string cn = d == 1 ? "千" : d == 2 ? "两千" : std::string(kDigits[d - 1].zh) + "千";
    add(std::to_string(d) + "000", zh ? cn : en, "numbers");
  }
  // The imperial English voice defaults to en-us, and the American spelling goes with it.
  add("Meter", zh ? "米" : imperial ? "meters" : "metres", "units");
  add("feet", zh ? "英尺" : "feet", "units");
  // Mandarin has no plural here, so both names carry one text; both are still written to keep the
  // set of names equal in each language.
  add("mile", zh ? "英里" : "mile", "units");
  add("miles", zh ? "英里" : "miles", "units");
  add("Point", zh ? "点" : "point", "units");

  // The "after" wording: "After", 1 "00-o", 50, "Meter" says 150 metres;
  // "000-o" stands for no hundreds and is silent.
  add("After", zh ? "经过" : "after", "after");
  // An empty text marks a silent clip: VoicePack_Build speaks nothing for it but still writes an
  // entry, with 0.05 seconds of silence.
  add("000-o", "", "after");
  // Unlike "100", this form says the one, 一百 or "one hundred and", and in English leads on to the
  // number after it. Only 100 and 200 have it.
  for (int d = 1; d <= 2; ++d)
    add(std::to_string(d) + "00-o",
        zh ? std::string(d == 1 ? "一" : kDigits[d - 1].zh) + "百"
           : std::string(kDigits[d - 1].en) + " hundred and",
        "after");

  // The turn class is the index itself, with no shift: class 3 becomes "zw3", turn left.
  for (int c = 0; c < static_cast<int>(kTurns.size()); ++c)
    add("zw" + std::to_string(c), say(kTurns[c]), "turns");
  add("Hou", zh ? "然后" : "then", "turns");
  // The bounds 2 and 10 match the nine entries of kRoads; a new road kind needs both loops widened
  // with the table.
  for (int k = 2; k <= 10; ++k) add("UpRoad" + std::to_string(k), say(kRoads[k - 2].up), "roads");
  for (int k = 2; k <= 10; ++k)
    add("DownRoad" + std::to_string(k), say(kRoads[k - 2].down), "roads");
  // "zw3th9" says 第三个出口 or "take the third exit"; the "th9" ending keeps these names apart from
  // the turns "zw1" to "zw7".
  for (int n = 1; n <= 9; ++n)
    add("zw" + std::to_string(n) + "th9",
        zh ? "第" + std::string(kDigits[n - 1].zh) + "个出口"
           : "take the " + std::string(kOrdinalsEn[n - 1]) + " exit",
        "exits");
  for (const Prompt& p : kPrompts) add(p.name, say(p.words), "prompts");
  return t;
}

}  // namespace tools
