// The shell library bound by its file name, as the device's host binds it:
// every export looked up by name.
//
// Threads: the host's window thread.
#pragma once

#include <string>

#include "shell/shell_api.h"

namespace host {

struct ShellExports {
  HMODULE module = nullptr;
  InitSmartRoavelFn init = nullptr;
  InitSmartRoavelGisViewFn initGisView = nullptr;
  OnPaintSmartRoavelFn onPaint = nullptr;
  OnTimerSmartRoavelFn onTimer = nullptr;
  OnPointerSmartRoavelFn onButtonDown = nullptr;
  OnPointerSmartRoavelFn onMouseMove = nullptr;
  OnPointerSmartRoavelFn onButtonUp = nullptr;
  OnKeySmartRoavelFn onKey = nullptr;
  ShowOperatorSmartRoavelFn showOperator = nullptr;
  GetCurrentRoavelMapBaseFn currentMapBase = nullptr;
  GetRoavelMapCountFn mapCount = nullptr;
  ExitSmartRoavelDllFn exit = nullptr;
};

// Loads "SmartRoavelDll" and looks up its exports; false with the reason.
bool Shell_Bind(ShellExports* shell, std::string* error);
void Shell_Unbind(ShellExports* shell);

}  // namespace host
