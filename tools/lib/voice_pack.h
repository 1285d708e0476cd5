// The voice package writer: speaks every clip of the voice table with
// espeak-ng (Debian package espeak-ng) and packs the clips as entries
// "<name>.wav" of a package archive, the navigator's "ROAVEL_SND.PKG".
//
// espeak-ng runs as a program of its own, once a clip, with the text in a
// file of a scratch folder (never on a command line through a shell). Each
// clip's quiet ends are trimmed so that clips said one after another run
// together as a phrase. Every clip of a package has one format (the
// voice's: 16-bit mono at 22,050 Hz for espeak-ng's own voices), since the
// player takes its format from one clip and skips clips unlike it.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/pkg_writer.h"
#include "tools/lib/voice_table.h"
#include "tools/lib/wave_file.h"

namespace tools {

inline constexpr char kVoicePackageName[] = "ROAVEL_SND.PKG";

struct VoicePackOptions {
  VoiceLanguage language = VoiceLanguage::Mandarin;
  bool imperial = false;
  std::string voice;              // an espeak-ng voice; empty: cmn, en-gb or (imperial) en-us
  int wordsPerMinute = 0;         // 0: espeak-ng's own speed
  std::string program = "espeak-ng";
  std::vector<std::string> only;  // the clips to write; empty: the whole table
};

struct VoicePackClip {
  std::string name;
  std::string text;
  double seconds;  // after trimming
};

// The voice espeak-ng speaks with under these options.
std::string VoicePack_Voice(const VoicePackOptions& options);

// Speaks one text; throws std::runtime_error when espeak-ng fails or is missing.
PcmSamples VoicePack_Speak(const VoicePackOptions& options, const std::string& text);

// The package; the clips written are appended to *clips when given. Throws
// std::runtime_error when espeak-ng fails, a clip named in `only` is not in
// the table, or the clips come out in different formats.
PkgWriter VoicePack_Build(const VoicePackOptions& options, std::vector<VoicePackClip>* clips);

}  // namespace tools
