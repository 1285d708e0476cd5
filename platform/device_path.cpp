/*
 * Translates paths between the device's naming and the host's through one table of mounts. Both
 * directions take g_lock, add the default mounts on first use and choose the longest matching
 * mount: by path components on the way to the host, by host folder prefix on the way back.
 * Components below the mount are then looked up on disk, one folder at a time. The exported
 * setters change the same table, and a mount they make before the first lookup is kept instead of
 * its default.
 */
#include "platform/internal/device_path_impl.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/internal/utf.h"

namespace platform {
namespace {

// The lower-cased components are the key that lookups compare; the shown ones only spell the
// device path handed back.
struct Mount {
  std::vector<std::string> device;  // lower-cased components; empty for the root
  std::vector<std::string> shown;   // the same components as written
  std::string host;                 // no trailing slash (empty for "/")
};

std::mutex g_lock;
std::vector<Mount> g_mounts;  // guarded by g_lock
bool g_defaults = false;
std::string g_installFolder;  // set by the host; guarded by g_lock

// Only the bytes A to Z change, so the UTF-8 bytes of other letters pass through intact and no
// locale plays a part.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// "/data//" becomes "/data" and "/" becomes empty, so that host + "/" + name never starts with a
// double slash.
std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s == "/") s.clear();
  return s;
}

// Components of a path written with either separator, "." dropped and ".."
// taking one step back (never above the start).
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  // Doubled separators leave cur empty and add nothing: "\a\..\..\b" ends as just b.
  auto flush = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : path) {
    if (c == '/' || c == '\\') flush();
    else cur.push_back(c);
  }
  // The last component has no separator after it to flush it.
  flush();
  return parts;
}

// The caller holds g_lock. Keys are compared lower-cased, so mounting "\ROAVEL" replaces "\Roavel"
// in place, with the new spelling and host folder.
void SetMountLocked(const std::vector<std::string>& shown, std::string host) {
  std::vector<std::string> device = shown;
  for (std::string& c : device) c = AsciiLower(c);
  for (Mount& m : g_mounts) {
    if (m.device == device) {
      m.shown = shown;
      m.host = std::move(host);
      return;
    }
  }
  g_mounts.push_back({std::move(device), shown, std::move(host)});
}

// The caller holds g_lock. The defaults are worked out once; a later change of install folder
// moves the "\Roavel" mount but not the device root.
void EnsureDefaultsLocked() {
  if (g_defaults) return;
  g_defaults = true;
  // InstallFolder() would lock g_lock a second time, and std::mutex is not recursive; hence the
  // direct read here.
  std::string install = g_installFolder.empty() ? ProgramFolder() : g_installFolder;
  const char* env = std::getenv("ROAVEL_DEVICE_ROOT");
  // An empty variable counts as unset. With the install folder "/opt/app" the default root is
  // "/opt/app/../device".
  std::string root = env && *env ? std::string(env) : install + "/../device";
  // Explicit mounts made before the first use win over the defaults.
  bool haveRoot = false, haveInstall = false;
  for (const Mount& m : g_mounts) {
    haveRoot |= m.device.empty();
    haveInstall |= m.device == std::vector<std::string>{"roavel"};
  }
  if (!haveRoot) SetMountLocked({}, StripSlash(root));
  if (!haveInstall) SetMountLocked({"Roavel"}, StripSlash(install));
}

// An empty path stands for "/", as in Mount::host. lstat does not follow links, so a link whose
// target is gone still exists.
bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.empty() ? "/" : p.c_str(), &st) == 0;
}

}  // namespace

// The exact spelling wins; otherwise the first entry readdir gives that matches is taken. When
// nothing matches, or the folder cannot be read, the name comes back as written, so a file about
// to be created keeps its spelling.
std::string JoinNoCase(const std::string& base, const std::string& comp) {
  std::string exact = base + "/" + comp;
  if (Exists(exact)) return exact;
  DIR* d = ::opendir(base.empty() ? "/" : base.c_str());
  if (!d) return exact;
  std::string want = AsciiLower(comp);
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (AsciiLower(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found.empty() ? exact : base + "/" + found;
}

std::string ProgramPath() {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length. Failure gives an
  // empty path, which ProgramFolder turns into ".".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string InstallFolder() {
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_installFolder.empty()) return g_installFolder;
  }
  return ProgramFolder();
}

bool InstallFolderMoved() {
  std::lock_guard<std::mutex> g(g_lock);
  return !g_installFolder.empty();
}

