// The sound sink inside the platform library: the record of what was played
// and the stream of samples it played, in the sink's format. Every sound
// call (PlaySoundW, MessageBeep, wave output) plays through it.
//
// Threads: any; one lock inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace platform::sound {

inline constexpr uint32_t kSinkRate = 22050;  // samples a second, mono, 16 bits

// PCM as a source delivers it.
struct PcmFormat {
  uint16_t channels;  // 1 or 2
  uint32_t rate;      // samples a second, 1 to 192,000
  uint16_t bits;      // 8 (unsigned) or 16 (signed)
};

bool Supported(const PcmFormat& format);
// Appends `bytes` of whole sample frames, converted to the sink's format
// (channels scaled by the volume and mixed, nearest-sample rate conversion);
// a last partial frame is dropped. False, and nothing is added, for a format
// the sink does not take. What is appended also goes to the sound device
// when the host opened it.
bool Append(const PcmFormat& format, const uint8_t* data, size_t bytes);
// Appends a beep.
void AppendBeep();
// The device volume that scales everything appended from then on: the left
// channel's in the low word, the right's in the high (0xFFFF full).
void SetVolume(DWORD volume);
DWORD Volume();
// Records a call (see Platform_GetSound).
void Record(int kind, const std::u16string& name, DWORD flags, bool played);

}  // namespace platform::sound
