/*
 * Builds a scratch install folder of linked libraries, points the platform at it, and gives a test
 * the host windows and the shell's entry points to work with. A Device comes first, since it sets
 * the install folder and the log path in the environment; HostWindows then receives paints and the
 * quit command while RunFor turns the message loop. The window procedures are static and reach the
 * current HostWindows through one global pointer, so one such object is meant to live at a time.
 */
#include "tests/support/shell_rig.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/lib/install_writer.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

constexpr UINT_PTR kRunTimer = 0x5E11;

// The build's bin folder: where the test program runs from.
std::string BinFolder() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return fs::path(std::string(path, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().string();
}

// Null until a HostWindows is fully made and again once its destruction starts; messages in
// between get the default handling.
HostWindows* g_windows = nullptr;

}  // namespace

std::string ProgramName() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return fs::path(std::string(path, n > 0 ? static_cast<size_t>(n) : 0)).filename().string();
}

Device::Device(const std::vector<std::string>& libraries) {
  install_ = root_.Host("Roavel");
  fs::create_directories(install_);
  fs::create_directories(root_.Host("Windows"));
  // A name given twice throws, because the link is already there.
  for (const std::string& name : libraries) {
    const std::string file = name + ".so";
    // Stand-ins where there is one; the system's and the outside libraries
    // as built.
    const bool fake = name != kCore && name != kShell && fs::exists(fs::path(ROAVEL_FAKES_DIR) / file);
    const fs::path from = fake ? fs::path(ROAVEL_FAKES_DIR) / file : fs::path(BinFolder()) / file;
    fs::create_symlink(from, fs::path(install_) / file);
  }
  log_ = root_.Host("fake.log");
  setenv("ROAVEL_FAKE_LOG", log_.c_str(), 1);
  Platform_SetInstallFolder(install_.c_str());
  Platform_ClearMessageBoxes();
}

Device::~Device() {
  // Points the platform back at the bin folder before root_, a member, is destroyed after this
  // body.
  Platform_SetInstallFolder(BinFolder().c_str());
  unsetenv("ROAVEL_FAKE_LOG");
}

void Device::WriteConfig(const std::vector<tools::CfgKey>& keys, const tools::PortLine& port) const {
  tools::WriteHostConfig(install_, ProgramName(), keys, port);
}

// Throws when the constructor has already linked `name`, so leave it out of that list.
void Device::LinkBuilt(const std::string& name) const {
  const std::string file = name + ".so";
  fs::create_symlink(fs::path(BinFolder()) / file, fs::path(install_) / file);
}

void Device::LinkMap(const std::string& hostPackage, const std::string& folder) const {
  const fs::path dir = fs::path(install_) / folder;
  fs::create_directories(dir);
  // A relative link target would be resolved from the link's own folder, not the working folder,
  // hence the absolute path.
  fs::create_symlink(fs::absolute(hostPackage), dir / "ROAVEL_MAP_A_2.PKG");
}

std::vector<std::string> Device::Log() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The guide window shares this class, so its paints go to the same function and counters once it
// is shown.
LRESULT HostWindows::MapProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && g_windows) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (g_windows->paint_) {
      g_windows->lastPaint_ = g_windows->paint_(window, dc);
      // Only an answer of 1 counts as a finished paint; other answers are kept in lastPaint_
      // alone.
      if (g_windows->lastPaint_ == 1) ++g_windows->paintsDone_;
    }
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HostWindows::MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The request is only noted and the window stays, so the test can go on using it.
  if (message == WM_COMMAND && wParam == kShellQuitCommand && g_windows) {
    g_windows->quitAsked_ = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HostWindows::HostWindows(int32_t width, int32_t height) {
  // A class name can be registered once per process, while tests make many of these objects.
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = MainProcedure;
    c.lpszClassName = u"ShellTestMain";
    RegisterClassW(&c);
    c.lpfnWndProc = MapProcedure;
    c.lpszClassName = u"ShellTestMap";
    RegisterClassW(&c);
    return true;
  }();
  (void)registered;
  Platform_SetScreenSize(width, height);
  main_ = CreateWindowExW(0, u"ShellTestMain", u"Roavel", WS_POPUP, 0, 0, width, height, nullptr,
                          nullptr, nullptr, nullptr);
  map_ = CreateWindowExW(0, u"ShellTestMap", u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, main_,
                         nullptr, nullptr, nullptr);
  guide_ = CreateWindowExW(0, u"ShellTestMap", u"", WS_CHILD, 0, 0, width, height, main_, nullptr,
                           nullptr, nullptr);
  // Set last, so that the procedures never see a half-made object.
  g_windows = this;
}

