// The voice picker of the dialogs' speech variants: the grammar text
// handed to the shell's speech-recognition binding, the level meter drawn
// over the edit while the recording runs, and the road and name queries'
// way of picking: names given one by one become grammar lines, a batch at a
// time (the names the recogniser hears, up to eight, become the
// candidates), then the candidates as one grammar, the one recognised
// handed to the dialog. Each dialog's voice step (kinds/road_query_voice.h,
// kinds/select_map_voice.h) runs the recording and its own search.
//
// Threads: the window thread. Busy word: the picker's `busy`, which the
// dialog's step holds while it runs; its `cancel` word is honoured at the
// recogniser's next callback. The recogniser's callbacks carry no context:
// the picker whose grammar runs is DlgGlobals::hearing.
//
// The grammar is fed in batches, not collected whole: a search over a whole
// map finds tens of thousands of names, the recogniser wants short lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/esr/esr_api.h"
#include "platform/win_types.h"

// The longest recording: the recogniser ends it when the speaker stops, so
// a name said slowly is heard whole (a fixed 2.2 s cut a 3.2 s name).
inline constexpr int32_t kVoiceRecordMs = 8000;
inline constexpr int32_t kVoiceMeterFull = 2200;  // the level that fills the meter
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
  int32_t recording;  // 1 while the recogniser reports levels of a recording under way
  char heard[kVoiceNameBytes];  // the name recognised (map code page), empty until one is
};

// A picker with its grammar buffer and the meter over `meter`, or null.
VoicePicker* VoicePicker_Create(const RECT& meter);
void VoicePicker_Free(VoicePicker* picker);
// The shell's bound recogniser, or null (no library, or no recogniser).
SpeechRecognizer* VoicePicker_Recognizer();
// A name found in phase 1 becomes a grammar line (cut before its first '('
// or full-width "（"); a full batch is run first. 0 once eight candidates
// are held (the search may stop), else 1.
int32_t VoicePicker_AddName(VoicePicker* picker, const char* name);
// The end of phase 1: the lines held run as the last batch.
void VoicePicker_Collect(VoicePicker* picker, SpeechRecognizer* recogniser);
// Phase 2: the candidates as one grammar; the line recognised goes to
// `picked` (the picker is the dialog's).
void VoicePicker_Pick(VoicePicker* picker, SpeechRecognizer* recogniser, EsrMatchCallbackFn picked);
// Line `line` (0 first) of the first `used` bytes of a grammar, without its
// CR LF, into `out`; false when the grammar has no such line.
bool VoicePicker_GrammarLine(const char* grammar, int32_t used, int32_t line, char* out, size_t size);
// A level report of the recording kept for the meter (-1, unknown, kept as
// 50) and the dialog's window repainted; `more` 0 is the recording's end
// (its value is then the count of samples, not a level).
void VoicePicker_SetLevel(VoicePicker* picker, HWND window, int32_t level, int32_t more, int32_t value);
// A new voice step: nothing heard yet.
void VoicePicker_Begin(VoicePicker* picker);
// The name the recogniser picked (map code page): the meter shows it, where
// the edit stands, and the dialog's window is repainted.
void VoicePicker_SetHeard(VoicePicker* picker, HWND window, const char* name);
// Where the edit stands: while a recording runs, the level bar (meter width
// x level / recording length); and the name heard, in `textColour`, the
// dialog's text colour on its ground. The recogniser's raw figures (level,
// sample count) are never shown: the field holds what the user said, or
// nothing.
void VoicePicker_DrawMeter(const VoicePicker* picker, HDC dc, COLORREF textColour);
