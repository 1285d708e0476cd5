// MyRoavelTTS over espeak-ng: each text is synthesised whole (espeak-ng's
// synchronous mode collects its samples), then played as one buffer through
// the platform's wave output; "speaking" lasts while that buffer plays on the
// process clock. The resource file, when present, holds "key=value" lines:
// data (espeak-ng's data folder), voice_en and voice_zh (voice names), rate
// (words a minute).
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "outside/call_log/call_log_api.h"
#include "outside/tts/tts_api.h"
#include "platform/platform.h"

#define TTS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Tts {
  TtsHandle handle;
  std::mutex lock;  // espeak-ng and the wave output
  std::atomic<int32_t> language{0};
  std::atomic<int32_t> role{0};
  std::string voiceEn = "en", voiceZh = "cmn";
  int rate = 0;
  int sampleRate = 22050;
  std::vector<int16_t> collected;  // the text being synthesised
  HWAVEOUT out = nullptr;
  WAVEHDR header{};
  std::vector<int16_t> playing;  // the buffer the header plays
  bool queued = false;
};

Tts* g_tts = nullptr;  // one engine a process, as espeak-ng has one state
// What was said, and when its samples went to the wave output.
outside::CallLog g_log("MyRoavelTTS");
// espeak-ng is initialised once a process and never terminated: its
// termination hangs once it has been initialised a second time.
int g_espeakRate = 0;

int SynthCallback(short* wav, int samples, espeak_EVENT*) {
  if (g_tts && wav && samples > 0) g_tts->collected.insert(g_tts->collected.end(), wav, wav + samples);
  return 0;
}

std::string Utf8(const WCHAR* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// Releases a finished buffer; true while one still plays. Under the lock.
bool StillPlaying(Tts* t) {
  if (!t->queued) return false;
  if (waveOutUnprepareHeader(t->out, &t->header, sizeof t->header) == WAVERR_STILLPLAYING)
    return true;
  t->queued = false;
  t->playing.clear();
  return false;
}

void Stop(int32_t) {
  if (!g_tts) return;
  std::lock_guard<std::mutex> g(g_tts->lock);
  if (g_tts->out) waveOutReset(g_tts->out);
  StillPlaying(g_tts);
}

int32_t IsSpeaking() {
  if (!g_tts) return 0;
  std::lock_guard<std::mutex> g(g_tts->lock);
  return StillPlaying(g_tts) ? 1 : 0;
}

const std::string& VoiceOf(const Tts& t) {
  bool english = t.language == kTtsLanguageEnglish || t.role / 1000 == 1;
  return english ? t.voiceEn : t.voiceZh;
}

int32_t Speak(const WCHAR* text) {
  if (!g_tts || !text) return 0;
  Tts* t = g_tts;
  std::string utf8 = Utf8(text);
  if (utf8.empty()) return 0;
  g_log.Add("speak %s", utf8.c_str());
  std::lock_guard<std::mutex> g(t->lock);
  if (t->out) waveOutReset(t->out);  // a new text cuts the old one short
  StillPlaying(t);
  std::string voice = VoiceOf(*t);
  if (t->role % 1000 % 2 == 1) voice += "+f3";
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return 0;
  if (t->rate > 0) espeak_SetParameter(espeakRATE, t->rate, 0);
  t->collected.clear();
  if (espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                   nullptr) != EE_OK ||
      t->collected.empty())
    return 0;
  if (!t->out) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, static_cast<DWORD>(t->sampleRate),
                   static_cast<DWORD>(t->sampleRate * 2), 2, 16, 0};
    if (waveOutOpen(&t->out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      t->out = nullptr;
      return 0;
    }
  }
  t->playing.swap(t->collected);
  t->header = WAVEHDR{};
  t->header.lpData = reinterpret_cast<char*>(t->playing.data());
  t->header.dwBufferLength = static_cast<DWORD>(t->playing.size() * sizeof(int16_t));
  if (waveOutPrepareHeader(t->out, &t->header, sizeof t->header) != MMSYSERR_NOERROR ||
      waveOutWrite(t->out, &t->header, sizeof t->header) != MMSYSERR_NOERROR) {
    t->playing.clear();
    return 0;
  }
  g_log.Add("play %zu samples, voice %s", t->playing.size(), voice.c_str());
  t->queued = true;
  return 1;
}

// Reads the optional resource file ("key=value" lines).
void ReadResource(Tts* t, const WCHAR* path, std::string* dataFolder) {
  if (!path || !*path) return;
  char host[1024];
  if (Platform_MapPath(path, host, sizeof host) < 0) return;
  FILE* f = std::fopen(host, "rb");
  if (!f) return;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t eq = s.find('=');
    if (eq == std::string::npos) continue;
    std::string key = s.substr(0, eq), value = s.substr(eq + 1);
    if (key == "data") *dataFolder = value;
    else if (key == "voice_en") t->voiceEn = value;
    else if (key == "voice_zh") t->voiceZh = value;
    else if (key == "rate") t->rate = std::atoi(value.c_str());
  }
  std::fclose(f);
}

}  // namespace

TTS_EXPORT TtsHandle* Initialize_RoavelTTS(const WCHAR* resourcePath) {
  if (g_tts) return nullptr;  // one engine a process
  // espeak-ng keeps what it loaded (the Mandarin dictionary) past its
  // termination: it stays mapped for the process, as a library the system
  // loaded once would, rather than leave blocks no module owns.
  dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // So does this library, which remembers that espeak-ng is initialised.
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&Initialize_RoavelTTS), &self) && self.dli_fname)
    dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  auto* t = new (std::nothrow) Tts;
  if (!t) return nullptr;
  std::string data;
  ReadResource(t, resourcePath, &data);
  if (g_espeakRate <= 0)
    g_espeakRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, data.empty() ? nullptr : data.c_str(),
                                     espeakINITIALIZE_DONT_EXIT);
  if (g_espeakRate <= 0) {
    delete t;
    return nullptr;
  }
  t->sampleRate = g_espeakRate;
  espeak_SetSynthCallback(SynthCallback);
  t->handle.version = 1;
  t->handle.stop = Stop;
  t->handle.speak = Speak;
  t->handle.isSpeaking = IsSpeaking;
  g_tts = t;
  return &t->handle;
}

TTS_EXPORT void Free_RoavelTTS(TtsHandle* handle) {
  if (!g_tts || handle != &g_tts->handle) return;
  Tts* t = g_tts;
  {
    std::lock_guard<std::mutex> g(t->lock);
    if (t->out) {
      waveOutReset(t->out);
      StillPlaying(t);
      waveOutClose(t->out);
    }
  }
  g_tts = nullptr;
  delete t;
}

TTS_EXPORT void TTS_Set__LANGUAGE(int32_t language) {
  g_log.Add("language %d", language);
  if (g_tts) g_tts->language = language;
}

TTS_EXPORT void TTS_Set__ROLE(int32_t role) {
  g_log.Add("role %d", role);
  if (g_tts) g_tts->role = role;
}

// What the library was asked and said so far, one line a call (a test's
// look at what reached it).
TTS_EXPORT int MyRoavelTTS_Log(char* out, int capacity) { return g_log.Copy(out, capacity); }
