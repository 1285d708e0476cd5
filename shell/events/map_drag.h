// Pointer, key and timer events of the map window: the plug-in hook first,
// then the panel, then map dragging through the core's
// view commands (1 drag the main view, 2 the second view; phases 1 down,
// 2 move, 3 up, 11 a press on the map). The drag state is the panel's
// OprtShared::dragMode, shared with it (shell/context/drag_mode.h).
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct MapDragState;

inline constexpr int32_t kViewDragMain = 1;
inline constexpr int32_t kViewDragSecond = 2;
inline constexpr int32_t kDragPhaseDown = 1;
inline constexpr int32_t kDragPhaseMove = 2;
inline constexpr int32_t kDragPhaseUp = 3;
inline constexpr int32_t kDragPhasePress = 11;
inline constexpr int32_t kPointerDown = 0;
inline constexpr int32_t kPointerMove = 1;
inline constexpr int32_t kPointerUp = 2;
// A pointer that went up within this many pixels of its press, in both axes,
// clicked; the view's own drag starts beyond it too.
inline constexpr int32_t kClickSlop = 24;

// The shell is active: context, ready flag -1, main window shown.
bool NavCore_Active(const NavCoreContext* context);
// The three pointer exports: 0 when not active (or a press while the click
// guard is set), else the plug-in hook's answer after the event (0 without
// one). A plug-in whose hook answers above 0 before the event keeps it from
// the map.
int32_t NavCore_OnPointer(NavCoreContext* context, int32_t kind, int32_t keyFlags, int32_t x,
                          int32_t y);
void MapDrag_Down(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y);
void MapDrag_Move(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y);
void MapDrag_Up(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y);
// The key export: 0 not active, -1 another message, 1 no map or a dialog
// open, 2 handed to the panel.
int32_t NavCore_OnKey(NavCoreContext* context, UINT message, WPARAM wParam, LPARAM lParam);
// The timer export: counts the tick and runs the panel's timer while no
// dialog, route list or map drag is under way.
int32_t NavCore_OnTimer(NavCoreContext* context);
// A view command of the main view with the shell's callbacks (base slot 34).
int32_t NavCore_ViewCommand(NavCoreContext* context, int32_t command, int32_t a, int32_t b,
                            int32_t c);
