// Voice clips: the recorded words and phrases the navigator speaks, one
// RIFF "WAVE" file each, kept as entries of the voice package
// "ROAVEL_SND.PKG" in the voice folder or as loose files beside it, and the
// gathering of a clip list's samples into one playback buffer.
//
// A clip is read by its chunks, never at fixed offsets: the "fmt " chunk must
// be PCM with 1 or 2 channels of 8 or 16 bits, the samples are the "data"
// chunk's, cut to whole frames and to what the clip really holds. Paths are
// composed into the fixed 128-byte fields of the voice settings, whole or not
// at all; a clip name never leads out of the voice folder or the package
// entry (no separators, "..", or commas, which split package paths).
//
// Threads: the thread that plays (the shell's voice thread). There is no
// busy word here: the voice player's playBusy word keeps two playbacks from
// sharing the package handle and the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/pkg.h"

namespace guide {

inline constexpr int kVoicePathSize = 128;      // the voice folder and every clip path
inline constexpr int kClipListMax = 255;        // characters of a clip list that are read
inline constexpr char kClipSeparator = '`';     // follows every name of a clip list
inline constexpr char kVoicePackage[] = "ROAVEL_SND.PKG";

// Where a clip is looked for: the package entry "<folder>ROAVEL_SND.PKG,<name>.wav"
// or the loose file "<folder><name>.wav".
enum class ClipPlace { Packaged, Loose };

struct ClipFormat {
  uint16_t channels;  // 1 or 2
  uint32_t rate;      // frames a second
  uint16_t bits;      // 8 or 16
  bool operator==(const ClipFormat&) const = default;
  uint32_t FrameBytes() const { return uint32_t{channels} * bits / 8; }
};

// Where a clip's samples lie within its entry.
struct ClipInfo {
  ClipFormat format;
  uint32_t dataAt;     // from the entry's start
  uint32_t dataBytes;  // whole frames, all within the entry
};

enum class ClipStatus {
  Ok,
  NotWave,      // no "RIFF" ... "WAVE" header
  NotPcm,       // the format chunk is missing, short, or not PCM
  Unsupported,  // PCM, but not 1-2 channels of 8 or 16 bits at 1 to 192,000 Hz
  NoData,       // no "data" chunk after the format chunk
};

// The voice folder: the install folder followed by the skin and voice
// folder name. False, with `out` emptied, when it would not fit in 127
// characters or holds a comma or a ".." folder.
bool VoiceFolder_Compose(char (&out)[kVoicePathSize], const char* installFolder,
                         const char* voiceFolderName);

// The path of a clip. False, with `out` emptied, for an empty name, a name
// with a separator, "..", a comma or a backquote, a folder with a comma or a
// ".." folder, or a path that would not fit in 127 characters.
bool VoiceClip_Path(char (&out)[kVoicePathSize], const char* folder, const char* name,
                    ClipPlace place);

// Opens the clip through `*archive` (a package handle reused from clip to
// clip; it may come back null after a loose clip that is missing). True when
// the clip's entry is found; its place is then the current entry.
bool VoiceClip_Open(kit::PkgArchive** archive, const char* folder, const char* name,
                    ClipPlace place);

// Parses the current entry of `archive` as a clip.
ClipStatus VoiceClip_Parse(kit::PkgArchive* archive, ClipInfo* info);

// The format of the first clip found of: packaged "zw000", packaged "Test",
// loose "zw000", loose "Test" (one that is found but not a playable clip
// counts as not found). False when none is.
bool VoiceClip_ProbeFormat(kit::PkgArchive** archive, const char* folder, ClipFormat* format);

// What gathering a clip list did.
struct ClipGathering {
  uint32_t bytes = 0;    // samples in the buffer
  int32_t gathered = 0;  // clips whose samples are in the buffer
  int32_t missing = 0;   // names found neither packaged nor loose
  int32_t refused = 0;   // names that make no clip path (see VoiceClip_Path)
  int32_t broken = 0;    // found, but not a playable clip
  int32_t unlike = 0;    // playable, but in another format than `format`
  int32_t tooLong = 0;   // would not fit in what is left of the buffer
};

// Fills `buffer` with the samples of the clips a clip list names (at most
// its first kClipListMax characters), in order: each name is looked for
// packaged, then loose; clips in a format other than `format` and clips that
// do not fit in what is left of `capacity` bytes are skipped whole.
ClipGathering VoiceClip_Gather(kit::PkgArchive** archive, const char* folder, const char* list,
                               const ClipFormat& format, uint8_t* buffer, uint32_t capacity);

}  // namespace guide
