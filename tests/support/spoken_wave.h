// espeak-ng's speech of a text as the speech library hears it in place of a
// microphone: a 16 kHz mono wave file.
#pragma once

#include <string>

namespace test {

// How sox brings the resampled speech back to 16 bits: with its dither,
// seeded the same on every run (left to itself sox seeds it from the clock,
// and no two runs heard the same wave), or without, so that espeak-ng's
// pauses stay runs of exact zeros, the digital silence of a muted input.
enum class Quiet { kDithered, kDigitalSilence };

// espeak-ng (en-us) says `text` into a 16 kHz mono wave file at `path`
// (sox resamples espeak-ng's 22,050 Hz); false when either program fails.
bool SpeakForRecogniser(const std::string& text, const std::string& path);
// The same in an espeak-ng voice ("en-us", "en") at a speed in words a
// minute (espeak-ng's own is 175).
bool SpeakForRecogniser(const std::string& text, const std::string& path, const std::string& voice,
                        int wordsPerMinute, Quiet quiet = Quiet::kDithered);

}  // namespace test
