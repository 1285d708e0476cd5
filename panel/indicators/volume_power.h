// Volume, brightness and power: the level bars on panel pages
// ("RoavelOprt_VolumeB", "RoavelOprt_LightB", "RoavelOprt_PowerB",
// "RoavelOprt_PowerAC", "RoavelOprt_PowerPER"), the volume and battery
// pop-ups, the volume steps through the core, the brightness through the
// outside library "BL.dll" and the power status through
// RoavelBattery_A_Dll. What the machine cannot tell stays unknown: the
// battery pop-up says "unknown", the bars keep their last state.
//
// Threads: the window thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kVolumeMinimum = 1000;
constexpr int32_t kVolumeMaximum = 65000;
constexpr int32_t kVolumeStep = 6000;

// At panel start: the pop-ups' parameters.
void Oprt_InitVolumeWindow();
void Oprt_InitPowerWindow();
// Direction 1 up, -1 down (never below the minimum), 0 only shows.
void Oprt_VolumeStep(int32_t direction);
// One step of the page's volume bar (no pop-up).
void Oprt_VolumeBarStep(int32_t direction);
// "Speak Up", "Speak Down", "Speak Show" and their level-bar forms: 1 when
// the name is one of them.
int32_t Oprt_VolumeRun(const char* name);
// Every timer tick.
void Oprt_VolumeWindowTick();
void Oprt_PowerTick();
// The next tick closes the battery pop-up.
void Oprt_PowerWindowExpire();
// "Battery_A": 1.
int32_t Oprt_PowerRun(const char* name);
// Reads the power status: 1 with the value and text ("AC" on mains, then
// the percent with '%': "AC85%"), 0 when it cannot be read or the battery
// does not tell its charge (text "unknown"). The record's percent is 0 to
// 100 with 255 for "cannot tell" (the power library's word, as the
// platform's sysfs reading gives it for a missing or unreadable capacity):
// 255 is unknown, never shown as 100%; a percent of 101 to 254, outside the
// record's range, is a gauge reading over full and becomes 100, in the
// record too.
int32_t Oprt_ReadPower(SYSTEM_POWER_STATUS_EX* status, float* value, char* text, size_t size);
// "Light_Up_B", "Light_Down_B": 1.
int32_t Oprt_BrightnessRun(const char* name);
// Through "BL.dll": 1 when set.
int32_t Oprt_SetBrightness(int32_t value);

// Page hooks: loading, releasing and drawing a page's level bars (the page
// table calls the first two through the panel's services). A button whose
// command begins "RoavelOprt_VolumeB", "RoavelOprt_LightB" or
// "RoavelOprt_PowerB" reads its bar under its own command name.
void Oprt_LoadPageLevels(int32_t page);
void Oprt_ReleasePageLevels(int32_t page);
void Oprt_DrawPageLevels(HDC dc, int32_t page);
// At panel exit: the pop-ups closed, the value-window library's exit, the
// power library released.
void Oprt_ReleaseIndicatorLibraries();
// Frees every level bar and the percent bar (panel exit, skin change).
void Oprt_FreeLevels();
