// Spoken and shown distances: the clip list that says a distance ("5`10`
// Meter`", "Point`5`mile`", "After`300`Meter`") by unit mode, code page and
// voice variant, and the short text the panel shows (" 1.2km").
//
// Threads: the navigation worker and the slots that ask for a distance.
//
// No busy word: each call writes only the caller's field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace guide {

// Voice variants of the drawing record that change how distances are said.
inline constexpr int32_t kVoiceSplitVariant = 86001;   // digit and unit clips
inline constexpr int32_t kVoiceArabicVariant = 98001;  // "After ..." with code page 1256

struct DistanceVoice {
  int32_t unitMode;  // 1 miles and feet
  int32_t codePage;
  int32_t variant;
};

// The clip list for `metres` into `out` (capacity bytes); empty outside the
// spoken ranges.
void Voice_DistancePhrase(const DistanceVoice& voice, int32_t metres, char* out, size_t capacity);
void Voice_DistancePhraseMetric(const DistanceVoice& voice, int32_t metres, char* out,
                                size_t capacity);
void Voice_DistancePhraseImperial(const DistanceVoice& voice, int32_t metres, char* out,
                                  size_t capacity);
void Voice_DistancePhraseAfter(int32_t metres, char* out, size_t capacity);
// " %dkm" above 10 km (rounded), " %d.%dkm" above 1 km (truncated to
// tenths), else " %dm"; a negative distance shows as 0.
void Voice_DistanceText(float metres, char* out, size_t capacity);

}  // namespace guide
