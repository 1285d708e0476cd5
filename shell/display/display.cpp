#include "shell/display/display.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dialogs/msgdlg_api.h"
#include "kit/font_engine.h"
#include "kit/pkg.h"
#include "shell/context/frame_hold.h"
#include "shell/context/nav_core.h"
#include "shell/display/dot_fonts.h"
#include "shell/links/dialog_link.h"

namespace {

constexpr int32_t kControlFontClose = 48;
constexpr int32_t kControlFontOpen = 49;
constexpr int kStockSystemFont = 13;
constexpr UINT kSipCodePageMessage = 40002;
constexpr char kEngFontFile[] = "Eng.tt";
constexpr char kTrueTypeFile[] = "map.ft";
constexpr char kSecondCodePageFile[] = "MyCodePage.T";
constexpr int32_t kDialogPlusKey = 121;  // F10 types '+' into the dialogs' edit fields

typedef void (*FontCloseFn)(kit::FontEngine* engine);
typedef kit::FontEngine* (*FontOpenFn)(const char* path);

struct RegionFolder {
  int32_t region;
  const char* folder;
};
constexpr RegionFolder kRegionFolders[] = {
    {7001, "ru\\"},   {30001, "gr\\"},  {33001, "fr\\"},  {34001, "es\\"},   {39001, "it\\"},
    {49001, "de\\"},  {60001, "my\\"},  {81001, "jp\\"},  {82001, "kr\\"},   {351001, "pt\\"},
    {420001, "cz\\"},
};

// printf into a fixed field; when the text does not fit the field is left
// empty and false comes back.
template <size_t N>
bool Format(char (&field)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[N + 1];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const bool fits = n >= 0 && static_cast<size_t>(n) < N;
  if (fits)
    std::memcpy(field, text, static_cast<size_t>(n) + 1);
  else
    field[0] = '\0';
  return fits;
}

// The panel's user folder, or the install folder without a panel.
const char* UserFolder(const NavCoreContext* c) {
  if (c->panel && c->panel->shared) return c->panel->shared->userFolder;
  return c->base->shared->catalog->installDir;
}

// A font file (8-bit device path in the map code page) registered with the
// system; the face of a logical font then names it.
bool AddFont(const NavCoreContext* c, const char* path) {
  const BaseApiRecord* base = c->base;
  const WCHAR* wide = base->api->CodePage_AnsiToWideBuf(base->engine->codePage, path, -1);  // slot 81
  return wide && AddFontResourceW(wide) > 0;
}

// The first family a DC offers (the font file registered last) into a
// logical font, its width word cleared; the enumeration stops there.
int TakeFirstFamily(const LOGFONTW* found, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* font = reinterpret_cast<LOGFONTW*>(data);
  *font = *found;
  font->lfWidth = 0;
  return 0;
}

// The registered font's face into `font`, its width word cleared; false
// (only the width cleared) when the DC offers none.
bool TakeRegisteredFace(const DrawState* draw, LOGFONTW* font) {
  LOGFONTW found{};
  EnumFontFamiliesW(draw->memoryDc[0], nullptr, TakeFirstFamily, reinterpret_cast<LPARAM>(&found));
  font->lfWidth = 0;
  if (!found.lfFaceName[0]) return false;
  *font = found;
  return true;
}

// The core's TrueType engine reopened on the language folder's "map.ft":
// the new engine is opened first, put in place while no frame is drawn and
// the old one closed after.
void ReopenFontEngine(NavCoreContext* c, const char* folder) {
  const BaseApiRecord* base = c->base;
  FontCloseFn close = nullptr;
  FontOpenFn open = nullptr;
  base->api->BaseApi_Control(kControlFontClose, nullptr, nullptr, &close, 0);  // slot 145
  base->api->BaseApi_Control(kControlFontOpen, nullptr, nullptr, &open, 0);
  if (!close || !open) return;
  char path[kit::kPkgPathMax];
  const int n = std::snprintf(path, sizeof path, "%s%s", folder, kTrueTypeFile);
  kit::FontEngine* fresh = n > 0 && n < static_cast<int>(sizeof path) ? open(path) : nullptr;
  DrawState* draw = base->shared->draw;
  if (!NavCore_HoldFrames(c)) {  // a frame that never ends: the old engine stays under it
    if (fresh) close(fresh);
    return;
  }
  kit::FontEngine* old = std::atomic_ref<kit::FontEngine*>(draw->fontEngine).exchange(fresh);
  NavCore_ReleaseFrames(c);
  if (old) close(old);
}

// The map font's file name for a code page and region, and whether the
// face name the core keeps is cleared with it.
const char* MapFontFile(int32_t codePage, int32_t region, bool* clearFace) {
  *clearFace = false;
  if (codePage == kCodePageGbk || codePage == kCodePage952) {
    *clearFace = codePage == kCodePageGbk;
    if (region == kRegionChina) return "JT.HZ";
    if (region == kRegionTaiwan) return "FT.HZ";
    return "";
  }
  return "map.tt";
}

// The system's input panel learns the code page and region.
void TellInputPanel(const DrawState* draw) {
  HWND sip = FindWindowW(u"SipWndClass", nullptr);
  HWND child = sip ? GetWindow(sip, GW_CHILD) : nullptr;
  if (child)
    PostMessageW(child, kSipCodePageMessage, static_cast<WPARAM>(draw->codePage),
                 static_cast<LPARAM>(draw->codePageVariant));
}

}  // namespace

