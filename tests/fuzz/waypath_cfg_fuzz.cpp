// Waypath's settings over arbitrary bytes: the text read as the plug-in
// reads "Waypath.cfg" (its first 2,047 bytes), every line applied to prompt
// tables behind a control function of the target's own. A row reaches the
// tables only as three finite numbers of the preset's range, and a preset
// that parses writes a line that parses back to the same rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base_api.h"
#include "plugins/waypath/prompt_preset.h"
#include "plugins/waypath/waypath.h"

namespace {

uint8_t g_nav[16];
BaseApiRecord g_base{};
float g_rows[32][4];

int32_t Control(int32_t code, void* nav, void* in, void* out, intptr_t) {
  if (nav != g_nav) std::abort();
  if (code < 0 || code >= 32) return 0;
  if (out) std::memcpy(out, g_rows[code], 12);
  if (in) {
    float row[3];
    std::memcpy(row, in, sizeof row);
    for (float v : row)
      if (!std::isfinite(v) || std::fabs(v) > 1.0e6f) std::abort();
    std::memcpy(g_rows[code], row, sizeof row);
  }
  return 0;
}

intptr_t Service(int32_t code, intptr_t) {
  if (code == SVC_BASE_CONTROL) return reinterpret_cast<intptr_t>(&Control);
  if (code == SVC_BASE_RECORD) return reinterpret_cast<intptr_t>(&g_base);
  return 0;
}

void RoundTrip(const char* value) {
  PromptPreset p;
  if (!PromptPreset_Parse(value, &p)) return;
  char line[256];
  if (!PromptPreset_Format(p, line, sizeof line)) return;
  const char* comma = std::strchr(line, ',');
  PromptPreset q;
  if (!comma || !PromptPreset_Parse(comma + 1, &q)) std::abort();
  if (std::memcmp(&p.rows, &q.rows, sizeof p.rows) != 0 || p.table != q.table) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool bound = [] {
    g_base.nav = reinterpret_cast<NavContext*>(g_nav);
    Waypath_CallBusFunc(kBusPluginBind, &Service);
    return true;
  }();
  (void)bound;
  char text[kWaypathCfgBytes] = {};
  std::memcpy(text, data, size < kWaypathCfgBytes - 1 ? size : kWaypathCfgBytes - 1);
  Waypath_ApplyConfigText(text);
  std::string value(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
  RoundTrip(value.c_str());
  return 0;
}
