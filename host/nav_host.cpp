#include "host/nav_host.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "host/script.h"
#include "host/shell_binding.h"
#include "platform/platform.h"
#include "platform/screen_window.h"
#include "platform/wait_hook.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The folder holds an entry of this name, in any letter case (the device's
// file system finds names so).
bool HasEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string found = entry.path().filename().string();
    if (found.size() == name.size() && strncasecmp(found.c_str(), name.c_str(), name.size()) == 0) return true;
  }
  return false;
}

constexpr UINT_PTR kShellTimer = 1;
constexpr UINT_PTR kScriptTimer = 2;
constexpr UINT kShellTimerMs = 500;
constexpr UINT kScriptStartLimitMs = 30000;  // a script starts by then even without a frame
constexpr int32_t kZoomIn = 4;
constexpr int32_t kZoomOut = 5;
constexpr uint32_t kVkAdd = 0x6B, kVkSubtract = 0x6D, kVkOemPlus = 0xBB, kVkOemMinus = 0xBD;
constexpr DWORD kWindowPumpMs = 16;  // about sixty pictures a second
// A window invalid again as soon as it is painted (a panel page that draws
// nothing asks for another paint from within its paint) is painted at most
// once a frame's time, so the clock moves on and the script goes on.
constexpr DWORD kRepaintPauseMs = 15;
constexpr int kShotPaintRounds = 16;
constexpr unsigned kSignalGraceSeconds = 10;
constexpr DWORD kSinkSamplesPerSecond = 22050;  // the platform's sound sink

std::atomic<int> g_interrupted{0};

// The first signal asks the shell to end at its next timer; a second one,
// or the first when the shell has not ended within the grace, ends the
// program at once.
void OnSignal(int signal) {
  if (g_interrupted.exchange(1)) _exit(128 + signal);
  alarm(kSignalGraceSeconds);
}

bool PaintedAndInvalidAgain(const MSG& msg) {
  return msg.message == WM_PAINT && GetUpdateRect(msg.hwnd, nullptr, FALSE);
}

