// The panel's command dispatcher: a command the shell declined (a press, an
// "OnEnterPage", "OnLeavePage" or "OnClickMap" command, a command by name)
// is split into its parts, tried against the fixed commands and the command
// families in their order, and then its enable list and jump list apply.
// The state chain lets the same families set each button's type and checked
// state before it is drawn.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), under the press guard (module/press.h); words the core's threads
// also read (the follow flag) are written with atomic stores.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

constexpr int32_t kDispatchNoMatch = -1;
constexpr int32_t kDispatchHandled = 1;
constexpr int32_t kDispatchJumped = 2;

// 1 handled, 2 handled and the jump list changed the page, -1 no match (the
// lists still applied; 2 when the jump list changed the page).
int32_t Oprt_Dispatch(const char* text, OprtButton* button);
// Runs the state chain for one button and writes its type and checked state
// back (without a button only the name may be rewritten). Returns 1.
int32_t Oprt_RefreshState(char* name, OprtButton* button, int32_t index);

// A simulation held in mode 1 keeps the start point from following the car;
// the dispatcher asks once (PanelState::holdFollowOff) and every timer tick
// renews it until the mode changes.
void Oprt_SimulationTick();

// Route types: the checked state of a route-type name, and running one.
int32_t Oprt_RouteTypeState(const char* name, int32_t* checked);
int32_t Oprt_RouteTypeRun(const char* name, const OprtButton* button);
