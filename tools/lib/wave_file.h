// PCM wave files for the voice writers: plain RIFF "WAVE" files read (what a
// speech synthesiser writes) and voice clips written in the layout of the
// navigator's voice packages:
//
//   0    "RIFF", the size of the rest, "WAVE"
//   12   "fmt " chunk of 16 bytes: PCM (1), channels, rate, bytes a second,
//        bytes a frame, bits a sample
//   36   "LIST" chunk of 54 bytes: "INFO" and an "INAM" item of 42 bytes
//        holding the clip's name
//   98   "data" chunk: the samples from byte 106
//   then a "LIST" chunk of 56 bytes after the samples: "INFO" and an "ICMT"
//        item of 44 bytes (what made the clip)
//
// so a clip is a well-formed RIFF file to any reader, and one that takes the
// samples from byte 106 and the file's size less 170 bytes finds them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/lib/byte_writer.h"

namespace tools {

struct PcmSamples {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  std::string data;  // whole frames, little-endian

  uint32_t FrameBytes() const { return uint32_t{channels} * bits / 8; }
  size_t Frames() const { return data.size() / FrameBytes(); }
};

inline constexpr size_t kVoiceClipDataAt = 106;
inline constexpr size_t kVoiceClipOverhead = 170;  // the bytes of a clip besides its samples
inline constexpr size_t kVoiceClipNameMax = 41;    // characters of the name item
inline constexpr size_t kVoiceClipCommentMax = 43;

// The clip file; throws std::invalid_argument for a name longer than
// kVoiceClipNameMax or samples that are not whole frames of PCM with 1-2
// channels of 8 or 16 bits. A longer comment is cut.
std::string VoiceClip_File(const PcmSamples& samples, const std::string& name,
                           const std::string& comment);

// Appends a PCM "fmt " chunk of 16 bytes (any channels and bits, so that
// tests can write formats no reader takes).
void Wave_PutFormatChunk(ByteWriter& w, uint16_t channels, uint32_t rate, uint16_t bits);

// Reads a PCM wave file by its chunks; a data chunk longer than the file
// (written while streaming) holds what the file has. False, with the reason
// in *error, for anything else.
bool Wave_Read(const std::string& file, PcmSamples* samples, std::string* error);

// Cuts the quiet ends of 16-bit mono samples: everything before the first
// and after the last sample louder than `threshold`, keeping `leadFrames`
// before and `tailFrames` after the sound. Silence stays as it is.
void Wave_TrimQuiet(PcmSamples* samples, int threshold, size_t leadFrames, size_t tailFrames);

}  // namespace tools
