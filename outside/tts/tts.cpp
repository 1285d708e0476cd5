// MyRoavelTTS over espeak-ng: each text is synthesised whole (espeak-ng's
// synchronous mode collects its samples), then played as one buffer through
// the platform's wave output; "speaking" lasts while that buffer plays on the
// process clock. The resource file, when present, holds "key=value" lines:
// data (espeak-ng's data folder), voice_en and voice_zh (voice names), rate
// (words a minute).
//
// An English text may hold Chinese: the navigator's English prompts on a
// Chinese map name its roads in Chinese. The English voice reads a Chinese
// character as the words "Chinese letter", so each run of Chinese
// characters is said by the Mandarin voice (its variant as the English
// one's) in its place in the sentence, and the pieces are played as one.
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

bool English(const Tts& t) { return t.language == kTtsLanguageEnglish || t.role / 1000 == 1; }

// A character the Mandarin voice says: the CJK ideographs and their
// compatibility forms, the CJK symbols and punctuation, and the full-width
// forms.
bool Chinese(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// A piece of a text and whether the Mandarin voice says it.
struct Piece {
  std::string text;
  bool chinese;
};

// The text cut where it turns from Chinese to anything else and back
// (UTF-8; the spaces between two Chinese runs stay with them).
std::vector<Piece> Pieces(const WCHAR* text) {
  std::vector<Piece> pieces;
  std::u16string pending;  // spaces after a Chinese run, whose next is not known yet
  auto add = [&](const std::u16string& units, bool chinese) {
    if (units.empty()) return;
    if (pieces.empty() || pieces.back().chinese != chinese) pieces.push_back({std::string(), chinese});
    pieces.back().text += Utf8(units.c_str());
  };
  for (size_t i = 0; text[i];) {
    char32_t c = text[i];
    size_t n = 1;
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      n = 2;
    }
    const std::u16string unit(text + i, n);
    i += n;
    if (c == u' ' && !pieces.empty() && pieces.back().chinese) {
      pending += unit;
      continue;
    }
    const bool chinese = Chinese(c);
    add(pending, chinese);  // with the Chinese run when it goes on, else with what follows
    pending.clear();
    add(unit, chinese);
  }
  return pieces;  // spaces at the end say nothing
}

// Synthesises one piece with a voice into t->collected; false when
// espeak-ng refuses the voice or the text.
bool Synthesise(Tts* t, const std::string& voice, const std::string& utf8) {
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return false;
  if (t->rate > 0) espeak_SetParameter(espeakRATE, t->rate, 0);
  return espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                      nullptr) == EE_OK;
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
  const std::string variant = t->role % 1000 % 2 == 1 ? "+f3" : "";
  const std::string voice = (English(*t) ? t->voiceEn : t->voiceZh) + variant;
  t->collected.clear();
  if (!English(*t)) {
    if (!Synthesise(t, voice, utf8)) return 0;
  } else {
    for (const Piece& piece : Pieces(text)) {
      const std::string& name = piece.chinese ? t->voiceZh + variant : voice;
      if (piece.chinese) g_log.Add("say %s in %s", piece.text.c_str(), name.c_str());
      if (!Synthesise(t, name, piece.text)) return 0;
    }
  }
  if (t->collected.empty()) return 0;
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
