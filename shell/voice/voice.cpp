#include "shell/voice/voice.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/busy.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/links/outside_bindings.h"
#include "shell/voice/speech_words.h"

namespace {

constexpr int32_t kWaitIdleTries = 200;
constexpr int32_t kTtsCodePage = 936;
constexpr int32_t kTtsCodePageVariant = 86001;
// Text-to-speech stops at a remark in brackets or a second form after a slash.
constexpr WCHAR kTtsCutAt[] = u"(/";

struct Prompt {
  const char* chinese;  // GBK
  const char* english;
  const char* clips;
};
const Prompt kPrompts[kVoicePrompts] = {
    {"\xC4\xBF\xB5\xC4\xB5\xD8\xD2\xD1\xBD\xD3\xBD\xFC",  // 目的地已接近
     " you are nearing your destination", "zw000`"},
    {"\xC4\xBF\xB5\xC4\xB5\xD8\xCE\xBB\xD3\xDA\xC4\xFA\xD3\xD2\xB2\xE0",  // 目的地位于您右侧
     " the destination is on the right hand side", "zw000_1"},
    {"\xC4\xBF\xB5\xC4\xB5\xD8\xCE\xBB\xD3\xDA\xC4\xFA\xD7\xF3\xB2\xE0",  // 目的地位于您左侧
     " the destination is on the left hand side", "zw000_3"},
    {"\xC7\xEB\xB7\xC5\xC2\xFD\xD0\xD0\xB3\xB5\xCB\xD9\xB6\xC8",  // 请放慢行车速度
     " please decrease your speed", "zw333"},
    {"\xBD\xF8\xC8\xEB\xC0\xD7\xB4\xEF\xB2\xE2\xCB\xD9\xC7\xF8",  // 进入雷达测速区
     " you are entering a speed camera zone", "zw555"},
    {"\xD0\xD0\xB3\xB5\xD2\xD1\xC6\xAB\xC0\xEB\xBA\xBD\xCF\xF2",  // 行车已偏离航向
     " you have left the route", "TS111"},
    {"\xD2\xD1\xC0\xEB\xBF\xAA\xC0\xD7\xB4\xEF\xB2\xE2\xCB\xD9\xC7\xF8",  // 已离开雷达测速区
     " you are leaving the speed camera zone", "zw666"},
    {"\xBD\xF8\xC8\xEB\xCE\xA5\xD5\xC2\xBC\xE0\xBF\xD8\xC7\xF8",  // 进入违章监控区
     " you are entering a traffic enforcement zone", "zw777"},
    {"\xD2\xD1\xC0\xEB\xBF\xAA\xCE\xA5\xD5\xC2\xBC\xE0\xBF\xD8\xC7\xF8",  // 已离开违章监控区
     " you are leaving the traffic enforcement zone", "zw888"},
    {"\xC2\xB7\xBE\xB6\xB5\xBC\xBA\xBD\xBF\xAA\xCA\xBC \xC7\xEB\xD0\xA1\xD0\xC4\xBC\xDD\xCA\xBB",  // 路径导航开始 请小心驾驶
     " route guidance has started, please drive carefully", "zw999"},
};
// The clip phrase of a maneuver still far away.
constexpr char kFarClips[] = "zw0`";
constexpr int32_t kFarsiCodePage = 1256;
constexpr int32_t kFarsiVariant = 98001;

std::atomic_ref<int32_t> StateOf(VoiceState* v) { return std::atomic_ref<int32_t>(v->state); }
// Written under backlogBusy, read without it by the thread's look.
std::atomic_ref<int32_t> BacklogCount(VoiceState* v) { return std::atomic_ref<int32_t>(v->backlogCount); }

void FillSlot(VoiceState* v, const VoiceQueued& q) {
  v->outputPath = q.path;
  v->code = q.code;
  std::memcpy(v->text, q.text, sizeof v->text);
  std::memcpy(v->pendingWave, q.wave, sizeof v->pendingWave);
}

// Plays a wave file through the system and waits for its end.
void PlayWave(const char* path) {
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) return;
  PlaySoundW(wide, nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
  PlaySoundW(nullptr, nullptr, 0);
}

// Speaks a text through the text-to-speech library and waits while it is
// heard (at most 24 s).
void TtsSpeak(VoiceState* v, const char* text) {
  NavCoreContext* c = v->owner;
  auto* tts = static_cast<TtsHandle*>(c->tts);
  if (!tts || !c->base) return;
  char cut[kTtsTextBytes + 1];
  const int32_t n = Voice_CutText(text, kTtsTextBytes, cut);
  WCHAR wide[kTtsTextBytes + 1] = {};
  const BaseApiRecord* base = c->base;
  if (!base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, cut, n, wide)) return;  // slot 83
  wide[kTtsTextBytes] = 0;
  for (WCHAR* w = wide; *w; ++w)
    if (std::char_traits<char16_t>::find(kTtsCutAt, 2, *w)) *w = 0;
  if (!wide[0]) return;
  tts->speak(wide);
  for (int32_t i = 0; i < kTtsPolls && tts->isSpeaking() == 1; ++i)
    if (Platform_SleepUnlessSet(&v->stopFlag, kTtsPollMs)) return;
  Platform_SleepUnlessSet(&v->stopFlag, kTtsPollMs);
}

