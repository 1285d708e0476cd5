/*
 * Binds the optional sound-control and text-to-speech libraries and wraps their exports, so that a
 * missing library or function turns into 0, null or no action. The sound functions are resolved
 * once into a SoundCtlBinding. The speech functions are looked up on demand through the module
 * that Tts_Bind writes into the handle.
 */
#include "shell/links/outside_bindings.h"

#include <cstdlib>

#include "platform/platform.h"
#include "shell/links/bound_library.h"

namespace {

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

// Pairs each function field's offset with its export name, so a further function needs both a
// field and a row.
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
  // Only these two are required. The other pointers may stay null, which is why the wrappers test
  // them before calling.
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
  // The variant that takes the text is preferred; the plain one cannot receive it.
  if (b->open2) return b->open2(text);
  return b->open ? b->open() : 0;
}

int32_t SoundCtl_Close(const SoundCtlBinding* b) { return b && b->close ? b->close() : 0; }

int32_t SoundCtl_NaviMsg(const SoundCtlBinding* b, const ManeuverEntry* m) {
  if (!b || !b->naviMsg) return 0;
  if (!m) {
    // A -1 in the place of the valid word stands for clearing the display.
    b->naviMsg(-1, 0, 0, 0, 0, 0, nullptr);
    return 0;
  }
  // Valid word, distance, the angles in and out (whole units), turn, class
  // and the name; a roundabout entered (class 9) before its exit (-9) gives
  // the exit's angle out in place of its own.
  float out = m->angleOut;
  // The next entry is read only for class 9, so such an entry must have one after it. With angles
  // out of 90 here and 200.7 at the exit, the library receives 200, as the cast drops the
  // fraction.
  if (m->roadKind == 9 && m[1].roadKind == -9) out = m[1].angleOut;
  b->naviMsg(m->valid, static_cast<int32_t>(m->maneuverDistance), static_cast<int32_t>(m->angleIn),
             static_cast<int32_t>(out), m->turnClass, m->roadKind, m->roadName);
  return 0;
}

TtsHandle* Tts_Bind(const WCHAR* resourcePath) {
  HMODULE module = LoadLibraryW(u"MyRoavelTTS.dll");
  if (!module) return nullptr;
  auto init = Export<InitializeRoavelTtsFn>(module, "Initialize_RoavelTTS");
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
  // Saved before the handle is given back, because the unload below still needs it.
  HMODULE module = handle->module;
  if (auto free = Export<FreeRoavelTtsFn>(module, "Free_RoavelTTS")) free(handle);
  FreeLibrary(module);
}

TtsSetLanguageFn Tts_LanguageSetter(const TtsHandle* handle) {
  return handle ? Export<TtsSetLanguageFn>(handle->module, "TTS_Set__LANGUAGE") : nullptr;
}

TtsSetRoleFn Tts_RoleSetter(const TtsHandle* handle) {
  return handle ? Export<TtsSetRoleFn>(handle->module, "TTS_Set__ROLE") : nullptr;
}
