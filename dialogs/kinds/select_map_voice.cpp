/*
 * Turns a search's places into a speech grammar and a recognised line back into a place. Lines and
 * place rows grow in step, so a line's number is also the index of its place row. A search must be
 * preceded by the reset and followed by the arming, which hands the text to the recogniser and
 * requests the recording. When the recording ends, the record callback runs the grammar, and the
 * match callback lists the place found. Both callbacks reach the dialog through its slot.
 */
#include "dialogs/kinds/select_map_voice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/kinds/select_map.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "outside/esr/esr_api.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr int32_t kLevelsAtRest = 0;

SelectMapDialog* Self() { return static_cast<SelectMapDialog*>(g_dlg.objects[kKindSelectMap]); }

// The place of a recognised line listed as the dialog's search lists it:
// the place query asked for that one record, with an empty key.
void ListPlace(SelectMapDialog* d, int32_t placeRow) {
  MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (!host || !host->mapListEnumerate || !d->cursor) return;
  // Both keys are blanked, so text left from the last typed search cannot filter out the spoken
  // place.
  d->search.key[0] = '\0';
  g_dlg.search.pinyinKey[0] = '\0';
  QueryKey key{};
  key.kind = kQueryKindName;
  QueryKey_Reset(&key);
  // Set after the reset, so that the reset cannot overwrite it.
  key.index = placeRow;
  // The list callback is named outright because search.onEntry holds the grammar callback in a
  // voice dialog, which would add a line instead of a row.
  host->mapListEnumerate(&key, d->cursor, "", SelectMap_OnListEntry, &d->search);
}

int32_t OnMatch(intptr_t, int32_t line) {
  SelectMapDialog* d = Self();
  VoicePicker* v = d ? d->voice : nullptr;
  if (!v || v->cancel) return 0;
  char text[kQueryNameSize + 1];
  // The recogniser's line number is its word only: a line the grammar or
  // the place rows do not hold is no match.
  if (line < 0 || line >= d->placeCount) return 1;
  if (!VoicePicker_GrammarLine(v->grammar, v->used, line, text, sizeof text) || !text[0]) return 1;
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (host && host->speak) host->speak(nullptr, 0, 1, text, -1);
  VoicePicker_SetHeard(v, d->window, text);
  ListPlace(d, d->placeRows[line]);
  return 1;
}

int32_t OnRecord(int32_t level, int32_t more, int32_t value) {
  SelectMapDialog* d = Self();
  VoicePicker* v = d ? d->voice : nullptr;
  if (!v || v->cancel) return 0;
  VoicePicker_SetLevel(v, d->window, level, more, value);
  // Zero marks the end of the recording; the armed grammar is run on it here, and the meter then
  // returns to rest.
  if (more == 0) {
    SpeechRecognizer* r = VoicePicker_Recognizer();
    if (r && r->exec && d->voiceGrammar)
      r->exec(d->voiceGrammar, r->recogniser, &r->dialogWords[0], &r->dialogWords[1], OnMatch);
    v->level = v->value = kLevelsAtRest;
  }
  return 1;
}

// Room for `bytes` more and the spare, the grammar grown in steps.
bool Reserve(VoicePicker* v, int32_t bytes) {
  // With 32768 bytes held, 32730 used and 12 wanted, 26 would remain, below the spare of 30, so
  // the buffer grows to 65536. The spare also covers the terminator.
  while (v->capacity - v->used - bytes < kPlaceVoiceGrammarSpare) {
    if (v->capacity > INT32_MAX - kPlaceVoiceGrammarStep) return false;
    // Kept in a separate pointer so that a failed growth leaves the old grammar valid and owned by
    // the picker.
    auto* grown = static_cast<char*>(std::realloc(v->grammar, static_cast<size_t>(v->capacity) + kPlaceVoiceGrammarStep));
    if (!grown) return false;
    v->grammar = grown;
    v->capacity += kPlaceVoiceGrammarStep;
  }
  return true;
}

// The handle is zeroed afterwards, so a repeated call does not free it twice.
void FreeGrammar(SelectMapDialog* d) {
  SpeechRecognizer* r = VoicePicker_Recognizer();
  if (d->voiceGrammar && r && r->freeCmd) r->freeCmd(d->voiceGrammar);
  d->voiceGrammar = 0;
}

}  // namespace

bool SelectMapVoice_IsSpeechCode(int32_t code) { return code == 10138 || code == 10280 || code == 10283; }

