/*
 * Loads a shared library with its undefined symbols resolved up front, so a broken one fails here,
 * not mid-call.
 */
#include "platform/internal/bound_library.h"

namespace platform::bound {

void* Open(const char* soname, std::string* error) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = std::string("cannot load ") + soname + ": " + (why ? why : "unknown reason");
  }
  return handle;
}

}  // namespace platform::bound