// Plays one request from the thread's own copy: its wave first, if any.
void Play(VoiceState* v, int32_t path, int32_t code, const char* text, const char* wave) {
  NavCoreContext* c = v->owner;
  auto* sound = static_cast<SoundCtlBinding*>(c->soundControl);
  SoundCtl_Open(sound, text);
  if (wave[0]) PlayWave(wave);
  if (std::strncmp(text, kVoiceWavePrefix, sizeof kVoiceWavePrefix - 1) == 0) {
    PlayWave(text + sizeof kVoiceWavePrefix - 1);
  } else if (path == kVoicePathClips) {
    if (c->base) c->base->api->Voice_Play(c->base->nav, code, text);  // slot 1
  } else {
    TtsSpeak(v, text);
  }
  std::memcpy(v->lastPlayed, text, sizeof v->lastPlayed);
  if (v->onPlayed) v->onPlayed(v->onPlayedContext, path, code, text);
  SoundCtl_Close(sound);
  std::atomic_ref<int32_t>(v->played).fetch_add(1);
}

// Moves the oldest queued request into the slot when the slot is `from`
// (the thread's own speaking state after a request, or idle) and shifts the
// backlog; with an empty backlog a speaking slot becomes idle.
void NextFromBacklog(VoiceState* v, int32_t from) {
  kit::Busy_Enter(&v->backlogBusy, 1);
  int32_t state = from;
  const int32_t count = BacklogCount(v).load();
  if (count == 0) {
    if (from == kVoiceSpeaking) StateOf(v).compare_exchange_strong(state, kVoiceIdle);
  } else if (StateOf(v).compare_exchange_strong(state, kVoiceFilling)) {
    FillSlot(v, v->backlog[0]);
    std::memmove(v->backlog, v->backlog + 1, sizeof v->backlog[0] * static_cast<size_t>(count - 1));
    BacklogCount(v).store(count - 1);
    StateOf(v).store(kVoicePending);
  }
  kit::Busy_Leave(&v->backlogBusy);
}

DWORD VoiceThread(void* param) {
  auto* v = static_cast<VoiceState*>(param);
  char text[kVoiceTextSize];
  char wave[sizeof v->pendingWave + 1];
  DWORD sinceSplashStep = 0;
  while (!Platform_SleepUnlessSet(&v->stopFlag, kVoicePollMs)) {
    sinceSplashStep += kVoicePollMs;
    if (sinceSplashStep >= kSplashStepMs && v->owner) {
      sinceSplashStep = 0;
      if (auto tick = v->owner->services.splashTick) tick(v->owner);
    }
    // A slot a waiter forced idle may leave queued requests behind.
    if (StateOf(v).load() == kVoiceIdle && BacklogCount(v).load() > 0)
      NextFromBacklog(v, kVoiceIdle);
    // The request is copied under the filling state, which no waiter
    // forces: once it is speaking, a waiter may give the slot up and a
    // poster fill it anew while this copy plays.
    int32_t pending = kVoicePending;
    if (!StateOf(v).compare_exchange_strong(pending, kVoiceFilling)) continue;
    const int32_t path = v->outputPath, code = v->code;
    std::memcpy(text, v->text, sizeof text);
    text[kVoiceTextSize - 1] = 0;
    std::memcpy(wave, v->pendingWave, sizeof v->pendingWave);
    wave[sizeof v->pendingWave] = 0;
    v->pendingWave[0] = 0;
    StateOf(v).store(kVoiceSpeaking);
    Play(v, path, code, text, wave);
    NextFromBacklog(v, kVoiceSpeaking);
  }
  return 0;
}

bool SoundOff(NavCoreContext* context) {
  const BaseApiRecord* base = context->base;
  return base && base->shared->settings && NavCore_Load(base->shared->settings->soundOff) != 0;
}

