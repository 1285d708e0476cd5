// The screen in a desktop window (SDL2): a scripted mouse and key sequence
// becomes pen and key messages, and a screenshot of the display shows the
// in-memory screen. Runs where a display is (the test command runs it under
// Xvfb); skips without one. The platform binds SDL only when the window
// opens, so the test's own events go through the library it bound.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/platform.h"
#include "platform/screen_window.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Log;
using wintest::Seen;

class ScreenWindow : public wintest::WindowTest {
 protected:
  void SetUp() override {
    wintest::WindowTest::SetUp();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Platform_SetScreenSize(160, 120);
  }
  void TearDown() override {
    Platform_CloseScreenWindow();
    wintest::WindowTest::TearDown();
  }
};

uint32_t Rgb565(COLORREF c) {
  return ((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3);
}

// SDL's queue, in the library the open window bound.
void PushEvent(SDL_Event* e) {
  static const auto push = [] {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    return sdl ? reinterpret_cast<decltype(&SDL_PushEvent)>(dlsym(sdl, "SDL_PushEvent")) : nullptr;
  }();
  ASSERT_NE(push, nullptr) << "SDL is loaded once the window is open";
  push(e);
}

void Push(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  PushEvent(&e);
}

TEST_F(ScreenWindow, MouseAndKeysBecomePenAndKeyMessagesOfTheWindowUnderThePen) {
  HWND window = wintest::Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 160, 120});
  SetFocus(window);
  wintest::Drain();
  ASSERT_TRUE(Platform_OpenScreenWindow("screen window test")) << Platform_ScreenWindowError();
  Log::Get().Clear();
  Push(SDL_MOUSEMOTION, 5, 5);  // hovering: no pen
  Push(SDL_MOUSEBUTTONDOWN, 20, 30);
  Push(SDL_MOUSEMOTION, 60, 40);
  Push(SDL_MOUSEBUTTONUP, 61, 41);
  PushKey(SDLK_LEFT);
  PushKey(SDLK_RETURN);
  EXPECT_TRUE(Platform_PumpScreenWindow());
  wintest::Drain();
  const std::vector<Seen> pen = Log::Get().Of({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP});
  const std::vector<Seen> expected = {
      {window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30)},
      {window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 40)},
      {window, WM_LBUTTONUP, 0, MAKELPARAM(61, 41)},
  };
  EXPECT_EQ(pen, expected);
  const std::vector<Seen> keys = Log::Get().Of({WM_KEYDOWN});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wParam, VK_LEFT);
  EXPECT_EQ(keys[1].wParam, VK_RETURN);
  EXPECT_EQ(Platform_ScreenWindowInputCount(), 5);
}

// The keys a desktop has for what the device's keys and the host do: the
// function keys (a skin's hot keys, F1 the demo skin's menu) and + and -
// on the keypad and on the main keyboard (the host's zoom).
TEST_F(ScreenWindow, FunctionKeysAndPlusAndMinusReachTheWindowAsTheirVirtualKeys) {
  HWND window = wintest::Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 160, 120});
  SetFocus(window);
  wintest::Drain();
  ASSERT_TRUE(Platform_OpenScreenWindow("screen window test")) << Platform_ScreenWindowError();
  Log::Get().Clear();
  const struct {
    SDL_Keycode key;
    WPARAM vk;
  } cases[] = {{SDLK_F1, VK_F1},          {SDLK_F3, VK_F1 + 2},         {SDLK_F12, VK_F1 + 11},
               {SDLK_KP_PLUS, VK_ADD},    {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_EQUALS, VK_OEM_PLUS},
               {SDLK_PLUS, VK_OEM_PLUS},  {SDLK_MINUS, VK_OEM_MINUS}};
  for (const auto& c : cases) PushKey(c.key);
  EXPECT_TRUE(Platform_PumpScreenWindow());
  wintest::Drain();
  const std::vector<Seen> keys = Log::Get().Of({WM_KEYDOWN});
  ASSERT_EQ(keys.size(), std::size(cases));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].wParam, cases[i].vk) << i;
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  PushEvent(&e);
}

