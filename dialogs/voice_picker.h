// The voice step of the road and name queries' speech variants: a
// recording through the shell's speech-recognition binding, then every name
// the dialog's search finds fed to the recogniser as grammar lines, a batch
// at a time (the names it recognises, up to eight, become the candidates),
// then the candidates as one grammar: the one recognised is searched and
// spoken.
//
// Threads: the window thread (the dialog timer's request 3, or a tap on the
// meter). Busy word: the picker's `busy` (1 while the step runs); its
// `cancel` word is honoured at the recogniser's next callback.
//
// The grammar is fed in batches, not collected whole: a search over a whole
// map finds tens of thousands of names, the recogniser wants short lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

struct RoadQueryDialog;
struct SpeechRecognizer;

inline constexpr int32_t kVoiceRecordMs = 2200;   // the recording's length
inline constexpr int32_t kVoiceLevelMs = 200;     // a level report this often
inline constexpr int32_t kVoiceCandidates = 8;
inline constexpr int32_t kVoiceNameBytes = 31;    // a candidate's name and its zero
inline constexpr int32_t kVoiceGrammarBytes = 32 * 1024;
inline constexpr int32_t kVoiceGrammarReserve = 96;  // a batch is run when fewer bytes are free
inline constexpr int32_t kVoiceLevelUnknown = 50;    // stored for a reported level of -1

struct VoicePicker {
  int32_t recordMs;
  int32_t levelMs;
  int32_t level;
  int32_t value;
  RECT meter;        // the edit's rectangle
  COLORREF colour;   // the meter's bar
  int32_t capacity;  // of the grammar text
  int32_t used;      // bytes of grammar lines held
  char* grammar;     // lines ended by CR LF, zero-terminated
  int32_t candidateCount;
  char candidates[kVoiceCandidates][kVoiceNameBytes];
  int32_t busy;
  int32_t cancel;  // 1: stop at the next callback
  int32_t phase;   // 1 collect candidates, 2 the final pick
};

// A picker with its grammar buffer and the meter over `meter`, or null.
VoicePicker* VoicePicker_Create(const RECT& meter);
void VoicePicker_Free(VoicePicker* picker);
// The shell's bound recogniser, or null (no library, or no recogniser).
SpeechRecognizer* VoicePicker_Recognizer();
// The whole voice step of the dialog: 0 when it cannot run (no recogniser,
// or a step already running), else 1.
int32_t VoicePicker_Run(RoadQueryDialog* dialog);
// A name found in phase 1 becomes a grammar line (cut before its first '('
// or full-width "（"); a full batch is run first. 0 once eight candidates
// are held (the search may stop), else 1.
int32_t VoicePicker_AddName(RoadQueryDialog* dialog, const char* name);
// Line `line` (0 first) of the first `used` bytes of a grammar, without its
// CR LF, into `out`; false when the grammar has no such line.
bool VoicePicker_GrammarLine(const char* grammar, int32_t used, int32_t line, char* out, size_t size);
// A level report of the recording kept for the meter (-1, unknown, kept as
// 50) and the dialog's window repainted.
void VoicePicker_SetLevel(VoicePicker* picker, HWND window, int32_t level, int32_t value);
// The level bar (meter width x level / recording length) and "level, value".
void VoicePicker_DrawMeter(const VoicePicker* picker, HDC dc);
