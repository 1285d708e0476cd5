/*
 * Converts PCM sound of several formats into one mono stream of 16-bit samples at a fixed rate,
 * keeps that stream and a log of sound calls in memory, and passes the samples on to the sound
 * device. Sounds and beeps are scaled by the current volume as they are converted, then go through
 * one function that stores and queues them under the sink's lock. The exported functions read,
 * clear or switch off what is kept, or write the stream out as a WAV file.
 */
#include "platform/internal/sound_sink.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/internal/sound_device.h"
#include "platform/win_sound.h"

namespace platform::sound {
namespace {

constexpr uint32_t kMaxRate = 192000;
constexpr double kBeepHz = 880.0;
constexpr uint32_t kBeepMs = 150;
constexpr double kBeepAmplitude = 8000.0;
constexpr int64_t kFullGain = 0xFFFF;

struct Call {
  int kind;
  std::u16string name;
  DWORD flags;
  bool played;
};

struct Sink {
  std::mutex lock;
  bool keep = true;  // the calls and the stream are kept (Platform_KeepSoundRecords)
  std::vector<Call> calls;
  std::vector<int16_t> samples;
  // Left gain in the low word, right in the high word, both full at the start. Atomic, so it is
  // read and set without the lock.
  std::atomic<DWORD> volume{0xFFFFFFFFu};
};

Sink& TheSink() {
  // Allocated once and never deleted, so threads still running while the process exits can use it.
  static Sink* sink = new Sink;
  return *sink;
}

// Brings a sample to the signed 16-bit range: 8-bit samples are unsigned around 128, so 128 gives
// 0, 0 gives -32768 and 255 gives 32512. 16-bit ones are read bytewise as little-endian, so
// `frame` needs no alignment.
int Sample(const PcmFormat& f, const uint8_t* frame, int channel) {
  if (f.bits == 8) return (static_cast<int>(frame[channel]) - 128) * 256;
  const uint8_t* p = frame + 2 * channel;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int64_t LeftGain(DWORD volume) { return volume & 0xFFFF; }
int64_t RightGain(DWORD volume) { return volume >> 16; }

// Adds converted samples to the stream and hands them to the device, under
// the sink's lock so that the device hears them in the stream's order.
void Add(Sink& s, const std::vector<int16_t>& converted) {
  std::lock_guard<std::mutex> g(s.lock);
  // With keeping off, only the record is skipped; the device is still fed.
  if (s.keep) s.samples.insert(s.samples.end(), converted.begin(), converted.end());
  FeedDevice(converted.data(), converted.size());
}

}  // namespace

// Append relies on these limits: a rate of at least 1 keeps its division valid, and Sample knows
// only these two widths.
bool Supported(const PcmFormat& f) {
  return (f.channels == 1 || f.channels == 2) && f.rate >= 1 && f.rate <= kMaxRate &&
         (f.bits == 8 || f.bits == 16);
}

bool Append(const PcmFormat& f, const uint8_t* data, size_t bytes) {
  if (!Supported(f) || (bytes && !data)) return false;
  const size_t frameBytes = static_cast<size_t>(f.channels) * (f.bits / 8);
  // An incomplete frame at the end is dropped.
  const uint64_t frames = bytes / frameBytes;
  const uint64_t out = frames * kSinkRate / f.rate;
  Sink& s = TheSink();
  // A mono frame sounds on both speakers; the two sides are mixed into one.
  const DWORD volume = s.volume.load();
  const int64_t left = LeftGain(volume), right = RightGain(volume);
  std::vector<int16_t> converted;
  converted.reserve(static_cast<size_t>(out));
  for (uint64_t i = 0; i < out; ++i) {
    // Takes the nearest earlier source frame, without interpolation: at twice the sink's rate
    // every other frame is skipped, at half of it each is used twice. As `out` is rounded down,
    // the index stays below `frames`.
    const uint8_t* frame = data + static_cast<size_t>(i * f.rate / kSinkRate) * frameBytes;
    const int64_t l = Sample(f, frame, 0);
    const int64_t r = f.channels == 2 ? Sample(f, frame, 1) : l;
    // At full volume a mono sample of 1000 stays 1000; with one side at 0 it becomes 500. The
    // division by both full gains keeps the sum within 16 bits.
    converted.push_back(static_cast<int16_t>((l * left + r * right) / (2 * kFullGain)));
  }
  Add(s, converted);
  return true;
}

void AppendBeep() {
  Sink& s = TheSink();
  const DWORD volume = s.volume.load();
  const double gain = static_cast<double>(LeftGain(volume) + RightGain(volume)) / (2 * kFullGain);
  const uint32_t count = kSinkRate * kBeepMs / 1000;
  std::vector<int16_t> beep(count);
  for (uint32_t i = 0; i < count; ++i)
    beep[i] = static_cast<int16_t>(
        std::lround(gain * kBeepAmplitude * std::sin(2.0 * M_PI * kBeepHz * i / kSinkRate)));
  Add(s, beep);
}

void SetVolume(DWORD volume) { TheSink().volume.store(volume); }

DWORD Volume() { return TheSink().volume.load(); }

void Record(int kind, const std::u16string& name, DWORD flags, bool played) {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.keep) s.calls.push_back(Call{kind, name, flags, played});
}

}  // namespace platform::sound

