// The quit request the shell sends the host: WM_COMMAND 40001 to the main
// window (or the map window), after the plug-in bus is told and the map
// font the shell registered is removed. Raised by the navigation events (a
// region map that cannot open), the other-map events (a panel that cannot
// load its skin), the "Exit" command, the start (a configuration that
// cannot be read) and the worker (a program to start at exit); the host
// then calls Exit_SmartRoavelDll (shell/shutdown.h).
//
// Threads: any of theirs; the message is sent to the window's thread.
#pragma once

#include <cstdint>

// Refused (0) while a simulation runs; otherwise removes the font resource
// the shell registered and sends WM_COMMAND 40001 to the main window (or the
// map window); 1.
int32_t NavCore_RequestQuit();