HostWindows::~HostWindows() {
  g_windows = nullptr;
  // Destroying the main window takes its two children along; the loop below then empties the
  // thread's queue, so nothing left over reaches the next test.
  DestroyWindow(main_);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void HostWindows::RunFor(DWORD ms) {
  // A stretch of 0 becomes 1 ms, so the loop still turns until a timer message comes.
  SetTimer(main_, kRunTimer, ms > 0 ? ms : 1, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    // The rig's own timer ends the loop undispatched. A WM_QUIT ends it too, before the time is
    // up.
    if (m.message == WM_TIMER && m.hwnd == main_ && m.wParam == kRunTimer) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The timer repeats until killed and would otherwise cut a later run short.
  KillTimer(main_, kRunTimer);
  Hold();
}

bool HostWindows::Hold() {
  // On the real clock there is nothing to hold, and the answer is true at once.
  return !Platform_ClockIsVirtual() || Platform_AwaitQuiet(0, kHoldLimitMs) != FALSE;
}

ShellLibrary::ShellLibrary() {
  module = LoadLibraryW(u"SmartRoavelDll");
  if (!module) return;
  // Casts each export to the type of the member it fills. A missing one leaves a null pointer and
  // is not counted, so a test can compare `exports` with the number it expects.
  auto find = [&](auto* fn, const char* name) {
    *fn = reinterpret_cast<std::remove_reference_t<decltype(*fn)>>(GetProcAddress(module, name));
    if (*fn) ++exports;
  };
  find(&init, "InitSmartRoavel_Dll");
  find(&init2, "InitSmartRoavel_Dll_2");
  find(&initGisView, "InitSmartRoavel_Dll_GisView");
  find(&setCodePage, "SetCodePage_SmartRoavelDll");
  find(&onPaint, "OnPaint_SmartRoavelDll");
  find(&onTimer, "OnTimer_SmartRoavelDll");
  find(&onButtonDown, "OnLButtonDown_SmartRoavelDll");
  find(&onMouseMove, "OnMouseMove_SmartRoavelDll");
  find(&onButtonUp, "OnLButtonUp_SmartRoavelDll");
  find(&onKey, "OnKey_SmartRoavelDll");
  find(&showRoavel, "ShowRoavel_SmartRoavelDll");
  find(&showOperator, "ShowOperator_SmartRoavelDll");
  find(&mapCount, "GetRoavelMap_Count");
  find(&currentMapBase, "GetCurrent_RoavelMap_Base");
  find(&allMapBase, "GetAll_RoavelMap_Base");
  find(&openAsCurrent, "Open_As_Current_RoavelMap");
  find(&mapToLonLat, "RoavelMap_GetJWxyFromGxy");
  find(&lonLatToMap, "RoavelMap_GetGxyFromJWxy");
  find(&screenToMap, "RoavelMap_GetFxy");
  find(&mapToScreen, "RoavelMap_GetXY");
  find(&setCenter, "Set_RoavelMap_Center");
  find(&setDrawEvent, "Set_RoavelMap_DrawEvent");
  find(&setWgToChina, "Set_wgtochina_Func_Address");
  find(&setWgToMaxwell, "Set_wgtomaxwell_Func_Address");
  find(&loadPlugBus, "Load_Init_PlugBus");
  find(&preTranslateM, "SmartRoavel_M_PreTranslateMessage");
  find(&preTranslateC, "SmartRoavel_C_PreTranslateMessage");
  find(&exit, "Exit_SmartRoavelDll");
}

ShellLibrary::~ShellLibrary() {
  // Only unloads: Exit_SmartRoavelDll is not called here, and the bound pointers must not be used
  // afterwards.
  if (module) FreeLibrary(module);
}

int RunningThreads() { return Platform_RunningThreadCount(); }

std::vector<uint16_t> ScreenPixels() {
  LONG w = 0, h = 0, stride = 0;
  Platform_ScreenSize(&w, &h);
  const uint16_t* p = Platform_ScreenPixels(&stride);
  std::vector<uint16_t> out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  // The stride is in bytes and a pixel takes two, hence the halving. With a stride of 1608, pixel
  // 3 of row 2 is at 2 x 804 + 3 = 1611, and padding past the width is left out.
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) out.push_back(p[y * (stride / 2) + x]);
  return out;
}

}  // namespace shelltest