int32_t NavCore_LanguageFolder(int32_t codePage, int32_t region, char* output) {
  if (!output) return 0;
  const char* folder = "eng\\";
  if (region == kRegionChina) {
    folder = "cn\\";
  } else if (codePage == kCodePageArabic) {
    folder = region == kRegionFarsi ? "farsi\\" : "arb\\";
  } else {
    for (const RegionFolder& r : kRegionFolders)
      if (r.region == region) folder = r.folder;
  }
  std::snprintf(output, kLanguageFolderSize, "%s", folder);
  return 1;
}

void NavCore_RemoveMapFont(NavCoreContext* c) {
  const BaseApiRecord* base = c->base;
  const char* font = base->shared->display->languageFolder;
  if (!font[0]) return;
  const WCHAR* wide = base->api->CodePage_AnsiToWideBuf(base->engine->codePage, font, -1);  // slot 81
  if (wide) RemoveFontResourceW(wide);
}

int32_t NavCore_SetUiTexts(NavCoreContext* c, int32_t) {
  if (!c || !c->base) return 0;
  SharedBlocks* shared = c->base->shared;
  DisplayBlock* display = shared->display;
  DrawState* draw = shared->draw;
  NavCore_RemoveMapFont(c);
  display->colours[0] = kUiColourFirst;
  display->colours[1] = kUiColourSecond;
  if (MsgDlgHostContext* host = Dialog_Host(c)) {
    host->dialogRect = c->settings->window;
    host->plusKey = kDialogPlusKey;
  }
  Format(display->title, "%s", kUiTitle);
  Format(display->waitText, "%s", kUiWaitText);
  char language[kLanguageFolderSize];
  NavCore_LanguageFolder(draw->codePage, draw->codePageVariant, language);
  Format(draw->skinFolder, "%s", language);
  if (c->panel && c->panel->ops->Oprt_LoadUserCfg) c->panel->ops->Oprt_LoadUserCfg();  // slot 19
  const char* user = UserFolder(c);
  Format(draw->codePagePath2, "%s%s%s", user, draw->skinFolder, kSecondCodePageFile);
  Format(display->languageFolder, "%s%s", user, draw->skinFolder);
  Format(display->title, "%s %s", kUiTitle, kUiVersion);
  return 1;
}

int32_t NavCore_RegisterFonts(NavCoreContext* c, int32_t codePage) {
  if (!c || !c->base) return 0;
  SharedBlocks* shared = c->base->shared;
  DisplayBlock* display = shared->display;
  DrawState* draw = shared->draw;
  display->mapFontFace[0] = '\0';
  Format(shared->settings->voiceFolder, "%s%s", UserFolder(c), draw->skinFolder);
  char folder[sizeof display->languageFolder];
  std::memcpy(folder, display->languageFolder, sizeof folder);
  char path[sizeof display->languageFolder];
  if (Format(path, "%s%s", folder, kEngFontFile) && AddFont(c, path)) TakeRegisteredFace(draw, &draw->secondFont);
  NavCore_InstallDotFonts(c, folder);
  ReopenFontEngine(c, folder);

  bool clearFace = false;
  const char* mapFont = MapFontFile(codePage, draw->codePageVariant, &clearFace);
  if (clearFace) display->mapFontFace[0] = '\0';
  Format(display->languageFolder, "%s%s", folder, mapFont);
  LOGFONTW& font = draw->labelFont;
  const WCHAR* face = c->base->api->CodePage_AnsiToWideBuf(c->base->engine->codePage,
                                                           display->mapFontFace, -1);  // slot 81
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  for (int i = 0; face && face[i] && i + 1 < LF_FACESIZE; ++i) font.lfFaceName[i] = face[i];
  if (!display->languageFolder[0]) {
    font.lfCharSet = 0;
  } else if (AddFont(c, display->languageFolder)) {
    if (TakeRegisteredFace(draw, &font)) {
      const char* name = c->base->api->CodePage_WideToAnsiBuf(c->base->engine->codePage,
                                                              font.lfFaceName);  // slot 82
      Format(display->mapFontFace, "%s", name ? name : "");
    }
  } else {
    display->languageFolder[0] = '\0';
    GetObjectW(GetStockObject(kStockSystemFont), sizeof font, &font);
    font.lfCharSet = 0;
  }
  TellInputPanel(draw);
  return 1;
}
