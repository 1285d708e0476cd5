#include "platform/internal/sound_device.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/internal/sdl_library.h"
#include "platform/internal/sound_sink.h"
#include "platform/win_sound.h"

namespace platform::sound {
namespace {

constexpr uint16_t kDeviceBufferFrames = 512;  // about 23 ms a buffer at the sink's rate
constexpr uint64_t kDrainSlackMs = 2000;       // beyond the length of what is queued

std::mutex g_lock;
SDL_AudioDeviceID g_device = 0;  // 0 while closed; guarded by g_lock
const sdl::Library* g_sdl = nullptr;  // bound by the first open; guarded by g_lock

}  // namespace

void FeedDevice(const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_device || count == 0) return;
  if (g_sdl->QueueAudio(g_device, samples, static_cast<Uint32>(count * sizeof(int16_t))) != 0)
    std::fprintf(stderr, "sound device: %s\n", g_sdl->GetError());
}

}  // namespace platform::sound

using platform::sound::g_device;
using platform::sound::g_lock;
using platform::sound::g_sdl;

PLATFORM_API BOOL Platform_OpenSoundDevice(const char* device) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_device) return TRUE;
  const char* why = nullptr;
  if (!g_sdl && !(g_sdl = platform::sdl::Load(&why))) {
    std::fprintf(stderr, "sound device: %s\n", why);
    return FALSE;
  }
  const platform::sdl::Library& sdl = *g_sdl;
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sound device: %s\n", sdl.GetError());
    return FALSE;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(platform::sound::kSinkRate);
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = platform::sound::kDeviceBufferFrames;
  // No changes allowed: SDL converts to what the device plays itself.
  SDL_AudioDeviceID id = sdl.OpenAudioDevice(device, 0, &want, nullptr, 0);
  if (id == 0) {
    std::fprintf(stderr, "sound device: %s\n", sdl.GetError());
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return FALSE;
  }
  sdl.PauseAudioDevice(id, 0);
  g_device = id;
  return TRUE;
}

PLATFORM_API BOOL Platform_SoundDeviceIsOpen(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_device ? TRUE : FALSE;
}

PLATFORM_API BOOL Platform_CloseSoundDevice(void) {
  SDL_AudioDeviceID id;
  const platform::sdl::Library* sdl;
  {
    std::lock_guard<std::mutex> g(g_lock);
    id = g_device;
    sdl = g_sdl;
    g_device = 0;  // nothing more is queued from here on
  }
  if (!id) return FALSE;
  // The device plays in real time whichever clock the process runs on.
  using Clock = std::chrono::steady_clock;
  const uint64_t queuedMs = uint64_t{sdl->GetQueuedAudioSize(id)} * 1000 /
                            (platform::sound::kSinkRate * sizeof(int16_t));
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(queuedMs + platform::sound::kDrainSlackMs);
  bool drained;
  while (!(drained = sdl->GetQueuedAudioSize(id) == 0) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sdl->CloseAudioDevice(id);
  sdl->QuitSubSystem(SDL_INIT_AUDIO);
  return drained ? TRUE : FALSE;
}
