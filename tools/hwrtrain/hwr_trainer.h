// The handwriting dictionary's trainer: learns from strokes of real
// characters everything the recognizer reads (programs/ime/hwr.h): the
// projection of the 1,024 directional counts to 128 values (linear
// discriminant analysis over the samples' classes, Eigen), its coefficient
// codes and product table, the 64 quantisers and nibble decoders (sixteen
// levels of equal share per value), the penalties, 320 coarse classes
// (k-means over the first 16 values of the characters' templates) with
// their prototypes, and every character's 64-byte code (its template).
//
// Where characters go: the digits at 9777 (the class flag 0x01), the Latin
// capitals at 9595 and small letters at 9621 (flag 0x20), every other
// character (at most 9,499) in the coarse classes of flag 0x02.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/hwr_strokes.h"

namespace tools {

struct HwrSample {
  char16_t character;
  std::vector<int16_t> points;  // pad points as Hwr_PadPoints makes them
};

struct HwrTrainReport {
  int characters = 0;  // placed in the dictionary
  int samples = 0;     // whose features counted
  int classes = 0;     // coarse classes used
  int dropped = 0;     // characters beyond the room of the coarse classes
};

// Each model drawn clean and `distorted` times distorted, from a generator
// of the given seed, on the demo's pad.
std::vector<HwrSample> Hwr_TrainingSamples(const std::vector<HwrModel>& models, int distorted, uint32_t seed);

// The dictionary file's bytes (hwr::kDicMinSize of them).
std::string Hwr_TrainDictionary(const std::vector<HwrSample>& samples, HwrTrainReport* report);

}  // namespace tools
