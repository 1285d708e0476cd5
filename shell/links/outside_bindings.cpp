#include "shell/links/outside_bindings.h"

#include <bit>
#include <cstdlib>

#include "platform/platform.h"
#include "shell/links/bound_library.h"

constexpr BoundExport kSoundExports[] = {
    {offsetof(SoundCtlBinding, init), "InitRoavelSndDll"},
    {offsetof(SoundCtlBinding, open), "Open_Navi_Snd_Ctl"},
    {offsetof(SoundCtlBinding, open2), "Open_Navi_Snd_Ctl_2"},
    {offsetof(SoundCtlBinding, func), "SmartRoavel_Snd_Func"},
    {offsetof(SoundCtlBinding, naviMsg), "Open_Navi_Snd_Ctl_With_NaviMsg"},
    {offsetof(SoundCtlBinding, close), "Close_Navi_Snd_Ctl"},
};

SoundCtlBinding* SoundCtl_Bind() {
  auto* b = Bound_Load<SoundCtlBinding>(u"RoavelSndCtl.dll", kSoundExports);
  if (!b) return nullptr;
  if (!b->init || !b->close) {
    Bound_Free(b, b->module);
    return nullptr;
  }
  b->init();
  return b;
}

void SoundCtl_Unbind(SoundCtlBinding* b) {
  if (b) Bound_Free(b, b->module);
}

int32_t SoundCtl_Open(const SoundCtlBinding* b, const char* text) {
  if (!b) return 0;
  if (b->open2) return b->open2(text);
  return b->open ? b->open() : 0;
}

int32_t SoundCtl_Close(const SoundCtlBinding* b) { return b && b->close ? b->close() : 0; }

intptr_t SoundCtl_Func(const SoundCtlBinding* b, int32_t code, intptr_t argument) {
  return b && b->func ? b->func(code, argument) : 0;
}

int32_t SoundCtl_NaviMsg(const SoundCtlBinding* b, const ManeuverEntry* m) {
  if (!b || !b->naviMsg) return 0;
  if (!m) {
    b->naviMsg(-1, 0, 0, 0, 0, 0, nullptr);
    return 0;
  }
  // The record's words as they lie: valid, the distance, the angles in and
  // out, the turn, the road kind and the name. A roundabout entered (kind 9)
  // before its exit (-9) gives the exit's angle out in place of its own.
  const float out = m->roadKind == 9 && m[1].roadKind == -9 ? m[1].angleOut : m->angleOut;
  b->naviMsg(m->valid, std::bit_cast<int32_t>(m->maneuverDistance), std::bit_cast<int32_t>(m->angleIn),
             std::bit_cast<int32_t>(out), m->turnClass, m->roadKind, m->roadName);
  return 0;
}

TtsHandle* Tts_Bind(const WCHAR* resourcePath) {
  HMODULE module = LoadLibraryW(u"MyRoavelTTS.dll");
  if (!module) return nullptr;
  auto init = Bound_Export<InitializeRoavelTtsFn>(module, "Initialize_RoavelTTS");
  TtsHandle* handle = init ? init(resourcePath) : nullptr;
  if (!handle) {
    FreeLibrary(module);
    return nullptr;
  }
  handle->module = module;
  return handle;
}

void Tts_Unbind(TtsHandle* handle) {
  if (!handle) return;
  HMODULE module = handle->module;
  if (auto free = Bound_Export<FreeRoavelTtsFn>(module, "Free_RoavelTTS")) free(handle);
  FreeLibrary(module);
}

TtsSetLanguageFn Tts_LanguageSetter(const TtsHandle* handle) {
  return handle ? Bound_Export<TtsSetLanguageFn>(handle->module, "TTS_Set__LANGUAGE") : nullptr;
}

TtsSetRoleFn Tts_RoleSetter(const TtsHandle* handle) {
  return handle ? Bound_Export<TtsSetRoleFn>(handle->module, "TTS_Set__ROLE") : nullptr;
}
