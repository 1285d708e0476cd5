// "BL": the screen brightness over the kernel's backlight class in sysfs
// ("<root>/class/backlight/<device>/brightness" and "max_brightness", the
// first device found), in the panel's ten steps. The panel loads the
// library around each read or change.
//
// Threads: the caller's; each call opens and closes its files.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kBacklights[] = "/class/backlight";
constexpr int32_t kSteps = 10;

// The first backlight device's folder, or empty.
std::string Device() {
  char root[4096];
  if (!Platform_SysfsPath(kBacklights, root, sizeof root)) return std::string();
  DIR* dir = opendir(root);
  if (!dir) return std::string();
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (found.empty() || found > entry->d_name) found = entry->d_name;
  }
  closedir(dir);
  return found.empty() ? found : std::string(root) + "/" + found;
}

bool ReadNumber(const std::string& path, long* value) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[32] = {};
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  char* end = nullptr;
  const long v = got ? std::strtol(line, &end, 10) : 0;
  if (!got || end == line) return false;
  *value = v;
  return true;
}

}  // namespace

// The brightness in steps 0 to 10 into *value: 1, or 0 (nothing written)
// without a backlight or with one that reports no maximum.
ROAVEL_EXPORT int32_t GetBrightnessValue(int32_t* value) {
  const std::string device = Device();
  long now = 0, max = 0;
  if (!value || device.empty() || !ReadNumber(device + "/max_brightness", &max) || max <= 0 ||
      !ReadNumber(device + "/brightness", &now) || now < 0)
    return 0;
  if (now > max) now = max;
  *value = static_cast<int32_t>((now * kSteps + max / 2) / max);
  return 1;
}

// Sets the brightness to step `value` (kept within 0 to 10): 1 written, 0 not.
ROAVEL_EXPORT int32_t SetBrightnessValue(int32_t value) {
  const std::string device = Device();
  long max = 0;
  if (device.empty() || !ReadNumber(device + "/max_brightness", &max) || max <= 0) return 0;
  if (value < 0) value = 0;
  if (value > kSteps) value = kSteps;
  FILE* f = std::fopen((device + "/brightness").c_str(), "w");
  if (!f) return 0;
  const bool written = std::fprintf(f, "%ld\n", (static_cast<long>(value) * max + kSteps / 2) / kSteps) > 0;
  return std::fclose(f) == 0 && written ? 1 : 0;
}
