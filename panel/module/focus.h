// Keys on the buttons: hot keys, the arrow keys of the "Key Move Map" and
// "Key Move Mouse" buttons, and moving the key focus between the buttons of
// a page, in order or by where the buttons lie.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

// Directions of Oprt_FocusMove.
constexpr int32_t kFocusRight = 1;
constexpr int32_t kFocusUp = 2;
constexpr int32_t kFocusLeft = 3;
constexpr int32_t kFocusDown = 4;

// A key-down with a non-zero key code: 1 when a button or the focus took it.
int32_t Oprt_ButtonKey(const kit::MsgRecord* message);
// The page's focus keys (description values 4 to 8): 1 when taken.
int32_t Oprt_PageKey(const kit::MsgRecord* message, const OprtPage* page);
int32_t Oprt_FocusNext();
int32_t Oprt_FocusPrevious();
int32_t Oprt_FocusMove(int32_t direction);
int32_t Oprt_PressFocused();
