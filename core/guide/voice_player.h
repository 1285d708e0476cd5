// The voice player: plays a clip list on the wave-output device, one buffer
// of the clips' samples written whole and waited for, and keeps the last
// spoken distance and shown distance of the slots that ask for them.
//
// Threads: the caller's, which it blocks until the device has played (the
// shell plays from its voice thread). Busy word: playBusy, taken by an
// atomic test-and-set, keeps two playbacks from sharing the package handle,
// the header and the buffer; a second request while one plays gets 0 at
// once.
//
// The wait polls the unprepare call every 10 ms, but never longer than the
// buffer's own playing time and a second more: a device that never reports
// the end is reset, so a stuck device cannot hold the voice thread forever.
#pragma once

#include <cstdint>

#include "core/guide/voice_clip.h"
#include "platform/win_wave.h"

struct NavContext;

namespace guide {

inline constexpr uint32_t kPlayBufferBytes = 512000;
inline constexpr DWORD kPlayPollMs = 10;
inline constexpr DWORD kPlayGraceMs = 1000;  // beyond the buffer's playing time
inline constexpr char kRoundaboutProbeClip[] = "zw1th9";
inline constexpr int kSaidManeuvers = 2;

// A maneuver as a prompt last told of it: its route step and junction
// bearings (which tell it from another maneuver at the same step of a new
// route) and how far ahead it lay then, less the lead travel (metres).
struct SaidManeuver {
  int32_t valid;
  int32_t routeStep;
  float angleIn;
  float angleOut;
  float metres;
};

struct VoicePlayer {
  NavContext* nav;
  int32_t announceStage;  // 0 new step, 4 entered, 3/2/1 after far/middle/near, -1 done
  int32_t ordinalClips;   // 0 unknown, 1 no roundabout-exit clips, 2 present
  int32_t playBusy;
  kit::PkgArchive* package;
  WAVEHDR header;
  WAVEFORMATEX* format;  // built from the first clip found, once
  char distancePhrase[256];
  char distanceText[32];
  HWAVEOUT device;
  // Beyond the device's record: what the last playback gathered.
  ClipGathering lastGathering;
  int32_t lastPolls;  // unprepare polls of the last playback
  // The maneuvers the last prompts told of (a maneuver said as the "then"
  // of the one before it counts), newest first; the prompt schedule skips
  // a stage that such a prompt already covered.
  SaidManeuver said[kSaidManeuvers];
};

VoicePlayer* Voice_Create(NavContext* nav);
// Frees the format block, closes the voice package and the device.
void Voice_Destroy(VoicePlayer* player);

// The polls a buffer of `bytes` gets before the device is reset: its
// playing time in the format and kPlayGraceMs, in kPlayPollMs steps.
DWORD Voice_PollLimit(uint32_t bytes, const WAVEFORMATEX& format);
// Waits for a written header: polls the unprepare call every kPlayPollMs,
// at most `maxPolls` times; then resets the device and unprepares. Returns
// the polls made; *finished tells whether the device reported the end.
int32_t Voice_WaitPlayed(HWAVEOUT device, WAVEHDR* header, DWORD maxPolls, bool* finished);

// Plays a clip list from the voice folder: mode 1 gathers the named clips
// (packaged, else loose; missing, unlike and oversized clips skipped) into
// one buffer and plays it. 1 played; 0 busy, no voice data or no device.
int32_t Voice_PlayClips(VoicePlayer* player, const char* voiceFolder, int32_t mode,
                        const char* clips);

// The navigator's voice folder, its settings' field: composed on first use
// from the install folder and the drawing record's skin and voice folder
// name. Null when it cannot be (no engine records, a name that does not fit
// or leads out of the install folder). The voice thread's playback (slot 1)
// keeps it there.
const char* Voice_NavFolder(NavContext* nav);
// The same into `out` without keeping it: the worker's look at the voice
// package (the roundabout-exit probe) leaves the settings to the voice
// thread. False when it cannot be composed.
bool Voice_NavFolderCopy(const NavContext* nav, char (&out)[kVoicePathSize]);

// Whether the voice package holds the roundabout-exit clips (probed once,
// through a package handle of its own, so a playback on the voice thread
// may go on meanwhile).
bool Voice_HasOrdinalClips(VoicePlayer* player, const char* voiceFolder);

}  // namespace guide