// The sentence of the current maneuvers, or their clip phrase.
void ManeuverText(const NavCoreContext* c, int32_t path, char* out, int32_t capacity) {
  out[0] = 0;
  if (!c->base) return;
  const SharedBlocks* shared = c->base->shared;
  const ManeuverEntry* m = shared->maneuvers;
  if (path == kVoicePathTts) {
    const RouteRecord* route = shared->route;
    const RouteResult* result = route->currentResult;
    const char* previous = nullptr;
    if (result && result->steps && route->currentStep > 0 && route->currentStep <= result->stepCount)
      previous = result->steps[route->currentStep - 1].roadName;
    SpeechRoute r{m, previous};
    (Voice_English(c) ? Speech_ManeuverEn : Speech_ManeuverCn)(r, out, capacity);
    return;
  }
  const DrawState* draw = shared->draw;
  if (m[0].maneuverDistance > m[0].spokenDistances[0]) {
    std::strncpy(out, kFarClips, static_cast<size_t>(capacity) - 1);
    out[capacity - 1] = 0;
  } else if (draw->codePage == kFarsiCodePage && draw->codePageVariant == kFarsiVariant) {
    // The Farsi voice is worded here, from the core's distance keys.
    const auto keys = [](void* base, int32_t metres) -> const char* {
      const auto* b = static_cast<const BaseApiRecord*>(base);
      return b->api->Voice_SpokenDistance(b->nav, metres);  // slot 84
    };
    Speech_ClipKeys(m, keys, const_cast<BaseApiRecord*>(c->base), out, capacity);
  } else {
    Voice_CutText(shared->route->maneuverPhrase,
                  std::min<int32_t>(capacity - 1, sizeof shared->route->maneuverPhrase - 1), out);
  }
}

}  // namespace

bool Voice_ChineseMap(const NavCoreContext* c) {
  if (!c || !c->base) return false;
  const DrawState* draw = c->base->shared->draw;
  return draw->codePage == kTtsCodePage && draw->codePageVariant == kTtsCodePageVariant;
}

bool Voice_UsesTts(const NavCoreContext* c) {
  return c && c->tts && c->panel && NavCore_Load(c->panel->shared->withTts) == 1 && Voice_ChineseMap(c);
}

bool Voice_SkinWave(const NavCoreContext* c, const char* name, char* out, size_t size) {
  if (!c || !c->panel || !c->base || !name || !out || size == 0) return false;
  const OprtShared* panel = c->panel->shared;
  const DrawState* draw = c->base->shared->draw;
  const int n = std::snprintf(out, size, "%.*s%.*s%s.wav",
                              static_cast<int>(strnlen(panel->userFolder, sizeof panel->userFolder)),
                              panel->userFolder,
                              static_cast<int>(strnlen(draw->skinFolder, sizeof draw->skinFolder)),
                              draw->skinFolder, name);
  if (n > 0 && static_cast<size_t>(n) < size) return true;
  out[0] = '\0';
  return false;
}

int32_t Prompt_RequestSkinWave(NavCoreContext* context, const char* name) {
  char text[kVoiceTextSize];
  const size_t prefix = sizeof kVoiceWavePrefix - 1;
  std::memcpy(text, kVoiceWavePrefix, prefix);
  if (!Voice_SkinWave(context ? context : NavCore_Global(), name, text + prefix, sizeof text - prefix))
    return 0;
  return Prompt_Request(context, 0, kVoiceCodeOrdinary, text, -1);
}

bool Voice_English(const NavCoreContext* c) {
  return c && c->panel && Oprt_EnglishSpeech(c->panel->shared);
}

void Voice_TellSpeechLibrary(const NavCoreContext* c) {
  if (!c || !c->panel) return;
  const OprtShared* panel = c->panel->shared;
  // English prompts are spoken by the English voice whichever way the
  // panel keeps English (its language, or its role's thousands).
  const int32_t language = Voice_English(c) ? kTtsLanguageEnglish : panel->ttsLanguage;
  if (c->ttsSetLanguage && language != 0) c->ttsSetLanguage(language);
  if (c->ttsSetRole && panel->ttsRole != 0) c->ttsSetRole(panel->ttsRole % kTtsRolesPerLanguage);
}

const char* Voice_PromptText(const NavCoreContext* c, int32_t index) {
  if (index < 0 || index >= kVoicePrompts) return "";
  const Prompt& p = kPrompts[index];
  return Voice_English(c) && p.english ? p.english : p.chinese;
}

const char* Voice_PromptClips(int32_t index) {
  return index >= 0 && index < kVoicePrompts ? kPrompts[index].clips : "";
}

