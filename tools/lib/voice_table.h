// The clips of a voice package and what each one says: every name the
// navigator's prompts are built from (numbers, units, turns, road changes,
// roundabout exits, the fixed prompts), worded in Mandarin or English.
//
// Numbers serve both ways of counting the prompts use: split counting says
// a digit and a unit clip (5, 10), combined counting one clip (50). So 10,
// 100 and 1000 are units in split counting and numbers in combined counting;
// the Mandarin wording serves both ("十", "百", "千"), the English one says
// "ten", "hundred", "thousand": the navigator's usual counting says the
// hundreds and thousands split ("3 100 70 metres", "1 1000 feet") in metric
// and imperial distances alike.
#pragma once

#include <string>
#include <vector>

namespace tools {

enum class VoiceLanguage { Mandarin, English };

struct VoiceClipText {
  std::string name;  // the clip's name in clip lists; its entry is "<name>.wav"
  std::string text;  // what is spoken, UTF-8; empty for a short silence
  std::string group; // numbers, units, after, turns, roads, exits, prompts
};

// Every clip, in a fixed order.
std::vector<VoiceClipText> VoiceTable(VoiceLanguage language, bool imperial);

}  // namespace tools
