// Distances said with recorded clips and shown as text.
#include "core/guide/spoken_distance.h"

#include <cmath>
#include <cstdio>

#include "core/guide/clip_list.h"
#include "kit/saturate.h"

namespace guide {
namespace {

constexpr int32_t kArabicCodePage = 1256;
constexpr int32_t kSplitTensCodePage = 952;
// The reciprocal of the 1602.3 metres the prompt tables count as a mile. Change both together, or
// spoken miles and table distances drift apart.
constexpr float kMilesPerMetre = 0.0006241f;  // as the prompts count them
constexpr int32_t kFeetPerMile = 5280;

}  // namespace

void Voice_DistancePhrase(const DistanceVoice& v, int32_t m, char* out, size_t capacity) {
  // Miles come first, so the Arabic phrasing is used only with metric units.
  if (v.unitMode == 1)
    Voice_DistancePhraseImperial(v, m, out, capacity);
  else if (v.codePage == kArabicCodePage && v.variant == kVoiceArabicVariant)
    Voice_DistancePhraseAfter(m, out, capacity);
  else
    Voice_DistancePhraseMetric(v, m, out, capacity);
}

void Voice_DistancePhraseMetric(const DistanceVoice& v, int32_t m, char* out, size_t capacity) {
  ClipList list(out, capacity);
  if (m < 50 || m >= 10000) return;
  // The two splits differ: variant 0 splits hundreds and thousands, but tens only with code page
  // 952. So 250 is said as 2, 100, 5, 10 with both splits, as 2, 100, 50 with the high one alone,
  // and as 200, 50 with neither.
  const bool splitTens = v.variant == kVoiceSplitVariant || v.codePage == kSplitTensCodePage;
  const bool splitHigh = v.variant == kVoiceSplitVariant || v.variant == 0;
  auto tens = [&](int32_t t) { splitTens ? (list.Add("%d", t), list.Add("10")) : list.Add("%d0", t); };
  auto hundreds = [&](int32_t h) {
    splitHigh ? (list.Add("%d", h), list.Add("100")) : list.Add("%d00", h);
  };
  if (m < 100) {
    tens(m / 10);
  } else if (m < 1000) {
    hundreds(m / 100);
    // Digits are cut, not rounded, and a zero ten is left out: 305 is said as 300, and 259 as 250.
    if ((m / 10) % 10 != 0) tens((m / 10) % 10);
  } else {
    // From 1000 on the tens are dropped, so 1250 is said as 1200.
    const int32_t k = m / 1000, h = (m % 1000) / 100;
    splitHigh ? (list.Add("%d", k), list.Add("1000")) : list.Add("%d000", k);
    if (h > 0) hundreds(h);
  }
  list.Add("Meter");
}

void Voice_DistancePhraseImperial(const DistanceVoice& v, int32_t m, char* out, size_t capacity) {
  ClipList list(out, capacity);
  const float miles = static_cast<float>(m) * kMilesPerMetre;
  const int32_t feet = kit::TruncI32(miles * kFeetPerMile);
  if (feet <= 199 || miles > 9.0f) return;
  if (feet < 900) {
    // Rounds to the nearest hundred: 100 m is about 329 feet and is said as 300.
    const int32_t h = (feet + 50) / 100;
    v.variant != 0 ? list.Add("%d00", h) : (list.Add("%d", h), list.Add("100"));
    list.Add("feet");
  } else if (feet <= 1200) {
    list.Add("1");
    list.Add("1000");
    list.Add("feet");
  } else {
    // Half a tenth is added so that the cuts below round to the nearest tenth: 2000 m is 1.248
    // miles, becomes 1.298 and is said as 1 Point 2 mile.
    const float x = miles + 0.05f;
    const int32_t d = static_cast<int32_t>(x);
    const int32_t e = static_cast<int32_t>((x - static_cast<float>(d)) * 10.0f);
    if (d > 0) list.Add("%d", d);
    if (e > 0) {
      list.Add("Point");
      list.Add("%d", e);
    }
    list.Add(d < 2 ? "mile" : "miles");
  }
}

void Voice_DistancePhraseAfter(int32_t m, char* out, size_t capacity) {
  ClipList list(out, capacity);
  if (m < 20 || m / 1000 > 5) return;
  list.Add("After");
  if (m >= 901) {
    // The thousands step up 100 m early, so 1900 is already 2000. Hundreds are said only after a
    // single thousand and from 200 up: 1350 gives 1000 and 300, 1150 just 1000.
    const int32_t k = (m + 100) / 1000;
    list.Add("%d000", k);
    const int32_t h = ((m + 100) % 1000 - 100) / 100;
    if (k == 1 && h > 1) list.Add("%d00", h);
  } else if (m >= 301) {
    list.Add("%d00", (m + 50) / 100);
  } else if (m < 36) {
    list.Add("%d0", m / 10);
  } else {
    // From 36 to 300 the distance goes to a step of 50, moving up 15 m early: 140 gives 100-o and
    // 50, 190 gives 200. The two values below differ by 0 or 50, so the test asks whether the step
    // is a full hundred.
    const int32_t a = (m + 15) / 100;
    const int32_t fifty = (m + 15) / 50 * 50;
    if (std::abs(fifty - a * 100) < 2) {
      list.Add("%d00", a);
    } else {
      list.Add("%d00-o", a);
      list.Add("50");
    }
  }
  list.Add("Meter");
}

void Voice_DistanceText(float metres, char* out, size_t capacity) {
  // Written as a negated comparison so that a NaN also shows as 0.
  if (!(metres > 0)) metres = 0;
  if (metres > 10000)
    std::snprintf(out, capacity, " %dkm", kit::ClampI32(std::lround(metres / 1000)));
  else if (metres > 1000) {
    // Both limits are exclusive: 1000 shows as 1000m and 10000 as 10.0km, while 1290 is cut to
    // 1.2km.
    const int32_t tenths = static_cast<int32_t>(metres / 100);
    std::snprintf(out, capacity, " %d.%dkm", tenths / 10, tenths % 10);
  } else
    std::snprintf(out, capacity, " %dm", static_cast<int32_t>(metres));
}

}  // namespace guide
