/*
 * Turns map-mode commands into layer switches, style numbers and the 3D flag. A ShowTx name is
 * parsed by position: one character after the prefix, an underscore, then a layer number or All_.
 * Day or night is the last digit of the style number, and changing it reloads the styles.
 */
#include "panel/view/map_mode.h"

#include <cstdlib>
#include <cstring>

#include "panel/base/car_image.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/view/show_tx.h"

namespace {

bool IsShowTx(const char* name) {
  // Testing name[6] first keeps a short name from being read past its end, and makes name + 8
  // valid for the callers.
  return std::strncmp(name, "ShowTx", 6) == 0 && name[6] && name[7] == '_';
}

}  // namespace

int32_t Oprt_ShowTxRun(const char* name) {
  if (!IsShowTx(name)) return 0;
  if (std::strncmp(name + 8, "All_", 4) == 0) return Oprt_ShowTxAll(name);
  char key[64], line[128];
  if (Oprt_ShowTxToggle(name, nullptr, key, sizeof key, line, sizeof line))
    Oprt_WriteCfgKey(key, line);
  return 1;
}

int32_t Oprt_ShowTxState(const char* name, int32_t* checked) {
  if (!IsShowTx(name)) return 0;
  if (std::strncmp(name + 8, "All_", 4) == 0) {
    const int32_t state = Oprt_ShowTxAllState();
    // ShowTx1_All_1 is checked at state 1 and ShowTx1_All_0 at state -1; at another state both are
    // unchecked.
    const char digit = name[12];
    *checked = (state == 1 && digit == '1') || (state == -1 && digit == '0') ? 1 : 0;
    return 1;
  }
  if (name[6] < '0' || name[6] > '9') return 0;
  // ShowTx2_15 means layer 215.
  const int32_t layer = (name[6] - '0') * 100 + static_cast<int32_t>(std::strtol(name + 8, nullptr, 10));
  *checked = Oprt_LayerVisibility(layer) >= 1 ? 1 : 0;
  return 1;
}

int32_t Oprt_SetDayNightDigit(int32_t digit) {
  PanelState* p = Panel();
  if (!p || !p->core) return 1;
  NavViewState* view = p->core->view;
  if (view->styleNumber % 10 == digit) return 1;
  // Integer division drops the old digit: 31 with digit 0 becomes 30. A digit outside 0 to 9 would
  // alter the tens.
  view->styleNumber = view->styleNumber / 10 * 10 + digit;
  if (p->api->Api_LoadViewStyles && view->mainView)
    p->api->Api_LoadViewStyles(view->mainView, view->styleNumber, view->styleFolder);
  Panel_SetRedraw();
  return 1;
}

int32_t Oprt_SetDayNight(int32_t digit) {
  PanelState* p = Panel();
  if (!p || !p->settings || p->settings->outsideDayNight != 1) return -1;
  return Oprt_SetDayNightDigit(digit);
}

void Oprt_Set3D(int32_t flag) {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  NavViewState* view = p->core->view;
  // Must be read before the store below overwrites the old flag.
  const bool changed = view->perspectiveValue != flag;
  view->perspectiveValue = flag;
  if (view->perspective) *view->perspective = flag;
  if (changed) Oprt_LoadCarImage();
}

