/*
 * Turns panel commands and timer ticks into volume, brightness and battery actions, and draws
 * their levels on panel pages. Commands enter through the Run functions, which change the device,
 * open a pop-up or store a setting; ticks refresh the power record and count the pop-ups down.
 * Drawing uses the cached brightness and power state but asks the core for the volume on each
 * draw. All of it lives in the panel's indicators record, so the Init functions must fill the
 * pop-up parameters and the library name before the first command or tick. Page hooks load and
 * free the bars, and the exit function releases the power library.
 */
#include "panel/indicators/volume_power.h"

#include <cstdio>
#include <cstring>

#include "panel/base/command_split.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/level_bar.h"
#include "panel/draw/named_bar.h"
#include "panel/indicators/indicators.h"
#include "panel/indicators/value_window.h"

namespace {

constexpr char kVolumeLayout[] = "RoavelShowVolume_A";
constexpr char kBatteryLayout[] = "RoavelShowBattery_A";
constexpr char kBatteryLibrary[] = "RoavelBattery_A_Dll.dll";
constexpr char kPowerExport[] = "Roavel_GetSystemPowerStatusEx";
constexpr char16_t kBacklightLibrary[] = u"BL.dll";
constexpr char kVolumeButton[] = "RoavelOprt_VolumeB";
constexpr char kLightButton[] = "RoavelOprt_LightB";
constexpr char kPowerButton[] = "RoavelOprt_PowerB";
constexpr char kAcButton[] = "RoavelOprt_PowerAC";
constexpr char kPercentButton[] = "RoavelOprt_PowerPER";
constexpr char kUnknown[] = "unknown";
constexpr int32_t kPercentMax = 100;
constexpr int32_t kChargeDrawsPerCell = 3;
constexpr int32_t kCentred = 37;
constexpr int32_t kOnMains = 1;
constexpr int32_t kBrightnessSteps = 10;
constexpr size_t kUpDigitAt = 11;    // "Light_Up_B_3"
constexpr size_t kDownDigitAt = 13;  // "Light_Down_B_3"

// GBK names of the volume commands.
constexpr char kVolumeDownZh[] = "\xD2\xF4\xC1\xBF\xBC\xF5\xD0\xA1";
constexpr char kVolumeUpZh[] = "\xD2\xF4\xC1\xBF\xD4\xF6\xB4\xF3";
constexpr char kVolumeShowZh[] = "\xD2\xF4\xC1\xBF\xCF\xD4\xCA\xBE";

// Both exports answer 1 on success; the getter hands its value back through the pointer, so its
// return value is never the brightness itself.
typedef int32_t (*BrightnessGetFn)(int32_t* value);
typedef int32_t (*BrightnessSetFn)(int32_t value);

PanelIndicators* Ind() {
  PanelState* p = Panel();
  return p ? p->indicators : nullptr;
}

// Reads both channels from the core. They are zeroed first, so a missing function or a negative
// result leaves 0 and returns false; callers must not step or store those zeros.
bool Volume(int32_t* left, int32_t* right) {
  PanelState* p = Panel();
  *left = *right = 0;
  return p && p->api->Api_GetVolume && p->api->Api_GetVolume(nullptr, left, right) >= 0;
}

void SetVolume(int32_t left, int32_t right) {
  PanelState* p = Panel();
  if (p && p->api->Api_SetVolume) p->api->Api_SetVolume(nullptr, &left, &right);
}

// Compares before adding, so the result stops at the maximum. With step 6000 and maximum 65000, a
// channel of 60000 is above 59000 and becomes 65000, while 50000 becomes 56000.
int32_t Up(int32_t channel, int32_t step, int32_t maximum) {
  return channel > maximum - step ? maximum : channel + step;
}

// One step down never goes below the minimum (a channel just above one
// step would otherwise land under it).
int32_t Down(int32_t channel, int32_t step, int32_t minimum) {
  return channel - step < minimum ? minimum : channel - step;
}

// Stores what the core reports now, not the value that was asked for. When the volume cannot be
// read nothing is written and the earlier setting stays. Two full-width integers still fit the 48
// bytes.
void SaveVolume() {
  int32_t left = 0, right = 0;
  if (!Volume(&left, &right)) return;
  char line[48];
  std::snprintf(line, sizeof line, "%s,%d,%d,,,,,", "SndVolume", left, right);
  Oprt_WriteCfgKey("SndVolume", line);
}

// The power library, bound at the first read and kept.
PowerModule* BoundPower() {
  // The library name must already be in the record, put there by Oprt_InitPowerWindow. The result
  // is null only without indicators; a library or export that was not found shows as a null read
  // pointer.
  PanelIndicators* ind = Ind();
  if (!ind) return nullptr;
  PowerModule* m = &ind->power;
  if (!m->bound) {
    // Set before the load is tried, so a library that fails to load is not searched for again on
    // each tick. Only Oprt_ReleaseIndicatorLibraries clears it.
    m->bound = 1;
    WCHAR wide[sizeof m->library];
    size_t i = 0;
    // Widens byte by byte, which is enough for the plain ASCII library name. The cast through
    // unsigned char keeps a high byte from being sign-extended, and the bound leaves room for the
    // terminating zero.
    for (; m->library[i] && i + 1 < sizeof wide / sizeof wide[0]; ++i)
      wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(m->library[i]));
    wide[i] = 0;
    m->module = LoadLibraryW(wide);
    if (m->module) m->read = reinterpret_cast<PowerStatusFn>(GetProcAddress(m->module, kPowerExport));
  }
  return m;
}

