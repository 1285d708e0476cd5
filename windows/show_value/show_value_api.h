// The value-window library RoavelShowValue_A_Dll, its chief header: the
// load handle, the four operations, and the caller-owned parameters of one
// window. A caller (the panel's volume and battery pop-ups, the shell's
// loading splash) fills a ShowValueParams, creates a window with it, sets
// its value, calls the flash operation on its timer ticks and closes it; up
// to 16 windows are open at once in the process.
//
// Records that hold pointers keep the field order the callers know and are
// reached by field name; their size follows the pointer size.
//
// Threads: the caller's window thread runs Create, SetValue and Close; the
// flash may arrive from any thread: it and Close share the window table's
// busy flag, taken with an atomic test-and-set, so Close waits for a flash
// drawing under way and no flash ever draws a closed window.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

struct ShowValueWindow;
struct ShowValueHandle;
struct ShowValueParams;

constexpr int32_t kShowValueWindows = 16;
constexpr int32_t kShowValueClassChars = 34;  // "RoavelShowValue_A" and its zero fit
constexpr int32_t kShowValueTextSize = 64;

// The sound callback: (0, 0, 1, "####" + wave path, -1).
typedef int32_t (*ShowValueSoundFn)(void* context, int32_t flush, int32_t code, const char* text,
                                    int32_t promptIndex);

struct ShowValueParams {
  int32_t reserved;        // the caller's
  float minimum;           // Create: the first section value (two or more sections)
  float value;             // SetValue; drives the lit cells
  float maximum;           // Create: the last section value
  float step;              // Create: (last - first) / cells
  int32_t direction;       // SetValue: > 0 rising strip, < 0 falling; the flash runs back when < 0
  int32_t closeCountdown;  // the caller's; Create sets 0
  int32_t closeLimit;      // timer ticks; Create sets 3, the layout's "Show_MAX_Times" overrides
  ShowValueWindow* record;  // while open
  HINSTANCE instance;
  HWND parent;              // null: a pop-up window
  HWND window;              // while open
  WCHAR className[kShowValueClassChars];  // receives "RoavelShowValue_A"
  char skinFolder[kShowValueTextSize];    // 8-bit; may end in a package name and a comma
  char layout[kShowValueTextSize];        // 8-bit layout name
  int32_t topmost;                        // pop-ups are topmost unless this is negative
  ShowValueSoundFn sound;                 // or null
};

struct ShowValueOps {
  int32_t (*RoavelShowValue_A__Create)(ShowValueHandle* handle, ShowValueParams* params);
  int32_t (*RoavelShowValue_A__Close)(ShowValueHandle* handle, ShowValueParams* params);
  int32_t (*RoavelShowValue_A__SetValue)(ShowValueParams* params, float value, int32_t direction,
                                         const char* text);
  int32_t (*RoavelShowValue_A__OnFlash)(intptr_t ignored);
};

struct ShowValueHandle {
  HMODULE module;  // written by the caller after the load
  ShowValueOps* ops;
  BaseApiRecord* base;
};

// The exports, by name.
typedef ShowValueHandle* (*LoadRoavelShowValueFn)(BaseApiRecord* base, HINSTANCE instance);
typedef int32_t (*ExitRoavelShowValueFn)(ShowValueHandle* handle);
