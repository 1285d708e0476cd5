/*
 * Turns the next maneuvers of a route into something to say, either as English or Chinese (GBK)
 * text or as a list of clip keys. For text, a distance is rounded, spelled out in words and joined
 * with turn, road and name phrases from the tables; both languages share one routine that picks
 * the table. The clip keys follow rules of their own and take their distance part from a caller's
 * function. All output is added through Append, which needs a terminated buffer, so the distance,
 * maneuver and clip functions empty theirs first, while the number functions add to what is there.
 */
#include "shell/voice/speech_words.h"

#include <cstdio>
#include <cstring>

namespace {

// Chinese words in GBK.
const char* const kDigitsCn[10] = {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9", "\xC6\xDF", "\xB0\xCB", "\xBE\xC5"};  // 零 to 九
constexpr char kThousandCn[] = "\xC7\xA7";  // 千
constexpr char kHundredCn[] = "\xB0\xD9";  // 百
constexpr char kTenCn[] = "\xCA\xAE";  // 十
constexpr char kMetresCn[] = "\xC3\xD7";  // 米
constexpr char kKilometresCn[] = "\xB9\xAB\xC0\xEF";  // 公里
constexpr char kAheadCn[] = "\xC7\xB0\xB7\xBD";  // 前方
constexpr char kThenCn[] = " \xC8\xBB\xBA\xF3";  //  然后
constexpr char kEnterCn[] = " \xBD\xF8\xC8\xEB ";  //  进入 
constexpr char kSecondExitCn[] = "\xB5\xDA\xB6\xFE\xB8\xF6\xB3\xF6\xBF\xDA";  // 第二个出口
constexpr char kExitOpenCn[] = "\xB5\xDA";  // 第
constexpr char kExitCloseCn[] = "\xB8\xF6\xB3\xF6\xBF\xDA";  // 个出口
constexpr char kNationalCn[] = "\xB9\xFA\xB5\xC0";  // 国道
constexpr char kProvincialCn[] = "\xCA\xA1\xB5\xC0";  // 省道
constexpr char kCountyCn[] = "\xCF\xD8\xB5\xC0";  // 县道
const char* const kTurnsCn[8] = {
    "\xD1\xD8\xC2\xB7\xD6\xB1\xD0\xD0",  // 沿路直行
    "\xD3\xD2\xD7\xAA",  // 右转
    "\xD6\xB1\xD0\xD0",  // 直行
    "\xD7\xF3\xD7\xAA",  // 左转
    "\xB5\xF7\xCD\xB7",  // 调头
    "\xBF\xBF\xD3\xD2\xD0\xD0\xCA\xBB",  // 靠右行驶
    "\xBF\xBF\xD7\xF3\xD0\xD0\xCA\xBB",  // 靠左行驶
    "\xB8\xB4\xD4\xD3\xC2\xB7\xBF\xDA\xBF\xB4\xCD\xBC\xD0\xD0\xCA\xBB",  // 复杂路口看图行驶
};
// Road kinds 2 to 10 on the way up (onto), 2 to 9 on the way down (off).
const char* const kUpCn[11] = {nullptr, nullptr,
    "\xC9\xCF\xB8\xDF\xCB\xD9",  // 上高速
    "\xC9\xCF\xBF\xEC\xCB\xD9\xBC\xDC",  // 上快速架
    "\xC9\xCF\xC1\xA2\xBD\xBB",  // 上立交
    "\xBD\xF8\xCB\xED\xB5\xC0",  // 进隧道
    "\xC9\xCF\xC2\xD6\xB6\xC9",  // 上轮渡
    "\xC9\xCF\xC7\xC5",  // 上桥
    "\xC9\xCF\xBF\xEC\xCB\xD9\xC2\xB7",  // 上快速路
    "\xBD\xF8\xBB\xB7\xB5\xBA",  // 进环岛
    "\xBD\xF8\xC8\xEB\xB5\xF4\xCD\xB7\xB3\xB5\xB5\xC0",  // 进入掉头车道
};
// Indexed by the negated road kind, so -9 reads entry 9. There is no entry 10, and Maneuver looks
// here only for -9 to -2.
const char* const kDownCn[10] = {nullptr, nullptr,
    "\xCF\xC2\xB8\xDF\xCB\xD9",  // 下高速
    "\xCF\xC2\xBF\xEC\xCB\xD9\xBC\xDC",  // 下快速架
    "\xCF\xC2\xC1\xA2\xBD\xBB",  // 下立交
    "\xB3\xF6\xCB\xED\xB5\xC0",  // 出隧道
    "\xCF\xC2\xC2\xD6\xB6\xC9",  // 下轮渡
    "\xCF\xC2\xC7\xC5",  // 下桥
    "\xCF\xC2\xBF\xEC\xCB\xD9\xC2\xB7",  // 下快速路
    "\xB3\xF6\xBB\xB7\xB5\xBA",  // 出环岛
};

// The English words carry their own leading space, so pieces join without a separator. Entry 0 is
// empty, which lets a round number such as 20 end after its tens word.
const char* const kUnitsEn[20] = {"",        " one",     " two",       " three",    " four",
                                  " five",   " six",     " seven",     " eight",    " nine",
                                  " ten",    " eleven",  " twelve",    " thirteen", " fourteen",
                                  " fifteen", " sixteen", " seventeen", " eighteen", " nineteen"};
const char* const kTensEn[10] = {"", "", " twenty", " thirty", " forty", " fifty", " sixty", " seventy", " eighty", " ninety"};
const char* const kTurnsEn[8] = {" go straight", " turn right", " go straight", " turn left",
                                 " make U turn", " keep right", " keep left",  " look the map"};
// The last entry is empty: kind 10 adds nothing in English, while the Chinese table has a phrase
// for it.
const char* const kUpEn[11] = {nullptr,
                               nullptr,
                               " drive to the motorway",
                               " drive to the highway",
                               " drive to the crossroads",
                               " drive to the tunnel",
                               " drive to the ferry",
                               " drive to the bridge",
                               " drive to the highway",
                               " drive into the circle",
                               ""};
const char* const kDownEn[10] = {nullptr,
                                 nullptr,
                                 " drive from the motorway",
                                 " drive from the highway",
                                 " drive from the crossroads",
                                 " drive from the tunnel",
                                 " drive from the ferry",
                                 " drive from the bridge",
                                 " drive from the highway",
                                 " drive from the circle"};
const char* const kExitsEn[10] = {"",        " first",   " second", " third",   " fourth",
                                  " fifth",  " sixth",   " seventh", " eighth", " ninth"};

// Four digits are the most the number functions spell; the limit also keeps value / 1000 a single
// digit, within the word tables.
constexpr int32_t kNumberMax = 9999;
constexpr int32_t kMetresPerKilometre = 1000;
constexpr int32_t kTensUpTo = 150;  // distances to tens up to here, then to hundreds
constexpr int32_t kRoundaboutIn = 9;
constexpr int32_t kRoundaboutOut = -9;
constexpr int32_t kUTurnLane = 10;
constexpr int32_t kTurnStraight = 2;
constexpr int32_t kTurnUTurn = 4;
constexpr int32_t kTurns = 8;
constexpr int32_t kSecondThresholdSlack = 50;

// Appends text, cut to the buffer (at a whole character of the GBK text).
void Append(char* out, int32_t capacity, const char* text) {
  if (!out || capacity <= 0 || !text) return;
  // The bounded length means a buffer without a terminator is left as it is instead of being read
  // past its end.
  size_t have = strnlen(out, static_cast<size_t>(capacity));
  if (have >= static_cast<size_t>(capacity)) return;
  size_t room = static_cast<size_t>(capacity) - 1 - have, n = std::strlen(text);
  if (n > room) {
    n = 0;
    // Whole characters only: a lead byte takes its trail byte with it.
    for (size_t i = 0; i < room;) {
      // With room for 5 bytes and three two-byte characters to add, the loop stops at 4 bytes,
      // since the third character would need bytes 5 and 6.
      const size_t w = static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
      if (i + w > room) break;
      i += w;
      n = i;
    }
  }
  std::memcpy(out + have, text, n);
  out[have + n] = '\0';
}

// A distance in the form it is said: metres rounded (to tens up to 150 m,
// then to hundreds), or whole kilometres; false when nothing is said.
bool Rounded(int32_t metres, int32_t* value, bool* kilometres) {
  if (metres < kSpeechDistanceMin) return false;
  // Tens are cut down and hundreds go to the nearest: 87 gives 80, 150 stays 150, 151 gives 200
  // and 249 gives 200. The 64-bit sum keeps the added 50 from overflowing.
  const int64_t m = metres <= kTensUpTo ? metres / 10 * 10 : (int64_t{metres} + 50) / 100 * 100;
  // From 10,000 m (also a distance that rounds up to it) whole kilometres.
  *kilometres = m >= kSpeechKilometresFrom;
  *value = static_cast<int32_t>(*kilometres ? (metres >= kSpeechKilometresFrom ? metres : m) / kMetresPerKilometre : m);
  // Refuses a distance that was cut down to 0 as well as one of 10,000 km or more, which the
  // number functions could not spell.
  return *value >= 1 && *value <= kNumberMax;
}

// The first entry that fails this test ends the announcement in Maneuver; later entries are not
// looked at.
bool Counts(const ManeuverEntry& m) { return m.valid == 1 && m.routeStep >= 0; }

// A class outside the turn tables becomes -1, which callers must test before using it as an index.
int32_t Turn(const ManeuverEntry& m) { return m.turnClass >= 0 && m.turnClass < kTurns ? m.turnClass : -1; }

// Whether the road's name is worth saying: there, and not the road the car is on.
bool SayName(const SpeechRoute& r, const ManeuverEntry& m, bool said) {
  // Bounded because a name may fill its whole field and leave no terminator.
  const size_t n = strnlen(m.roadName, sizeof m.roadName);
  // The flag allows one name per announcement: when the first maneuver has given its road name,
  // the second gives none.
  if (said || n == 0 || std::strncmp(m.roadName, kSpeechNoName, sizeof m.roadName) == 0) return false;
  return !r.previousRoadName || std::strncmp(r.previousRoadName, m.roadName, sizeof m.roadName) != 0;
}

// A road name read aloud in Chinese: "G318" is 三一八国道, other digits are
// Chinese digits, every other character stays.
void AppendNameCn(const char* name, size_t size, char* out, int32_t capacity) {
  for (size_t i = 0; i < size && name[i];) {
    const char c = name[i];
    const char* kind = c == 'G' ? kNationalCn : c == 'S' ? kProvincialCn : c == 'X' ? kCountyCn : nullptr;
    // The letter counts as a road class only with a digit right behind it; otherwise it is copied
    // like other text. The class word follows the digits, so "S20" becomes 二零省道.
    if (kind && i + 1 < size && name[i + 1] >= '0' && name[i + 1] <= '9') {
      for (++i; i < size && name[i] >= '0' && name[i] <= '9'; ++i) Append(out, capacity, kDigitsCn[name[i] - '0']);
      Append(out, capacity, kind);
      continue;
    }
    if (c >= '0' && c <= '9') {
      Append(out, capacity, kDigitsCn[c - '0']);
      ++i;
      continue;
    }
    // Both bytes of a GBK character move together, so a trail byte that equals the letter G, S or
    // X is not taken for a road class.
    const size_t w = static_cast<unsigned char>(c) >= 0x81 && i + 1 < size && name[i + 1] ? 2 : 1;
    char one[3] = {c, w == 2 ? name[i + 1] : '\0', '\0'};
    Append(out, capacity, one);
    i += w;
  }
}

enum class Language { kEnglish, kChinese };

void Maneuver(const SpeechRoute& r, Language lang, char* out, int32_t capacity) {
  if (capacity <= 0) return;
  out[0] = '\0';
  const bool en = lang == Language::kEnglish;
  const ManeuverEntry* m = r.maneuvers;
  bool nameSaid = false;
  for (int32_t i = 0; i < 2; ++i) {
    const ManeuverEntry& e = m[i];
    if (!Counts(e)) break;
    // The second maneuver only when the first comes soon.
    if (i == 1) {
      // The limit comes from the first maneuver's own distances: if spokenDistances[1] were 200,
      // the second would be added at 250 m but not at 251 m.
      if (m[0].maneuverDistance > m[0].spokenDistances[1] + kSecondThresholdSlack) break;
      Append(out, capacity, en ? " then" : kThenCn);
    }
    const int32_t turn = Turn(e);
    // For this pair the exit entry's turn class is the number of the exit, not a direction. Class
    // 3 gives " then third exit" in English, and 第3个出口 after the joining word in Chinese. The
    // continue leaves out the distance, turn and road name for it.
    if (i == 1 && m[0].roadKind == kRoundaboutIn && e.roadKind == kRoundaboutOut) {
      // The exit of the roundabout the first maneuver enters.
      const int32_t exit = turn;
      char words[64];
      if (en) {
        std::snprintf(words, sizeof words, "%s exit", exit >= 1 && exit <= 9 ? kExitsEn[exit] : "");
      } else if (exit == 2) {
        std::snprintf(words, sizeof words, "%s", kSecondExitCn);
      } else {
        std::snprintf(words, sizeof words, "%s%d%s", kExitOpenCn, exit, kExitCloseCn);
      }
      Append(out, capacity, words);
      continue;
    }
    char distance[kSpeechDistanceSize];
    (en ? Speech_DistanceEn : Speech_DistanceCn)(static_cast<int32_t>(e.maneuverDistance), distance, sizeof distance);
    if (i == 0) Append(out, capacity, en ? " after" : kAheadCn);
    Append(out, capacity, distance);
    // Roundabout entries get no turn words. Class 2 (straight) is said only for road kind 0; with
    // kind 2, for example, the motorway phrase stands alone. A right turn 200 m ahead with kind 0
    // reads " after two hundred meters turn right ".
    if (e.roadKind != kRoundaboutIn && e.roadKind != kRoundaboutOut && turn >= 0 &&
        (turn != kTurnStraight || e.roadKind == 0)) {
      Append(out, capacity, en ? kTurnsEn[turn] : kTurnsCn[turn]);
      Append(out, capacity, " ");
    }
    if (e.roadKind >= 2 && e.roadKind <= kUTurnLane) {
      // On a U-turn lane the turn words above have already said the U-turn, so the lane phrase is
      // left out for that class.
      if (!(e.roadKind == kUTurnLane && turn == kTurnUTurn)) Append(out, capacity, en ? kUpEn[e.roadKind] : kUpCn[e.roadKind]);
    } else if (e.roadKind <= -2 && e.roadKind >= kRoundaboutOut) {
      Append(out, capacity, en ? kDownEn[-e.roadKind] : kDownCn[-e.roadKind]);
    } else if ((e.roadKind >= -1 && e.roadKind <= 1) || (!en && e.roadKind == kRoundaboutOut)) {
      if (SayName(r, e, nameSaid)) {
        nameSaid = true;
        if (en) {
          Append(out, capacity, " ");
          // One byte longer than the field and zeroed, so that a name filling the whole field
          // still ends in a terminator.
          char name[sizeof e.roadName + 1] = {};
          std::memcpy(name, e.roadName, sizeof e.roadName);
          Append(out, capacity, name);
          Append(out, capacity, " ");
        } else {
          Append(out, capacity, kEnterCn);
          AppendNameCn(e.roadName, sizeof e.roadName, out, capacity);
        }
      }
    }
  }
}

}  // namespace

// Adds to the text already in the buffer, which must be terminated; a value outside 1 to 9999 adds
// nothing. For example, 1250 adds " one thousand two hundred fifty".
void Speech_NumberEn(int32_t value, char* out, int32_t capacity) {
  if (value < 1 || value > kNumberMax) return;
  if (value >= 1000) {
    Append(out, capacity, kUnitsEn[value / 1000]);
    Append(out, capacity, " thousand");
  }
  if (value % 1000 >= 100) {
    Append(out, capacity, kUnitsEn[value % 1000 / 100]);
    Append(out, capacity, " hundred");
  }
  const int32_t rest = value % 100;
  // Numbers below 20 have words of their own, so only larger rests are split into tens and units;
  // a rest of 0 adds an empty word.
  if (rest >= 20) {
    Append(out, capacity, kTensEn[rest / 10]);
    Append(out, capacity, kUnitsEn[rest % 10]);
  } else {
    Append(out, capacity, kUnitsEn[rest]);
  }
}

// Adds to a terminated buffer like Speech_NumberEn, but goes digit by digit, each followed by its
// place word: 1050 has the places 1, 0, 5, 0 and gives 一千零五十.
void Speech_NumberCn(int32_t value, char* out, int32_t capacity) {
  if (value < 1 || value > kNumberMax) return;
  const int32_t places[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
  const char* const units[4] = {kThousandCn, kHundredCn, kTenCn, ""};
  bool started = false, skipped = false;
  for (int32_t p = 0; p < 4; ++p) {
    if (places[p] == 0) {
      // Leading zeros do not count, because nothing has been said yet. Zeros at the end set the
      // flag too, but no later digit comes to use it, and two zeros in a row, as in 1005, still
      // give a single 零.
      skipped = started;
      continue;
    }
    // A place passed over between two said ones is said as 零, once.
    if (skipped) Append(out, capacity, kDigitsCn[0]);
    skipped = false;
    started = true;
    Append(out, capacity, kDigitsCn[places[p]]);
    Append(out, capacity, units[p]);
  }
}

void Speech_DistanceEn(int32_t metres, char* out, int32_t capacity) {
  if (!out || capacity <= 0) return;
  out[0] = '\0';
  int32_t value;
  bool km;
  // The buffer stays an empty string when the distance is not said, so callers can append it
  // without a test.
  if (!Rounded(metres, &value, &km)) return;
  Speech_NumberEn(value, out, capacity);
  Append(out, capacity, km ? " kilometres" : " meters");
}

void Speech_DistanceCn(int32_t metres, char* out, int32_t capacity) {
  if (!out || capacity <= 0) return;
  out[0] = '\0';
  int32_t value;
  bool km;
  if (!Rounded(metres, &value, &km)) return;
  Speech_NumberCn(value, out, capacity);
  Append(out, capacity, km ? kKilometresCn : kMetresCn);
}

void Speech_ManeuverEn(const SpeechRoute& route, char* out, int32_t capacity) {
  Maneuver(route, Language::kEnglish, out, capacity);
}

void Speech_ManeuverCn(const SpeechRoute& route, char* out, int32_t capacity) {
  Maneuver(route, Language::kChinese, out, capacity);
}

namespace {

constexpr int32_t kClipPairKind = 9;         // a roundabout entered, its exit next (-9)
constexpr int32_t kClipThenBelow = 50;       // metres: a later maneuver closer than this is joined with "then"
constexpr int32_t kClipFirstReach = 110;     // metres: a first maneuver farther is said alone
constexpr int32_t kClipStraight = 2;

void AppendKey(char* out, int32_t capacity, const char* format, int32_t a, int32_t b = 0) {
  // The longest key has two numbers of at most 11 characters and 5 fixed ones, 27 in all, so 32
  // bytes hold it. Formats with one number ignore the second argument.
  char key[32];
  std::snprintf(key, sizeof key, format, a, b);
  Append(out, capacity, key);
}

}  // namespace

void Speech_ClipKeys(const ManeuverEntry* m, SpeechDistanceKeysFn distanceKeys, void* context, char* out,
                     int32_t capacity) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  if (!m) return;
  // The second entry's validity is not tested here; if it is not valid, the loop ends before the
  // pair makes a difference.
  const bool pair = m[0].roadKind == kClipPairKind && m[1].roadKind == -kClipPairKind;
  // Up to four entries are taken, against two in the spoken text, and the first unusable one ends
  // the list.
  for (int32_t k = 0; k < 4 && m[k].valid == 1 && m[k].routeStep >= 0; ++k) {
    const ManeuverEntry& e = m[k];
    const auto metres = static_cast<int32_t>(e.maneuverDistance);
    if (k > 0) {
      // An exit belongs to its entry however far it is, so a pair lifts the distance limit, for
      // the entries after the exit as well.
      if (metres >= kClipThenBelow && !pair) break;
      Append(out, capacity, "Hou`");
    }
    if (pair && k == 1) {
      // An exit entry of class 3 gives "zw3th9`" in place of distance and turn. Its road key still
      // follows, so the pair reads, after the first distance, "UpRoad9`Hou`zw3th9`DownRoad9`".
      AppendKey(out, capacity, "zw%dth%d`", e.turnClass, kClipPairKind);
    } else {
      // Without a caller's function the keys are made without distances; a null result from it is
      // fine too, as Append ignores null text.
      if (distanceKeys) Append(out, capacity, distanceKeys(context, metres));
      const bool roundabout = e.roadKind == kClipPairKind || e.roadKind == -kClipPairKind;
      if (!roundabout && (e.turnClass != kClipStraight || e.roadKind == 0)) AppendKey(out, capacity, "zw%d`", e.turnClass);
    }
    // The sign of the road kind picks the key's word and its size the number: 3 gives "UpRoad3`"
    // and -3 gives "DownRoad3`".
    if (e.roadKind >= 2) AppendKey(out, capacity, "UpRoad%d`", e.roadKind);
    else if (e.roadKind <= -2) AppendKey(out, capacity, "DownRoad%d`", -e.roadKind);
    else if (e.turnClass == kClipStraight) AppendKey(out, capacity, "zw%d`", kClipStraight);
    // At exactly 110 m the list still goes on. A roundabout entry does too at any distance,
    // because the exit that follows must be named with it.
    if (k == 0 && metres > kClipFirstReach && e.roadKind != kClipPairKind) break;
  }
}