// The record's charge: 0 to 100, or 255 when the battery cannot tell it.
// 255 is unknown, never "100%" (a full battery made up); a value between
// (101 to 254, outside the record's range) is a gauge reading over full,
// shown as 100.
bool PercentKnown(const SYSTEM_POWER_STATUS_EX& s) { return s.BatteryLifePercent != BATTERY_PERCENTAGE_UNKNOWN; }

// A brightness call through "BL.dll", loaded around it.
template <class Fn, class Arg>
bool Backlight(const char* name, Arg arg, int32_t* result) {
  // The return value says only that the export was found and called; whether it worked is in
  // result, which stays untouched otherwise. The function pointer is valid only until FreeLibrary,
  // so it must not be kept.
  HMODULE module = LoadLibraryW(kBacklightLibrary);
  if (!module) return false;
  auto fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  const bool called = fn != nullptr;
  if (fn) *result = fn(arg);
  FreeLibrary(module);
  return called;
}

// The cached brightness changes only when the library answers 1; after a failed read the previous
// value stands, and a negative one still means unknown.
void ReadBrightness() {
  PanelIndicators* ind = Ind();
  int32_t value = -1, ok = 0;
  if (Backlight<BrightnessGetFn>("GetBrightnessValue", &value, &ok) && ok == 1)
    ind->brightness.value = value;
}

// A level bar of a page's button, read under the button's own command name
// ("RoavelOprt_PowerB_2" reads "RoavelOprt_PowerB_2.T" and its pictures), so
// a skin can give each page a bar of its own. The name becomes part of a
// path: one that could lead out of the skin loads nothing.
void LoadButtonBar(LevelBar* bar, const OprtButton& button) {
  char name[kOprtCommandSize];
  Oprt_CommandName(button.command, name, sizeof name);
  if (!Skin_SafeName(name, sizeof name)) {
    // Frees the bar rather than just returning, so a refused name does not leave the bar of an
    // earlier button in use.
    Oprt_FreeLevelBar(bar);
    return;
  }
  Oprt_LoadLevelBar(bar, name, nullptr);
}

const OprtButton* Buttons(int32_t page) {
  const OprtPage* record = Panel_Page(page);
  return record ? record->buttons : nullptr;
}

}  // namespace

void Oprt_InitVolumeWindow() {
  if (PanelIndicators* ind = Ind())
    Oprt_InitValueParams(&ind->volume.window, kVolumeMinimum, kVolumeMaximum, kVolumeStep,
                         kVolumeLayout);
}

