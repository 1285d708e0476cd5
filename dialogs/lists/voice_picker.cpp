/*
 * Narrows a stream of names to one spoken name in two passes over a fixed grammar buffer, and
 * draws the recording's level and the name heard. VoicePicker_AddName appends lines and runs a
 * batch when space gets short; OnHeard turns each line number reported back into text and collects
 * it as a candidate. VoicePicker_Collect must run the remaining lines before VoicePicker_Pick
 * builds the last grammar from the candidates. While a grammar runs, g_dlg.hearing tells the
 * callback which picker it belongs to.
 */
#include "dialogs/lists/voice_picker.h"

#include <cstdlib>
#include <cstring>

#include "dialogs/records/dialog_text.h"
#include "dialogs/records/dlg_records.h"
#include "kit/zeroed.h"
#include "outside/esr/esr_api.h"

namespace {

constexpr COLORREF kMeterBlue = 0x00FF0000;  // 0x00BBGGRR
constexpr char kLineEnd[] = "\r\n";
constexpr char kFullWidthParen[] = "\xA3\xA8";  // "（" in GBK

// A line the recogniser heard while the candidates are collected: kept
// once, up to eight.
int32_t OnHeard(intptr_t, int32_t line) {
  VoicePicker* v = g_dlg.hearing;
  if (!v || v->cancel) return 0;
  char text[kVoiceNameBytes];
  // The recogniser's line number is its word only: a line the grammar does
  // not hold is no match.
  if (!VoicePicker_GrammarLine(v->grammar, v->used, line, text, sizeof text) || !text[0]) return 1;
  // A name can be heard again, in this batch or a later one, and must not take a second place.
  for (int32_t i = 0; i < v->candidateCount; ++i)
    if (std::strncmp(v->candidates[i], text, kVoiceNameBytes) == 0) return 1;
  if (v->candidateCount < kVoiceCandidates) Dlg_CopyText(v->candidates[v->candidateCount++], kVoiceNameBytes, text, sizeof text);
  return 1;
}

// Hands the grammar held to the recogniser (which calls `match` for what it
// recognised, the picker found in the context record), then empties it.
void RunGrammar(VoicePicker* v, SpeechRecognizer* r, EsrMatchCallbackFn match) {
  // Saved and put back, so a run started inside another returns the outer picker to its callbacks.
  VoicePicker* const before = g_dlg.hearing;
  g_dlg.hearing = v;
  if (v->used > 0 && r->initCmd && r->exec) {
    if (const intptr_t grammar = r->initCmd(v->grammar)) {
      r->exec(grammar, r->recogniser, &r->dialogWords[0], &r->dialogWords[1], match);
      if (r->freeCmd) r->freeCmd(grammar);
    }
  }
  g_dlg.hearing = before;
  // Emptied only after exec, since OnHeard looks its line up in this text by number. This happens
  // even when nothing could be run.
  v->used = 0;
  v->grammar[0] = '\0';
}

// Adds the text whole or not at all, keeping one byte for the zero: with 32768 bytes of capacity
// and 32760 used, 7 bytes fit and 8 do not.
void Append(VoicePicker* v, const char* text, size_t bytes) {
  if (v->used + static_cast<int32_t>(bytes) + 1 > v->capacity) return;
  std::memcpy(v->grammar + v->used, text, bytes);
  v->used += static_cast<int32_t>(bytes);
  v->grammar[v->used] = '\0';
}

}  // namespace

VoicePicker* VoicePicker_Create(const RECT& meter) {
  auto* v = kit::Zeroed<VoicePicker>();
  if (!v) return nullptr;
  v->grammar = static_cast<char*>(std::calloc(kVoiceGrammarBytes, 1));
  if (!v->grammar) {
    std::free(v);
    return nullptr;
  }
  v->capacity = kVoiceGrammarBytes;
  v->recordMs = kVoiceRecordMs;
  v->levelMs = kVoiceLevelMs;
  v->meter = meter;
  v->colour = kMeterBlue;
  return v;
}

void VoicePicker_Free(VoicePicker* v) {
  if (!v) return;
  std::free(v->grammar);
  std::free(v);
}

SpeechRecognizer* VoicePicker_Recognizer() {
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  SpeechRecognizer* r = host && host->speechRecognizer ? *host->speechRecognizer : nullptr;
  // Only the recording entry is tested here; RunGrammar tests the grammar calls itself.
  return r && r->recogniser && r->startPcm ? r : nullptr;
}

