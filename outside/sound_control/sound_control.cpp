// The recording RoavelSndCtl (see sound_control_api.h).
#include <bit>

#include "outside/call_log/call_log_api.h"
#include "outside/sound_control/sound_control_api.h"

namespace {
// The only state the exports share: each call adds one line here and answers 1, so opens and
// closes are neither paired nor checked, and their order shows only in the log.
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

// A null text is logged as "(null)", which keeps it apart from an empty one; a longer text is cut
// at 200 bytes.
OUTSIDE_EXPORT int32_t Open_Navi_Snd_Ctl_2(const char* text) {
  g_log.Add("Open_Navi_Snd_Ctl_2 %.200s", text ? text : "(null)");
  return 1;
}

// Code 6 with argument 0 takes the second branch, so no null name is read. Other values are not
// kept: code 7 with 1 or 2 logs "7 set" both times, with 0 "7 0".
OUTSIDE_EXPORT intptr_t SmartRoavel_Snd_Func(int32_t code, intptr_t argument) {
  // Code 6 carries a button name; the others addresses, recorded as given or not.
  if (code == 6 && argument)
    g_log.Add("SmartRoavel_Snd_Func %d %.63s", code, reinterpret_cast<const char*>(argument));
  else
    g_log.Add("SmartRoavel_Snd_Func %d %s", code, argument ? "set" : "0");
  return 1;
}

// The word 1120403456 (0x42C80000) is logged as 100. A null road name looks like an empty one, so
// the clearing call (-1, then zeros) ends in "-1 0 0 0 0 0 ".
OUTSIDE_EXPORT int32_t Open_Navi_Snd_Ctl_With_NaviMsg(int32_t valid, int32_t distanceWord,
                                                      int32_t angleInWord, int32_t angleOutWord,
                                                      int32_t turnClass, int32_t roadKind,
                                                      const char* roadName) {
  // The distance and the angles are recorded as the floats their words hold.
  g_log.Add("Open_Navi_Snd_Ctl_With_NaviMsg %d %g %g %g %d %d %.60s", valid,
            static_cast<double>(std::bit_cast<float>(distanceWord)),
            static_cast<double>(std::bit_cast<float>(angleInWord)),
            static_cast<double>(std::bit_cast<float>(angleOutWord)), turnClass, roadKind,
            roadName ? roadName : "");
  return 1;
}

OUTSIDE_EXPORT int32_t Close_Navi_Snd_Ctl() {
  g_log.Add("Close_Navi_Snd_Ctl");
  return 1;
}

OUTSIDE_EXPORT int RoavelSndCtl_Log(char* out, int capacity) { return g_log.Copy(out, capacity); }
// Nothing else needs resetting, as no export remembers an open channel.
OUTSIDE_EXPORT void RoavelSndCtl_Clear() { g_log.Clear(); }