void PushKeyWith(SDL_Keycode key, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  PushEvent(&e);
}

// The desktop sends a letter's press and its text both: each character
// reaches the window once, shifted letters as capitals, shifted digits as
// their signs, and characters of other scripts as their UTF-16 units.
TEST_F(ScreenWindow, TypedTextReachesTheWindowOnceACharacter) {
  HWND window = wintest::Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 160, 120});
  SetFocus(window);
  wintest::Drain();
  ASSERT_TRUE(Platform_OpenScreenWindow("screen window test")) << Platform_ScreenWindowError();
  Log::Get().Clear();
  PushKey(SDLK_z);
  PushText("z");
  PushKeyWith(SDLK_LSHIFT, KMOD_LSHIFT);
  PushKeyWith(SDLK_b, KMOD_LSHIFT);
  PushText("B");
  PushKeyWith(SDLK_1, KMOD_LSHIFT);
  PushText("!");
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.keysym.sym = SDLK_LSHIFT;
  PushEvent(&up);
  PushText("\xC3\xB6\xE4\xB8\xAD");  // ö中
  EXPECT_TRUE(Platform_PumpScreenWindow());
  wintest::Drain();
  std::u16string typed;
  for (const Seen& c : Log::Get().Of({WM_CHAR})) typed += static_cast<char16_t>(c.wParam);
  EXPECT_EQ(typed, u"zB!\u00F6\u4E2D");
}

