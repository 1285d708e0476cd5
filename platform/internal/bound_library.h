// Shared libraries bound at run time: the platform opens SDL2 (the desktop
// window, the sound device), FreeType (text) and libpng (pictures of the
// screen) the first time something asks for them, so that a process that
// never draws text nor writes a picture (most commands) never maps them:
// starting a command was dominated by the dynamic loader.
// Internal to the platform library.
//
// Threads: the callers load under a function-local static (one thread
// loads, the others wait); these helpers hold no state of their own.
#pragma once

#include <dlfcn.h>

#include <string>

namespace platform::bound {

// Opens the library `soname` for the life of the process (its threads and
// exit handlers may outlive any one user); null with the reason in *error.
void* Open(const char* soname, std::string* error);

// Fills *slot with the library's call `name`; false, with the first missing
// call named in *error, when the library lacks it.
template <class Fn>
bool Bind(void* handle, const char* library, const char* name, Fn* slot, std::string* error) {
  *slot = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!*slot && error->empty()) *error = std::string(library) + " has no " + name;
  return *slot != nullptr;
}

}  // namespace platform::bound
