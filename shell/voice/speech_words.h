// The navigator's own wording for text-to-speech: distances, numbers and the
// sentence of the next maneuvers, in English and in Chinese (GBK text, the
// map's code page 936). Each function writes into the caller's buffer, so
// threads that word prompts at the same time never share one.
//
// Numbers are worded as a listener expects them: English has its teens
// ("twelve"), Chinese says 零 for a skipped place (1,050 is 一千零五十),
// and a distance that rounds up to 10,000 m is said in kilometres.
//
// Threads: any (no state of its own).
#pragma once

#include <cstdint>

#include "core/base_api.h"

// Room for the longest wording of a distance, and of a maneuver sentence.
inline constexpr int32_t kSpeechDistanceSize = 96;
inline constexpr int32_t kSpeechSentenceSize = 512;
// Below this nothing is said of a distance.
inline constexpr int32_t kSpeechDistanceMin = 50;
inline constexpr int32_t kSpeechKilometresFrom = 10000;
inline constexpr char kSpeechNoName[] = "no name RD";

// Appends the words of 1 to 9,999 (" one thousand two hundred thirty
// four"; 0 and numbers out of range append nothing).
void Speech_NumberEn(int32_t value, char* out, int32_t capacity);
// Appends the Chinese reading (一千零五十); 0 and out of range append nothing.
void Speech_NumberCn(int32_t value, char* out, int32_t capacity);
// The wording of a distance in metres (empty below 50 m and from 10,000 km).
void Speech_DistanceEn(int32_t metres, char* out, int32_t capacity);
void Speech_DistanceCn(int32_t metres, char* out, int32_t capacity);

// What the sentence of the maneuvers needs besides the four records: the
// name of the road the car is on (the step before the current one), null
// when there is none.
struct SpeechRoute {
  const ManeuverEntry* maneuvers;  // four
  const char* previousRoadName;
};
// The sentence of the next one or two maneuvers.
void Speech_ManeuverEn(const SpeechRoute& route, char* out, int32_t capacity);
void Speech_ManeuverCn(const SpeechRoute& route, char* out, int32_t capacity);

// The clip keys of the next maneuvers for a voice the navigator words
// itself (the Farsi one, code page 1256 with variant 98001): each
// maneuver's spoken distance (the core's keys for whole metres), its turn
// key "zw<turn>`" and its road key ("UpRoad<kind>`", "DownRoad<kind>`"),
// the next ones joined with "Hou`" while closer than 50 m (a roundabout and
// its exit always, the exit said "zw<exit>th9`"); a first maneuver beyond
// 110 m is said alone.
typedef const char* (*SpeechDistanceKeysFn)(void* context, int32_t metres);
void Speech_ClipKeys(const ManeuverEntry* maneuvers, SpeechDistanceKeysFn distanceKeys, void* context, char* out,
                     int32_t capacity);
