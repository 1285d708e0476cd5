// SDL2, bound at run time: the desktop window (screen_window.cpp) and the
// real sound device (sound_device.cpp) call SDL through this table, which is
// filled from "libSDL2-2.0.so.0" the first time a host asks for either.
// A process that never opens them (every command, every headless test)
// never maps SDL nor the display and sound libraries it pulls in (X11,
// Wayland, PulseAudio, ALSA, ...); starting a command was dominated by the
// dynamic loader mapping them.
//
// Threads: any; the first call loads the library under a lock, later calls
// read the filled table.
#pragma once

#include <SDL2/SDL.h>

namespace platform::sdl {

// The SDL calls the platform makes, with their own prototypes.
struct Library {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_CreateWindow) CreateWindow;
  decltype(&::SDL_DestroyWindow) DestroyWindow;
  decltype(&::SDL_CreateRenderer) CreateRenderer;
  decltype(&::SDL_DestroyRenderer) DestroyRenderer;
  decltype(&::SDL_CreateTexture) CreateTexture;
  decltype(&::SDL_DestroyTexture) DestroyTexture;
  decltype(&::SDL_UpdateTexture) UpdateTexture;
  decltype(&::SDL_RenderClear) RenderClear;
  decltype(&::SDL_RenderCopy) RenderCopy;
  decltype(&::SDL_RenderPresent) RenderPresent;
  decltype(&::SDL_PollEvent) PollEvent;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_QueueAudio) QueueAudio;
  decltype(&::SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
};

// The table, loading SDL on the first call; null when the library or one
// of its calls is missing, with the reason in *error (when given).
const Library* Load(const char** error);

}  // namespace platform::sdl
