// The voice, skin and language families: muting, the announcer's voice
// folder, the skin folder and the language (code page and region), each
// optionally taking the user copy of the settings along ("C_" in front).
//
// Names that come from the skin's data and become part of a path (an
// announcer, a skin folder) are one bounded name: no folder separators, no
// drive colon, no "..". Other names are refused without action.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/config_writer.h"
#include "kit/system_text.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/commands/command_families.h"
#include "panel/pages/page_change.h"
#include "platform/platform.h"

namespace {

constexpr char kMuteGbk[] = "\xD2\xF4\xC1\xBF\xB9\xD8\xB1\xD5";   // 音量关闭
constexpr char kSpeakGbk[] = "\xD2\xF4\xC1\xBF\xB4\xF2\xBF\xAA";  // 音量打开
constexpr char kAnnouncer[] = "Announcer_";
constexpr char kAnnouncerDefault[] = "Announcer_Default";
constexpr char kSkinChoice[] = "Oprt_Ext_Name_Cfg_";
constexpr char kCopyPrefix[] = "C_";
constexpr char kCfgName[] = "RoavelOprt_Cfg.Cfg";
constexpr int32_t kLanguageFolderService = 32853;
constexpr int32_t kLanguageFolderBytes = 16;
constexpr size_t kPathBytes = 260;
constexpr size_t kNameLimit = 64;

typedef int32_t (*LanguageFolderFn)(int32_t codePage, int32_t region, char* output);

bool Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void GoToTarget(const OprtButton* button) {
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
}

// The voice folder of an announcer: the install folder, the language
// folder, and (unless it is the default) the announcer's name and a
// backslash. False when the name is not one bounded name or it does not fit.
bool AnnouncerFolder(const char* name, char* out, size_t size) {
  PanelState* p = Panel();
  if (!p->core) return false;
  const char* language = p->core->display->languageFolder;
  if (std::strcmp(name, kAnnouncerDefault) == 0)
    return Skin_Format(out, size, "%s%s", Panel_InstallFolder(), language);
  const char* announcer = name + sizeof kAnnouncer - 1;
  if (!Skin_SafeName(announcer, kNameLimit)) return false;
  return Skin_Format(out, size, "%s%s%s\\", Panel_InstallFolder(), language, announcer);
}

bool CopyFileAnsi(const char* from, const char* to) {
  WCHAR a[kPathBytes], b[kPathBytes];
  if (kit::SystemText_ToWide(from, -1, a, static_cast<int32_t>(kPathBytes)) <= 0 ||
      kit::SystemText_ToWide(to, -1, b, static_cast<int32_t>(kPathBytes)) <= 0)
    return false;
  return CopyFileW(a, b, FALSE) != FALSE;
}

// The user copy taken from the current skin folder into another folder of
// the user folder (replacing what is there).
bool CopyUserCfgTo(const char* folder) {
  PanelState* p = Panel();
  if (!p->core) return false;
  char from[kPathBytes], to[kPathBytes];
  if (!Skin_Format(from, sizeof from, "%s%s%s", p->shared->userFolder, Panel_SkinFolder(), kCfgName) ||
      !Skin_Format(to, sizeof to, "%s%s%s", p->shared->userFolder, folder, kCfgName))
    return false;
  return CopyFileAnsi(from, to);
}

// Changes the code page and region through the shell (which reloads the
// skin and initialises the panel again), keeping the query-point area and
// the route points.
void SetCodePageKeepingTail(int32_t codePage, int32_t region) {
  PanelState* p = Panel();
  if (!p->shared->setCodePage) return;
  const OprtPageTail kept = p->pages->area.tail;
  p->shared->setCodePage(codePage, region);
  if (Panel() && Panel()->pages) Panel()->pages->area.tail = kept;
}

struct Language {
  const char* english;
  const char* gbk;
  int32_t codePage;
  int32_t region;
};

// In the order they are tried: "Simplied Chinese_0" and "_1" before
// "Simplied Chinese".
const Language kLanguages[] = {
    {"English US", "\xC3\xC0\xB9\xFA\xD3\xA2\xD3\xEF", 0, 0},  // 美国英语
    {"Malaysia", nullptr, 0, 60001},
    {"Farsi", nullptr, 1256, 98001},
    {"Simplied Chinese_0", nullptr, 0, 86001},
    {"Simplied Chinese_1", nullptr, 936, 0},
    {"Traditional Chinese", "\xD6\xD0\xB9\xFA\xB7\xB1\xCC\xE5", 936, 886001},  // 中国繁体
    {"Simplied Chinese", "\xD6\xD0\xB9\xFA\xBC\xF2\xCC\xE5", 936, 86001},      // 中国简体
    {"French", "\xB7\xA8\xB9\xFA\xD3\xEF", 1252, 33001},                      // 法国语
    {"German", "\xB5\xC2\xB9\xFA\xD3\xEF", 1252, 49001},                      // 德国语
    {"Italy", nullptr, 1252, 39001},
    {"Spain", nullptr, 1252, 34001},
    {"Portugal", nullptr, 1252, 351001},
    {"Greece", nullptr, 1253, 30001},
    {"Czech", nullptr, 1250, 420001},
    {"Russia", nullptr, 1251, 7001},
};

bool FindLanguage(const char* name, int32_t* codePage, int32_t* region) {
  for (const Language& l : kLanguages) {
    if (Starts(name, l.english) || (l.gbk && Starts(name, l.gbk))) {
      *codePage = l.codePage;
      *region = l.region;
      return true;
    }
  }
  if (Starts(name, "CodePage_Region_")) {
    char* end = nullptr;
    const long page = std::strtol(name + 16, &end, 10);
    if (end == name + 16 || *end != '_') return false;
    const char* second = end + 1;
    const long region2 = std::strtol(second, &end, 10);
    if (end == second || page < 0 || page > 65535 || region2 < 0 || region2 > 99999999) return false;
    *codePage = static_cast<int32_t>(page);
    *region = static_cast<int32_t>(region2);
    return true;
  }
  return false;
}

}  // namespace

