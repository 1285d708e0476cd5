#include "platform/win_mapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/internal/kernel_object.h"
#include "platform/internal/utf.h"
#include "platform/internal/win_file_impl.h"
#include "platform/win_base.h"
#include "platform/win_file.h"
#include "platform/win_session.h"

namespace platform {
namespace {

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return nullptr;
}

// A named mapping lasts, as on Windows, while any process holds a handle of
// it: every holder keeps a shared lock (flock) on its own descriptor; the
// holder that can take the lock alone as it closes is the last one and
// takes the name away. An object no one holds (left by a process that was
// killed) is made afresh by the next CreateFileMappingW.
bool HeldByNoOther(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

struct MappingObject : KernelObject {
  MappingObject(int f, uint64_t s, bool w, std::string named = {})
      : KernelObject(ObjectKind::Mapping), fd(f), size(s), writable(w), name(std::move(named)) {}
  ~MappingObject() override {
    if (!name.empty() && HeldByNoOther(fd)) ::shm_unlink(name.c_str());
    ::close(fd);
  }
  const int fd;
  const uint64_t size;
  const bool writable;
  const std::string name;  // the shared-memory name, for a named mapping
};

constexpr size_t kMaxObjectName = 250;  // bytes of "/<namespace><name>"
constexpr mode_t kOwnerOnly = 0600;

std::mutex g_namespaceLock;
std::string g_namespace;  // guarded by g_namespaceLock
bool g_namespaceSet = false;

bool NamespaceText(const std::string& s) {
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

std::string ObjectNamespace() {
  std::lock_guard<std::mutex> g(g_namespaceLock);
  if (!g_namespaceSet) {
    const char* env = std::getenv("ROAVEL_OBJECT_NAMESPACE");
    if (env && NamespaceText(env)) g_namespace = env;
    g_namespaceSet = true;
  }
  return g_namespace;
}

namespace {

// "/<namespace><name>", or "" for a name that cannot be one: empty, with a
// separator or a control character, or too long.
std::string ObjectName(const WCHAR* name) {
  const std::string utf8 = Utf16ToUtf8(name);
  if (utf8.empty()) return {};
  for (char c : utf8)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return {};
  std::string full = "/" + ObjectNamespace() + utf8;
  return full.size() <= kMaxObjectName ? full : std::string();
}

// A named mapping of the page file: made when new, opened when it exists.
HANDLE NamedMemory(const WCHAR* name, uint64_t size, bool writable) {
  const std::string object = ObjectName(name);
  if (object.empty()) return Fail(ERROR_INVALID_NAME);
  if (size == 0 || size > static_cast<uint64_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  bool made = true;
  int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    // Left behind, held by no process: made again, empty.
    if (fd >= 0 && HeldByNoOther(fd)) {
      made = true;
      if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
      }
    }
  }
  if (fd < 0) return Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
  ::flock(fd, LOCK_SH);
  struct stat st;
  if (::fstat(fd, &st) != 0 ||
      (static_cast<uint64_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    if (made) ::shm_unlink(object.c_str());
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const uint64_t have = std::max<uint64_t>(size, static_cast<uint64_t>(st.st_size));
  HANDLE h = RegisterObject(std::make_shared<MappingObject>(fd, have, writable, object));
  SetLastError(made ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

// Views by base address, with their lengths for munmap.
std::mutex g_viewsLock;
std::map<const void*, size_t> g_views;

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// The page file's part of a mapping: memory with no name in any file system.
int AnonymousMemory(uint64_t size) {
  int fd = ::memfd_create("roavel-mapping", MFD_CLOEXEC);
  if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The descriptor of a file to map at `size` (0: the file's size), grown when
// the mapping is writable; -1 with the last error set.
int FileMemory(HANDLE file, bool writable, uint64_t* size) {
  int fd = DuplicateFileDescriptor(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  struct stat st;
  DWORD error = ERROR_SUCCESS;
  if (mode == O_WRONLY || (writable && mode != O_RDWR)) {
    error = ERROR_ACCESS_DENIED;
  } else if (::fstat(fd, &st) != 0) {
    error = ERROR_INVALID_HANDLE;
  } else if (*size == 0) {
    *size = static_cast<uint64_t>(st.st_size);
    if (*size == 0) error = ERROR_FILE_INVALID;
  } else if (*size > static_cast<uint64_t>(st.st_size)) {
    if (!writable) error = ERROR_ACCESS_DENIED;
    else if (::ftruncate(fd, static_cast<off_t>(*size)) != 0) error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error != ERROR_SUCCESS) {
    ::close(fd);
    SetLastError(error);
    return -1;
  }
  return fd;
}

}  // namespace
}  // namespace platform

PLATFORM_API HANDLE CreateFileForMappingW(const WCHAR* path, DWORD access, DWORD share, void*,
                                          DWORD creation, DWORD, HANDLE) {
  return platform::OpenFileHandle(path, access, creation, O_NOFOLLOW, share == 0 ? 0600 : 0644);
}

PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protect, DWORD maxHigh,
                                       DWORD maxLow, const WCHAR* name) {
  if (name && file != INVALID_HANDLE_VALUE) return platform::Fail(ERROR_NOT_SUPPORTED);
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE)
    return platform::Fail(ERROR_INVALID_PARAMETER);
  bool writable = protect == PAGE_READWRITE;
  uint64_t size = platform::Join(maxHigh, maxLow);
  if (size > static_cast<uint64_t>(INT64_MAX)) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (name) return platform::NamedMemory(name, size, writable);
  int fd;
  if (file == INVALID_HANDLE_VALUE) {
    if (size == 0) return platform::Fail(ERROR_INVALID_PARAMETER);
    fd = platform::AnonymousMemory(size);
    if (fd < 0) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  } else {
    fd = platform::FileMemory(file, writable, &size);
    if (fd < 0) return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return platform::RegisterObject(std::make_shared<platform::MappingObject>(fd, size, writable));
}

PLATFORM_API HANDLE OpenFileMappingW(DWORD access, BOOL, const WCHAR* name) {
  const std::string object = name ? platform::ObjectName(name) : std::string();
  if (object.empty()) return platform::Fail(ERROR_INVALID_NAME);
  const bool writable = (access & FILE_MAP_WRITE) != 0;
  const int fd = ::shm_open(object.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
  if (fd < 0) return platform::Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return platform::Fail(ERROR_FILE_INVALID);
  }
  // One that no process holds is gone, as on Windows.
  if (platform::HeldByNoOther(fd)) {
    ::shm_unlink(object.c_str());
    ::close(fd);
    return platform::Fail(ERROR_FILE_NOT_FOUND);
  }
  ::flock(fd, LOCK_SH);
  SetLastError(ERROR_SUCCESS);
  return platform::RegisterObject(std::make_shared<platform::MappingObject>(
      fd, static_cast<uint64_t>(st.st_size), writable, object));
}

PLATFORM_API BOOL Platform_SetObjectNamespace(const char* prefix) {
  const std::string text = prefix ? prefix : "";
  if (!platform::NamespaceText(text)) return FALSE;
  std::lock_guard<std::mutex> g(platform::g_namespaceLock);
  platform::g_namespace = text;
  platform::g_namespaceSet = true;
  return TRUE;
}

PLATFORM_API void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offHigh, DWORD offLow,
                                 size_t bytes) {
  auto m = platform::Lookup<platform::MappingObject>(mapping, platform::ObjectKind::Mapping);
  if (!m) return platform::Fail(ERROR_INVALID_HANDLE);
  bool write = access & FILE_MAP_WRITE;
  if (write && !m->writable) return platform::Fail(ERROR_ACCESS_DENIED);
  uint64_t offset = platform::Join(offHigh, offLow);
  if (offset % MAPPING_GRANULARITY != 0) return platform::Fail(ERROR_MAPPED_ALIGNMENT);
  if (offset >= m->size || bytes > m->size - offset) return platform::Fail(ERROR_ACCESS_DENIED);
  if (bytes == 0) bytes = static_cast<size_t>(m->size - offset);
  void* view = ::mmap(nullptr, bytes, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                      m->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::lock_guard<std::mutex> g(platform::g_viewsLock);
  platform::g_views[view] = bytes;
  SetLastError(ERROR_SUCCESS);
  return view;
}

PLATFORM_API BOOL UnmapViewOfFile(const void* address) {
  size_t bytes;
  {
    std::lock_guard<std::mutex> g(platform::g_viewsLock);
    auto it = platform::g_views.find(address);
    if (it == platform::g_views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    bytes = it->second;
    platform::g_views.erase(it);
  }
  ::munmap(const_cast<void*>(address), bytes);
  return TRUE;
}

PLATFORM_API HANDLE CreateMutexW(void*, BOOL, const WCHAR* name) {
  if (!name) return platform::Fail(ERROR_NOT_SUPPORTED);
  // A name of its own kind, apart from the mappings': one byte of shared
  // memory held as a named mapping is held.
  std::u16string object = u"Mutex.";
  object += name;
  return platform::NamedMemory(object.c_str(), 1, false);
}
