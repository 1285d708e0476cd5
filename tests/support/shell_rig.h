// A scratch device for the shell's tests: a device root with the install
// folder "\Roavel" in it, holding the libraries a test wants (the real core
// and shell from the build's bin folder, stand-ins from its fakes folder) as
// links, the host's configuration and a map package; the host's windows
// (main, map and guide panel) on the test's thread; and a message loop
// that runs for a stretch of the platform's quiet virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/shell_api.h"
#include "tests/support/test_support.h"
#include "tools/lib/install_writer.h"

namespace shelltest {

inline constexpr char kCore[] = "RoavelBaseDll";
inline constexpr char kShell[] = "SmartRoavelDll";
inline constexpr char kPanel[] = "RoavelOprt_A_Dll";
inline constexpr char kDialogs[] = "RoavelMsgDlg_A_Dll";
inline constexpr char kSatview[] = "Satview_A_Dll";
inline constexpr char kRouteList[] = "RoavelRouteListDlg_A_Dll";
inline constexpr char kInet[] = "Roavel_Inet_A_Dll";

// The host program's name as the shell finds its files: the test program's.
std::string ProgramName();

class Device {
 public:
  // `libraries`: names of the libraries linked into the install folder.
  explicit Device(const std::vector<std::string>& libraries);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& root() const { return root_.dir(); }
  std::string Install(const std::string& name = "") const { return install_ + "/" + name; }
  // "<program>.cfg" and "<program>.txt" of the host.
  void WriteConfig(const std::vector<tools::CfgKey>& keys, const tools::PortLine& port = {}) const;
  // The library `name` as built (from the build's bin folder) linked into
  // the install folder, where the constructor would take its stand-in: the
  // shell then binds and unbinds the real one itself.
  void LinkBuilt(const std::string& name) const;
  // A map package linked into the map folder ("map\" of the install folder).
  void LinkMap(const std::string& hostPackage, const std::string& folder = "map") const;
  // The stand-ins' log so far, one call a line.
  std::vector<std::string> Log() const;
  std::string logPath() const { return log_; }

 private:
  test::DeviceRoot root_;
  std::string install_;
  std::string log_;
};

// Real time a hold waits at most for the threads to come to rest: a frame or
// a route under the thread checker on a loaded machine takes seconds.
inline constexpr DWORD kHoldLimitMs = 60000;

// The host's windows on the calling thread; the map window hands WM_PAINT
// to a paint function when one is set and counts the results.
class HostWindows {
 public:
  HostWindows(int32_t width = 800, int32_t height = 480);
  ~HostWindows();
  HWND main() const { return main_; }
  HWND map() const { return map_; }
  HWND guide() const { return guide_; }
  // The function the map window's WM_PAINT calls, and what it answered.
  void PaintWith(OnPaintSmartRoavelFn paint) { paint_ = paint; }
  int32_t lastPaint() const { return lastPaint_; }
  int paintsDone() const { return paintsDone_; }
  // Whether WM_COMMAND 40001 came.
  bool quitAsked() const { return quitAsked_; }
  // Runs the message loop for `ms` of virtual time, then holds the other
  // threads (Hold).
  void RunFor(DWORD ms);
  // Runs it until `done` answers true, at most `limitMs`; the virtual time
  // it took, or -1. `done` is asked with the other threads held.
  template <class F>
  int64_t RunUntil(F&& done, DWORD limitMs, DWORD stepMs = 10) {
    const DWORD start = GetTickCount();
    Hold();
    while (!done()) {
      if (GetTickCount() - start > limitMs) return -1;
      RunFor(stepMs);
    }
    return static_cast<int64_t>(GetTickCount() - start);
  }
  // On the quiet clock: waits (really, at most kHoldLimitMs) until every
  // thread made by CreateThread (the shell's worker and voice thread, the
  // core's worker and render threads, ...) is blocked on the clock with its
  // wake-up ahead. The clock moves only while this thread waits too, so
  // until this thread runs a loop again or hands a thread work (a message,
  // an event, a call into the core that wakes its worker), the records those
  // threads read and write are this thread's to read and write: a test
  // holds them before it touches one. Nothing on the real clock; false when
  // the time ran out.
  static bool Hold();

  static LRESULT MapProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HWND main_ = nullptr;
  HWND map_ = nullptr;
  HWND guide_ = nullptr;
  OnPaintSmartRoavelFn paint_ = nullptr;
  int32_t lastPaint_ = 0;
  int paintsDone_ = 0;
  bool quitAsked_ = false;
};

// The shell library bound by name with every export.
struct ShellLibrary {
  HMODULE module = nullptr;
  InitSmartRoavelFn init = nullptr;
  InitSmartRoavelFn init2 = nullptr;
  InitSmartRoavelGisViewFn initGisView = nullptr;
  SetCodePageSmartRoavelFn setCodePage = nullptr;
  OnPaintSmartRoavelFn onPaint = nullptr;
  OnTimerSmartRoavelFn onTimer = nullptr;
  OnPointerSmartRoavelFn onButtonDown = nullptr;
  OnPointerSmartRoavelFn onMouseMove = nullptr;
  OnPointerSmartRoavelFn onButtonUp = nullptr;
  OnKeySmartRoavelFn onKey = nullptr;
  ShowRoavelSmartRoavelFn showRoavel = nullptr;
  ShowOperatorSmartRoavelFn showOperator = nullptr;
  GetRoavelMapCountFn mapCount = nullptr;
  GetCurrentRoavelMapBaseFn currentMapBase = nullptr;
  GetAllRoavelMapBaseFn allMapBase = nullptr;
  OpenAsCurrentRoavelMapFn openAsCurrent = nullptr;
  RoavelMapGetJWxyFromGxyFn mapToLonLat = nullptr;
  RoavelMapGetGxyFromJWxyFn lonLatToMap = nullptr;
  RoavelMapGetFxyFn screenToMap = nullptr;
  RoavelMapGetXYFn mapToScreen = nullptr;
  SetRoavelMapCenterFn setCenter = nullptr;
  SetRoavelMapDrawEventFn setDrawEvent = nullptr;
  SetWgToChinaFuncAddressFn setWgToChina = nullptr;
  SetWgToMaxwellFuncAddressFn setWgToMaxwell = nullptr;
  LoadInitPlugBusFn loadPlugBus = nullptr;
  PreTranslateMessageFn preTranslateM = nullptr;
  PreTranslateMessageFn preTranslateC = nullptr;
  ExitSmartRoavelDllFn exit = nullptr;
  int exports = 0;  // found

  ShellLibrary();
  ~ShellLibrary();
};

// The platform's threads that have not ended.
int RunningThreads();

// The screen's pixels (RGB 565), row after row without padding.
std::vector<uint16_t> ScreenPixels();

}  // namespace shelltest
