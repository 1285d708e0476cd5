// The power status of the device, read from the kernel's power-supply class
// in sysfs ("<root>/class/power_supply/<supply>/type, online, capacity,
// status"): mains online or not, the battery's charge and whether it is
// charging. What the machine does not report stays unknown (255), never a
// made-up value. Tests point the sysfs root at a folder tree of their own.
//
// The charge: the kernel's "capacity" is a percentage, 0 to 100; a kernel
// that cannot tell it leaves the file out or fails its read, which stays
// unknown (255), as does a negative or unreadable value. Some fuel gauges
// read a little over 100 (101 and up) at the end of a charge; that battery
// is full and is told as 100, so that the record's 255 only ever means
// "cannot tell" and a full battery is never shown as unknown.
//
// Threads: any; the sysfs root is guarded by a mutex, each read opens and
// closes its files.
#pragma once

#include "platform/win_types.h"

#define AC_LINE_OFFLINE 0
#define AC_LINE_ONLINE 1
#define AC_LINE_UNKNOWN 0xFF
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80
#define BATTERY_FLAG_UNKNOWN 0xFF
#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu

// The device's 24-byte record.
struct SYSTEM_POWER_STATUS_EX {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX) == 24);

// Fills the record (every field unknown first); FALSE when the power-supply
// class cannot be read at all. `update` is accepted and not needed: sysfs is
// always fresh.
PLATFORM_API BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);

// The host folder that stands for "/sys" (tests: a tree of their own; null
// or empty restores "/sys").
PLATFORM_API void Platform_SetSysfsRoot(const char* hostFolder);
// The host path of a sysfs path ("/class/backlight") under that folder;
// the characters written, 0 when it does not fit.
PLATFORM_API DWORD Platform_SysfsPath(const char* sysfsPath, char* out, DWORD capacity);
