// Wave output: the device's one wave-output device, playing PCM buffers
// into the platform's sound sink (see win_sound.h), which records them and,
// when the host opened the sound device, plays them on a real one.
//
// A written buffer is handed to the sink at once, whole; its header is done
// when the process clock (win_clock.h) has moved on by the buffer's length in
// time (N sample frames at R frames a second are done N/R seconds after they
// started, queued buffers one after another), so a caller that polls in
// virtual time sees its buffer finish without real waiting. There are no
// callbacks: a header's WHDR_DONE is set by the next wave-output call on its
// handle made at or after its end, so a caller polls waveOutUnprepareHeader
// (WAVERR_STILLPLAYING while it plays) rather than the flag itself.
//
// Threads: any; one lock inside. A header belongs to one handle from
// waveOutPrepareHeader to waveOutUnprepareHeader and is not touched by the
// caller while it is queued.
#pragma once

#include "platform/win_types.h"

typedef void* HWAVEOUT;
typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u

// The default device; the device has the id 0 too.
#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_PCM 1

// waveOutOpen flags: only the absence of a callback is supported; a query
// checks the format without opening.
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u
#define WAVE_FORMAT_QUERY 0x00000001u

// Header flags.
#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

// The format block: 18 bytes, packed, as files and callers lay it out.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;       // WAVE_FORMAT_PCM
  WORD nChannels;        // 1 or 2
  DWORD nSamplesPerSec;  // frames a second, 1 to 192,000
  DWORD nAvgBytesPerSec; // nBlockAlign x nSamplesPerSec
  WORD nBlockAlign;      // bytes a frame: nChannels x wBitsPerSample / 8
  WORD wBitsPerSample;   // 8 (unsigned) or 16 (signed, little-endian)
  WORD cbSize;           // extra bytes after the block; 0 for PCM
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// A buffer header. It holds pointers, so its size follows the pointer size.
struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;  // bytes; a last partial frame is not played
  DWORD dwBytesRecorded;
  uintptr_t dwUser;
  DWORD dwFlags;         // WHDR_*
  DWORD dwLoops;         // not supported: every buffer plays once
  WAVEHDR* lpNext;       // the device's own
  uintptr_t reserved;    // the device's own
};

// Opens the device (id 0 or WAVE_MAPPER) for a PCM format the sink takes
// (WAVERR_BADFORMAT otherwise, also when the block alignment or the bytes a
// second do not match the rest). With WAVE_FORMAT_QUERY only the format is
// checked and `handle` may be null. Callbacks are not supported
// (MMSYSERR_NOTSUPPORTED). Several handles may be open at once; what they
// play goes into the one sink in the order it is written.
PLATFORM_API MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                                  uintptr_t callback, uintptr_t instance, DWORD flags);
// Closes a handle; WAVERR_STILLPLAYING while a buffer of it is queued.
PLATFORM_API MMRESULT waveOutClose(HWAVEOUT handle);
// Marks a header prepared. `size` is sizeof(WAVEHDR); the data may be null
// only for an empty buffer. WAVERR_STILLPLAYING for a queued header.
PLATFORM_API MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
// Queues a prepared header: its samples go to the sink now, it is done when
// the clock has passed its end. WAVERR_UNPREPARED for an unprepared header,
// WAVERR_STILLPLAYING for one already queued.
PLATFORM_API MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size);
// Clears WHDR_PREPARED; WAVERR_STILLPLAYING while the header plays. An
// unprepared header is left as it is.
PLATFORM_API MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
// Stops the handle: every queued header is done at once. What was written
// stays in the sink's record.
PLATFORM_API MMRESULT waveOutReset(HWAVEOUT handle);
// The device volume, shared by every handle and by the device id 0: the low
// word the left channel, the high word the right (0xFFFF full, the start
// value). It scales whatever the sink plays from then on (PlaySoundW and
// MessageBeep too).
PLATFORM_API MMRESULT waveOutGetVolume(HWAVEOUT handleOrDevice, DWORD* volume);
PLATFORM_API MMRESULT waveOutSetVolume(HWAVEOUT handleOrDevice, DWORD volume);

// Kind of the sink's record of a written buffer (see Platform_GetSound): its
// flags word holds the bytes written.
#define PLATFORM_SOUND_WAVE 3