void Oprt_InitPowerWindow() {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  PowerModule* m = &ind->power;
  // BoundPower reads this name at the first power read, so this has to run before any tick or
  // battery command.
  Text_Copy(m->library, sizeof m->library, kBatteryLibrary);
  Oprt_InitValueParams(&m->window, 0.0f, static_cast<float>(kPercentMax), 10.0f, kBatteryLayout);
  std::memset(&m->last, 0, sizeof m->last);
}

void Oprt_VolumeStep(int32_t direction) {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  ShowValueParams* w = &ind->volume.window;
  // Restarts the close countdown, so repeated steps keep the pop-up open. Showing it again is
  // harmless, since an open window is only reported as open.
  w->closeCountdown = 0;
  Oprt_ShowValueWindow(w);
  int32_t left = 0, right = 0;
  if (!Volume(&left, &right)) return;
  // Direction 0 passes both branches: the volume is left alone and only the pop-up is shown with
  // the current value.
  if (direction == 1) {
    left = Up(left, kVolumeStep, kVolumeMaximum);
    right = Up(right, kVolumeStep, kVolumeMaximum);
    SetVolume(left, right);
  } else if (direction == -1) {
    left = Down(left, kVolumeStep, kVolumeMinimum);
    right = Down(right, kVolumeStep, kVolumeMinimum);
    SetVolume(left, right);
  }
  // The window shows one number, the left channel, even when the channels differ.
  Oprt_SetValueWindow(w, static_cast<float>(left), direction, nullptr);
}

void Oprt_VolumeBarStep(int32_t direction) {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  const LevelLayout& l = ind->volume.bar.layout;
  const int32_t cells = LevelLayout_Cells(l);
  // Without two section values or cells there is no step (never a
  // division by data).
  if (l.sectionCount < 2 || cells < 1) return;
  // The bar's first and last section values are the volume limits here, in place of the fixed
  // minimum and maximum used by Oprt_VolumeStep.
  const float first = l.sections[0];
  const float last = l.sections[l.sectionCount - 1];
  // One step is one cell's share of the range, rounded down. Sections from 1000 to 65000 over 8
  // cells give 64000 / 8 = 8000. A range smaller than the cell count gives 0 and is refused below.
  const int32_t step = static_cast<int32_t>(last - first) / cells;
  if (step < 1) return;
  int32_t left = 0, right = 0;
  if (!Volume(&left, &right)) return;
  const int32_t low = static_cast<int32_t>(first), high = static_cast<int32_t>(last);
  if (direction == 1) {
    left = Up(left, step, high);
    right = Up(right, step, high);
  } else if (direction == -1) {
    left = Down(left, step, low);
    right = Down(right, step, low);
  } else {
    return;
  }
  SetVolume(left, right);
  // The bar has no stored level: the redraw makes Oprt_DrawPageLevels read the new volume from the
  // core.
  Panel_InvalidateMap();
}

int32_t Oprt_VolumeRun(const char* name) {
  if (!name) return 0;
  // The level-bar forms must be tested before the short ones, because "Speak Down B" also begins
  // with "Speak Down" and would otherwise open the pop-up and take the fixed step.
  if (Command_Starts(name, "Speak Down B")) {
    Oprt_VolumeBarStep(-1);
  } else if (Command_Starts(name, "Speak Up B")) {
    Oprt_VolumeBarStep(1);
  } else if (Command_Starts(name, "Speak Down") || Command_Starts(name, kVolumeDownZh)) {
    Oprt_VolumeStep(-1);
  } else if (Command_Starts(name, "Speak Up") || Command_Starts(name, kVolumeUpZh)) {
    Oprt_VolumeStep(1);
  } else if (Command_Starts(name, "Speak Show") || Command_Starts(name, kVolumeShowZh)) {
    Oprt_VolumeStep(0);
  } else {
    return 0;
  }
  // Reached by each recognised command, the plain show included; an unknown name has already
  // returned 0 and writes nothing.
  SaveVolume();
  return 1;
}

void Oprt_VolumeWindowTick() {
  if (PanelIndicators* ind = Ind()) Oprt_TickValueWindow(&ind->volume.window);
}

