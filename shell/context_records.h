// The shell's context made and freed: the context and its state, the core
// bound, then the records every layer reads (the holder cell, the launch
// request, the settings, the drag state, the voice slot, the GPS poll's
// state, the plug-in bus, the friend table, the route calculation's wait
// picture) and the sound-control library; and each of them freed again.
// Part of the composition root: the seams are installed by the start
// (shell/start.h), not here.
//
// Threads: the host's window thread, before the worker and the voice
// thread start and after they have stopped.
#pragma once

struct NavCoreContext;

// Makes the context, binds the core and makes the records; null (with "Load
// Base Fail %d" shown and nothing left) when the core cannot be bound or
// memory is short. The context becomes the process's.
NavCoreContext* NavCore_CreateContext();
// The holder cell, the launch request, ShellSettings, the drag and voice
// records and the others; false when one cannot be made (those made are
// freed).
bool NavCore_CreateRecords(NavCoreContext* context);
void NavCore_FreeRecords(NavCoreContext** holder);
// Frees the state and the context and empties the global.
void NavCore_FreeContext(NavCoreContext* context);
