// The shell's voice: one request slot and the voice thread that plays it.
// Everything the navigator says is posted with Prompt_Request (the shell's
// own prompts, the panel, the dialogs and the plug-ins through the function
// the shell hands them): a text, a list of recorded clip keys the core plays
// from the voice package (base slot 1), or "####" and the path of a wave
// file played by the system.
//
// Until a text-to-speech library is bound every request takes the clip path
// (the choice of text-to-speech, the fixed prompt tables and the wording of
// maneuvers come with the voice output's own work).
//
// Threads: posts come from any thread; the slot's state word is taken with
// an atomic compare-and-set, so one post wins a free slot. The voice thread
// plays the request and frees the slot; it sleeps 30 ms between looks and
// ends on its stop flag (Voice_Stop waits for it, bounded, then joins).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kVoiceTextSize = 512;
inline constexpr int32_t kVoiceCodeManeuver = 10000;
inline constexpr char kVoiceWavePrefix[] = "####";
inline constexpr DWORD kVoicePollMs = 30;

enum VoiceRequestState : int32_t { kVoiceIdle = 0, kVoicePending = 1, kVoiceSpeaking = 2 };

struct VoiceState {
  NavCoreContext* owner;
  HANDLE thread;
  int32_t state;  // VoiceRequestState
  int32_t code;
  char text[kVoiceTextSize];
  int32_t outputPath;  // 0 text-to-speech, 1 clip keys through the core
  char pendingWave[64];
  // Beyond the device's record.
  int32_t stopFlag;
  int32_t played;  // requests played since start
  char lastPlayed[kVoiceTextSize];  // the text of the last request played
};

VoiceState* Voice_Create(NavCoreContext* owner);
void Voice_Free(VoiceState* voice);

// Posts one request (null context: the global one). Returns 1 when posted or
// dropped because the sound is off, 0 when the slot is busy or the thread is
// not running. With `flush` it first waits for the slot (Prompt_WaitIdle).
int32_t Prompt_Request(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                       int32_t promptIndex);
// Waits while a request is pending or speaking, up to 200 x 30 ms, then
// marks the slot idle.
void Prompt_WaitIdle(NavCoreContext* context);
// Starts the voice thread (time-critical priority); once.
void Prompt_StartThread(NavCoreContext* context);
// Stops the voice thread: its flag, a wait of at most `waitMs`, then the join.
void Voice_Stop(VoiceState* voice, DWORD waitMs);