int32_t Oprt_SoundState(char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  const bool muted = p->core->settings->soundOff != 0;
  if (Starts(name, kMuteGbk) || std::strcmp(name, "Mute") == 0) {
    if (muted) {
      *checked = 1;
    } else {
      std::memcpy(name, "Speak", sizeof "Speak");
      *checked = 0;
    }
    return 1;
  }
  if (Starts(name, kSpeakGbk) || std::strcmp(name, "Speak") == 0) {
    if (muted) {
      std::memcpy(name, "Mute", sizeof "Mute");
      *checked = 1;
    } else {
      *checked = 0;
    }
    return 1;
  }
  if (Starts(name, kAnnouncer)) {
    char folder[kPathBytes];
    *checked = AnnouncerFolder(name, folder, sizeof folder) &&
                       std::strcmp(folder, p->core->settings->voiceFolder) == 0 && p->shared->withTts == 0
                   ? 1
                   : 0;
    return 1;
  }
  return 0;
}

int32_t Oprt_SoundRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  NavSettings* settings = p->core->settings;
  char line[kPathBytes];
  if (Starts(name, kMuteGbk) || Starts(name, kSpeakGbk) || std::strcmp(name, "Mute") == 0 ||
      std::strcmp(name, "Speak") == 0) {
    settings->soundOff = Starts(name, kMuteGbk) || std::strcmp(name, "Mute") == 0 ? 1 : 0;
    if (Skin_Format(line, sizeof line, "%s,%d,,,,,", "CloseSnd", settings->soundOff))
      Oprt_WriteCfgKey("CloseSnd", line);
    return 1;
  }
  if (Starts(name, kAnnouncer)) {
    char folder[kPathBytes];
    if (!AnnouncerFolder(name, folder, sizeof folder) || std::strlen(folder) >= sizeof settings->voiceFolder)
      return 1;  // not one bounded name: refused
    Text_Copy(settings->voiceFolder, sizeof settings->voiceFolder, folder);
    p->shared->withTts = 0;
    if (p->api->Voice_Play && p->base->nav) p->api->Voice_Play(p->base->nav, 1, "Test");  // 1
    if (Skin_Format(line, sizeof line, "%s,%s,,,", "Announcer", name)) Oprt_WriteCfgKey("Announcer", line);
    GoToTarget(button);
    return 1;
  }
  return 0;
}

int32_t Oprt_SkinState(const char* name, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  const char* folder = Starts(name, kCopyPrefix) ? name + 2 : name;
  if (!Starts(folder, kSkinChoice)) return 0;
  folder += sizeof kSkinChoice - 1;
  const char* current = Panel_SkinFolder();
  const size_t n = std::strlen(current);
  // The skin folder ends with a backslash; the choice names it without.
  *checked = n > 1 && std::strncmp(folder, current, n - 1) == 0 ? 1 : 0;
  return 1;
}

int32_t Oprt_SkinRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  const bool copy = Starts(name, kCopyPrefix);
  const char* folder = copy ? name + 2 : name;
  if (!Starts(folder, kSkinChoice)) return 0;
  folder += sizeof kSkinChoice - 1;
  if (!p->core || !Skin_SafeName(folder, kNameLimit)) return 1;  // refused
  char target[kPathBytes];
  if (copy && Skin_Format(target, sizeof target, "%s\\", folder)) CopyUserCfgTo(target);
  char line[kPathBytes];
  if (p->settings && p->settings->choicePath[0] && Skin_Format(line, sizeof line, "%s,%s,,", "Oprt_Ext_Name", folder)) {
    const CfgKeyLine one{"Oprt_Ext_Name", line};
    CfgFile_Rewrite(p->settings->choicePath, &one, 1);
  }
  const DrawState* draw = p->core->draw;
  SetCodePageKeepingTail(draw->codePage, draw->codePageVariant);
  GoToTarget(button);
  return 1;
}

int32_t Oprt_LanguageRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !name) return 0;
  const bool copy = Starts(name, kCopyPrefix);
  int32_t codePage = 0, region = 0;
  if (!FindLanguage(copy ? name + 2 : name, &codePage, &region)) return 0;
  GoToTarget(button);
  if (!p->core) return 0;
  const DrawState* draw = p->core->draw;
  if (draw->codePage == codePage && draw->codePageVariant == region) return 0;
  if (copy && p->shared->serviceQuery) {
    auto folderOf = reinterpret_cast<LanguageFolderFn>(p->shared->serviceQuery(kLanguageFolderService, 0));
    char folder[kLanguageFolderBytes] = "";
    if (folderOf && folderOf(codePage, region, folder) == 1) {
      folder[sizeof folder - 1] = '\0';
      const size_t n = std::strlen(folder);
      // One folder name and its backslash.
      if (n > 1 && folder[n - 1] == '\\') {
        folder[n - 1] = '\0';
        const bool safe = Skin_SafeName(folder, sizeof folder);
        folder[n - 1] = '\\';
        if (safe) CopyUserCfgTo(folder);
      }
    }
  }
  SetCodePageKeepingTail(codePage, region);
  p = Panel();
  if (!p) return 1;
  Panel_SetRedraw();
  char line[kPathBytes];
  if (p->shared->writeHostCfgKey && Skin_Format(line, sizeof line, "%s,%d,%d,,,,", "CodePage", codePage, region))
    p->shared->writeHostCfgKey("CodePage", line);
  return 1;
}
