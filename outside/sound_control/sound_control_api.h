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

typedef int32_t (*SndInitFn)(void);
typedef int32_t (*SndOpenFn)(void);
typedef int32_t (*SndOpen2Fn)(const char* text);
typedef intptr_t (*SndFuncFn)(int32_t code, intptr_t argument);
// Turn word, distance words and class of the current maneuver, the address
// of its road name; (-1, 0, ...) clears the message.
typedef int32_t (*SndNaviMsgFn)(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                int32_t roadClass, const char* roadName);
typedef int32_t (*SndCloseFn)(void);
typedef int (*OutsideLogFn)(char* out, int capacity);
typedef void (*OutsideClearFn)(void);
