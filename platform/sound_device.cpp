#include "platform/internal/sound_device.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/internal/sound_sink.h"
#include "platform/win_sound.h"

namespace platform::sound {
namespace {

constexpr uint16_t kDeviceBufferFrames = 512;  // about 23 ms a buffer at the sink's rate
constexpr uint64_t kDrainSlackMs = 2000;       // beyond the length of what is queued

std::mutex g_lock;
SDL_AudioDeviceID g_device = 0;  // 0 while closed; guarded by g_lock

}  // namespace

void FeedDevice(const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_device || count == 0) return;
  if (SDL_QueueAudio(g_device, samples, static_cast<Uint32>(count * sizeof(int16_t))) != 0)
    std::fprintf(stderr, "sound device: %s\n", SDL_GetError());
}

}  // namespace platform::sound

using platform::sound::g_device;
using platform::sound::g_lock;

PLATFORM_API BOOL Platform_OpenSoundDevice(const char* device) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_device) return TRUE;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sound device: %s\n", SDL_GetError());
    return FALSE;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(platform::sound::kSinkRate);
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = platform::sound::kDeviceBufferFrames;
  // No changes allowed: SDL converts to what the device plays itself.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(device, 0, &want, nullptr, 0);
  if (id == 0) {
    std::fprintf(stderr, "sound device: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return FALSE;
  }
  SDL_PauseAudioDevice(id, 0);
  g_device = id;
  return TRUE;
}

PLATFORM_API BOOL Platform_SoundDeviceIsOpen(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_device ? TRUE : FALSE;
}

PLATFORM_API BOOL Platform_CloseSoundDevice(void) {
  SDL_AudioDeviceID id;
  {
    std::lock_guard<std::mutex> g(g_lock);
    id = g_device;
    g_device = 0;  // nothing more is queued from here on
  }
  if (!id) return FALSE;
  // The device plays in real time whichever clock the process runs on.
  using Clock = std::chrono::steady_clock;
  const uint64_t queuedMs = uint64_t{SDL_GetQueuedAudioSize(id)} * 1000 /
                            (platform::sound::kSinkRate * sizeof(int16_t));
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(queuedMs + platform::sound::kDrainSlackMs);
  bool drained;
  while (!(drained = SDL_GetQueuedAudioSize(id) == 0) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return drained ? TRUE : FALSE;
}
