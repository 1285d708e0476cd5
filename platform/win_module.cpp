#include "platform/win_module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/device_path_impl.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"

// The dynamic section of the program or library this file is linked into
// (declared by <link.h>), taken weak: absent (null) only in a program
// linked static.
#pragma weak _DYNAMIC

namespace platform {
namespace {

std::mutex g_lock;
std::vector<std::string> g_folders;  // guarded by g_lock
std::atomic<int> g_failFrees{0};

// Whether this FreeLibrary is one a test asked to fail.
bool FreeFailsNow() {
  int left = g_failFrees.load();
  while (left > 0 && !g_failFrees.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

bool IsFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file in a folder, its name matched without case as on the device.
std::string FindInFolder(const std::string& folder, const std::string& file) {
  std::string host = JoinNoCase(folder, file);
  return IsFile(host) ? host : std::string();
}

// "<name>.so" for a name with or without ".dll" (any case).
std::string SharedObjectName(std::string name) {
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".dll") name.resize(name.size() - 4);
  }
  if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0) name += ".so";
  return name;
}

// The platform's own file: the system library "coredll" of the device.
std::string PlatformFile() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

bool IsSystemLibrary(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "coredll" || name == "coredll.dll";
}

std::string ResolveLibrary(const std::u16string& name) {
  if (IsSystemLibrary(Utf16ToUtf8(name))) return PlatformFile();
  size_t sep = name.find_last_of(u"\\/");
  if (sep != std::u16string::npos) {
    std::u16string folder = name.substr(0, sep + 1);
    std::string file = SharedObjectName(Utf16ToUtf8(name.substr(sep + 1)));
    std::string host = MapDevicePath(folder + Utf8ToUtf16(file));
    return IsFile(host) ? host : std::string();
  }
  std::string file = SharedObjectName(Utf16ToUtf8(name));
  std::vector<std::string> folders{InstallFolder()};
  {
    std::lock_guard<std::mutex> g(g_lock);
    folders.insert(folders.end(), g_folders.begin(), g_folders.end());
  }
  for (const std::string& f : folders) {
    std::string found = FindInFolder(f, file);
    if (!found.empty()) return found;
  }
  return {};
}

// A program linked static (a command that loads no library, with the C
// library inside it) never loads one: the library would bring the system's
// C library in a second time, with a heap and a thread state of its own.
bool StaticProgram() { return _DYNAMIC == nullptr; }

}  // namespace
}  // namespace platform

PLATFORM_API HMODULE LoadLibraryW(const WCHAR* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::StaticProgram()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::string path = platform::ResolveLibrary(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    std::fprintf(stderr, "LoadLibraryW: %s\n", ::dlerror());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return h;
}

PLATFORM_API HMODULE GetModuleHandleW(const WCHAR* name) {
  if (!name) return ::dlopen(nullptr, RTLD_NOW);
  std::string path = platform::ResolveLibrary(name);
  void* h = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ::dlclose(h);  // NOLOAD counted a use: the library stays loaded by its loader
  return h;
}

PLATFORM_API FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* sym = ::dlsym(module, name);
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return sym;
}

PLATFORM_API BOOL FreeLibrary(HMODULE module) {
  if (module && platform::FreeFailsNow()) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (!module || ::dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity) {
  std::u16string device;
  if (!module && platform::InstallFolderMoved()) {
    // As installed in the install folder the host set.
    const std::string program = platform::ProgramPath();
    device = u"\\Roavel\\" + platform::Utf8ToUtf16(program.substr(program.rfind('/') + 1));
  } else {
    std::string host;
    if (!module) {
      host = platform::ProgramPath();
    } else {
      link_map* map = nullptr;
      if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      host = map->l_name;
    }
    device = platform::HostToDevicePath(host);
  }
  if (!buffer || capacity == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = static_cast<DWORD>(device.size());
  if (n >= capacity) {
    n = capacity - 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else {
    SetLastError(ERROR_SUCCESS);
  }
  device.copy(buffer, n);
  buffer[n] = 0;
  return n;
}

PLATFORM_API void Platform_FailFreeLibrary(int count) { platform::g_failFrees.store(count > 0 ? count : 0); }

PLATFORM_API void Platform_AddLibraryFolder(const char* hostFolder) {
  if (!hostFolder) return;
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::g_folders.emplace_back(hostFolder);
}
