// MyRoavelTTS, the text-to-speech library the navigator binds by file name
// when it is installed (it is no part of the system: the shell only calls
// what this header lists). It speaks with espeak-ng (libespeak-ng, Debian)
// in Mandarin or English and plays what it says through the platform's wave
// output, so that the speech lands in the same sound sink as the recorded
// clips.
//
// Exports: Initialize_RoavelTTS (resource path, UTF-16) -> TtsHandle or
// null; Free_RoavelTTS (handle); TTS_Set__LANGUAGE (language);
// TTS_Set__ROLE (role); MyRoavelTTS_Log (what it was asked: "language N",
// "role N", "speak TEXT", "say TEXT in VOICE" for the Chinese of an English
// text, "play N samples, voice NAME" lines, for tests).
// The handle's words speak, ask and stop.
//
// Threads: any; one lock inside keeps espeak-ng (which is not reentrant) and
// the one wave-output handle to one caller at a time.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Languages of TTS_Set__LANGUAGE: 1 English, anything else Mandarin. Roles
// of TTS_Set__ROLE: role / 1000 == 1 chooses English as well; an odd
// role % 1000 speaks with a female variant of the voice.
inline constexpr int32_t kTtsLanguageEnglish = 1;
// A role number the navigator keeps is its language x 1000 plus the
// library's role: TTS_Set__ROLE gets it modulo this.
inline constexpr int32_t kTtsRolesPerLanguage = 1000;

struct TtsHandle {
  intptr_t version;  // 1
  HMODULE module;    // written by the binder
  // Stops what is being said (called with 0).
  void (*stop)(int32_t);
  // Starts saying a text (UTF-16, zero-terminated); 1 when it speaks.
  int32_t (*speak)(const WCHAR* text);
  // 1 while the last text is still being heard.
  int32_t (*isSpeaking)(void);
};

typedef TtsHandle* (*InitializeRoavelTtsFn)(const WCHAR* resourcePath);
typedef void (*FreeRoavelTtsFn)(TtsHandle* handle);
typedef void (*TtsSetLanguageFn)(int32_t language);
typedef void (*TtsSetRoleFn)(int32_t role);
typedef int (*TtsLogFn)(char* out, int capacity);
