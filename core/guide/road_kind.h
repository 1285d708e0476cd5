// Road kinds: what the navigator says when a maneuver enters or leaves a
// road of a kind (a highway, an elevated road, a tunnel, a roundabout), told
// from the class label of the road's class style and the road's name, and
// the merging of two consecutive kind changes into the one that is said.
//
// Threads: any; pure functions. Texts are in the map code page (GBK): the
// words are looked for at character boundaries only, so the trail byte of
// one character and the lead byte of the next never make a word.
#pragma once

#include <cstdint>

namespace guide {

enum RoadKind : int32_t {
  kRoadOrdinary = 1,  // also exits and roads whose name gives a direction
  kRoadHighway = 2,
  kRoadElevated = 3,  // elevated road, motorway, expressway
  kRoadInterchange = 4,
  kRoadTunnel = 5,
  kRoadFerry = 6,
  kRoadBridge = 7,
  kRoadFast = 8,
  kRoadRoundabout = 9,
  kRoadUTurn = 10,
};

// True when `word` occurs in `text` starting at a character boundary of
// the map code page (a byte from 0x81 leads a two-byte character).
bool Gbk_Contains(const char* text, const char* word);

// The kind of a road from its class label and name; 1 when either is null.
int32_t Guide_ClassifyRoadWords(const char* classLabel, const char* roadName);

// Merges the kinds of two consecutive road changes in place: with the word
// at 4, or equal kinds, both become 1; a roundabout first (9) keeps it and
// drops the second; a second of kind 2-10 keeps it and drops the first; a
// first of kind 2, 3, 8 or 10 keeps it; else both become 1.
void Guide_MergeKinds(const int32_t* word, int32_t* first, int32_t* second);

}  // namespace guide
