// The recording RoavelSndCtl (see sound_control_api.h).
#include "outside/call_log/call_log_api.h"
#include "outside/sound_control/sound_control_api.h"

namespace {
outside::CallLog g_log("RoavelSndCtl");
}  // namespace

OUTSIDE_EXPORT int32_t InitRoavelSndDll() {
  g_log.Add("InitRoavelSndDll");
  return 1;
}

OUTSIDE_EXPORT int32_t Open_Navi_Snd_Ctl() {
  g_log.Add("Open_Navi_Snd_Ctl");
  return 1;
}

OUTSIDE_EXPORT int32_t Open_Navi_Snd_Ctl_2(const char* text) {
  g_log.Add("Open_Navi_Snd_Ctl_2 %.200s", text ? text : "(null)");
  return 1;
}

OUTSIDE_EXPORT intptr_t SmartRoavel_Snd_Func(int32_t code, intptr_t argument) {
  // Code 6 carries a button name; the others addresses, recorded as given or not.
  if (code == 6 && argument)
    g_log.Add("SmartRoavel_Snd_Func %d %.63s", code, reinterpret_cast<const char*>(argument));
  else
    g_log.Add("SmartRoavel_Snd_Func %d %s", code, argument ? "set" : "0");
  return 1;
}

OUTSIDE_EXPORT int32_t Open_Navi_Snd_Ctl_With_NaviMsg(int32_t a, int32_t b, int32_t c, int32_t d,
                                                      int32_t e, int32_t roadClass,
                                                      const char* roadName) {
  g_log.Add("Open_Navi_Snd_Ctl_With_NaviMsg %d %d %d %d %d %d %.60s", a, b, c, d, e, roadClass,
            roadName ? roadName : "");
  return 1;
}

OUTSIDE_EXPORT int32_t Close_Navi_Snd_Ctl() {
  g_log.Add("Close_Navi_Snd_Ctl");
  return 1;
}

OUTSIDE_EXPORT int RoavelSndCtl_Log(char* out, int capacity) { return g_log.Copy(out, capacity); }
OUTSIDE_EXPORT void RoavelSndCtl_Clear() { g_log.Clear(); }
