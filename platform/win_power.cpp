/*
 * Fills a power status record by walking the supply folders under a configurable sysfs root.
 * GetSystemPowerStatusEx first marks the record unknown, then overwrites only what the files
 * report: mains and USB supplies are combined into one line status, while the battery fields come
 * from the first battery present. Small helpers read one line or one number per file and treat a
 * missing file as no value. The root is copied under its mutex, so no file is read with the lock
 * held.
 */
#include "platform/win_power.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kDefaultRoot[] = "/sys";
constexpr char kSupplies[] = "/class/power_supply";
constexpr int kPercentMax = 100;

std::mutex g_rootLock;
std::string g_root = kDefaultRoot;

// The first line of a small sysfs file, or empty.
std::string ReadLine(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return std::string();
  // Room for 63 characters and the zero; a longer line is cut.
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!got) return std::string();
  line[std::strcspn(line, "\r\n")] = '\0';
  return line;
}

// A whole number from a sysfs file; false when missing or not a number.
bool ReadNumber(const std::string& path, long* value) {
  const std::string text = ReadLine(path);
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // No digits at the start means no number. Text after the digits is ignored, so "85 %" reads as
  // 85.
  if (end == text.c_str()) return false;
  *value = v;
  return true;
}

}  // namespace

PLATFORM_API void Platform_SetSysfsRoot(const char* hostFolder) {
  std::lock_guard<std::mutex> g(g_rootLock);
  g_root = hostFolder && hostFolder[0] ? hostFolder : kDefaultRoot;
}

PLATFORM_API DWORD Platform_SysfsPath(const char* sysfsPath, char* out, DWORD capacity) {
  if (!out || capacity == 0) return 0;
  std::string path;
  {
    std::lock_guard<std::mutex> g(g_rootLock);
    path = g_root + (sysfsPath ? sysfsPath : "");
  }
  // The extra one is the terminating zero: a path of 10 characters needs a capacity of 11. One
  // that does not fit leaves an empty string, not a cut path that could name another file.
  if (path.size() + 1 > capacity) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

PLATFORM_API BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  if (!status) return FALSE;
  std::memset(status, 0, sizeof *status);
  // Set before anything can fail, so a FALSE return below still leaves these fields unknown
  // instead of zero, which would read as offline and 0 percent.
  status->ACLineStatus = AC_LINE_UNKNOWN;
  status->BatteryFlag = BATTERY_FLAG_UNKNOWN;
  status->BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status->BatteryLifeTime = status->BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  status->BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  status->BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status->BackupBatteryLifeTime = status->BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  char root[4096];
  if (!Platform_SysfsPath(kSupplies, root, sizeof root)) return FALSE;
  const std::string folder = root;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return FALSE;
  bool mains = false, online = false, battery = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string supply = folder + "/" + entry->d_name;
    const std::string type = ReadLine(supply + "/type");
    long value = 0;
    if (type == "Mains" || type == "USB") {
      if (ReadNumber(supply + "/online", &value)) {
        mains = true;
        // One supply online is enough, whatever order the folders are listed in.
        online = online || value == 1;
      }
    } else if (type == "Battery" && !battery) {
      // An empty battery slot does not count, so a later battery can still be used. A missing
      // "present" file reads as empty and counts as present.
      if (ReadLine(supply + "/present") == "0") continue;
      battery = true;
      BYTE flag = 0;
      if (ReadNumber(supply + "/capacity", &value) && value >= 0) {
        // A fuel gauge that reads over 100 near the end of a charge has a
        // full battery: the record's 0 to 100 (255 is its word for unknown).
        if (value > kPercentMax) value = kPercentMax;
        status->BatteryLifePercent = static_cast<BYTE>(value);
        // 67 and up is high, 11 to 66 low, and 10 or less critical.
        flag = value > 66 ? BATTERY_FLAG_HIGH : value > 10 ? BATTERY_FLAG_LOW : BATTERY_FLAG_CRITICAL;
      }
      if (ReadLine(supply + "/status") == "Charging") flag |= BATTERY_FLAG_CHARGING;
      // Zero means neither a charge nor charging was reported, which must show as unknown.
      status->BatteryFlag = flag ? flag : BATTERY_FLAG_UNKNOWN;
    }
  }
  closedir(dir);
  if (mains) status->ACLineStatus = online ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  // "No battery" is claimed only when a mains or USB supply could be read; otherwise the flag
  // stays unknown.
  if (!battery && mains) status->BatteryFlag = BATTERY_FLAG_NO_BATTERY;
  return TRUE;
}