int32_t Oprt_ReadPower(SYSTEM_POWER_STATUS_EX* status, float* value, char* text, size_t size) {
  PowerModule* m = BoundPower();
  // The outputs get their unknown values before anything can fail, so each early return leaves the
  // text "unknown" and the value 0. The text, value and size may be left out; a null status makes
  // the read fail.
  if (text && size) Text_Copy(text, size, kUnknown);
  if (value) *value = 0.0f;
  if (!m || !m->read || !status) return 0;
  std::memset(status, 0, sizeof *status);
  if (m->read(status, 1) == 0) return 0;
  // A battery that cannot tell its charge reports 255: unknown, never 100%.
  if (!PercentKnown(*status)) return 0;
  // The limit is written back to the record because Oprt_PowerTick copies it for the bars. A
  // reading of 104 on mains becomes 100 and gives "AC100%".
  if (status->BatteryLifePercent > kPercentMax) status->BatteryLifePercent = kPercentMax;
  if (text && size)
    std::snprintf(text, size, "%s%d%c", status->ACLineStatus == kOnMains ? "AC" : "",
                  status->BatteryLifePercent, '%');
  if (value) *value = static_cast<float>(status->BatteryLifePercent);
  return 1;
}

int32_t Oprt_PowerRun(const char* name) {
  PanelIndicators* ind = Ind();
  if (!ind || !name || !Command_Starts(name, "Battery_A")) return 0;
  BoundPower();
  PowerModule* m = &ind->power;
  m->window.closeCountdown = 0;
  Oprt_ShowValueWindow(&m->window);
  float value = 0;
  char text[32];
  SYSTEM_POWER_STATUS_EX status;
  const bool known = Oprt_ReadPower(&status, &value, text, sizeof text) == 1;
  // The charging flag counts only after a successful read. Otherwise the pop-up gets direction 0
  // with the value 0 and the text "unknown".
  Oprt_SetValueWindow(&m->window, value, known && (status.BatteryFlag & BATTERY_FLAG_CHARGING) ? 1 : 0,
                      text);
  return 1;
}

void Oprt_PowerTick() {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  PowerModule* m = &ind->power;
  const bool window = Oprt_ValueWindowOpen(&m->window);
  // With no power element loaded and no pop-up open the tick ends here, so the battery is not
  // polled for nothing.
  if (!m->powerBar && !m->acButton && !m->percentBar && !window) return;
  float value = 0;
  char text[32];
  SYSTEM_POWER_STATUS_EX status;
  if (Oprt_ReadPower(&status, &value, text, sizeof text) == 1) {
    m->last = status;
    m->known = 1;
  } else {
    // The bars keep what they showed; the pop-up says unknown.
    m->known = 0;
    if (status.ACLineStatus == AC_LINE_ONLINE || status.ACLineStatus == AC_LINE_OFFLINE)
      m->last.ACLineStatus = status.ACLineStatus;
  }
  if (!window) {
    Panel_InvalidateMap();
    return;
  }
  // False means this tick has just closed the pop-up, so there is no window left to give a value
  // to.
  if (!Oprt_TickValueWindow(&m->window)) return;
  Oprt_SetValueWindow(&m->window, value, m->known && (status.BatteryFlag & BATTERY_FLAG_CHARGING) ? 1 : 0,
                      text);
}

void Oprt_PowerWindowExpire() {
  // Moves the countdown to its limit instead of closing at once; the closing itself is left to
  // Oprt_PowerTick.
  if (PanelIndicators* ind = Ind()) ind->power.window.closeCountdown = ind->power.window.closeLimit;
}

int32_t Oprt_SetBrightness(int32_t value) {
  int32_t ok = 0;
  return Backlight<BrightnessSetFn>("SetBrightnessValue", value, &ok) && ok == 1 ? 1 : 0;
}

