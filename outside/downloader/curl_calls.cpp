/*
 * Binds libcurl at run time and hands out a table of its calls. The first Curl_Load opens the
 * library, looks up each name and runs the global set-up; later calls return the same table or the
 * same failure from one static record. That record has no lock, so both functions belong to one
 * thread. Curl_End comes after the last use of the table.
 */
#include "outside/downloader/curl_calls.h"

#include <dlfcn.h>

#include <string>

namespace downloader {
namespace {

constexpr const char* kLibraryName = "libcurl-gnutls.so.4";

struct Loaded {
  CurlCalls calls{};
  decltype(&::curl_global_cleanup) globalCleanup = nullptr;
  bool tried = false;
  bool ok = false;
  std::string error;
};

Loaded g_loaded;

template <class Fn>
bool Bind(void* handle, const char* name, Fn* slot, std::string* error) {
  *slot = reinterpret_cast<Fn>(dlsym(handle, name));
  // Only the first missing name is kept as the reason.
  if (!*slot && error->empty()) *error = std::string("libcurl has no ") + name;
  return *slot != nullptr;
}

void LoadOnce(Loaded* l) {
  // Kept for the life of the process, as libcurl's global state is.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    l->error = std::string(kLibraryName) + " does not load: " + (why ? why : "unknown");
    return;
  }
  CurlCalls& c = l->calls;
  decltype(&::curl_global_init) globalInit = nullptr;
  bool ok = Bind(handle, "curl_global_init", &globalInit, &l->error);
  // With &= the remaining lookups still run after one has failed, where && would skip them.
  ok &= Bind(handle, "curl_global_cleanup", &l->globalCleanup, &l->error);
  ok &= Bind(handle, "curl_easy_init", &c.easy_init, &l->error);
  ok &= Bind(handle, "curl_easy_setopt", &c.easy_setopt, &l->error);
  ok &= Bind(handle, "curl_easy_perform", &c.easy_perform, &l->error);
  ok &= Bind(handle, "curl_easy_getinfo", &c.easy_getinfo, &l->error);
  ok &= Bind(handle, "curl_easy_cleanup", &c.easy_cleanup, &l->error);
  ok &= Bind(handle, "curl_easy_strerror", &c.easy_strerror, &l->error);
  // The set-up runs only when every name was found, so globalInit is not null here.
  if (ok && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    l->error = "libcurl's global set-up failed";
    ok = false;
    l->globalCleanup = nullptr;
  }
  l->ok = ok;
}

}  // namespace

const CurlCalls* Curl_Load(const char** error) {
  // Marked before the attempt, so a failed load is not tried again with each job.
  if (!g_loaded.tried) {
    g_loaded.tried = true;
    LoadOnce(&g_loaded);
  }
  if (!g_loaded.ok && error) *error = g_loaded.error.c_str();
  return g_loaded.ok ? &g_loaded.calls : nullptr;
}

void Curl_End() {
  if (g_loaded.ok && g_loaded.globalCleanup) g_loaded.globalCleanup();
  // Because tried stays set, a later Curl_Load returns null rather than a table whose global state
  // has ended.
  g_loaded.ok = false;
}

}  // namespace downloader
