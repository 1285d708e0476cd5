// The outside libraries the shell binds by file name when they are
// installed (none of them is part of the system): the sound-control library
// "RoavelSndCtl", which switches the audio channel around each prompt, and
// the text-to-speech library "MyRoavelTTS". A missing library leaves its
// feature inert: every caller tests the binding before use.
//
// Threads: binding and unbinding on the host's window thread (sound control
// with the shell's records, text-to-speech at the end of the view setup and
// in the shutdown); the channel calls and speech come from the voice thread,
// which runs only while both stay bound.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "outside/sound_control/sound_control_api.h"
#include "outside/tts/tts_api.h"
#include "platform/win_types.h"

struct NavCoreContext;

struct SoundCtlBinding {
  HMODULE module;
  SndInitFn init;
  SndOpenFn open;
  SndOpen2Fn open2;
  SndFuncFn func;
  SndNaviMsgFn naviMsg;
  SndCloseFn close;
};

// "RoavelSndCtl.dll" with its six functions; null when it is missing or
// lacks InitRoavelSndDll or Close_Navi_Snd_Ctl (then unloaded at once).
// Calls InitRoavelSndDll once bound.
SoundCtlBinding* SoundCtl_Bind();
void SoundCtl_Unbind(SoundCtlBinding* binding);
// Opens the channel for a prompt (Open_Navi_Snd_Ctl_2 with the text, else
// Open_Navi_Snd_Ctl); 0 without the library.
int32_t SoundCtl_Open(const SoundCtlBinding* binding, const char* text);
int32_t SoundCtl_Close(const SoundCtlBinding* binding);

// The current maneuvers for the library's display (four records, the
// first said), or (with null) its clearing: 0.
int32_t SoundCtl_NaviMsg(const SoundCtlBinding* binding, const ManeuverEntry* maneuvers);

// "MyRoavelTTS.dll", Initialize_RoavelTTS(resource path): the handle with
// the module written into it, or null (the library unloaded).
TtsHandle* Tts_Bind(const WCHAR* resourcePath);
void Tts_Unbind(TtsHandle* handle);
// The bound library's setters (its TTS_Set__LANGUAGE and TTS_Set__ROLE),
// or null without a handle or when the library lacks them.
TtsSetLanguageFn Tts_LanguageSetter(const TtsHandle* handle);
TtsSetRoleFn Tts_RoleSetter(const TtsHandle* handle);
