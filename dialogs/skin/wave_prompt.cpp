/*
 * Joins the install folder, skin folder and wave name into one path and hands it to one of two
 * players. The shell's speak callback comes first; without it the path is converted to wide text
 * for PlaySoundW. Both functions go through Host, which gives null while no handle is set.
 */
#include "dialogs/skin/wave_prompt.h"

#include <string>

#include "dialogs/records/dialog_text.h"
#include "kit/code_page.h"

namespace {

constexpr DWORD kSoundFlags = 0x20003;  // asynchronous, no default sound, a file name
constexpr DWORD kWaveWaitMs = 100;

MsgDlgHostContext* Host() { return g_dlg.handle ? g_dlg.handle->host : nullptr; }

}  // namespace

bool Dlg_WavesOn() {
  MsgDlgHostContext* host = Host();
  // Without a host or a switch the waves count as on; otherwise only a negative value turns them
  // off.
  return !host || !host->waveSwitch || *host->waveSwitch >= 0;
}

int32_t Wave_Play(DlgForm*, const char* name) {
  if (!name || !name[0]) return 0;
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  const DrawState* draw = g_dlg.shared ? g_dlg.shared->draw : nullptr;
  const std::string install(catalog ? Dlg_Field(catalog->installDir, sizeof catalog->installDir) : "");
  const std::string skin(draw ? Dlg_Field(draw->skinFolder, sizeof draw->skinFolder) : "");
  const std::string wave = std::string(Dlg_Field(name, kWaveNameSize));
  MsgDlgHostContext* host = Host();
  if (host && host->speak) {
    const std::string text = "####" + install + skin + wave + ".wav";
    host->speak(nullptr, 0, 1, text.c_str(), -1);
    return 1;
  }
  WCHAR path[kit::kCodePageText];
  Dlg_ToWide((install + skin + wave + ".wav").c_str(), -1, path, kit::kCodePageText);
  PlaySoundW(path, nullptr, kSoundFlags);
  Sleep(kWaveWaitMs);
  return 1;
}
