/*
 * Plays PCM buffers through handles whose progress is worked out from the process clock instead of
 * being reported by a device. waveOutWrite hands the samples to the sound sink at once and queues
 * the header with a computed end time. Nothing runs in the background: the prepare, write,
 * unprepare and close calls first run Retire, which marks the headers whose end has come on all
 * open handles. The usual order is open, prepare, write, unprepare until it succeeds, then close.
 * One lock, g_lock, covers the list of open handles, their queues and the flags of queued headers.
 */
#include "platform/win_wave.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/internal/clock.h"
#include "platform/internal/kernel_object.h"
#include "platform/internal/sound_sink.h"
#include "platform/win_sound.h"

namespace platform::wave {
namespace {

constexpr uintptr_t kDeviceId = 0;
// WAVE_MAPPER is an unsigned 32-bit value, so on a 64-bit host it widens with zeros to 0xFFFFFFFF,
// not to all ones.
constexpr uintptr_t kMapperId = WAVE_MAPPER;
constexpr DWORD kCallbackTypeMask = 0x00070000u;

struct Queued {
  // The caller's memory, not a copy: it must stay valid until the header leaves the queue, because
  // Retire and waveOutReset write its flags.
  WAVEHDR* header;
  uint64_t endMs;  // on the process clock
};

// An open handle. Its buffers play back to back: a run starts when one is
// written to an idle handle, and each buffer ends at the run's start plus
// the frames written in the run so far, so rounding never adds up.
struct WaveOut : KernelObject {
  WaveOut() : KernelObject(ObjectKind::WaveOut) {}
  sound::PcmFormat format{};
  uint32_t blockAlign = 0;
  std::deque<Queued> queue;  // in play order
  uint64_t runStartMs = 0;
  uint64_t runFrames = 0;
};

// Guards every handle's queue and the flags of queued headers.
std::mutex g_lock;
std::vector<std::shared_ptr<WaveOut>> g_open;  // guarded by g_lock

HANDLE AsHandle(HWAVEOUT h) { return static_cast<HANDLE>(h); }

std::shared_ptr<WaveOut> Find(HWAVEOUT h) {
  return Lookup<WaveOut>(AsHandle(h), ObjectKind::WaveOut);
}

// Under g_lock: every header whose end has come is done.
void Retire(uint64_t now) {
  for (const auto& w : g_open) {
    // Looking at the front alone is enough: end times do not fall within a run, and a new run
    // starts only on an empty queue.
    while (!w->queue.empty() && w->queue.front().endMs <= now) {
      WAVEHDR* h = w->queue.front().header;
      // Both flags change in one assignment, and the prepared flag survives, so the header can be
      // written again without another prepare.
      h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
      w->queue.pop_front();
    }
  }
}

bool FormatOk(const WAVEFORMATEX& f) {
  const sound::PcmFormat pcm{f.nChannels, f.nSamplesPerSec, f.wBitsPerSample};
  if (f.wFormatTag != WAVE_FORMAT_PCM || !sound::Supported(pcm)) return false;
  const uint32_t align = uint32_t{f.nChannels} * f.wBitsPerSample / 8;
  // For 2 channels of 16 bits at 44100 Hz the block must be 4 bytes and the byte rate 176400.
  return f.nBlockAlign == align && f.nAvgBytesPerSec == align * f.nSamplesPerSec;
}

// The volume calls take a device id in place of a handle; this tells the two apart by value before
// any lookup.
bool IsDevice(HWAVEOUT h) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(h);
  return id == kDeviceId || id == kMapperId;
}

// The handle's record, for a header that may be queued; else the error.
MMRESULT CheckQueueable(HWAVEOUT handle, const WAVEHDR* header, UINT size,
                        std::shared_ptr<WaveOut>* w) {
  *w = Find(handle);
  if (!*w) return MMSYSERR_INVALHANDLE;
  const bool ok =
      header && size >= sizeof(WAVEHDR) && (header->lpData || header->dwBufferLength == 0);
  return ok ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

}  // namespace
}  // namespace platform::wave

namespace wave = platform::wave;

