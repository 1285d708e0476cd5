#include "platform/screen_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/sdl_library.h"
#include "platform/internal/window_dc.h"
#include "platform/internal/utf.h"
#include "platform/win_input.h"
#include "platform/win_message.h"
#include "platform/win_screen.h"

namespace {

struct ScreenWindow {
  const platform::sdl::Library* sdl = nullptr;  // bound by the first open
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  LONG width = 0, height = 0;
  int zoom = 1;
  bool penDown = false;
  int injected = 0;
  std::string error;
  // What the window shows, row after row of RGB565: the screen as it
  // stands, but for the parts children are still to paint, which keep their
  // last picture.
  std::vector<uint16_t> shown;
};

ScreenWindow g_window;

void Close() {
  ScreenWindow& w = g_window;
  if (w.texture) w.sdl->DestroyTexture(w.texture);
  if (w.renderer) w.sdl->DestroyRenderer(w.renderer);
  if (w.window) {
    w.sdl->DestroyWindow(w.window);
    w.sdl->QuitSubSystem(SDL_INIT_VIDEO);
  }
  w.texture = nullptr;
  w.renderer = nullptr;
  w.window = nullptr;
  w.penDown = false;
  w.shown.clear();
}

// The screen point of a window point (the window may show it zoomed).
POINT ToScreen(int x, int y) {
  const int z = std::max(1, g_window.zoom);
  return {x / z, y / z};
}

void Pen(UINT message, int x, int y) {
  const POINT p = ToScreen(x, y);
  if (Platform_InjectPen(message, p.x, p.y)) ++g_window.injected;
}

void Key(UINT message, WPARAM key) {
  if (Platform_InjectKey(message, key)) ++g_window.injected;
}

WPARAM VirtualKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    // The keypad's + and - and the main keyboard's =+ and -_ keys, which
    // the host zooms with, and the function keys a skin binds commands to.
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_EQUALS:
    case SDLK_PLUS: return VK_OEM_PLUS;
    case SDLK_MINUS: return VK_OEM_MINUS;
    default:
      if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<WPARAM>(VK_F1 + (k - SDLK_F1));
      if (k >= SDLK_a && k <= SDLK_z) return static_cast<WPARAM>('A' + (k - SDLK_a));
      if (k >= SDLK_0 && k <= SDLK_9) return static_cast<WPARAM>('0' + (k - SDLK_0));
      return 0;
  }
}

bool TypedByItsKey(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
         unit == u' ';
}

// A dialog paints its whole window, its edit fields too, and its fields
// paint themselves again a moment later: the screen between the two is not
// shown, or a dialog painted at every tick would show its fields blinking
// or gone.
void TakeScreen(const uint16_t* pixels, LONG stride, const std::vector<RECT>& owed) {
  ScreenWindow& w = g_window;
  const size_t width = static_cast<size_t>(w.width);
  const bool first = w.shown.size() != width * static_cast<size_t>(w.height);
  if (first) w.shown.assign(width * static_cast<size_t>(w.height), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (LONG y = 0; y < w.height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(bytes + static_cast<size_t>(y) * static_cast<size_t>(stride));
    uint16_t* out = &w.shown[static_cast<size_t>(y) * width];
    LONG x = 0;
    while (x < w.width) {
      // The next part of the row no child still owes (none at all at the
      // first picture: there is no last picture to keep).
      LONG keptTo = x;
      for (const RECT& r : owed)
        if (!first && y >= r.top && y < r.bottom && x >= r.left && x < r.right) keptTo = std::max(keptTo, r.right);
      if (keptTo > x) {
        x = std::min<LONG>(keptTo, w.width);
        continue;
      }
      LONG end = w.width;
      for (const RECT& r : owed)
        if (!first && y >= r.top && y < r.bottom && r.left > x) end = std::min<LONG>(end, r.left);
      std::memcpy(out + x, row + x, static_cast<size_t>(end - x) * sizeof(uint16_t));
      x = end;
    }
  }
}

bool Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      return e.window.event != SDL_WINDOWEVENT_CLOSE;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        g_window.penDown = true;
        Pen(WM_LBUTTONDOWN, e.button.x, e.button.y);
      }
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && g_window.penDown) {
        g_window.penDown = false;
        Pen(WM_LBUTTONUP, e.button.x, e.button.y);
      }
      return true;
    case SDL_MOUSEMOTION:
      // The device's pen only moves while it touches the screen.
      if (g_window.penDown) Pen(WM_MOUSEMOVE, e.motion.x, e.motion.y);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const WPARAM vk = VirtualKey(e.key.keysym.sym);
      // A shifted digit types a sign, which comes as text.
      if (vk >= '0' && vk <= '9' && (e.key.keysym.mod & KMOD_SHIFT)) return true;
      if (vk) Key(e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk);
      return true;
    }
    case SDL_TEXTINPUT:
      // Typed in any script (an input method of the desktop's): the
      // characters' UTF-16 units, as the device's keyboard sends them, but
      // for those a key's press already types (letters, digits and the
      // space, turned into characters by TranslateMessage).
      for (const char16_t unit : platform::Utf8ToUtf16(e.text.text))
        if (!TypedByItsKey(unit)) Key(WM_CHAR, static_cast<WPARAM>(unit));
      return true;
    default:
      return true;
  }
}

}  // namespace

