#include "platform/internal/sdl_library.h"

#include <string>

#include "platform/internal/bound_library.h"

namespace platform::sdl {
namespace {

// The runtime library's name as Debian's libsdl2 installs it (the soname,
// so no development package is needed to run).
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

struct Loaded {
  Library calls{};
  bool ok = false;
  std::string error;
};

template <class Fn>
bool Bind(void* handle, const char* name, Fn* slot, std::string* error) {
  return bound::Bind(handle, "SDL2", name, slot, error);
}

Loaded LoadOnce() {
  Loaded l;
  // Kept for the life of the process: SDL's threads and exit handlers
  // outlive any one window or device.
  void* handle = bound::Open(kLibraryName, &l.error);
  if (!handle) return l;
  Library& c = l.calls;
  bool ok = true;
  ok &= Bind(handle, "SDL_InitSubSystem", &c.InitSubSystem, &l.error);
  ok &= Bind(handle, "SDL_QuitSubSystem", &c.QuitSubSystem, &l.error);
  ok &= Bind(handle, "SDL_GetError", &c.GetError, &l.error);
  ok &= Bind(handle, "SDL_CreateWindow", &c.CreateWindow, &l.error);
  ok &= Bind(handle, "SDL_DestroyWindow", &c.DestroyWindow, &l.error);
  ok &= Bind(handle, "SDL_CreateRenderer", &c.CreateRenderer, &l.error);
  ok &= Bind(handle, "SDL_DestroyRenderer", &c.DestroyRenderer, &l.error);
  ok &= Bind(handle, "SDL_CreateTexture", &c.CreateTexture, &l.error);
  ok &= Bind(handle, "SDL_DestroyTexture", &c.DestroyTexture, &l.error);
  ok &= Bind(handle, "SDL_UpdateTexture", &c.UpdateTexture, &l.error);
  ok &= Bind(handle, "SDL_RenderClear", &c.RenderClear, &l.error);
  ok &= Bind(handle, "SDL_RenderCopy", &c.RenderCopy, &l.error);
  ok &= Bind(handle, "SDL_RenderPresent", &c.RenderPresent, &l.error);
  ok &= Bind(handle, "SDL_PollEvent", &c.PollEvent, &l.error);
  ok &= Bind(handle, "SDL_OpenAudioDevice", &c.OpenAudioDevice, &l.error);
  ok &= Bind(handle, "SDL_PauseAudioDevice", &c.PauseAudioDevice, &l.error);
  ok &= Bind(handle, "SDL_QueueAudio", &c.QueueAudio, &l.error);
  ok &= Bind(handle, "SDL_GetQueuedAudioSize", &c.GetQueuedAudioSize, &l.error);
  ok &= Bind(handle, "SDL_CloseAudioDevice", &c.CloseAudioDevice, &l.error);
  l.ok = ok;
  return l;
}

}  // namespace

const Library* Load(const char** error) {
  // Initialised once, by the first caller, whichever thread it runs on.
  static const Loaded loaded = LoadOnce();
  if (!loaded.ok && error) *error = loaded.error.c_str();
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace platform::sdl
