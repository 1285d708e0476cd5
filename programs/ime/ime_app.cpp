// The composition root of the input method: the one-instance lock, the
// context made and its shared block, the window class and window, the
// message loop, and everything released in reverse.
#include "programs/ime/ime_app.h"

#include <new>
#include <string>

#include "kit/pkg.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_block.h"
#include "programs/ime/ime_context.h"
#include "programs/ime/ime_keyboard.h"
#include "programs/ime/ime_pen_up.h"
#include "programs/ime/ime_pictures.h"
#include "programs/ime/ime_text.h"
#include "programs/ime/ime_window.h"

namespace ime {
namespace {

constexpr WCHAR kInstanceLock[] = u"MyRoavelIM.Instance";
constexpr int kUserDataBytes = 104;
constexpr DWORD kPathChars = 512;

std::string ProgramFolder() {
  WCHAR path[kPathChars] = {};
  GetModuleFileNameW(nullptr, path, kPathChars);
  std::u16string p(path);
  const size_t slash = p.find_last_of(u'\\');
  return ImeText_Narrow(slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1));
}

// The keyboard's DCs, the first layout and the window over it.
bool CreateWindowAndKeyboard(ImeContext* c) {
  HDC screen = GetDC(nullptr);
  c->keyboardDc = CreateCompatibleDC(screen);
  c->secondDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  ImeKeyboard_Load(c, std::string());
  return ImeWindow_Create(c);
}

void Release(ImeContext* c) {
  ImePenUp_Stop(c);
  ImePictures_Release(c);
  if (c->keyboardDc) DeleteDC(c->keyboardDc);
  if (c->secondDc) DeleteDC(c->secondDc);
  c->archive = kit::Pkg_Close(c->archive);
  ImeBlock_Unmap(c);
  if (c->instanceLock) CloseHandle(c->instanceLock);
}

}  // namespace

int ImeApp_Main(HINSTANCE instance) {
  // One instance in each session: the lock is taken before the block is
  // touched, so a second start never zeroes the block of the one that runs,
  // and one left running by another navigator does not hold this one's.
  HANDLE lock = CreateMutexW(nullptr, FALSE, InSession(kInstanceLock).c_str());
  if (!lock || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (lock) CloseHandle(lock);
    return 0;
  }
  WNDCLASSW known{};
  if (GetClassInfoW(instance, kWindowClass, &known)) {
    CloseHandle(lock);
    return 0;
  }
  auto* c = new (std::nothrow) ImeContext;
  if (!c) {
    CloseHandle(lock);
    return 0;
  }
  c->instance = instance;
  c->instanceLock = lock;
  c->programFolder = ProgramFolder();
  ImeBlock_Map(c);
  int code = 0;
  if (ImeWindow_Register(instance) && CreateWindowAndKeyboard(c)) {
    c->userData = new (std::nothrow) uint8_t[kUserDataBytes]();
    SetWindowLongW(c->window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(c->userData));
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_DESTROY) {
        DestroyWindow(c->window);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    code = static_cast<int>(msg.wParam);
  }
  if (c->window && IsWindow(c->window)) DestroyWindow(c->window);
  delete[] c->userData;
  UnregisterClassW(kWindowClass, instance);
  Release(c);
  delete c;
  return code;
}

}  // namespace ime