BOOL Platform_OpenScreenWindowZoomed(const char* title, int zoom) {
  ScreenWindow& w = g_window;
  if (w.window) return TRUE;
  w.error.clear();
  w.zoom = std::clamp(zoom, 1, 4);
  Platform_ScreenSize(&w.width, &w.height);
  const char* why = nullptr;
  if (!(w.sdl = platform::sdl::Load(&why))) {
    w.error = why;
    return FALSE;
  }
  const platform::sdl::Library& sdl = *w.sdl;
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    w.error = sdl.GetError();
    return FALSE;
  }
  w.window = sdl.CreateWindow(title ? title : "Roavel", SDL_WINDOWPOS_UNDEFINED,
                              SDL_WINDOWPOS_UNDEFINED, w.width * w.zoom, w.height * w.zoom, 0);
  if (w.window) w.renderer = sdl.CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (w.renderer)
    w.texture = sdl.CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                  w.width, w.height);
  if (!w.texture) {
    w.error = sdl.GetError();
    if (!w.window) sdl.QuitSubSystem(SDL_INIT_VIDEO);
    Close();
    return FALSE;
  }
  Platform_PumpScreenWindow();
  return TRUE;
}

BOOL Platform_OpenScreenWindow(const char* title) { return Platform_OpenScreenWindowZoomed(title, 1); }

BOOL Platform_PumpScreenWindow(void) {
  ScreenWindow& w = g_window;
  if (!w.window) return FALSE;
  LONG width = 0, height = 0;
  Platform_ScreenSize(&width, &height);
  if (width == w.width && height == w.height) {
    LONG stride = 0;
    const uint16_t* pixels = Platform_ScreenPixels(&stride);
    TakeScreen(pixels, stride, platform::win::ChildrenStillToPaint());
    w.sdl->UpdateTexture(w.texture, nullptr, w.shown.data(), static_cast<int>(w.width * sizeof(uint16_t)));
  }
  w.sdl->RenderClear(w.renderer);
  w.sdl->RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  w.sdl->RenderPresent(w.renderer);
  SDL_Event e;
  bool open = true;
  while (w.sdl->PollEvent(&e)) open = Handle(e) && open;
  if (!open) Close();
  return open ? TRUE : FALSE;
}

void Platform_CloseScreenWindow(void) { Close(); }

BOOL Platform_ScreenWindowOpen(void) { return g_window.window ? TRUE : FALSE; }

const char* Platform_ScreenWindowError(void) {
  return g_window.error.empty() ? "no window open" : g_window.error.c_str();
}

int Platform_ScreenWindowInputCount(void) { return g_window.injected; }
