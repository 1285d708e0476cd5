// Road kinds from class labels and names.
#include "core/guide/road_kind.h"

#include <cstring>

namespace guide {
namespace {

// The words, GBK-encoded.
constexpr char kHighway[] = "\xB8\xDF\xCB\xD9";            // gaosu
constexpr char kDirection[] = "\xB7\xBD\xCF\xF2";          // fangxiang
constexpr char kExit[] = "\xB3\xF6\xBF\xDA";               // chukou
constexpr char kElevated[] = "\xB8\xDF\xBC\xDC";           // gaojia
constexpr char kInterchange[] = "\xC1\xA2\xBD\xBB";        // lijiao
constexpr char kTunnel[] = "\xCB\xED\xB5\xC0";             // suidao
constexpr char kFerry[] = "\xB6\xC9";                      // du
constexpr char kBridge[] = "\xC7\xC5";                     // qiao
constexpr char kFast[] = "\xBF\xEC\xCB\xD9";               // kuaisu
// Holds the bytes of kFast followed by those of kExit, so it can only match in a label that
// already contains kFast.
constexpr char kFastExit[] = "\xBF\xEC\xCB\xD9\xB3\xF6\xBF\xDA";
constexpr char kFastRoadExit[] = "\xBF\xEC\xCB\xD9\xC2\xB7\xB3\xF6\xBF\xDA";
constexpr char kFastInOut[] = "\xBF\xEC\xCB\xD9\xB3\xF6\xC8\xEB";
constexpr char kFastRoadInOut[] = "\xBF\xEC\xCB\xD9\xC2\xB7\xB3\xF6\xC8\xEB";
constexpr char kRoundabout[] = "\xBB\xB7\xB5\xBA";         // huandao
constexpr char kUTurn[] = "\xB5\xF7\xCD\xB7";              // diaotou

bool Any(const char* text, const char* a, const char* b) {
  return Gbk_Contains(text, a) || Gbk_Contains(text, b);
}

}  // namespace

// Compares the word at each character start and steps over whole characters. In the bytes B8 DF CB
// D9 only offsets 0 and 2 are tried, so DF CB is not found.
bool Gbk_Contains(const char* text, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = text; *p;) {
    if (std::strncmp(p, word, n) == 0) return true;
    // The p[1] test keeps a lone lead byte at the end of the text from carrying the step past the
    // terminator.
    const bool lead = static_cast<unsigned char>(*p) >= 0x81 && p[1] != 0;
    p += lead ? 2 : 1;
  }
  // Reached with an empty word only when the text is empty too, since in any other text an empty
  // word matches at the first byte.
  return n == 0;
}

// The first matching test wins, so the order of the tests is part of the result: a label with both
// the highway and the bridge word is a highway.
int32_t Guide_ClassifyRoadWords(const char* label, const char* name) {
  if (!label || !name) return kRoadOrdinary;
  if (Any(label, kHighway, "HIGHWAY")) {
    if (Gbk_Contains(name, kDirection)) return kRoadOrdinary;
    if (Any(label, kExit, "EXIT") || Any(name, kExit, "EXIT")) return kRoadOrdinary;
    return kRoadHighway;
  }
  // Unlike for a highway, the exit word is looked for in the name alone here.
  if (Any(label, kElevated, "MOTORWAY") || Gbk_Contains(label, "EXPRESSWAY"))
    return Any(name, kExit, "EXIT") ? kRoadOrdinary : kRoadElevated;
  if (Any(label, kInterchange, "CROSSROAD")) return kRoadInterchange;
  if (Any(label, kTunnel, "TUNNEL")) return kRoadTunnel;
  if (Any(label, kFerry, "FERRY")) return kRoadFerry;
  if (Any(label, kBridge, "BRIDGE")) return kRoadBridge;
  if (Any(label, kFast, "FASTWAY")) {
    // Tested before the exit labels, so a direction in the name keeps the road fast even when its
    // label is an exit's. For a highway the same word makes the road ordinary.
    if (Gbk_Contains(name, kDirection)) return kRoadFast;
    if (Any(label, kFastExit, kFastRoadExit) || Gbk_Contains(label, "FASTWAYEXIT"))
      return kRoadOrdinary;
    // An in-and-out label does not say which of the two it is, so the name must also hold the exit
    // word before the road counts as ordinary.
    if ((Any(label, kFastInOut, kFastRoadInOut) || Gbk_Contains(label, "FASTWAY_I_O")) &&
        Any(name, kExit, "EXIT"))
      return kRoadOrdinary;
    return kRoadFast;
  }
  if (Any(label, kRoundabout, "CIRCLE")) return kRoadRoundabout;
  if (Any(label, kUTurn, "UTURN")) return kRoadUTurn;
  return kRoadOrdinary;
}

// At most one of the two kinds stays above 1, and the order of the tests decides which: 9 then 5
// gives 9 and 1, 2 then 5 gives 1 and 5, 2 then 1 keeps 2, and 5 then 1 gives 1 and 1.
void Guide_MergeKinds(const int32_t* word, int32_t* a, int32_t* b) {
  if (*word == 4 || *a == *b) {
    *a = *b = kRoadOrdinary;
  } else if (*a == kRoadRoundabout) {
    *b = kRoadOrdinary;
  } else if (*b >= 2 && *b <= 10) {
    *a = kRoadOrdinary;
  } else if (*a == kRoadHighway || *a == kRoadElevated || *a == kRoadFast || *a == kRoadUTurn) {
    *b = kRoadOrdinary;
  } else {
    *a = *b = kRoadOrdinary;
  }
}

}  // namespace guide