TEST_F(ScreenWindow, AScreenshotOfTheDisplayShowsTheInMemoryScreen) {
  if (std::system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  HDC dc = GetDC(nullptr);
  const COLORREF colours[4] = {RGB(248, 0, 0), RGB(0, 252, 0), RGB(0, 0, 248), RGB(248, 252, 0)};
  for (int i = 0; i < 4; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    RECT r{(i % 2) * 80, (i / 2) * 60, (i % 2) * 80 + 80, (i / 2) * 60 + 60};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ReleaseDC(nullptr, dc);
  ASSERT_TRUE(Platform_OpenScreenWindow("screenshot")) << Platform_ScreenWindowError();
  for (int i = 0; i < 5; ++i) {
    Platform_PumpScreenWindow();
    usleep(20000);
  }
  const std::string shot =
      (std::filesystem::temp_directory_path() / ("roavel-shot-" + std::to_string(getpid()) + ".txt"))
          .string();
  // The whole display as text pixels, one per line: "x,y: (r,g,b)".
  const std::string command = "import -window root -depth 8 txt:" + shot + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  FILE* f = std::fopen(shot.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  int maxX = 0, maxY = 0;
  std::vector<std::tuple<int, int, uint32_t>> pixels;
  while (std::fgets(line, sizeof line, f)) {
    int x, y, r, g, b;
    if (std::sscanf(line, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5) {
      pixels.emplace_back(x, y, static_cast<uint32_t>(RGB(r, g, b)));
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  std::fclose(f);
  std::filesystem::remove(shot);
  // Find the red quarter's top-left corner on the display, then compare all
  // 160 x 120 pixels with the in-memory screen.
  std::vector<uint32_t> display(static_cast<size_t>(maxX + 1) * (maxY + 1));
  for (auto& [x, y, c] : pixels) display[static_cast<size_t>(y) * (maxX + 1) + x] = c;
  // The display widens the screen's 5- and 6-bit channels to 8 bits: both
  // sides are compared at the screen's depth.
  auto at = [&](int x, int y) { return Rgb565(display[static_cast<size_t>(y) * (maxX + 1) + x]); };
  int ox = -1, oy = -1;
  for (int y = 0; y + 120 <= maxY + 1 && ox < 0; ++y)
    for (int x = 0; x + 160 <= maxX + 1; ++x)
      if (at(x, y) == Rgb565(RGB(248, 0, 0)) && at(x + 80, y) == Rgb565(RGB(0, 252, 0)) &&
          at(x, y + 60) == Rgb565(RGB(0, 0, 248)) && at(x + 159, y + 119) == Rgb565(RGB(248, 252, 0))) {
        ox = x;
        oy = y;
        break;
      }
  ASSERT_GE(ox, 0) << "the window's picture is on the display";
  HDC screen = GetDC(nullptr);
  int differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) differ += at(ox + x, oy + y) != Rgb565(GetPixel(screen, x, y));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// The desktop window's own pixels (ImageMagick's import of the window named
// `title`), at the screen's depth; empty when it could not be read.
std::vector<uint32_t> WindowPixels(const char* title, int width, int height) {
  const std::string shot =
      (std::filesystem::temp_directory_path() / ("roavel-window-" + std::to_string(getpid()) + ".txt")).string();
  std::vector<uint32_t> pixels;
  if (std::system(("import -window '" + std::string(title) + "' -depth 8 txt:" + shot + " 2>/dev/null").c_str()) != 0)
    return pixels;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  if (FILE* f = std::fopen(shot.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      int x, y, r, g, b;
      if (std::sscanf(line, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5 && x < width && y < height)
        pixels[static_cast<size_t>(y) * width + x] = Rgb565(RGB(r, g, b));
    }
    std::fclose(f);
  }
  std::filesystem::remove(shot);
  return pixels;
}

// A dialog that paints its whole window at every tick, over its edit field,
// which paints itself again a moment later: the desktop window shown
// between the two keeps the field's last picture, and shows the parent's
// new picture around it.
TEST_F(ScreenWindow, AParentsPaintOverAChildStillToPaintLeavesTheChildsLastPictureShown) {
  if (std::system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  HWND parent = wintest::Make(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 160, 120});
  HWND child = wintest::Make(parent, WS_CHILD | WS_VISIBLE, RECT{20, 20, 60, 60});
  COLORREF parentColour = RGB(248, 0, 0);
  auto filler = [](const COLORREF* colour) {
    return [colour](HWND w, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
      if (m != WM_PAINT) {
        *handled = false;
        return 0;
      }
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      HDC dc = GetDC(w);
      RECT r;
      GetClientRect(w, &r);
      HBRUSH b = CreateSolidBrush(*colour);
      FillRect(dc, &r, b);
      DeleteObject(b);
      ReleaseDC(w, dc);
      return 0;
    };
  };
  const COLORREF childColour = RGB(0, 0, 248);
  wintest::Behaviour red = filler(&parentColour), blue = filler(&childColour);
  wintest::Behave(parent, &red);
  wintest::Behave(child, &blue);
  wintest::Drain();
  ASSERT_TRUE(Platform_OpenScreenWindow("owed child")) << Platform_ScreenWindowError();
  auto showAndRead = [] {
    for (int i = 0; i < 5; ++i) {
      Platform_PumpScreenWindow();
      usleep(20000);
    }
    return WindowPixels("owed child", 160, 120);
  };
  std::vector<uint32_t> seen = showAndRead();
  ASSERT_EQ(seen.size(), 160u * 120u);
  EXPECT_EQ(seen[40 * 160 + 40], Rgb565(childColour));
  EXPECT_EQ(seen[10 * 160 + 10], Rgb565(parentColour));

  // The parent paints green over the child; the child has not painted yet.
  parentColour = RGB(0, 252, 0);
  SendMessageW(parent, WM_PAINT, 0, 0);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 40, 40), parentColour) << "the screen has the parent over the child for now";
  ReleaseDC(nullptr, screen);
  seen = showAndRead();
  ASSERT_EQ(seen.size(), 160u * 120u);
  EXPECT_EQ(seen[40 * 160 + 40], Rgb565(childColour)) << "the child's last picture";
  EXPECT_EQ(seen[10 * 160 + 10], Rgb565(parentColour)) << "the parent's new picture around it";

  // Once the child has painted, the window shows the screen as it stands.
  wintest::Drain();
  seen = showAndRead();
  ASSERT_EQ(seen.size(), 160u * 120u);
  EXPECT_EQ(seen[40 * 160 + 40], Rgb565(childColour));
  EXPECT_EQ(seen[10 * 160 + 10], Rgb565(parentColour));
  DestroyWindow(parent);
}

}  // namespace