int32_t Voice_CutText(const char* text, int32_t count, char* out) {
  int32_t n = 0;
  while (n < count && text[n]) {
    // A lead byte of the double-byte code page takes its trail byte along.
    const int32_t w = static_cast<unsigned char>(text[n]) >= 0x81 && text[n + 1] ? 2 : 1;
    if (n + w > count) break;
    n += w;
  }
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

VoiceState* Voice_Create(NavCoreContext* owner) {
  auto* v = static_cast<VoiceState*>(std::calloc(1, sizeof(VoiceState)));
  if (v) {
    v->owner = owner;
    v->outputPath = kVoicePathClips;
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
  voice->thread = nullptr;
  std::atomic_ref<int32_t>(voice->stopFlag).store(0);
}

void Prompt_WaitIdle(NavCoreContext* context) {
  if (!context) context = NavCore_Global();
  VoiceState* v = context ? context->voice : nullptr;
  if (!v) return;
  for (int32_t i = 0; i < kWaitIdleTries && StateOf(v).load() != kVoiceIdle; ++i) Sleep(kVoicePollMs);
  // A stuck request is given up; one being filled belongs to its poster.
  for (int32_t stuck : {kVoicePending, kVoiceSpeaking}) StateOf(v).compare_exchange_strong(stuck, kVoiceIdle);
}

int32_t Prompt_Request(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                       int32_t promptIndex) {
  return Prompt_RequestAfterWave(context, flush, code, text, promptIndex, nullptr);
}

namespace {

// A request as the slot will hold it: the output path, the code, the text
// (a fixed prompt's or the current maneuver's wording when asked for) and
// the skin's wave, when its path fits the field (else the prompt alone).
void Compose(NavCoreContext* context, int32_t code, const char* text, int32_t promptIndex,
             const char* waveName, VoiceQueued* out) {
  const int32_t path = Voice_UsesTts(context) ? kVoicePathTts : kVoicePathClips;
  char built[kVoiceTextSize];
  const char* source = text ? text : "";
  if (promptIndex >= 0 && promptIndex < kVoicePrompts) {
    source = path == kVoicePathTts ? Voice_PromptText(context, promptIndex) : Voice_PromptClips(promptIndex);
  } else if (code == kVoiceCodeManeuver) {
    ManeuverText(context, path, built, sizeof built);
    source = built;
  }
  out->path = path;
  out->code = code == kVoiceCodeManeuver ? kVoiceCodeOrdinary : code;
  std::memset(out->text, 0, sizeof out->text);
  Voice_CutText(source, kVoiceTextSize - 1, out->text);
  out->wave[0] = 0;
  if (waveName) Voice_SkinWave(context, waveName, out->wave, sizeof out->wave);
}

}  // namespace

int32_t Prompt_RequestAfterWave(NavCoreContext* context, int32_t flush, int32_t code, const char* text,
                                int32_t promptIndex, const char* waveName) {
  if (!context) context = NavCore_Global();
  VoiceState* v = context ? context->voice : nullptr;
  if (!v) return 0;
  if (flush) Prompt_WaitIdle(context);
  if (SoundOff(context)) return 1;
  if (!v->thread) return 0;
  int32_t idle = kVoiceIdle;
  if (!StateOf(v).compare_exchange_strong(idle, kVoiceFilling)) return 0;
  VoiceQueued q;
  Compose(context, code, text, promptIndex, waveName, &q);
  FillSlot(v, q);
  StateOf(v).store(kVoicePending);
  return 1;
}

int32_t Prompt_Queue(NavCoreContext* context, int32_t code, const char* text, int32_t promptIndex,
                     const char* waveName) {
  if (!context) context = NavCore_Global();
  VoiceState* v = context ? context->voice : nullptr;
  if (!v) return 0;
  if (SoundOff(context)) return 1;
  if (!v->thread) return 0;
  VoiceQueued q;
  Compose(context, code, text, promptIndex, waveName, &q);
  int32_t posted = 1;
  kit::Busy_Enter(&v->backlogBusy, 1);
  int32_t idle = kVoiceIdle;
  const int32_t count = BacklogCount(v).load();
  if (count == 0 && StateOf(v).compare_exchange_strong(idle, kVoiceFilling)) {
    FillSlot(v, q);
    StateOf(v).store(kVoicePending);
  } else if (count < kVoiceBacklog) {
    v->backlog[count] = q;
    BacklogCount(v).store(count + 1);
  } else {
    posted = 0;
  }
  kit::Busy_Leave(&v->backlogBusy);
  return posted;
}