int32_t Oprt_BrightnessRun(const char* name) {
  PanelState* p = Panel();
  PanelIndicators* ind = Ind();
  if (!ind || !name) return 0;
  const bool up = Command_Starts(name, "Light_Up_B");
  if (!up && !Command_Starts(name, "Light_Down_B")) return 0;
  const size_t at = up ? kUpDigitAt : kDownDigitAt;
  int32_t step = 1;
  // Only one digit is read: "Light_Up_B_3" steps by 3 and "Light_Up_B_12" by 1. Without a digit
  // the step is 1. A 0 or another character gives step 0, which counts as handled but changes
  // nothing.
  if (std::strlen(name) > at) step = name[at] >= '0' && name[at] <= '9' ? name[at] - '0' : 0;
  if (step == 0) return 1;
  BrightnessModule* b = &ind->brightness;
  // The brightness is fetched only while it is unknown; after that the steps build on the cached
  // value.
  if (b->value < 0) ReadBrightness();
  if (b->value < 0) return 1;  // "BL" cannot tell: nothing is changed
  float low = 0.0f, high = static_cast<float>(kBrightnessSteps);
  // A loaded bar's first two section values replace the default range of 0 to 10.
  if (b->bar.layout.sectionCount >= 2) {
    low = b->bar.layout.sections[0];
    high = b->bar.layout.sections[1];
  }
  int32_t value = b->value + (up ? step : -step);
  if (value < static_cast<int32_t>(low)) value = static_cast<int32_t>(low);
  if (value > static_cast<int32_t>(high)) value = static_cast<int32_t>(high);
  // At a limit nothing is sent or stored. From 8, an up step of 3 is cut to 10; the next one
  // yields 10 again and ends here. The cache and the setting change only after the library
  // accepted the value.
  if (value == b->value || !Oprt_SetBrightness(value)) return 1;
  b->value = value;
  if (p->settings) p->settings->brightness = value;
  char line[32];
  std::snprintf(line, sizeof line, "%s,%d,,,,,", "Brightness", value);
  Oprt_WriteCfgKey("Brightness", line);
  Panel_InvalidateMap();
  return 1;
}

void Oprt_LoadPageLevels(int32_t page) {
  PanelIndicators* ind = Ind();
  const OprtButton* buttons = Buttons(page);
  if (!ind || !buttons) return;
  bool light = false;
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    const OprtButton& b = buttons[j];
    if (Command_Starts(b.command, kVolumeButton)) {
      LoadButtonBar(&ind->volume.bar, b);
    } else if (Command_Starts(b.command, kLightButton)) {
      LoadButtonBar(&ind->brightness.bar, b);
      light = true;
    } else if (Command_Starts(b.command, kPercentButton)) {
      OprtBar* bar = &ind->power.percent;
      Oprt_LoadNamedBar(kPercentButton, bar, 0, nullptr, 0);
      // The bar comes with its own position and is moved to the button, its text by the same
      // distance. A bar at left 10 with text at 14 and a button at 200 gives dx 190, so they land
      // at 200 and 204.
      const int32_t dx = b.rect.left - bar->rect.left, dy = b.rect.top - bar->rect.top;
      OffsetRect(&bar->rect, dx, dy);
      OffsetRect(&bar->textRect, dx, dy);
      ind->power.percentBar = 1;
    } else if (Command_Starts(b.command, kAcButton)) {
      ind->power.acButton = 1;
    } else if (Command_Starts(b.command, kPowerButton)) {
      LoadButtonBar(&ind->power.bar, b);
      ind->power.powerBar = 1;
    }
  }
  // Read once after the loop, and only for a page with a brightness button, because each read
  // loads and frees the library.
  if (light) ReadBrightness();
}

// Frees the brightness and percent bars and clears the mains and percent flags. The volume and
// power bars stay loaded, and with the powerBar flag still set Oprt_PowerTick goes on reading the
// battery.
void Oprt_ReleasePageLevels(int32_t page) {
  PanelIndicators* ind = Ind();
  const OprtButton* buttons = Buttons(page);
  if (!ind || !buttons) return;
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    const OprtButton& b = buttons[j];
    if (Command_Starts(b.command, kLightButton)) {
      Oprt_FreeLevelBar(&ind->brightness.bar);
    } else if (Command_Starts(b.command, kAcButton)) {
      ind->power.acButton = 0;
    } else if (Command_Starts(b.command, kPercentButton)) {
      Oprt_FreeNamedBar(&ind->power.percent);
      ind->power.percentBar = 0;
    }
  }
}

