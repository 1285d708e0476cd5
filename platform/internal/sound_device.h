// The real sound device behind the sink: SDL2's audio, open only while the
// host asks for it (Platform_OpenSoundDevice).
//
// Threads: any; SDL's audio thread plays what is queued.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::sound {

// Queues samples in the sink's format on the device when it is open; does
// nothing otherwise. Called under the sink's lock, in the stream's order.
void FeedDevice(const int16_t* samples, size_t count);

}  // namespace platform::sound