// After such a paint: a frame's pause, then the timers due (the shell's and
// the script's), which an invalid window would keep waiting, since a paint
// comes before them.
void PauseAndRunTimers() {
  Sleep(kRepaintPauseMs);
  MSG timer;
  while (PeekMessageW(&timer, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&timer);
}

// Everything the window procedures need.
struct HostState {
  HostOptions options;
  ShellExports shell;
  HWND main = nullptr;
  HWND map = nullptr;
  HWND guide = nullptr;
  Script script;
  size_t next = 0;
  bool scriptStarted = false;
  Clock::time_point startedReal;
  DWORD startedTick = 0;
  bool firstFrame = false;
  int frames = 0;
  std::string regionName;
  std::vector<std::string> regions;
  int shots = 0;
  bool failed = false;
  bool windowClosed = false;  // by its user
};

HostState* g_host = nullptr;

// GBK text of the map code page as UTF-8.
std::string Utf8OfGbk(const char* text, size_t limit) {
  std::string gbk(text, strnlen(text, limit));
  WCHAR wide[128] = {};
  const int n = MultiByteToWideChar(936, 0, gbk.c_str(), static_cast<int>(gbk.size()), wide, 127);
  char utf8[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8 - 1, nullptr, nullptr);
  return utf8;
}

// Says when the current region map has changed.
void NoteRegion(HostState* h) {
  const GisBase* base = h->shell.currentMapBase();
  if (!base) return;
  const std::string name(base->name, strnlen(base->name, sizeof base->name));
  if (name == h->regionName) return;
  h->regionName = name;
  const std::string spoken = Utf8OfGbk(base->texts.spokenName, sizeof base->texts.spokenName);
  h->regions.push_back(name);
  std::printf("region map %s %s\n", name.c_str(), spoken.c_str());
}

void StartScript(HostState* h) {
  if (h->scriptStarted || h->script.actions.empty()) return;
  h->scriptStarted = true;
  SetTimer(h->main, kScriptTimer, kStepGapMs, nullptr);
}

// Before a shot, everything of this thread's windows that waits to be
// painted is painted, parents before their children as the loop takes them:
// a map frame the render thread finished just before the shot would
// otherwise be painted over a pop-up whose own paint came only after the
// shot (a loaded machine finishes frames late). Bounded, for a window that
// asks for another paint from within its paint.
void PaintPending() {
  MSG msg;
  for (int i = 0; i < kShotPaintRounds && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    DispatchMessageW(&msg);
}

void SaveShot(HostState* h, const std::string& name) {
  PaintPending();
  const fs::path file = fs::path(h->options.shotsFolder.empty() ? "." : h->options.shotsFolder) / (name + ".png");
  HDC screen = GetDC(nullptr);
  const bool saved = Platform_SavePng(screen, file.c_str());
  ReleaseDC(nullptr, screen);
  if (saved) {
    ++h->shots;
    std::printf("shot %s\n", file.c_str());
  } else {
    std::fprintf(stderr, "roavel_nav: cannot write %s\n", file.c_str());
    h->failed = true;
  }
}

// The script's first steps when they are shots of the loading splash: taken
// as the view setup has shown it, while the worker's first run loads the
// map behind it (on the quiet clock that run waits for this thread); the
// rest of the script waits for the map's first frame.
void SplashShots(HostState* h) {
  while (h->next < h->script.actions.size() && h->script.actions[h->next].kind == ActionKind::kSplashShot)
    SaveShot(h, h->script.actions[h->next++].name);
}

// One action of the script; the next follows after its delay.
void PlayNext(HostState* h) {
  KillTimer(h->main, kScriptTimer);
  if (h->next >= h->script.actions.size()) {
    PostMessageW(h->main, WM_COMMAND, kShellQuitCommand, 0);
    return;
  }
  const Action& a = h->script.actions[h->next++];
  switch (a.kind) {
    case ActionKind::kNothing: break;
    case ActionKind::kPenDown: Platform_InjectPen(WM_LBUTTONDOWN, a.x, a.y); break;
    case ActionKind::kPenMove: Platform_InjectPen(WM_MOUSEMOVE, a.x, a.y); break;
    case ActionKind::kPenUp: Platform_InjectPen(WM_LBUTTONUP, a.x, a.y); break;
    case ActionKind::kKeyDown: Platform_InjectKey(WM_KEYDOWN, a.key); break;
    case ActionKind::kKeyUp: Platform_InjectKey(WM_KEYUP, a.key); break;
    case ActionKind::kChar: Platform_InjectKey(WM_CHAR, a.key); break;
    case ActionKind::kShot:
    case ActionKind::kSplashShot: SaveShot(h, a.name); break;
    case ActionKind::kQuit: PostMessageW(h->main, WM_COMMAND, kShellQuitCommand, 0); return;
    case ActionKind::kPause: {
      // Real time. What another process sends is served meanwhile; what it
      // posts waits for the loop that owns the window: a dialog's modal loop
      // sees its edit's characters before the edit does.
      const auto end = Clock::now() + std::chrono::milliseconds(a.key);
      while (Clock::now() < end) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      break;
    }
  }
  SetTimer(h->main, kScriptTimer, a.delayAfterMs > 0 ? a.delayAfterMs : 1, nullptr);
}

// The host's own keys, which the device does not have: + and - zoom the
// map through the shell's view commands.
bool HostKey(HostState* h, WPARAM key, bool down) {
  int32_t command = 0;
  if (key == kVkAdd || key == kVkOemPlus) command = kZoomIn;
  else if (key == kVkSubtract || key == kVkOemMinus) command = kZoomOut;
  if (!command) return false;
  if (down) h->shell.showOperator(command, 1, 0, 0, nullptr, nullptr);
  return true;
}

LRESULT MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HostState* h = g_host;
  switch (message) {
    case WM_COMMAND:
      if (wParam == kShellQuitCommand) PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      if (wParam == kScriptTimer) PlayNext(h);
      else if (wParam == kShellTimer) {
        h->shell.onTimer();
        if (g_interrupted.load()) PostMessageW(window, WM_COMMAND, kShellQuitCommand, 0);
        if (!h->scriptStarted && GetTickCount() - h->startedTick > kScriptStartLimitMs) StartScript(h);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!HostKey(h, wParam, message == WM_KEYDOWN)) h->shell.onKey(message, wParam, lParam);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MapProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HostState* h = g_host;
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const auto flags = static_cast<int32_t>(wParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      const int32_t painted = h->shell.onPaint(window, dc);
      EndPaint(window, &paint);
      if (painted == 1) {
        ++h->frames;
        if (!h->firstFrame) {
          h->firstFrame = true;
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - h->startedReal);
          std::printf("first frame %lld ms after the start (%lu ms on the clock)\n",
                      static_cast<long long>(ms.count()),
                      static_cast<unsigned long>(GetTickCount() - h->startedTick));
          StartScript(h);
        }
        NoteRegion(h);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: h->shell.onButtonDown(flags, x, y); return 0;
    case WM_MOUSEMOVE: h->shell.onMouseMove(flags, x, y); return 0;
    case WM_LBUTTONUP: h->shell.onButtonUp(flags, x, y); return 0;
    // A dialog gives the keyboard back to the map window as it ends: its
    // keys are the navigator's as the main window's are.
    case WM_KEYDOWN:
    case WM_KEYUP: return MainProcedure(h->main, message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool MakeWindows(HostState* h) {
  WNDCLASSW c{};
  c.lpfnWndProc = MainProcedure;
  c.lpszClassName = u"RoavelNavMain";
  RegisterClassW(&c);
  c.lpfnWndProc = MapProcedure;
  c.lpszClassName = u"RoavelNavMap";
  RegisterClassW(&c);
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"RoavelNavGuide";
  RegisterClassW(&c);
  const int w = h->options.width, ht = h->options.height;
  h->main = CreateWindowExW(0, u"RoavelNavMain", u"Roavel", WS_POPUP, 0, 0, w, ht, nullptr, nullptr,
                            nullptr, nullptr);
  // The map's children (the value pop-ups) stay on top of each map frame.
  h->map = CreateWindowExW(0, u"RoavelNavMap", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, w, ht, h->main,
                           nullptr, nullptr, nullptr);
  h->guide = CreateWindowExW(0, u"RoavelNavGuide", u"", WS_CHILD, 0, 0, w, ht, h->main, nullptr,
                             nullptr, nullptr);
  return h->main && h->map && h->guide;
}

bool Prepare(HostState* h) {
  const HostOptions& o = h->options;
  if (!Platform_SetScreenSize(o.width, o.height)) {
    std::fprintf(stderr, "roavel_nav: the screen size %dx%d is not one of 1 to 8192 pixels each way\n",
                 o.width, o.height);
    return false;
  }
  // The programs the navigator starts (the input method) join its screen,
  // windows and pen (platform/win_session.h).
  if (!Platform_StartSession()) std::fprintf(stderr, "roavel_nav: no session for other programs\n");
  if (!Platform_SetInstallFolder(o.installFolder.c_str())) {
    std::fprintf(stderr, "roavel_nav: no install folder %s\n", o.installFolder.c_str());
    return false;
  }
  // A folder with neither the configuration nor a map folder shows a black
  // screen: say so, and how to make one.
  if (!HasEntry(o.installFolder, "roavel_nav.cfg") && !HasEntry(o.installFolder, "map"))
    std::fprintf(stderr,
                 "roavel_nav: %s is no install folder (no roavel_nav.cfg, no map folder): the navigator "
                 "has no map to show; scripts/install.sh DIR makes one\n",
                 o.installFolder.c_str());
  Platform_AddLibraryFolder(o.programFolder.c_str());
  const fs::path root = o.deviceRoot.empty() ? fs::path(o.installFolder).parent_path() / "device"
                                             : fs::path(o.deviceRoot);
  std::error_code ignored;
  fs::create_directories(root / "Windows", ignored);
  Platform_SetDeviceRoot(fs::absolute(root).c_str());
  if (!o.scriptPath.empty()) {
    std::ifstream in(o.scriptPath);
    if (!in) {
      std::fprintf(stderr, "roavel_nav: cannot read the script %s\n", o.scriptPath.c_str());
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    h->script = Script_Parse(text.str());
    if (!h->script.error.empty()) {
      std::fprintf(stderr, "roavel_nav: %s: %s\n", o.scriptPath.c_str(), h->script.error.c_str());
      return false;
    }
  }
  if (!o.shotsFolder.empty()) fs::create_directories(o.shotsFolder, ignored);
  return true;
}

// The desktop window is shown and its input taken wherever this thread
// waits: in this loop, and in every loop a dialog, a message box or the
// route list runs while it is open, and while the input method in the
// other process answers. Once its user has closed it, the navigator ends.
void PumpDesktopWindow() {
  HostState* h = g_host;
  if (!h || h->windowClosed) return;
  if (Platform_PumpScreenWindow()) return;
  h->windowClosed = true;
  g_interrupted.store(1);
  PostMessageW(h->main, WM_COMMAND, kShellQuitCommand, 0);
}

void RunLoop(HostState* h) {
  if (h->options.window) Platform_SetWaitHook(PumpDesktopWindow, kWindowPumpMs);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (PaintedAndInvalidAgain(msg)) PauseAndRunTimers();
  }
  Platform_SetWaitHook(nullptr, 0);
}

}  // namespace

int Host_Run(const HostOptions& options) {
  HostState h;
  h.options = options;
  g_host = &h;
  if (!Prepare(&h)) return 1;
  // Headless the clock is virtual and moves whenever every thread, this one
  // among them, waits on it.
  if (options.window || options.realClock) Platform_UseRealClock();
  else Platform_UseQuietClock(1);
  // The sound sink keeps what was played only for the WAV file asked for:
  // kept for hours of prompts it would only grow.
  Platform_KeepSoundRecords(options.voiceWav.empty() ? FALSE : TRUE);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  if (!Shell_Bind(&h.shell, &error)) {
    std::fprintf(stderr, "roavel_nav: %s\n", error.c_str());
    return 1;
  }
  if (!MakeWindows(&h)) {
    std::fprintf(stderr, "roavel_nav: the windows cannot be made\n");
    return 1;
  }
  if (options.window &&
      !Platform_OpenScreenWindowZoomed("Roavel", options.zoom)) {
    std::fprintf(stderr, "roavel_nav: no desktop window: %s\n", Platform_ScreenWindowError());
    return 1;
  }
  // A person at the window hears the prompts as a driver does. No sound
  // device is no reason to refuse the window: the navigator goes on silent,
  // with SDL's reason on standard error.
  if (options.window && options.sound &&
      !Platform_OpenSoundDevice(options.soundDevice.empty() ? nullptr : options.soundDevice.c_str()))
    std::fprintf(stderr, "roavel_nav: no sound device: the navigator is silent (--no-sound to say so)\n");
  h.startedReal = Clock::now();
  h.startedTick = GetTickCount();
  if (!h.shell.init(u"Roavel", nullptr)) {
    std::fprintf(stderr, "roavel_nav: the shell did not start (the core library is missing?)\n");
    Shell_Unbind(&h.shell);
    return 1;
  }
  h.shell.initGisView(h.main, h.map, h.guide, u"\\Roavel\\", options.codePage, options.region,
                      options.engineMode);
  SplashShots(&h);
  SetTimer(h.main, kShellTimer, kShellTimerMs, nullptr);
  RunLoop(&h);
  KillTimer(h.main, kShellTimer);
  KillTimer(h.main, kScriptTimer);
  const auto exitStart = Clock::now();
  h.shell.exit();
  const auto exitMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exitStart).count();
  Shell_Unbind(&h.shell);
  Platform_CloseScreenWindow();
  DestroyWindow(h.main);
  Platform_UseRealClock();
  // The last prompt plays out before the program ends.
  if (Platform_SoundDeviceIsOpen()) Platform_CloseSoundDevice();
  if (!options.voiceWav.empty()) {
    const double seconds = Platform_SoundSamples() / static_cast<double>(kSinkSamplesPerSecond);
    if (Platform_WriteSoundWav(options.voiceWav.c_str())) {
      std::printf("voice %s (%.1f s)\n", options.voiceWav.c_str(), seconds);
    } else {
      std::fprintf(stderr, "roavel_nav: cannot write %s\n", options.voiceWav.c_str());
      h.failed = true;
    }
  }
  std::printf("frames painted %d, shots %d, region maps", h.frames, h.shots);
  for (const std::string& r : h.regions) std::printf(" %s", r.c_str());
  std::printf("; the shell ended in %lld ms\n", static_cast<long long>(exitMs));
  g_host = nullptr;
  return h.failed ? 1 : 0;
}

}  // namespace host
