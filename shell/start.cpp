#include "shell/start.h"

#include <atomic>
#include <cstring>
#include <string>

#include "dialogs/msgdlg_api.h"
#include "platform/platform.h"
#include "shell/context/host_config.h"
#include "shell/context/nav_core.h"
#include "shell/context/show_window.h"
#include "shell/display/splash.h"
#include "shell/events/map_paint.h"
#include "shell/events/nav_events.h"
#include "shell/events/quit_request.h"
#include "shell/gps/gps_port.h"
#include "shell/links/dialog_link.h"
#include "shell/links/esr_link.h"
#include "shell/links/lib_binders.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/places/query_points.h"
#include "shell/query/query_engine.h"
#include "shell/voice/voice.h"
#include "shell/worker/service_query.h"
#include "shell/worker/worker.h"

namespace {

constexpr uint16_t kAnyMap = 0xFFFF;

// What the layers below call of the layers above them.
void InstallServices(NavCoreContext* c) {
  ShellServices services{};
  services.serviceQuery = NavCore_ServiceQuery;
  services.drawMap = NavCore_OnDrawMap;
  services.paintOverlay = NavCore_OnPaintOverlay;
  services.splashTick = Splash_VoiceTick;
  c->services = services;
}

// The panel and the dialog library speak through the voice of the context
// they pass (the dialogs pass none: the global context's).
int32_t Speak(void* context, int32_t flush, int32_t code, const char* text, int32_t promptIndex) {
  return Prompt_Request(static_cast<NavCoreContext*>(context), flush, code, text, promptIndex);
}

// Writes the shell's callbacks into the panel's shared record.
void HandCallbacksToPanel(NavCoreContext* c) {
  OprtShared* shared = c->panel->shared;
  shared->speak = Speak;
  shared->writeHostCfgKey = NavCore_WriteHostCfgLine;
  shared->setCodePage = [](int32_t codePage, int32_t region) {
    NavCoreContext* g = NavCore_Global();
    return g && g->base ? g->base->api->Api_SetCodePage(g->base->engine, codePage, region) : 0;
  };
  shared->queryOpen = Query_Open;
  shared->queryClose = Query_Close;
  shared->queryLocate = Query_LocateCurrent;
  shared->queryCursor = &c->state->currentQuery;
  shared->serviceQuery = NavCore_ServiceQuery;
  shared->buttonDrawHook = PlugBus_DrawButtonHook;
  // The global that holds the recogniser: empty until it is bound.
  shared->speechRecognizer = Esr_Holder();
}

// Copies 8-bit text into a field, cut on a character of the GBK code page
// when it is longer.
void CopyText(char* field, size_t size, const char* text) {
  size_t n = 0;
  while (text[n] && n + 1 < size) {
    const bool lead = static_cast<unsigned char>(text[n]) >= 0x81 && text[n + 1];
    const size_t width = lead ? 2 : 1;
    if (n + width >= size) break;
    n += width;
  }
  std::memset(field, 0, size);
  std::memcpy(field, text, n);
}

// The sound-control library learns the shell's instance and window (code
// 5), its service function (8) and the panel's day-and-night switch (7).
void HandSoundControlItsWords(NavCoreContext* c, HWND mainWindow, HWND mapWindow) {
  auto* sound = static_cast<SoundCtlBinding*>(c->soundControl);
  if (!sound || !sound->func) return;
  sound->windowWords = SndWindowWords{c->state->moduleInstance, mainWindow ? mainWindow : mapWindow};
  SoundCtl_Func(sound, kSndFuncWindow, reinterpret_cast<intptr_t>(&sound->windowWords));
  SoundCtl_Func(sound, kSndFuncService, reinterpret_cast<intptr_t>(&NavCore_ServiceQuery));
  if (c->panel && c->panel->ops->Oprt_SetDayNight)
    SoundCtl_Func(sound, kSndFuncDayNight, reinterpret_cast<intptr_t>(c->panel->ops->Oprt_SetDayNight));
}

}  // namespace

void Dialog_HandCallbacks(NavCoreContext* c) {
  QueryEngine_Bind(c->base->engine);
  QueryEngine_SetCurrentPlace(&c->state->currentQuery);
  MsgDlgHostContext* host = Dialog_Host(c);
  if (!host) return;
  host->module = c->modules.dialogs;
  host->speak = Speak;
  host->mapListOpen = Query_Open;
  host->mapListClose = Query_Close;
  host->mapListSelect = Query_LocateCurrent;
  host->mapListEnumerate = Query_Run;
  host->mapListFindCode = Query_SeekIndex;
  host->onMapChosen = QueryPoint_SetArea;
  host->onPostMapChosen = QueryPoint_SetAreaPostcode;
  host->currentMap = &c->state->currentQuery;
  host->speechRecognizer = Esr_Holder();
  host->serviceLookup = NavCore_ServiceQuery;
  host->onDialogEnd = PlugBus_DialogEndHook;
  host->drawHook = PlugBus_DialogDrawHook;
  if (c->panel) {
    OprtShared* shared = c->panel->shared;
    host->timeZone = &shared->timeZoneHours;
    host->twelveHour = &shared->hour12;
    host->waveSwitch = &shared->buttonSound;
  }
}