int32_t VoicePicker_AddName(VoicePicker* v, const char* name) {
  if (v->candidateCount >= kVoiceCandidates) return 0;
  // The name as it is spoken: without what follows a bracket.
  size_t n = strnlen(name, kVoiceNameBytes - 1);
  if (const char* paren = static_cast<const char*>(std::memchr(name, '(', n))) n = static_cast<size_t>(paren - name);
  const std::string_view text(name, n);
  // The search covers only what is left before a '(', so the earlier bracket of either kind wins.
  // "Cafe (North)" is cut to 5 bytes, then to "Cafe" without its blank.
  if (const size_t wide = text.find(kFullWidthParen); wide != std::string_view::npos) n = wide;
  while (n > 0 && name[n - 1] == ' ') --n;
  if (n == 0) return 1;
  // A line takes at most 30 bytes, CR LF and the zero, 33 in all, so it fits whenever the reserve
  // is free.
  if (v->capacity - v->used < kVoiceGrammarReserve) {
    SpeechRecognizer* r = VoicePicker_Recognizer();
    if (r) RunGrammar(v, r, OnHeard);
    // The batch just run may have filled the candidates or been cancelled; this name is then not
    // added.
    if (v->cancel || v->candidateCount >= kVoiceCandidates) return 0;
  }
  Append(v, name, n);
  Append(v, kLineEnd, 2);
  return 1;
}

void VoicePicker_Collect(VoicePicker* v, SpeechRecognizer* r) { RunGrammar(v, r, OnHeard); }

void VoicePicker_Pick(VoicePicker* v, SpeechRecognizer* r, EsrMatchCallbackFn picked) {
  v->phase = 2;
  // With the buffer empty at the start, grammar line i is candidate i, which lets `picked` map its
  // line number back.
  for (int32_t i = 0; i < v->candidateCount; ++i) {
    Append(v, v->candidates[i], strnlen(v->candidates[i], kVoiceNameBytes));
    Append(v, kLineEnd, 2);
  }
  RunGrammar(v, r, picked);
}

bool VoicePicker_GrammarLine(const char* grammar, int32_t used, int32_t line, char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  if (!grammar || line < 0 || used <= 0 || size == 0) return false;
  const std::string_view text(grammar, strnlen(grammar, static_cast<size_t>(used)));
  size_t start = 0;
  for (int32_t i = 0; i < line; ++i) {
    const size_t end = text.find(kLineEnd, start);
    if (end == std::string_view::npos) return false;
    start = end + 2;
  }
  if (start >= text.size()) return false;
  const size_t end = text.find(kLineEnd, start);
  const size_t n = (end == std::string_view::npos ? text.size() : end) - start;
  Dlg_CopyText(out, size, text.data() + start, n);
  return true;
}

void VoicePicker_SetLevel(VoicePicker* v, HWND window, int32_t level, int32_t more, int32_t value) {
  v->level = level == -1 ? kVoiceLevelUnknown : level;
  v->value = value;
  v->recording = more != 0 ? 1 : 0;
  InvalidateRect(window, nullptr, FALSE);
}

void VoicePicker_Begin(VoicePicker* v) {
  if (!v) return;
  v->heard[0] = '\0';
  v->recording = 0;
}

void VoicePicker_SetHeard(VoicePicker* v, HWND window, const char* name) {
  if (!v || !name) return;
  Dlg_CopyText(v->heard, sizeof v->heard, name, sizeof v->heard);
  InvalidateRect(window, nullptr, FALSE);
}

void VoicePicker_DrawMeter(const VoicePicker* v, HDC dc, COLORREF textColour) {
  if (!v || !dc) return;
  RECT bar = v->meter;
  const int32_t width = v->meter.right - v->meter.left;
  const int32_t level = v->level < 0 ? 0 : v->level > kVoiceMeterFull ? kVoiceMeterFull : v->level;
  // A meter 200 pixels wide at level 1100 gets a bar of 100 pixels; the clamp above keeps the bar
  // inside the meter.
  bar.right = bar.left + width * level / kVoiceMeterFull;
  if (v->recording && bar.right > bar.left) {
    HBRUSH brush = CreateSolidBrush(v->colour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  if (!v->heard[0]) return;
  WCHAR wide[kVoiceNameBytes + 1] = {};
  Dlg_ToWide(v->heard, -1, wide, kVoiceNameBytes + 1);
  RECT box = v->meter;
  // The name stands on the dialog's own ground, where no edit is drawn:
  // in the dialog's text colour, as its other texts on that ground.
  const COLORREF before = SetTextColor(dc, textColour);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, wide, -1, &box, kDlgFormatLeft);
  SetTextColor(dc, before);
}
