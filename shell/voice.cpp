/*
 * Prompts pass from the threads that post them to one voice thread through a single slot, whose
 * state word decides who may touch the other fields. Prompt_Request moves it from idle to speaking
 * while it fills the slot, then to pending; the thread moves pending to speaking, plays and sets
 * idle again. The slot is filled only while a thread started by Prompt_StartThread exists, and
 * Voice_Free stops that thread before it releases the memory.
 */
#include "shell/voice.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/nav_core.h"

namespace {

constexpr int32_t kWaitIdleTries = 200;

int32_t State(VoiceState* v) { return std::atomic_ref<int32_t>(v->state).load(); }

void SetState(VoiceState* v, int32_t s) { std::atomic_ref<int32_t>(v->state).store(s); }

// Plays a wave file named after "####" through the system.
void PlayWave(const char* path) {
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) return;
  // The synchronous flag keeps the voice thread here until the wave ends, so the slot stays taken
  // for the whole sound.
  PlaySoundW(wide, nullptr, SND_FILENAME | SND_SYNC);
}

void Play(VoiceState* v) {
  NavCoreContext* context = v->owner;
  if (std::strncmp(v->text, kVoiceWavePrefix, sizeof kVoiceWavePrefix - 1) == 0) {
    PlayWave(v->text + sizeof kVoiceWavePrefix - 1);
  } else if (v->outputPath == 1 && context->base) {
    context->base->api->Voice_Play(context->base->nav, v->code, v->text);  // slot 1
  }
  std::memcpy(v->lastPlayed, v->text, sizeof v->lastPlayed);
  std::atomic_ref<int32_t>(v->played).fetch_add(1);
}

DWORD VoiceThread(void* param) {
  auto* v = static_cast<VoiceState*>(param);
  while (!Platform_SleepUnlessSet(&v->stopFlag, kVoicePollMs)) {
    // Set anew on each pass, because a failed exchange overwrites it with the state it found.
    int32_t pending = kVoicePending;
    if (!std::atomic_ref<int32_t>(v->state).compare_exchange_strong(pending, kVoiceSpeaking))
      continue;
    Play(v);
    SetState(v, kVoiceIdle);
  }
  return 0;
}

bool SoundOff(NavCoreContext* context) {
  const BaseApiRecord* base = context->base;
  return base && base->shared->settings &&
         NavCore_Load(base->shared->settings->soundOff) != 0;
}

}  // namespace

VoiceState* Voice_Create(NavCoreContext* owner) {
  // Zeroed memory is already a valid start: state 0 is kVoiceIdle, the stop flag is clear and no
  // thread exists.
  auto* v = static_cast<VoiceState*>(std::calloc(1, sizeof(VoiceState)));
  if (v) {
    v->owner = owner;
    v->outputPath = 1;
  }
  return v;
}

void Voice_Free(VoiceState* voice) {
  if (!voice) return;
  Voice_Stop(voice, 1000);
  std::free(voice);
}

void Prompt_StartThread(NavCoreContext* context) {
  VoiceState* v = context ? context->voice : nullptr;
  if (!v || v->thread) return;
  v->thread = CreateThread(nullptr, 0, VoiceThread, v, 0, nullptr);
  if (v->thread) SetThreadPriority(v->thread, THREAD_PRIORITY_TIME_CRITICAL);
}

void Voice_Stop(VoiceState* voice, DWORD waitMs) {
  if (!voice || !voice->thread) return;
  Platform_StopThread(voice->thread, &voice->stopFlag, waitMs);
  CloseHandle(voice->thread);
  // A null handle and a cleared flag let Prompt_StartThread start a new thread on the same slot.
  voice->thread = nullptr;
  std::atomic_ref<int32_t>(voice->stopFlag).store(0);
}

void Prompt_WaitIdle(NavCoreContext* context) {
  if (!context) context = NavCore_Global();
  VoiceState* v = context ? context->voice : nullptr;
  if (!v) return;
  for (int32_t i = 0; i < kWaitIdleTries && State(v) != kVoiceIdle; ++i) Sleep(kVoicePollMs);
  SetState(v, kVoiceIdle);
}

int32_t Prompt_Request(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                       int32_t) {
  if (!context) context = NavCore_Global();
  VoiceState* v = context ? context->voice : nullptr;
  if (!v) return 0;
  if (flush) Prompt_WaitIdle(context);
  // Tested after the flush, so a flushing request waits out the running prompt even when the sound
  // is off.
  if (SoundOff(context)) return 1;
  if (!v->thread) return 0;
  int32_t idle = kVoiceIdle;
  // Claimed for filling: speaking until the request is whole, so the thread
  // never takes half a text.
  if (!std::atomic_ref<int32_t>(v->state).compare_exchange_strong(idle, kVoiceSpeaking)) return 0;
  v->code = code;
  v->outputPath = 1;
  std::memset(v->text, 0, sizeof v->text);
  if (text) std::memcpy(v->text, text, std::min(std::strlen(text), sizeof v->text - 1));
  SetState(v, kVoicePending);
  return 1;
}
