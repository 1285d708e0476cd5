// The shell's voice: one request slot and the voice thread that plays it.
// Everything the navigator says is posted with Prompt_Request (the shell's
// own prompts, the panel, the dialogs and the plug-ins through the function
// the shell hands them): a text for the text-to-speech library, a list of
// recorded clip keys the core plays from the voice package (base slot 1),
// or "####" and the path of a wave file played by the system. A prompt
// index (0 to 9) names one of the fixed prompts; code 10000 asks for the
// current maneuver, worded here (speech_words.h) or taken as the core's clip
// phrase.
//
// Text-to-speech speaks when the panel asks for it (With_TTS), the library
// is bound and the map is the Chinese one (code page 936, variant 86001);
// the prompt language is English when the panel's speech language or role
// says so, and the library is told the same language.
//
// Threads: posts come from any thread. The slot's state word is atomic: a
// poster takes a free slot with a compare-and-set (idle -> filling), fills
// it and only then marks it pending; the voice thread takes a pending slot
// (pending -> filling), copies the request and only then marks it speaking,
// so a waiter that forces a stuck slot idle (after six seconds) never lets a
// new text be written under one being read. The thread sleeps 30 ms between
// looks and ends on its stop flag (Voice_Stop waits for it, bounded, then
// joins). Every 600 ms it also steps the loading splash, through the seam
// the composition root installs (the splash lies above the voice).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kVoiceTextSize = 512;
inline constexpr int32_t kVoiceCodeOrdinary = 1;
inline constexpr int32_t kVoiceCodeManeuver = 10000;
inline constexpr char kVoiceWavePrefix[] = "####";
inline constexpr DWORD kVoicePollMs = 30;
// The voice thread's look at the loading splash (ShellServices::splashTick).
inline constexpr DWORD kSplashStepMs = 600;
inline constexpr int32_t kVoicePrompts = 10;
// Bytes of a text handed to text-to-speech, cut at a whole character.
inline constexpr int32_t kTtsTextBytes = 128;
inline constexpr DWORD kTtsPollMs = 200;
inline constexpr int32_t kTtsPolls = 120;
// Requests queued behind the one being said (Prompt_Queue).
inline constexpr int32_t kVoiceBacklog = 4;

enum VoiceRequestState : int32_t {
  kVoiceIdle = 0,
  kVoicePending = 1,
  kVoiceSpeaking = 2,
  kVoiceFilling = 3,  // a poster is writing the request, or the thread copying it
};
enum VoiceOutputPath : int32_t { kVoicePathTts = 0, kVoicePathClips = 1 };

// Called by the voice thread with each request it has played (its own copy).
typedef void (*VoicePlayedFn)(void* context, int32_t path, int32_t code, const char* text);

// One request as the slot holds it, kept in the backlog until its turn.
struct VoiceQueued {
  int32_t path;  // VoiceOutputPath
  int32_t code;
  char text[kVoiceTextSize];
  char wave[64];
};

struct VoiceState {
  NavCoreContext* owner;
  HANDLE thread;
  int32_t state;  // VoiceRequestState
  int32_t code;
  char text[kVoiceTextSize];
  int32_t outputPath;  // VoiceOutputPath
  char pendingWave[64];
  // Beyond the device's record.
  int32_t stopFlag;
  int32_t played;  // requests played since start
  char lastPlayed[kVoiceTextSize];  // the text of the last request played
  VoicePlayedFn onPlayed;  // an observer the host or a test installs, or null
  void* onPlayedContext;
  // Requests that wait their turn behind the slot, oldest first, under the
  // busy flag backlogBusy (held for a copy only). While the backlog holds
  // one, the thread passes the slot from the request it has said straight
  // to the next, so a poster of Prompt_Request finds it taken meanwhile.
  int32_t backlogBusy;
  int32_t backlogCount;
  VoiceQueued backlog[kVoiceBacklog];
};

VoiceState* Voice_Create(NavCoreContext* owner);
void Voice_Free(VoiceState* voice);

// Posts one request (null context: the global one). Returns 1 when posted or
// dropped because the sound is off, 0 when the slot is busy or the thread is
// not running. With `flush` it first waits for the slot (Prompt_WaitIdle).
// `promptIndex` 0 to 9 names a fixed prompt (the text is then not used); -1
// none.
int32_t Prompt_Request(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                       int32_t promptIndex);
// The same, after a wave of the skin's voice folder ("%s%s%s.wav" of the
// panel's user folder, the skin folder and `waveName`) that plays first; a
// path longer than the slot's wave field is left out.
int32_t Prompt_RequestAfterWave(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                                int32_t promptIndex, const char* waveName);
// Posts one request to be said after those before it, and never waits: into
// the slot when it and the backlog are free, else at the end of the backlog,
// which the thread says in order. For callers that must not be held while
// the voice speaks (the core's navigation thread, whose drive would stand
// still). Returns 1 when posted, queued or dropped because the sound is off;
// 0 when the thread is not running or the backlog is full.
int32_t Prompt_Queue(NavCoreContext* context, int32_t code, const char* text, int32_t promptIndex,
                     const char* waveName);
// Waits while a request is pending or speaking, up to 200 x 30 ms, then
// marks a slot still pending or speaking idle (one being filled is left to
// its poster).
void Prompt_WaitIdle(NavCoreContext* context);
// Starts the voice thread (time-critical priority); once.
void Prompt_StartThread(NavCoreContext* context);
// Stops the voice thread: its flag, a wait of at most `waitMs`, then the join.
void Voice_Stop(VoiceState* voice, DWORD waitMs);
// Whether prompts are worded in English: the panel's speech language is 1
// or its role / 1000 is 1 (Oprt_EnglishSpeech).
bool Voice_English(const NavCoreContext* context);
// Tells the bound speech library the panel's language (English whenever the
// prompts are worded in English; none while the panel keeps 0) and its role
// within the language (role % 1000; none while 0).
void Voice_TellSpeechLibrary(const NavCoreContext* context);
// The map is the Chinese one text-to-speech speaks for (code page 936,
// variant 86001).
bool Voice_ChineseMap(const NavCoreContext* context);
// Text-to-speech speaks the prompts: the panel asks for it, the library is
// bound and the map is the Chinese one.
bool Voice_UsesTts(const NavCoreContext* context);
// The path of a wave of the skin's voice folder: the panel's user folder,
// the core's skin and voice folder, `name` and ".wav" into `out`; false
// (`out` emptied) without the panel or when it does not fit.
bool Voice_SkinWave(const NavCoreContext* context, const char* name, char* out, size_t size);
// Requests that wave as an ordinary prompt ("####" and its path), without
// flushing; 0 when it was not posted (or the path does not fit).
int32_t Prompt_RequestSkinWave(NavCoreContext* context, const char* name);
// The fixed prompt `index` as text-to-speech says it, in the prompt language.
const char* Voice_PromptText(const NavCoreContext* context, int32_t index);
// Its clip keys.
const char* Voice_PromptClips(int32_t index);
// Copies at most `count` bytes of GBK text into `out` (capacity count + 1)
// without splitting a two-byte character; the bytes copied.
int32_t Voice_CutText(const char* text, int32_t count, char* out);
