/*
 * Keeps the speech binding in one global that other parts reach by address. Start prepares a
 * record privately and then publishes it; stop withdraws it and then dismantles it. The pointer is
 * therefore stored and taken atomically.
 */
#include "shell/links/esr_link.h"

#include <atomic>
#include <cstdlib>

#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/links/bound_library.h"

namespace {

// The global the panel and the dialogs reach, and the dialogs' two words
// after it.
struct EsrHolder {
  SpeechRecognizer* recognizer;
  intptr_t dialogWords[2];
};
EsrHolder g_holder{};

constexpr BoundExport kEsrExports[] = {
    {offsetof(SpeechRecognizer, open), "open_RoavelEsrRec"},
    {offsetof(SpeechRecognizer, startPcm), "start_RoavelEsrRec_pcm"},
    {offsetof(SpeechRecognizer, close), "close_RoavelEsrRec"},
    {offsetof(SpeechRecognizer, initCmd), "Init_RoavelEsr_CMD"},
    {offsetof(SpeechRecognizer, exec), "exe_RoavelEsr"},
    {offsetof(SpeechRecognizer, freeCmd), "Free_RoavelEsr_CMD"},
    {offsetof(SpeechRecognizer, setResPath), "Set_RoavelEsr_Res_Path"},
};

void ClearHolder() {
  std::atomic_ref<SpeechRecognizer*>(g_holder.recognizer).store(nullptr);
  g_holder.dialogWords[0] = g_holder.dialogWords[1] = 0;
}

}  // namespace

SpeechRecognizer** Esr_Holder() { return &g_holder.recognizer; }

SpeechRecognizer* Esr_Bind() { return Bound_Load<SpeechRecognizer>(u"MyRoavelESR.dll", kEsrExports); }

bool Esr_Start(NavCoreContext* c) {
  ClearHolder();
  SpeechRecognizer* r = Esr_Bind();
  if (!r) return false;
  if (r->setResPath && c->panel) r->setResPath(c->panel->shared->userFolder);
  // Opened after the resource path is set, and only once for a record, since a recogniser already
  // present is kept.
  if (!r->recogniser && r->open) r->recogniser = r->open();
  r->samples = static_cast<uint8_t*>(std::calloc(1, kEsrSampleBytes));
  // Published last, so whoever reads the holder finds either null or a record whose setup has
  // finished.
  std::atomic_ref<SpeechRecognizer*>(g_holder.recognizer).store(r);
  return true;
}

void Esr_Stop(NavCoreContext* c) {
  // The exchange empties the holder before anything is freed, and a second stop gets null and
  // skips the teardown.
  SpeechRecognizer* r = std::atomic_ref<SpeechRecognizer*>(g_holder.recognizer).exchange(nullptr);
  if (c && c->panel) c->panel->shared->speechRecognizer = nullptr;
  if (r) {
    std::free(r->samples);
    r->samples = nullptr;
    // If no recogniser was opened, this close is skipped and only the one below runs.
    if (r->recogniser && r->close) r->close();
    r->recogniser = nullptr;
    if (r->close) r->close();  // as the library is let go
    Bound_Free(r, static_cast<HMODULE>(r->module));
  }
  ClearHolder();
}
