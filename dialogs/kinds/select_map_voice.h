// The voice step of the select-map dialog's speech codes (10138, 10280,
// 10283): while the dialog's search enumerates the place query, every place
// becomes a grammar line (its short name, else its own name, else its
// region's) with its place row kept beside it, instead of a row of the
// list; at the search's end the grammar goes to the recogniser and the step
// is asked for. The step records through the shell's recogniser binding;
// the line recognised is spoken and its place listed, ready for OK.
//
// Threads: the window thread (the dialog timer's request 3, or a tap on the
// meter). Busy word: the picker's `busy` (1 while the step runs); its
// `cancel` word is honoured at the recogniser's next callback.
//
// Unlike the road query's picker the grammar is collected whole: a place
// query holds a few thousand places, not a map's tens of thousands of names.
#pragma once

#include <cstdint>

#include "common/query_cursor.h"

struct SelectMapDialog;

inline constexpr int32_t kPlaceVoiceGrammarStep = 32 * 1024;  // the grammar grows by this
inline constexpr int32_t kPlaceVoiceGrammarSpare = 30;        // while fewer bytes are free
inline constexpr int32_t kPlaceVoiceRowsStep = 3072;          // the place rows grow by this
inline constexpr int32_t kRequestPlaceVoice = 3;

// The dialog's codes that pick a place by voice.
bool SelectMapVoice_IsSpeechCode(int32_t code);
// The per-place callback of a voice search (MapRowsSearch::onEntry): 1, or
// -1 without a record, a context or a voice step.
int32_t SelectMapVoice_OnGrammarEntry(QueryCursor* entry, void* context);
// One line and its place row; false when memory runs out.
bool SelectMapVoice_AddLine(SelectMapDialog* dialog, const char* name, int32_t placeRow);
// Before a search: no lines, no rows.
void SelectMapVoice_Reset(SelectMapDialog* dialog);
// After a search: the grammar handed to the recogniser (the one before
// freed) and the step asked for (request 3).
void SelectMapVoice_Arm(SelectMapDialog* dialog);
// The step: the list emptied, the recording, the armed grammar run on it.
// 0 when it cannot run (no recogniser, a step running), else 1.
int32_t SelectMapVoice_Run(SelectMapDialog* dialog);
// The grammar given back to the recogniser, the picker and the rows freed.
void SelectMapVoice_Free(SelectMapDialog* dialog);
