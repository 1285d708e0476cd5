// Playing clip lists on the wave-output device.
#include "core/guide/voice_player.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "kit/zeroed.h"
#include "platform/win_base.h"

namespace guide {
namespace {

// Wraps the player's plain playBusy field as an atomic flag, 0 idle and 1 taken. It has no
// destructor that releases, so each way out of Voice_PlayClips after a successful Take has to call
// Release, or later playbacks get 0.
struct PlayWord {
  explicit PlayWord(int32_t* word) : word_(*word) {}
  bool Take() {
    int32_t idle = 0;
    // Acquire here pairs with the release store in Release, so the next playback sees the package,
    // device and format the last one left.
    return word_.compare_exchange_strong(idle, 1, std::memory_order_acquire);
  }
  void Release() { word_.store(0, std::memory_order_release); }
  std::atomic_ref<int32_t> word_;
};

// Allocated with calloc because Voice_Destroy releases the block with free. Stereo 16-bit at
// 22,050 frames a second gives 4-byte blocks and 88,200 bytes a second.
WAVEFORMATEX* BuildFormat(const ClipFormat& f) {
  auto* w = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (!w) return nullptr;
  w->wFormatTag = WAVE_FORMAT_PCM;
  w->nChannels = f.channels;
  w->nSamplesPerSec = f.rate;
  w->nBlockAlign = static_cast<WORD>(f.FrameBytes());
  w->nAvgBytesPerSec = w->nBlockAlign * f.rate;
  w->wBitsPerSample = f.bits;
  w->cbSize = 0;
  return w;
}

}  // namespace

VoicePlayer* Voice_Create(NavContext* nav) {
  auto* p = kit::Zeroed<VoicePlayer>();
  if (p) p->nav = nav;
  return p;
}

// Does not take playBusy, so no playback may be running when it is called.
void Voice_Destroy(VoicePlayer* p) {
  if (!p) return;
  std::free(p->format);
  if (p->package) kit::Pkg_Close(p->package);
  if (p->device) waveOutClose(p->device);
  std::free(p);
}

// One second of sound, 88,200 bytes at 88,200 bytes a second, gives 1000 + 1000 ms, so 2000 / 10 +
// 1 = 201 polls. A zero byte rate counts as 1 to avoid dividing by zero.
DWORD Voice_PollLimit(uint32_t bytes, const WAVEFORMATEX& f) {
  const uint64_t perSecond = f.nAvgBytesPerSec ? f.nAvgBytesPerSec : 1;
  const uint64_t ms = uint64_t{bytes} * 1000 / perSecond + kPlayGraceMs;
  return static_cast<DWORD>(ms / kPlayPollMs + 1);
}

int32_t Voice_WaitPlayed(HWAVEOUT device, WAVEHDR* header, DWORD maxPolls, bool* finished) {
  int32_t polls = 0;
  *finished = false;
  for (;;) {
    // The call refuses with WAVERR_STILLPLAYING while the buffer is queued; any other result, an
    // error included, ends the wait as finished.
    if (waveOutUnprepareHeader(device, header, sizeof *header) != WAVERR_STILLPLAYING) {
      *finished = true;
      return polls;
    }
    // Tested after the unprepare call, so a limit of 0 still makes one attempt without sleeping.
    if (static_cast<DWORD>(polls) >= maxPolls) break;
    Sleep(kPlayPollMs);
    ++polls;
  }
  // The reset makes the device give up the queued buffer, which must happen before the header can
  // be unprepared and the caller frees the samples.
  waveOutReset(device);
  waveOutUnprepareHeader(device, header, sizeof *header);
  return polls;
}

bool Voice_NavFolderCopy(const NavContext* nav, char (&out)[kVoicePathSize]) {
  if (!nav || !nav->settings) return false;
  const char* kept = nav->settings->voiceFolder;
  static_assert(sizeof out == sizeof nav->settings->voiceFolder);
  if (kept[0]) {
    std::memcpy(out, kept, sizeof out);
    out[sizeof out - 1] = 0;
    return true;
  }
  const MapCatalog* c = nav->engine ? nav->engine->catalog : nullptr;
  const DrawState* d = nav->engine ? nav->engine->draw : nullptr;
  return c && d && VoiceFolder_Compose(out, c->installDir, d->skinFolder);
}

const char* Voice_NavFolder(NavContext* nav) {
  char built[kVoicePathSize];
  if (!Voice_NavFolderCopy(nav, built)) return nullptr;
  char* folder = nav->settings->voiceFolder;
  if (!folder[0]) std::memcpy(folder, built, sizeof built);
  return folder;
}

bool Voice_HasOrdinalClips(VoicePlayer* p, const char* folder) {
  // The worker and an announcement asked for on the window thread may probe
  // at once: each comes to the same answer, stored whole.
  std::atomic_ref<int32_t> known(p->ordinalClips);
  // The stored answer serves every later call while it is non-zero, whatever folder that call
  // passes.
  if (known.load() == 0) {
    kit::PkgArchive* probe = nullptr;
    known.store(VoiceClip_Open(&probe, folder, kRoundaboutProbeClip, ClipPlace::Packaged) ? 2 : 1);
    if (probe) kit::Pkg_Close(probe);
  }
  return known.load() == 2;
}

int32_t Voice_PlayClips(VoicePlayer* p, const char* folder, int32_t mode, const char* clips) {
  PlayWord busy(&p->playBusy);
  if (!busy.Take()) return 0;
  char list[kClipListMax + 1] = {};
  // Copies at most 255 characters, so the zero-filled last byte stays as terminator; null clips
  // leave an empty list.
  if (clips) std::strncpy(list, clips, kClipListMax);
  // The first playable clip found sets the format for both the device and later gatherings, so it
  // is built before the device is opened.
  if (!p->format) {
    ClipFormat f{};
    if (!VoiceClip_ProbeFormat(&p->package, folder, &f) || !(p->format = BuildFormat(f))) {
      busy.Release();
      return 0;
    }
  }
  if (!p->device &&
      waveOutOpen(&p->device, WAVE_MAPPER, p->format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    p->device = nullptr;
    busy.Release();
    return 0;
  }
  auto* buffer = static_cast<uint8_t*>(std::malloc(kPlayBufferBytes));
  if (!buffer) {
    busy.Release();
    return 0;
  }
  // Clears the flags the previous playback left in the header before it is prepared again.
  std::memset(&p->header, 0, sizeof p->header);
  p->header.lpData = reinterpret_cast<char*>(buffer);
  p->lastGathering = {};
  if (mode == 1) {
    const ClipFormat f{p->format->nChannels, p->format->nSamplesPerSec, p->format->wBitsPerSample};
    p->lastGathering = VoiceClip_Gather(&p->package, folder, list, f, buffer, kPlayBufferBytes);
    p->header.dwBufferLength = p->lastGathering.bytes;
  }
  bool finished = false;
  p->lastPolls = 0;
  if (waveOutPrepareHeader(p->device, &p->header, sizeof p->header) == MMSYSERR_NOERROR) {
    if (waveOutWrite(p->device, &p->header, sizeof p->header) == MMSYSERR_NOERROR)
      p->lastPolls = Voice_WaitPlayed(p->device, &p->header,
                                      Voice_PollLimit(p->header.dwBufferLength, *p->format),
                                      &finished);
    else
      waveOutUnprepareHeader(p->device, &p->header, sizeof p->header);
  }
  // Freed only after the wait or the failed write has unprepared the header, since the device
  // reads the samples in place.
  std::free(buffer);
  p->header.lpData = nullptr;
  busy.Release();
  return 1;
}

}  // namespace guide