PLATFORM_API MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                                  uintptr_t, uintptr_t, DWORD flags) {
  if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!format) return MMSYSERR_INVALPARAM;
  if ((flags & ~(WAVE_FORMAT_QUERY | wave::kCallbackTypeMask)) != 0) return MMSYSERR_INVALFLAG;
  if ((flags & wave::kCallbackTypeMask) != CALLBACK_NULL) return MMSYSERR_NOTSUPPORTED;
  if (!wave::FormatOk(*format)) return WAVERR_BADFORMAT;
  // A query ends here, before the handle pointer is looked at, which is why that pointer may be
  // null for it.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!handle) return MMSYSERR_INVALPARAM;
  auto w = std::make_shared<wave::WaveOut>();
  w->format = {format->nChannels, format->nSamplesPerSec, format->wBitsPerSample};
  w->blockAlign = format->nBlockAlign;
  {
    // Listed before the handle is handed out, so Retire covers each handle a caller can use.
    std::lock_guard<std::mutex> g(wave::g_lock);
    wave::g_open.push_back(w);
  }
  *handle = static_cast<HWAVEOUT>(platform::RegisterObject(w));
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutClose(HWAVEOUT handle) {
  auto w = wave::Find(handle);
  if (!w) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(wave::g_lock);
    // Without this a handle whose last buffer has already ended would still count as playing.
    wave::Retire(platform::clock::Now());
    if (!w->queue.empty()) return WAVERR_STILLPLAYING;
    wave::g_open.erase(std::find(wave::g_open.begin(), wave::g_open.end(), w));
  }
  platform::UnregisterObject(wave::AsHandle(handle));
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  std::shared_ptr<wave::WaveOut> w;
  if (MMRESULT error = wave::CheckQueueable(handle, header, size, &w)) return error;
  std::lock_guard<std::mutex> g(wave::g_lock);
  wave::Retire(platform::clock::Now());
  // The flags are read as the caller left them, so a new header needs dwFlags cleared first; a
  // stray WHDR_INQUEUE would be refused here.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  std::shared_ptr<wave::WaveOut> w;
  if (MMRESULT error = wave::CheckQueueable(handle, header, size, &w)) return error;
  std::lock_guard<std::mutex> g(wave::g_lock);
  const uint64_t now = platform::clock::Now();
  // Must come before the test for an empty queue: otherwise a buffer written long after the last
  // one ended would join the old run and get an end time in the past.
  wave::Retire(now);
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // Rounds down to whole frames: 10 bytes at 4 bytes a frame give 2 frames, and 8 bytes go to the
  // sink.
  const uint64_t frames = header->dwBufferLength / w->blockAlign;
  if (w->queue.empty()) {
    w->runStartMs = now;
    w->runFrames = 0;
  }
  w->runFrames += frames;
  const uint64_t rate = w->format.rate;
  // Rounded up from the run's total. At 44100 Hz two buffers of 100 frames end 3 ms and 5 ms after
  // the start; rounding each alone would give 3 and 6.
  const uint64_t endMs = w->runStartMs + (w->runFrames * 1000 + rate - 1) / rate;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  w->queue.push_back({header, endMs});
  const size_t bytes = static_cast<size_t>(frames * w->blockAlign);
  // Still under g_lock, so buffers reach the sink in the order they were queued, also across
  // handles.
  const bool played = platform::sound::Append(
      w->format, reinterpret_cast<const uint8_t*>(header->lpData), bytes);
  platform::sound::Record(PLATFORM_SOUND_WAVE, u"", header->dwBufferLength, played);
  // A buffer that ends now (an empty one on an idle handle) is done at once.
  wave::Retire(now);
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  auto w = wave::Find(handle);
  if (!w) return MMSYSERR_INVALHANDLE;
  // Unlike prepare and write, this does not look at lpData, so the data pointer may already be
  // cleared.
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(wave::g_lock);
  wave::Retire(platform::clock::Now());
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutReset(HWAVEOUT handle) {
  auto w = wave::Find(handle);
  if (!w) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(wave::g_lock);
  for (const wave::Queued& q : w->queue)
    q.header->dwFlags = (q.header->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
  // With the queue empty, the next write starts a new run at its own time, and the unplayed rest
  // of this one adds no delay.
  w->queue.clear();
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutGetVolume(HWAVEOUT handleOrDevice, DWORD* volume) {
  if (!wave::IsDevice(handleOrDevice) && !wave::Find(handleOrDevice)) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = platform::sound::Volume();
  return MMSYSERR_NOERROR;
}

PLATFORM_API MMRESULT waveOutSetVolume(HWAVEOUT handleOrDevice, DWORD volume) {
  // A handle is only checked for being valid; the volume set is the sink's single one.
  if (!wave::IsDevice(handleOrDevice) && !wave::Find(handleOrDevice)) return MMSYSERR_INVALHANDLE;
  platform::sound::SetVolume(volume);
  return MMSYSERR_NOERROR;
}
