// The skinned window of a small window library shown over the map window
// (the satellite window, the route list): its records made at the
// library's load with the window class registered, the child window made
// over the map window, the modal loop the library runs until the window
// closes, and the records freed at the library's exit.
//
// A library's records keep their own layouts (the shell reads the handle,
// the window record and the table); the load and the exit here need only
// the fields both libraries name alike: the window record's `className` and
// `instance`, and the drawing state's `handle`, `api`, `shared`, `imageDc`
// and `surface`.
//
// Threads: the host's window thread (load, exit and the modal loop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/window_records.h"
#include "common/window_surface.h"
#include "core/base_api.h"
#include "platform/platform.h"

// The four records of a window library, typed.
template <class Handle, class Window, class Table, class State>
struct SkinWindowParts {
  Handle* handle;
  Window* window;
  Table* table;
  State* state;
};

// The records made zero-filled (WindowRecords_Make), the class name and the
// instance written into the window record, the drawing state given its
// handle, the core's table and shared blocks and the image DC, and the
// class registered with `procedure`. False, nothing left, when a record
// cannot be made; the caller fills its table and its handle.
template <class Handle, class Window, class Table, class State, size_t N>
bool SkinWindow_Make(SkinWindowParts<Handle, Window, Table, State>* parts, BaseApiRecord* base,
                     HINSTANCE instance, const WCHAR (&className)[N], WNDPROC procedure) {
  static_assert(sizeof className <= sizeof parts->window->className, "the class name fits its field");
  WindowRecords records{};
  if (!base || !WindowRecords_Make(&records, sizeof(Handle), sizeof(Window), sizeof(Table), sizeof(State)))
    return false;
  *parts = SkinWindowParts<Handle, Window, Table, State>{
      static_cast<Handle*>(records.handle), static_cast<Window*>(records.window),
      static_cast<Table*>(records.table), static_cast<State*>(records.state)};
  std::memcpy(parts->window->className, className, sizeof className);
  parts->window->instance = instance;
  State* state = parts->state;
  state->handle = parts->handle;
  state->api = base->api;
  state->shared = base->shared;
  state->imageDc = records.imageDc;
  Window_RegisterSkinClass(procedure, instance, parts->window->className);
  return true;
}

// The class unregistered, the window's surface freed and the records of
// SkinWindow_Make freed; the caller has released what else it holds.
template <class Handle, class Window, class Table, class State>
void SkinWindow_Free(const SkinWindowParts<Handle, Window, Table, State>& parts) {
  UnregisterClassW(parts.window->className, parts.window->instance);
  WindowSurface_Free(&parts.state->surface);
  WindowRecords_Free(WindowRecords{parts.handle, parts.window, parts.table, parts.state, parts.state->imageDc});
}

// The library's window: a visible child of the map window (its size set
// when its layout is read).
HWND SkinWindow_CreateOverMap(HWND map, const WCHAR* className, HINSTANCE instance, DWORD exStyle);

// What a modal loop does with each message, before the message is
// translated and dispatched and after; a hook returns false to end the
// loop there. A null hook lets every message through.
struct SkinWindowLoop {
  bool (*before)(void* user, const MSG& message);
  bool (*after)(void* user, const MSG& message);
  void* user;
};

// How a modal loop ended: by a WM_QUIT (with its code), or by the library
// or a failed read of the queue.
struct SkinWindowEnd {
  bool quit;
  int code;
};

// Runs the thread's messages through the hooks until one ends the loop,
// the queue cannot be read, or a WM_QUIT arrives.
SkinWindowEnd SkinWindow_RunLoop(const SkinWindowLoop& loop);
// After the window is gone: a WM_QUIT that ended the loop is posted again,
// since the host's own loop still has to see it.
void SkinWindow_PassQuit(const SkinWindowEnd& end);

// Whether a tap falls on a rectangle of the window (its right and bottom
// edges outside).
inline bool SkinWindow_Inside(const RECT& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
