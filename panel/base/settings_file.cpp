/*
 * Builds the paths of the user's settings files, takes the skin folder from the choice file and
 * writes single keys back. Oprt_LoadUserCfg changes the core's skin folder in place, and
 * Oprt_UserCfgPath reads that folder at each call, so later writes go to the newly chosen skin's
 * copy. The write functions end in Rewrite, which hands the lines to the configuration writer.
 */
#include "panel/base/settings_file.h"

#include <cstring>
#include <vector>

#include "common/config_writer.h"
#include "kit/text_table.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"

namespace {

constexpr char kCfgName[] = "RoavelOprt_Cfg.Cfg";
constexpr size_t kLineBytes = 128;

int32_t Rewrite(const CfgKeyLine* lines, int32_t count) {
  char path[kOprtPathSize * 2];
  if (!Oprt_UserCfgPath(path, sizeof path)) return 0;
  return CfgFile_Rewrite(path, lines, count);
}

}  // namespace

bool Oprt_UserCfgPath(char* path, size_t size) {
  PanelState* p = Panel();
  return p && Skin_Format(path, size, "%s%s%s", p->shared->userFolder, Panel_SkinFolder(), kCfgName);
}

int32_t Oprt_LoadUserCfg() {
  PanelState* p = Panel();
  if (!p || !p->settings) return 1;
  PanelSettings* settings = p->settings;
  char folder[kOprtPathSize];
  Text_Copy(folder, sizeof folder, Panel_SkinFolder());
  const size_t n = std::strlen(folder);
  // Drops the folder's closing backslash: "Blue\" gives the file name "RoavelOprt_Blue.cfg".
  if (n > 0) folder[n - 1] = '\0';
  if (!Skin_Format(settings->choicePath, sizeof settings->choicePath, "%sRoavelOprt_%s.cfg",
                   p->shared->userFolder, folder))
    return 1;
  std::vector<char> text(kCfgFileBytes);
  if (Skin_ReadText(settings->choicePath, text.data(), kCfgFileBytes) < 0) return 1;
  char* rest = text.data();
  while (rest && *rest) {
    char* line = rest;
    // The rest is moved on before the line is parsed, so each continue below goes to the next
    // line.
    rest = kit::Tok_NextLine(line);
    char* key = kit::Tok_NextField(&line);
    // Compares 13 characters only, so a longer key with this beginning matches too. With several
    // matching lines the last acceptable one wins.
    if (!key || std::strncmp(key, "Oprt_Ext_Name", 13) != 0) continue;
    char* value = kit::Tok_NextField(&line);
    if (!value || !p->core) continue;
    char name[kOprtPathSize];
    Text_Copy(name, sizeof name, value);
    const size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '\\') name[length - 1] = '\0';
    DrawState* draw = p->core->draw;
    // The limit leaves room for the added backslash and the terminator, so Skin_Format cannot fail
    // here and blank the folder.
    if (Skin_SafeName(name, sizeof draw->skinFolder - 1))
      Skin_Format(draw->skinFolder, sizeof draw->skinFolder, "%s\\", name);
  }
  return 1;
}

int32_t Oprt_WriteCfgKey(const char* key, const char* line) {
  if (!key || !line) return 0;
  const CfgKeyLine one{key, line};
  return Rewrite(&one, 1);
}

int32_t Oprt_WriteCfgKeys(int32_t count, const char* const* keys, const char* const* lines) {
  if (count < 1 || !keys || !lines) return -1;
  std::vector<CfgKeyLine> all;
  for (int32_t i = 0; i < count; ++i) {
    // One null entry refuses the whole call before anything is written.
    if (!keys[i] || !lines[i]) return 0;
    all.push_back(CfgKeyLine{keys[i], lines[i]});
  }
  return Rewrite(all.data(), count);
}

int32_t Oprt_WriteCfgValue(const char* key, int32_t value) {
  char line[kLineBytes];
  // Key "Brightness" with 5 gives "Brightness,5,,,". A line over 127 characters is refused, not
  // cut.
  if (!key || !Skin_Format(line, sizeof line, "%s,%d,,,", key, value)) return 0;
  return Oprt_WriteCfgKey(key, line);
}
