// Sound: PlaySoundW, MessageBeep and wave output (win_wave.h) play into the
// platform's sound sink. The sink records every call (what was asked, the
// flags, whether it played) for hosts and tests, and keeps what it played as
// one stream of 16-bit mono samples at 22,050 Hz, which a host can write to a
// WAV file. When the host opens the sound device, what the sink plays from
// then on is also played on a real one. PlaySoundW and MessageBeep take no
// time; wave output keeps the time of the process clock.
//
// Threads: any; the sink's record and stream are guarded by its lock
// (sound_sink.cpp), and the real device by the device's own.
#pragma once

#include "platform/win_types.h"

#define SND_SYNC 0x00000000u
#define SND_ASYNC 0x00000001u
#define SND_NODEFAULT 0x00000002u
#define SND_MEMORY 0x00000004u
#define SND_LOOP 0x00000008u
#define SND_NOSTOP 0x00000010u
#define SND_PURGE 0x00000040u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u

// Plays a PCM wave file (device path; 8 or 16 bits, mono or stereo) named by
// `sound`; a null sound stops what plays. A file that is missing or no wave
// the sink takes plays the default sound (a beep) unless SND_NODEFAULT, and
// gives FALSE. Aliases and images in memory are not supported (FALSE with
// ERROR_NOT_SUPPORTED). `module` is not used. A looping sound plays once.
PLATFORM_API BOOL PlaySoundW(const WCHAR* sound, HMODULE module, DWORD flags);
// A short beep, whatever the type (0xFFFFFFFF or an MB_ICON value).
PLATFORM_API BOOL MessageBeep(UINT type);

// Kinds of recorded sounds.
#define PLATFORM_SOUND_PLAY 1
#define PLATFORM_SOUND_BEEP 2

// Calls recorded since the last clear, oldest first.
PLATFORM_API int Platform_SoundCount(void);
// Copies call i: its kind, PlaySoundW's text (cut to fit, zero-terminated;
// empty for a beep or a stop), the flags (MessageBeep: its type) and whether
// the sound played. Any out pointer may be null. FALSE when there is no call i.
PLATFORM_API BOOL Platform_GetSound(int index, int* kind, WCHAR* name, int capacity, DWORD* flags,
                                    BOOL* played);
// Forgets the calls and the samples.
PLATFORM_API void Platform_ClearSounds(void);
// Samples in the stream (22,050 a second).
PLATFORM_API DWORD Platform_SoundSamples(void);
// Writes the stream as a 16-bit mono PCM WAV file at a host path.
PLATFORM_API BOOL Platform_WriteSoundWav(const char* hostPath);
// Host setting: whether the sink keeps its record of calls and its stream
// (kept from the start, for the tests that read them). A host that runs for
// hours and writes no WAV file turns them off: they would grow with every
// prompt spoken. Off forgets what was kept; the sounds still play on the
// device.
PLATFORM_API void Platform_KeepSoundRecords(BOOL keep);

// The real sound device: SDL2's audio, whose driver SDL_AUDIODRIVER chooses
// as SDL documents (for example "disk", which writes the raw samples to the
// file SDL_DISKAUDIOFILE names). From this call on, what the sink plays is
// also queued on the device in the sink's format (SDL converts it to what
// the device takes). `device` names an output of the driver, null for its
// default. TRUE when open (also when it already was); FALSE, with SDL's
// reason on standard error, when there is no device.
PLATFORM_API BOOL Platform_OpenSoundDevice(const char* device);
PLATFORM_API BOOL Platform_SoundDeviceIsOpen(void);
// Stops queueing, lets the device play what it holds, waiting in real time
// at most as long as that lasts and 2 s more, and closes it. FALSE when it
// was not open or did not finish in time.
PLATFORM_API BOOL Platform_CloseSoundDevice(void);