std::string ProgramFolder() {
  std::string exe = ProgramPath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/usr/bin/app" gives "/usr/bin"; "/app" gives "/" rather than an empty string.
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string MapDevicePath(std::u16string_view devicePath) {
  std::string utf8 = Utf16ToUtf8(devicePath);
  bool absolute = !utf8.empty() && (utf8[0] == '\\' || utf8[0] == '/');
  // ".." is resolved before a mount is chosen, so "\Roavel\..\x" is x under the device root, not
  // beside the install folder on the host.
  std::vector<std::string> parts = Components(utf8);
  std::string base;
  size_t used = 0;
  if (absolute) {
    std::lock_guard<std::mutex> g(g_lock);
    EnsureDefaultsLocked();
    const Mount* best = nullptr;
    for (const Mount& m : g_mounts) {
      if (m.device.size() > parts.size()) continue;
      bool match = true;
      for (size_t i = 0; i < m.device.size() && match; ++i)
        match = AsciiLower(parts[i]) == m.device[i];
      // The mount with the most components wins: "\Roavel\maps\a" matches both the root (0) and
      // "\Roavel" (1), so used becomes 1 and only maps and a are appended.
      if (match && (!best || m.device.size() > best->device.size())) best = &m;
    }
    if (best) {
      base = best->host;
      used = best->device.size();
    }
  } else {
    // Relative paths skip the mounts and start in the process's working folder.
    base = ".";
  }
  // base is a copy and g_lock is already released, so the folder scans do not hold up other
  // threads' lookups.
  for (size_t i = used; i < parts.size(); ++i) base = JoinNoCase(base, parts[i]);
  if (base.empty()) base = "/";
  return base;
}

std::u16string HostToDevicePath(const std::string& hostPath) {
  std::lock_guard<std::mutex> g(g_lock);
  EnsureDefaultsLocked();
  const Mount* best = nullptr;
  for (const Mount& m : g_mounts) {
    const std::string& h = m.host;
    // The character after the prefix must be a slash, or "/data/app2" would count as inside
    // "/data/app". An empty host, the mount of "/", is a prefix of every absolute path.
    bool inside = hostPath.compare(0, h.size(), h) == 0 &&
                  (hostPath.size() == h.size() || hostPath[h.size()] == '/');
    if (inside && (!best || h.size() > best->host.size())) best = &m;
  }
  std::string device;
  std::string rest = hostPath;
  if (best) {
    for (const std::string& c : best->shown) device += "\\" + c;
    // With "\Roavel" mounted at "/opt/app", "/opt/app/a/b" leaves "/a/b" and comes back as
    // "\Roavel\a\b".
    rest = hostPath.substr(best->host.size());
  }
  for (char& c : rest)
    if (c == '/') c = '\\';
  return Utf8ToUtf16(device + rest);
}

}  // namespace platform

PLATFORM_API void Platform_SetDeviceRoot(const char* hostFolder) {
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::SetMountLocked({}, platform::StripSlash(hostFolder ? hostFolder : ""));
}

PLATFORM_API BOOL Platform_SetInstallFolder(const char* hostFolder) {
  if (!hostFolder || !*hostFolder) return FALSE;
  char resolved[PATH_MAX];
  // Resolving links and relative parts here keeps the folder valid if the working folder changes
  // later.
  if (!::realpath(hostFolder, resolved)) return FALSE;
  struct stat st;
  if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return FALSE;
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::g_installFolder = platform::StripSlash(resolved);
  // An empty g_installFolder means that none was set, so the host root is kept as "/" here, while
  // its mount keeps the empty form.
  if (platform::g_installFolder.empty()) platform::g_installFolder = "/";
  platform::SetMountLocked({"Roavel"}, platform::StripSlash(resolved));
  return TRUE;
}

PLATFORM_API void Platform_Mount(const WCHAR* deviceFolder, const char* hostFolder) {
  if (!deviceFolder || !hostFolder) return;
  // "\" has no components, so mounting there replaces the device root.
  std::vector<std::string> dev = platform::Components(platform::Utf16ToUtf8(deviceFolder));
  std::lock_guard<std::mutex> g(platform::g_lock);
  platform::SetMountLocked(dev, platform::StripSlash(hostFolder));
}

PLATFORM_API int Platform_MapPath(const WCHAR* devicePath, char* hostPath, int capacity) {
  if (!devicePath || !hostPath || capacity <= 0) return -1;
  std::string p = platform::MapDevicePath(devicePath);
  // The terminator needs room too: a path of 9 bytes takes a capacity of 10. On failure nothing is
  // written.
  if (p.size() + 1 > static_cast<size_t>(capacity)) return -1;
  std::memcpy(hostPath, p.c_str(), p.size() + 1);
  return static_cast<int>(p.size());
}
