// espeak-ng's speech of a text as the speech library hears it in place of a
// microphone: a 16 kHz mono wave file.
#pragma once

#include <string>

namespace test {

// espeak-ng (en-us) says `text` into a 16 kHz mono wave file at `path`
// (sox resamples espeak-ng's 22,050 Hz); false when either program fails.
bool SpeakForRecogniser(const std::string& text, const std::string& path);
// The same in an espeak-ng voice ("en-us", "en") at a speed in words a
// minute (espeak-ng's own is 175).
bool SpeakForRecogniser(const std::string& text, const std::string& path, const std::string& voice,
                        int wordsPerMinute);

}  // namespace test