void Oprt_DrawPageLevels(HDC dc, int32_t page) {
  PanelIndicators* ind = Ind();
  OprtPage* record = Panel_Page(page);
  if (!ind || !record) return;
  PowerModule* m = &ind->power;
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    OprtButton& b = record->buttons[j];
    if (!b.command[0] || b.enabled < 0) continue;
    const int32_t x = b.rect.left, y = b.rect.top;
    if (Command_Starts(b.command, kVolumeButton)) {
      int32_t left = 0, right = 0;
      if (Volume(&left, &right)) Oprt_DrawLevelBar(&ind->volume.bar, static_cast<float>(left), x, y, dc);
    } else if (Command_Starts(b.command, kLightButton)) {
      if (ind->brightness.value >= 0)
        Oprt_DrawLevelBar(&ind->brightness.bar, static_cast<float>(ind->brightness.value), x, y, dc);
    } else if (Command_Starts(b.command, kPercentButton)) {
      if (Image_Usable(m->percent.image, m->percent.bitmap)) {
        if (m->known)
          std::snprintf(m->percent.text, sizeof m->percent.text, "%d%c", m->last.BatteryLifePercent, '%');
        else
          Text_Copy(m->percent.text, sizeof m->percent.text, "--");
        m->percent.format = kCentred;
        Oprt_DrawImageRecord(dc, 0, &m->percent);
      }
    } else if (Command_Starts(b.command, kAcButton)) {
      // The mains state is shown as the button's checked state, and the button is drawn from here
      // only when that state flips.
      const int32_t checked = m->last.ACLineStatus == kOnMains ? 1 : 0;
      if (b.checked != checked) {
        b.checked = checked;
        if (auto draw = Panel_Services()->drawButton) draw(dc, page, j);
      }
    } else if (Command_Starts(b.command, kPowerButton)) {
      const LevelBar* bar = &m->bar;
      const int32_t cells = LevelLayout_Cells(bar->layout);
      // The cell count is a divisor below and the last section is used as the full level, so a bar
      // without cells or with fewer than two sections is skipped.
      if (cells < 1 || bar->layout.sectionCount < 2) continue;
      const float top = bar->layout.sections[bar->layout.sectionCount - 1];
      if (m->last.ACLineStatus == kOnMains) {
        // Charging: one more cell every three draws, empty after the last.
        const float step = static_cast<float>(m->chargeStep);
        // The counter runs from 0 to three times the cells, then restarts. With 5 cells and a top
        // of 100, step 6 draws 100 * 6 / 3 / 5 = 40, step 15 draws 100, and the next draw is
        // empty.
        if (++m->chargeStep > kChargeDrawsPerCell * cells) m->chargeStep = 0;
        Oprt_DrawLevelBar(bar, top * step / kChargeDrawsPerCell / static_cast<float>(cells), x, y, dc);
      } else if (m->known) {
        Oprt_DrawLevelBar(bar, static_cast<float>(m->last.BatteryLifePercent), x, y, dc);
      }
    }
  }
}

void Oprt_ReleaseIndicatorLibraries() {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  ShowValueParams* open[] = {&ind->volume.window, &ind->power.window};
  // The pop-ups go first, while their parameters are still in place. Clearing the handle, the
  // function and the bound mark afterwards lets a later read bind the library afresh.
  Oprt_ReleaseShowValue(open, 2);
  if (ind->power.module) FreeLibrary(ind->power.module);
  ind->power.module = nullptr;
  ind->power.read = nullptr;
  ind->power.bound = 0;
}

void Oprt_FreeLevels() {
  PanelIndicators* ind = Ind();
  if (!ind) return;
  Oprt_FreeLevelBar(&ind->volume.bar);
  Oprt_FreeLevelBar(&ind->brightness.bar);
  Oprt_FreeLevelBar(&ind->power.bar);
  Oprt_FreeNamedBar(&ind->power.percent);
  // Cleared together with the bars, so that ticks stop reading the battery for elements that no
  // longer exist.
  ind->power.powerBar = ind->power.acButton = ind->power.percentBar = 0;
}
