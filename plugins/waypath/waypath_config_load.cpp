// Reading Waypath's settings file at Init_Bus: its first 2,047 bytes, each
// line after the header handed to the prompt-distance presets. Apart from
// the file's writer so that the presets, which rewrite their key, and the
// reader, which feeds them, do not call each other.
//
// Threads: the window thread (Init_Bus).
#include <cstring>

#include "kit/pkg.h"
#include "kit/text_table.h"
#include "plugins/waypath/prompt_preset.h"
#include "plugins/waypath/waypath.h"

void Waypath_ApplyConfigText(char* text) {
  if (!text) return;
  // The first line is the header the writer keeps.
  char* rest = kit::Tok_NextLine(text);
  while (rest && *rest) {
    char* line = rest;
    rest = kit::Tok_NextLine(line);
    char* key = kit::Tok_NextField(&line);
    if (!key || !line) continue;
    PromptPreset_ApplyLine(key, line);
  }
}

void Waypath_LoadConfig() {
  char path[MAX_PATH];
  if (!Waypath_ConfigPath(path, sizeof path)) return;
  kit::PkgArchive* file = kit::Pkg_Open(nullptr, path, "rb");
  if (!file) return;
  char text[kWaypathCfgBytes] = {};
  if (file->current >= 0) {
    kit::Pkg_Seek(file, nullptr, -1, 0, 0);
    const int32_t n = kit::Pkg_Read(file, nullptr, -1, text, kWaypathCfgBytes - 1);
    if (n < 0) text[0] = '\0';
  }
  kit::Pkg_Close(file);
  Waypath_ApplyConfigText(text);
}