// Both buffers get their room before anything is written, so a failure leaves lines and rows
// matching. An empty name succeeds without adding a line.
bool SelectMapVoice_AddLine(SelectMapDialog* d, const char* name, int32_t placeRow) {
  VoicePicker* v = d->voice;
  const size_t n = strnlen(name, kQueryNameSize);
  if (n == 0) return true;
  if (d->placeCount == d->placeCapacity) {
    if (d->placeCapacity > INT32_MAX / static_cast<int32_t>(sizeof(int32_t)) - kPlaceVoiceRowsStep) return false;
    const int32_t capacity = d->placeCapacity + kPlaceVoiceRowsStep;
    auto* grown = static_cast<int32_t*>(std::realloc(d->placeRows, sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (!grown) return false;
    d->placeRows = grown;
    d->placeCapacity = capacity;
  }
  if (!Reserve(v, static_cast<int32_t>(n) + 2)) return false;
  std::memcpy(v->grammar + v->used, name, n);
  std::memcpy(v->grammar + v->used + n, kLineEnd, 2);
  // The terminator is not counted, so the next line overwrites it: "ROMA" advances the length by
  // 6, four letters and the line end.
  v->used += static_cast<int32_t>(n) + 2;
  v->grammar[v->used] = '\0';
  d->placeRows[d->placeCount++] = placeRow;
  return true;
}

int32_t SelectMapVoice_OnGrammarEntry(QueryCursor* entry, void* context) {
  SelectMapDialog* d = Self();
  if (!entry || !context || !d || !d->voice) return -1;
  // Entries of another kind and those MapRows_IsShownMap picks out are passed over, and the
  // enumeration goes on.
  if (entry->key.kind != kQueryKindName || MapRows_IsShownMap(entry)) return 1;
  const char* fields[] = {entry->shortName, entry->placeName, entry->secondName};
  const size_t sizes[] = {sizeof entry->shortName, sizeof entry->placeName, sizeof entry->secondName};
  for (size_t i = 0; i < 3; ++i) {
    char name[kQueryNameSize + 1] = {};
    // Each field is read within its own size, so one that fills its array needs no terminator.
    Dlg_CopyText(name, sizeof name, fields[i], strnlen(fields[i], sizes[i]));
    if (!name[0]) continue;
    SelectMapVoice_AddLine(d, name, entry->key.index);
    break;
  }
  return 1;
}

// Empties the contents but keeps the memory for the next search. The recogniser's handle stays
// until the arming replaces it.
void SelectMapVoice_Reset(SelectMapDialog* d) {
  if (!d->voice) return;
  d->voice->used = 0;
  d->voice->grammar[0] = '\0';
  d->placeCount = 0;
}

// Without lines the handle stays 0 and the recording ends without a match. The step is requested
// even then.
void SelectMapVoice_Arm(SelectMapDialog* d) {
  if (!d->voice) return;
  FreeGrammar(d);
  SpeechRecognizer* r = VoicePicker_Recognizer();
  if (r && r->initCmd && d->voice->used > 0) d->voiceGrammar = r->initCmd(d->voice->grammar);
  d->request = kRequestPlaceVoice;
}

// Relies on recording and matching being over when startPcm returns, since the row count is read
// straight after it.
int32_t SelectMapVoice_Run(SelectMapDialog* d) {
  VoicePicker* v = d ? d->voice : nullptr;
  SpeechRecognizer* r = VoicePicker_Recognizer();
  if (!v || !r || v->busy) return 0;
  v->busy = 1;
  VoicePicker_Begin(v);
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  r->dialogWords[0] = r->dialogWords[1] = 0;
  r->startPcm(v->recordMs, v->levelMs, &r->dialogWords[0], r->recogniser, OnRecord);
  if (d->rowCount > 0) {
    // The place heard is ready for OK.
    DlgForm_SetFocus(d->form, d->window, &d->list);
    if (g_dlg.api) g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
  }
  CommonSkin_UpdateCount(0, d->rowCount > 0 ? 0 : -1, d->rowCount);
  // Cleared at the end so that a cancel meant for this step does not stop the next one. The busy
  // word drops last, because StopSearch polls it to learn that the step is over.
  v->cancel = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  v->busy = 0;
  return 1;
}

// The grammar goes back to the recogniser first. The picker pointer is nulled, so a late callback
// finds no picker and returns 0.
void SelectMapVoice_Free(SelectMapDialog* d) {
  FreeGrammar(d);
  VoicePicker_Free(d->voice);
  d->voice = nullptr;
  std::free(d->placeRows);
  d->placeRows = nullptr;
  d->placeCount = d->placeCapacity = 0;
}