using platform::sound::PutLe;
using platform::sound::TheSink;

PLATFORM_API int Platform_SoundCount(void) {
  auto& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.calls.size());
}

PLATFORM_API BOOL Platform_GetSound(int index, int* kind, WCHAR* name, int capacity, DWORD* flags,
                                    BOOL* played) {
  auto& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  if (index < 0 || static_cast<size_t>(index) >= s.calls.size()) return FALSE;
  const auto& c = s.calls[static_cast<size_t>(index)];
  if (kind) *kind = c.kind;
  if (name && capacity > 0) {
    // A longer name is cut to leave room for the ending 0.
    size_t n = std::min(c.name.size(), static_cast<size_t>(capacity - 1));
    c.name.copy(name, n);
    name[n] = 0;
  }
  if (flags) *flags = c.flags;
  if (played) *played = c.played ? TRUE : FALSE;
  return TRUE;
}

PLATFORM_API void Platform_ClearSounds(void) {
  auto& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  s.calls.clear();
  s.samples.clear();
}

PLATFORM_API void Platform_KeepSoundRecords(BOOL keep) {
  auto& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  s.keep = keep != FALSE;
  if (s.keep) return;
  // Swapping with empty vectors gives the memory back, which clear() need not do.
  decltype(s.calls)().swap(s.calls);
  decltype(s.samples)().swap(s.samples);
}

PLATFORM_API DWORD Platform_SoundSamples(void) {
  auto& s = TheSink();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<DWORD>(s.samples.size());
}

PLATFORM_API BOOL Platform_WriteSoundWav(const char* hostPath) {
  if (!hostPath) return FALSE;
  std::vector<uint8_t> file;
  {
    auto& s = TheSink();
    std::lock_guard<std::mutex> g(s.lock);
    const uint32_t dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
    file.reserve(44 + dataBytes);
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
    PutLe(file, 36 + dataBytes, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(file, 16, 4);  // the format chunk's size
    PutLe(file, 1, 2);   // PCM
    PutLe(file, 1, 2);   // mono
    PutLe(file, platform::sound::kSinkRate, 4);
    PutLe(file, platform::sound::kSinkRate * 2, 4);  // bytes a second
    PutLe(file, 2, 2);                               // bytes a frame
    PutLe(file, 16, 2);                              // bits a sample
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe(file, dataBytes, 4);
    for (int16_t v : s.samples) PutLe(file, static_cast<uint16_t>(v), 2);
  }
  // Written from the copy after the lock is released, so a slow disk does not hold up sounds being
  // added.
  FILE* f = std::fopen(hostPath, "wb");
  if (!f) return FALSE;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first in the expression so that the file is closed even after a short write; it
  // can also report a failed flush.
  ok = std::fclose(f) == 0 && ok;
  return ok ? TRUE : FALSE;
}
