// Reading the panel's settings: the engine's display defaults set at every
// start, then the skin's "RoavelOprt_Cfg.Cfg", then the user's copy of it
// in the user folder (so a key of the user copy wins; base/settings_file.h
// writes it). Each key sets the shared record, the panel's records or the
// core's, or asks the core through the base API.
//
// Lines: a key and its values, each field ending in a comma; lines end in
// CR LF or LF; a line without a comma-ended key, or whose key no reader
// knows, is skipped.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); words the core's threads read (follow, simulation, auto-
// zoom) are stored atomically.
#pragma once

// Engine display defaults and car points, before any file is read.
void Oprt_SetEngineDefaults();
// Reads one settings file or package member (a missing one changes nothing).
void Oprt_ReadCfg(const char* path);
// Reads one settings text already in memory (it is cut in place).
void Oprt_ReadCfgText(char* text);
