/*
 * Reads a wave file whole, finds its format and samples, and passes them to the sound sink, where
 * the calls are also recorded. PlaySoundW runs ReadWhole, then PlayWave, then records the outcome,
 * and adds a beep for a file that did not play unless the flags forbid it; MessageBeep records and
 * beeps straight away.
 */
#include "platform/win_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/internal/sound_sink.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"
#include "platform/win_file.h"

namespace platform::sound {
namespace {

constexpr DWORD kMaxWaveFile = 64u << 20;  // larger files are not played

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Bytes 44 AC (hex) give 0xAC44, which is 44100.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadWhole(const WCHAR* path, std::vector<uint8_t>* bytes) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  // The high word must be 0, or a file of 4 GiB and a few bytes would pass as one of a few bytes.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxWaveFile;
  if (ok) {
    bytes->resize(size);
    DWORD got = 0;
    ok = ReadFile(f, bytes->data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(f);
  return ok;
}

// A RIFF "WAVE" file with a PCM format chunk and a data chunk, every chunk
// inside the file. Plays the data into the sink.
bool PlayWave(const std::vector<uint8_t>& file) {
  const size_t size = file.size();
  if (size < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return false;
  PcmFormat format{};
  bool haveFormat = false;
  for (size_t at = 12; size - at >= 8;) {
    const uint8_t* chunk = file.data() + at;
    const uint32_t length = Le32(chunk + 4);
    if (length > size - at - 8) return false;
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Of the 16 bytes required, the format code is read at 0, the channels at 2, the sample rate
      // at 4 and the bits per sample at 14.
      if (length < 16 || Le16(body) != 1) return false;  // PCM only
      format = PcmFormat{Le16(body + 2), Le32(body + 4), Le16(body + 14)};
      haveFormat = Supported(format);
      if (!haveFormat) return false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The first data chunk ends the search, so the format chunk has to come before it; chunks
      // after it are not read.
      return haveFormat && Append(format, body, length);
    }
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  return false;
}

}  // namespace
}  // namespace platform::sound

PLATFORM_API BOOL PlaySoundW(const WCHAR* sound, HMODULE, DWORD flags) {
  namespace snd = platform::sound;
  if (!sound || (flags & SND_PURGE)) {
    snd::Record(PLATFORM_SOUND_PLAY, u"", flags, false);
    return TRUE;
  }
  std::u16string name(sound, platform::WideLen(sound));
  if (flags & (SND_ALIAS | SND_MEMORY)) {
    snd::Record(PLATFORM_SOUND_PLAY, (flags & SND_MEMORY) ? u"" : name, flags, false);
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<uint8_t> file;
  bool played = snd::ReadWhole(sound, &file) && snd::PlayWave(file);
  snd::Record(PLATFORM_SOUND_PLAY, name, flags, played);
  // The record above says not played even when this beep sounds, and the result stays FALSE.
  if (!played && !(flags & SND_NODEFAULT)) snd::AppendBeep();
  return played ? TRUE : FALSE;
}

// The type takes the place of the flags in the record and does not alter the beep.
PLATFORM_API BOOL MessageBeep(UINT type) {
  platform::sound::Record(PLATFORM_SOUND_BEEP, u"", type, true);
  platform::sound::AppendBeep();
  return TRUE;
}
