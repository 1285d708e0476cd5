/*
 * Runs recording, collecting and picking in one blocking call, with the results coming in through
 * two callbacks. RoadQuery_OnVoiceRecord starts the search once the recording ends, and
 * RoadQuery_OnVoiceMatch searches again for the name that was heard. Both find the dialog through
 * RoadQuery_Self and return 0 once the picker is cancelled.
 */
#include "dialogs/kinds/road_query_voice.h"

#include "dialogs/kinds/road_rows.h"
#include "dialogs/kinds/road_search.h"
#include "dialogs/lists/voice_picker.h"
#include "dialogs/records/dialog_text.h"
#include "outside/esr/esr_api.h"

namespace {

int32_t RoadQuery_OnVoiceRecord(int32_t level, int32_t more, int32_t value) {
  RoadQueryDialog* d = RoadQuery_Self();
  VoicePicker* v = d ? d->voice : nullptr;
  if (!v || v->cancel) return 0;
  VoicePicker_SetLevel(v, d->window, level, more, value);
  if (more == 0) {
    // The recording is over: every name of the dialog's search is offered.
    const WCHAR empty[1] = {0};
    RoadQuery_SearchAll(d, d->category, empty, 1);
  }
  return 1;
}

// The candidate recognised: searched and spoken.
int32_t RoadQuery_OnVoiceMatch(intptr_t, int32_t line) {
  RoadQueryDialog* d = RoadQuery_Self();
  VoicePicker* v = d ? d->voice : nullptr;
  if (!v || v->cancel) return 0;
  char text[kVoiceNameBytes];
  // An unreadable or empty grammar line is passed over without ending the step.
  if (!VoicePicker_GrammarLine(v->grammar, v->used, line, text, sizeof text) || !text[0]) return 1;
  WCHAR wide[kVoiceNameBytes + 1] = {};
  Dlg_ToWide(text, -1, wide, kVoiceNameBytes + 1);
  RoadQuery_SearchAll(d, d->category, wide, 0);
  VoicePicker_SetHeard(v, d->window, text);
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (host && host->speak) host->speak(nullptr, 0, 1, text, -1);
  return 1;
}

}  // namespace

int32_t RoadQueryVoice_Run(RoadQueryDialog* d) {
  VoicePicker* v = d ? d->voice : nullptr;
  SpeechRecognizer* r = VoicePicker_Recognizer();
  if (!v || !r || v->busy) return 0;
  v->busy = 1;
  VoicePicker_Begin(v);
  // Rows, grammar and candidates are emptied before recording starts, since the search begun from
  // the recording callback fills them anew.
  RoadQuery_ClearRows(d);
  v->used = 0;
  v->grammar[0] = '\0';
  v->candidateCount = 0;
  r->dialogWords[0] = r->dialogWords[1] = 0;
  v->phase = 1;
  r->startPcm(v->recordMs, v->levelMs, &r->dialogWords[0], r->recogniser, RoadQuery_OnVoiceRecord);
  if (!v->cancel) VoicePicker_Collect(v, r);
  if (!v->cancel && v->candidateCount > 0) VoicePicker_Pick(v, r, RoadQuery_OnVoiceMatch);
  // Cleared while the step still counts as busy; a cancel left standing would make the next run's
  // callbacks give up at once.
  v->cancel = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  v->busy = 0;
  return 1;
}