void Dialog_Unbind(NavCoreContext*) {
  QueryEngine_SetCurrentPlace(nullptr);
  QueryEngine_Bind(nullptr);
}

int32_t NavCore_Start(NavCoreContext** holder, const WCHAR* startText, HostGpsReaderFn reader) {
  NavCoreContext* c = *holder;
  NavCoreState* state = c->state;
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  // 1. The seams first: the libraries bound below are handed them.
  InstallServices(c);
  NavCore_StartAtExitPath(c)[0] = 0;
  state->hostGpsReader = reader;
  shared->catalog->startWords[0] = 0;
  shared->catalog->startWords[1] = 0;
  shared->display->moduleInstance = state->moduleInstance;
  state->currentQuery.key.mapId = kAnyMap;
  state->currentQuery.lon = state->currentQuery.lat = -10000.0f;
  // 2 to 5: the libraries in their order.
  if (Lib_LoadOprt(c)) HandCallbacksToPanel(c);
  Lib_LoadMsgDlg(c);
  Dialog_HandCallbacks(c);
  Lib_LoadSatview(c);
  Lib_LoadRouteList(c);
  Lib_LoadInet(c);
  // 6.
  if (startText) {
    const char* text = base->api->CodePage_WideToAnsiBuf(base->engine->codePage, startText);  // slot 82
    if (text) CopyText(shared->display->startText, sizeof shared->display->startText, text);
  }
  // 7.
  if (!NavCore_ReadConfig(c->settings)) NavCore_RequestQuit();
  ShellSettings* s = c->settings;
  Esr_Start(c);  // after the configuration: it needs the panel's user folder
  // 8. The plug-in bus; the GPS source (a host that reads the port itself
  // keeps it).
  PlugBus_Load(c);
  if (!reader) GpsLink_OpenPort(s);
  // 9. The companion program of the GPS port line.
  if (s->portFields[kPortFieldCompanionPath][0])
    NavCore_LaunchProgram(s, s->portFields[kPortFieldCompanionTitle], shared->catalog->installDir,
                          s->portFields[kPortFieldCompanionPath]);
  // 10.
  NavCore_StartWorker(c);
  Sleep(kStartPauseMs);
  return 1;
}

int32_t NavCore_SetupView(NavCoreContext** holder, HWND mainWindow, HWND mapWindow,
                          HWND guideWindow, const WCHAR* installFolder, int32_t codePage,
                          int32_t region, int32_t mode) {
  NavCoreContext* c = *holder;
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  ShellSettings* s = c->settings;
  // Before the view: the sound-control library's set-up.
  HandSoundControlItsWords(c, mainWindow, mapWindow);
  // 1.
  s->mainWindow = mainWindow;
  SetFocus(mainWindow ? mainWindow : mapWindow);
  // 2. A folder that does not fit the catalogue's field is not taken.
  if (installFolder) {
    const char* folder = base->api->CodePage_WideToAnsiBuf(base->engine->codePage, installFolder);  // slot 82
    if (folder && std::strlen(folder) < sizeof shared->catalog->installDir)
      std::strcpy(shared->catalog->installDir, folder);
  }
  // 3.
  if (s->codePage < 0 || s->region < 0) {
    s->codePage = codePage;
    s->region = region;
  }
  // 4.
  Prompt_StartThread(c);
  NavCore_Splash(c);
  // 5.
  shared->display->nameCount = 0;
  shared->view->mapWindow = mapWindow;
  shared->guidePanel->window = guideWindow;
  base->api->MapEngine_SetDataDir(base->engine, shared->catalog->mapDir);  // slot 31
  // 6.
  RouteRecord* route = shared->route;
  route->eventPair = CallbackPair{kNavEventPairId, c};
  route->eventFn = Guide_OnNaviEventHooked;
  *shared->engineMode = mode;
  // 7.
  base->api->MapEngine_Start(base->engine);  // slot 32
  // 8.
  shared->draw->mapEventPair = CallbackPair{kMapEventPairId, c};
  shared->draw->mapEventFn = NavCore_OnGisEventHooked;
  // 9. Text-to-speech with the resource file of the install folder.
  if (!c->tts) {
    const std::string resource = std::string(shared->catalog->installDir) + "TTS_Resource.dat";
    WCHAR path[MAX_PATH] = {};
    if (resource.size() < MAX_PATH &&
        base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, resource.c_str(),
                                              static_cast<int32_t>(resource.size()), path) &&  // slot 83
        path[0])
      c->tts = Tts_Bind(path);
    const auto* tts = static_cast<const TtsHandle*>(c->tts);
    c->ttsSetLanguage = Tts_LanguageSetter(tts);
    c->ttsSetRole = Tts_RoleSetter(tts);
    // The language and role the panel read from the saved settings reach
    // the library before its first prompt.
    Voice_TellSpeechLibrary(c);
  }
  // 10.
  NavCore_Store(c->ready, kShellViewReady);
  return 1;
}
