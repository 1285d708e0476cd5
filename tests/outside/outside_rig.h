// What the outside libraries' tests share: a library loaded by file name from
// the install folder, as the shell loads it, and espeak-ng's speech of a text
// resampled for the recogniser with sox.
#pragma once

#include <string>

#include "platform/platform.h"

namespace test {

class Library {
 public:
  explicit Library(const WCHAR* name) : module_(LoadLibraryW(name)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ok() const { return module_ != nullptr; }
  template <class F>
  F Get(const char* name) const {
    return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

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
