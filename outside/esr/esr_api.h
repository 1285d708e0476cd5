// MyRoavelESR, the speech-recognition library the shell binds by file name
// when present (no part of the system: the shell and the dialogs only call
// what this header lists). It recognises one of the lines of a grammar in
// what the "microphone" recorded, with pocketsphinx (Debian) and its US
// English model. Words the model's dictionary lacks are given pronunciations
// from espeak-ng's phonemes (the espeak-ng program, run without a shell).
// A device has a microphone; here the recording is a 16 kHz mono 16-bit
// wave file: RoavelEsr_SetInputWave names it, else ROAVEL_ESR_INPUT, else
// "EsrInput.wav" in the resource folder.
//
// The calls, in the order a dialog makes them:
//   Set_RoavelEsr_Res_Path (folder, map code page) -> 1
//   open_RoavelEsrRec () -> recogniser, or null without the model
//   start_RoavelEsrRec_pcm (milliseconds, level interval ms, level word,
//       recogniser, record callback) -> 1 recorded, 0 none: the recording
//       ends when the speaker stops (0.7 s quiet after speech), at most
//       after the milliseconds given; the callback
//       gets (level, more, value) every interval and (level, 0, samples)
//       at the end; a callback answering 0 cancels
//   Init_RoavelEsr_CMD (grammar: lines ended by CR LF) -> grammar or null
//   exe_RoavelEsr (grammar, recogniser, level word, result word, match
//       callback) -> the line recognised or -1; the callback gets (grammar,
//       line); the result word receives the line too
//   Free_RoavelEsr_CMD (grammar); close_RoavelEsrRec () (a second close
//       does nothing)
//
// Threads: one caller at a time (the dialog's thread); a lock inside keeps
// the decoder to one.
#pragma once

#include <cstdint>

typedef int32_t (*EsrRecordCallbackFn)(int32_t level, int32_t more, int32_t value);
typedef int32_t (*EsrMatchCallbackFn)(intptr_t grammar, int32_t line);

typedef int32_t (*EsrSetResPathFn)(const char* folder);
typedef void* (*EsrOpenFn)(void);
typedef int32_t (*EsrStartPcmFn)(int32_t milliseconds, int32_t intervalMs, int32_t* levelWord,
                                 void* recogniser, EsrRecordCallbackFn callback);
typedef int32_t (*EsrCloseFn)(void);
typedef intptr_t (*EsrInitCmdFn)(const char* grammar);
typedef int32_t (*EsrExecFn)(intptr_t grammar, void* recogniser, int32_t* levelWord,
                             int32_t* resultWord, EsrMatchCallbackFn match);
typedef void (*EsrFreeCmdFn)(intptr_t grammar);
// For tests and hosts without a microphone: the wave file recorded from
// (host path, UTF-8).
typedef int32_t (*EsrSetInputWaveFn)(const char* hostPath);

// The navigator's binding of the library (made by the shell when the library
// is present, reached by the panel and the dialogs through the address of
// the shell's global that holds it): the module, the sample buffer, the
// recogniser object and the seven functions, each null when the library
// lacks it. The four words are the dialogs' own, 0 at start.
inline constexpr int32_t kEsrSampleBytes = 98304;  // 96 KB of samples

struct SpeechRecognizer {
  void* module;       // HMODULE of "MyRoavelESR.dll"
  uint8_t* samples;   // kEsrSampleBytes, allocated at start
  int32_t dialogWords[2];
  void* recogniser;   // from open_RoavelEsrRec
  int32_t dialogWordsMore[2];
  EsrOpenFn open;
  EsrStartPcmFn startPcm;
  EsrCloseFn close;
  EsrInitCmdFn initCmd;
  EsrExecFn exec;
  EsrFreeCmdFn freeCmd;
  EsrSetResPathFn setResPath;
};
