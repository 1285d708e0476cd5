// Waypath's settings file, "Waypath\Waypath.cfg" under the panel's user
// folder: where it lives, and rewriting it one key at a time by the
// configuration writer (temporary file and rename). Reading it into the
// presets is waypath_config_load.cpp.
//
// Threads: the window thread (Init_Bus and the preset buttons).
#include <cstdio>
#include <cstring>

#include "common/config_writer.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr char kConfigName[] = "Waypath\\Waypath.cfg";

}  // namespace

bool Waypath_ConfigPath(char* out, size_t capacity) {
  const OprtShared* panel = Waypath_Panel();
  if (!out || capacity == 0) return false;
  out[0] = '\0';
  if (!panel || !panel->userFolder[0]) return false;
  const size_t folder = strnlen(panel->userFolder, sizeof panel->userFolder);
  if (folder >= sizeof panel->userFolder) return false;
  const int n = std::snprintf(out, capacity, "%.*s%s", static_cast<int>(folder), panel->userFolder, kConfigName);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

int32_t Waypath_WriteConfigKey(const char* key, const char* line) {
  char path[MAX_PATH];
  if (!key || !line || !Waypath_ConfigPath(path, sizeof path)) return 0;
  const CfgKeyLine one{key, line};
  return CfgFile_Rewrite(path, &one, 1) == 1 ? 1 : 0;
}
