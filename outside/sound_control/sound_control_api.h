// RoavelSndCtl, the sound-control library the shell binds by file name when
// present. The device's library switches the amplifier and the audio route
// around each prompt; this one is a test library that records every call
// (outside/call_log) and answers as a device library would.
//
// Exports: InitRoavelSndDll (), Open_Navi_Snd_Ctl (), Open_Navi_Snd_Ctl_2
// (text), SmartRoavel_Snd_Func (code, argument), Open_Navi_Snd_Ctl_With_NaviMsg
// (seven values), Close_Navi_Snd_Ctl (), and for the tests RoavelSndCtl_Log
// (out, capacity) and RoavelSndCtl_Clear ().
//
// Threads: any (the voice thread opens and closes the channel).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// SmartRoavel_Snd_Func codes the shell sends.
inline constexpr int32_t kSndFuncWindow = 5;    // the address of SndWindowWords
inline constexpr int32_t kSndFuncButton = 6;    // a button name beginning "Snd_"
inline constexpr int32_t kSndFuncDayNight = 7;  // the panel's Oprt_SetDayNight (digit)
inline constexpr int32_t kSndFuncService = 8;   // the shell's service function (code, argument)

// Code 5's two words, kept by the shell for as long as the library is bound.
struct SndWindowWords {
  HINSTANCE instance;  // the shell's module instance
  HWND window;         // the navigator's main window, or its map window
};

typedef int32_t (*SndInitFn)(void);
typedef int32_t (*SndOpenFn)(void);
typedef int32_t (*SndOpen2Fn)(const char* text);
typedef intptr_t (*SndFuncFn)(int32_t code, intptr_t argument);
// The current maneuver's words as they lie in its record: valid, the
// distance and the two road angles (each the 32 bits of a float), the turn
// class, the road kind, and the address of its road name; (-1, 0, ...)
// clears the message.
typedef int32_t (*SndNaviMsgFn)(int32_t valid, int32_t distanceWord, int32_t angleInWord,
                                int32_t angleOutWord, int32_t turnClass, int32_t roadKind,
                                const char* roadName);
typedef int32_t (*SndCloseFn)(void);
typedef int (*OutsideLogFn)(char* out, int capacity);
typedef void (*OutsideClearFn)(void);
