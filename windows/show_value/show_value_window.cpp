/*
 * Keeps up to 16 skinned value windows in one process-wide table and paints each through its own
 * back buffer. Create reads a layout and its images into a record, makes the window, takes a slot
 * and copies the parameters back to the caller. SetValue stores a value and invalidates, so its
 * paint comes through WM_PAINT, while a flash call draws at once on the calling thread. Both share
 * PaintBack, which also moves the animations on. Close frees the record; if the window was
 * destroyed earlier, the procedure has already dropped its drawing and slot.
 */
#include "windows/show_value/show_value_window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kClassName[] = u"RoavelShowValue_A";
constexpr char16_t kWindowTitle[] = u"TmpValueWnd";
constexpr UINT kClassParentDc = 0x0080;  // CS_PARENTDC
constexpr DWORD kCloseWaitMs = 100;
constexpr DWORD kFlashWaitMs = 10;
constexpr int32_t kDefaultCloseLimit = 3;
constexpr int32_t kTranslateDarken = 0;
constexpr int32_t kTranslateCopy = 1;
constexpr int32_t kBackgroundCopy = 2;
constexpr int32_t kBlendKeyed = 1;
constexpr int32_t kBlendCopy = 2;
constexpr COLORREF kKeyWhite = 0x00FFFFFF;
constexpr COLORREF kDarkFill = 0x00404040;
constexpr COLORREF kInvertPattern = 0x00808080;
constexpr int32_t kDefaultTextHeight = 16;
constexpr int32_t kPathBytes = kit::kPkgPathMax;

// The process's table of open windows and the busy flag that guards it and
// every record in it: Create, Close, the flash and the window procedure
// take it with an atomic test-and-set.
ShowValueWindow* g_table[kShowValueWindows];
int32_t g_tableBusy = 0;
std::atomic<bool> g_tableCleared{false};

// Holds the table flag for a scope. Calls that send messages straight to the window procedure,
// such as DestroyWindow and MoveWindow, stay outside such a scope, because the procedure takes the
// same flag.
class TableGuard {
 public:
  explicit TableGuard(DWORD waitMs) : guard_(&g_tableBusy, waitMs) {}

 private:
  kit::BusyGuard guard_;
};

bool Usable(const ShowValueImage& i) { return i.image && i.bitmap; }

void FreeImage(ShowValueImage* i) { kit::Bitmap_Free(&i->image, &i->bitmap); }

void FreeDrawing(ShowValueWindow* w) {
  for (ShowValueImage* i : {&w->background, &w->flash, &w->unlit, &w->lit, &w->rising, &w->falling})
    FreeImage(i);
  if (w->backDc) {
    // GDI does not delete a bitmap that is still selected into a DC, so the first object goes back
    // before the DC and then the bitmap are deleted.
    SelectObject(w->backDc, w->backPrevious);
    DeleteDC(w->backDc);
  }
  if (w->backBitmap) DeleteObject(w->backBitmap);
  w->backDc = nullptr;
  w->backBitmap = nullptr;
  w->backPixels = nullptr;
}

int32_t FreeSlot() {
  for (int32_t i = 0; i < kShowValueWindows; ++i)
    if (!g_table[i]) return i;
  return -1;
}

// Gives -1 for a null record too, which would otherwise match the first empty slot. The pointer is
// compared but not followed, so it may be asked about before it is known to be open.
int32_t SlotOf(const ShowValueWindow* w) {
  for (int32_t i = 0; i < kShowValueWindows; ++i)
    if (w && g_table[i] == w) return i;
  return -1;
}

ShowValueWindow* RecordOf(HWND window) {
  for (ShowValueWindow* w : g_table)
    if (w && window && w->params.window == window) return w;
  return nullptr;
}

// False when the path does not fit: snprintf returns the length it wanted, so kPathBytes or more
// means the text was cut.
bool Join(char* out, const char* a, const char* b, const char* c) {
  const int n = std::snprintf(out, kPathBytes, "%s%s%s", a, b, c);
  return n > 0 && n < kPathBytes;
}

void LoadImage(kit::PkgArchive** package, const char* folder, const char* layout,
               const char* suffix, ShowValueImage* slot, int32_t* width, int32_t* height) {
  char path[kPathBytes];
  if (width) *width = 0;
  if (height) *height = 0;
  if (!Join(path, folder, layout, suffix)) return;
  kit::Bitmap_LoadFile(package, path, nullptr, &slot->image, &slot->bitmap, width, height);
}

int32_t ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Reads the layout and its images; false without the layout.
bool LoadLayout(ShowValueWindow* w) {
  const char* folder = w->params.skinFolder;
  const char* name = w->params.layout;
  if (!folder[0] || !name[0]) return false;
  char path[kPathBytes];
  if (!Join(path, folder, name, ".T")) return false;
  kit::PkgArchive* package = kit::Pkg_Open(nullptr, path, "rb");
  if (!package || package->current < 0) {
    kit::Pkg_Close(package);
    return false;
  }
  char text[kLevelLayoutBytes + 1] = {};
  kit::Pkg_Seek(package, nullptr, -1, 0, 0);
  const int32_t n = kit::Pkg_Read(package, nullptr, -1, text, kLevelLayoutBytes);
  if (n < 0) {
    kit::Pkg_Close(package);
    return false;
  }
  text[n] = '\0';
  LevelLayout_Parse(text, true, &w->layout);
  LevelLayout& l = w->layout;
  std::memcpy(w->text, l.text, sizeof w->text);
  // Only a negative value keeps the default of 3 set by Create; 0 counts as a setting.
  if (l.showMaxTimes >= 0) w->params.closeLimit = l.showMaxTimes;
  int32_t width = 0, height = 0;
  LoadImage(&package, folder, name, ".B", &w->background, &width, &height);
  // The background image overrides the layout's size: at left 100 and top 50, an image of 240 by
  // 80 gives right 340 and bottom 130.
  if (Usable(w->background)) {
    l.rect.right = l.rect.left + width;
    l.rect.bottom = l.rect.top + height;
  }
  // Frames lie side by side, each as wide as the flash rectangle: an image 320 wide over a
  // rectangle 80 wide gives 4 frames, and a remainder is dropped.
  const int32_t flashWidth = l.flashRect.right - l.flashRect.left;
  if (flashWidth > 0 && l.flashRect.bottom > l.flashRect.top) {
    LoadImage(&package, folder, name, "_Flash.B", &w->flash, &width, &height);
    w->flashFrames = Usable(w->flash) ? width / flashWidth : 0;
  }
  LoadImage(&package, folder, name, "_0.B", &w->unlit, &width, &height);
  // The unlit picture sets the cell size by which the lit picture and both strips are cut.
  if (Usable(w->unlit)) {
    l.cell.cx = width;
    l.cell.cy = height;
  }
  LoadImage(&package, folder, name, "_1.B", &w->lit, nullptr, nullptr);
  LoadImage(&package, folder, name, "_0_1.B", &w->rising, nullptr, nullptr);
  LoadImage(&package, folder, name, "_1_0.B", &w->falling, nullptr, nullptr);
  kit::Pkg_Close(package);
  // The window stays on the screen: a layout rectangle larger than it, or
  // reaching past it, is cut to it.
  const int32_t sw = ScreenWidth() > 0 ? ScreenWidth() : 1;
  const int32_t sh = ScreenHeight() > 0 ? ScreenHeight() : 1;
  // Moving the left edge in leaves the right one alone: left -20 and right 100 become left 0 and
  // width 100. On a screen 800 wide, a left of 900 becomes 799 and the width 1, so the back buffer
  // never gets a zero size.
  l.rect.left = Clamp(l.rect.left, 0, sw - 1);
  l.rect.top = Clamp(l.rect.top, 0, sh - 1);
  w->width = Clamp(l.rect.right - l.rect.left, 1, sw - l.rect.left);
  w->height = Clamp(l.rect.bottom - l.rect.top, 1, sh - l.rect.top);
  return true;
}

bool MakeBackBuffer(ShowValueWindow* w) {
  void* pixels = nullptr;
  w->backBitmap = kit::Gfx_CreateDib565(w->width, w->height, &pixels);
  if (!w->backBitmap) return false;
  w->backDc = CreateCompatibleDC(nullptr);
  if (!w->backDc) return false;
  w->backPrevious = SelectObject(w->backDc, w->backBitmap);
  SetBkMode(w->backDc, TRANSPARENT);
  w->backPixels = static_cast<uint16_t*>(pixels);
  return true;
}

// Frame count of a strip by the cell width; 0 without either.
int32_t Frames(const ShowValueImage& strip, int32_t cellWidth) {
  if (!Usable(strip) || cellWidth <= 0) return 0;
  return kit::Bitmap_Width(strip.image) / cellWidth;
}

void Blit(ShowValueWindow* w, int32_t x, int32_t y, int32_t cw, int32_t ch, const ShowValueImage& i,
          int32_t sx, int32_t sy, int32_t mode) {
  if (!Usable(i)) return;
  kit::Gfx_BlitToDC(w->backDc, x, y, cw, ch, i.image, i.bitmap, sx, sy, SRCCOPY, mode, kKeyWhite);
}

// The pixels under the window (the parent's, the screen's for a pop-up)
// into the back buffer with a raster operation, read through the screen's
// DC at the parent's place. Releasing the parent's own DC would count as
// the parent drawing over its children, this window among them, and ask
// for another paint: a modal loop that paints whatever is due would then
// paint this window for ever.
void BlitUnder(ShowValueWindow* w, DWORD rop) {
  HWND parent = w->params.parent;
  POINT origin{0, 0};
  // A child's rectangle is relative to the parent's client area: with that area at (100, 40) on
  // the screen, a window at (20, 10) reads from (120, 50). A pop-up keeps the origin (0, 0).
  if (parent && !ClientToScreen(parent, &origin)) return;
  HDC from = GetDC(nullptr);
  if (!from) return;
  const RECT& r = w->layout.rect;
  BitBlt(w->backDc, 0, 0, w->width, w->height, from, origin.x + r.left, origin.y + r.top, rop);
  ReleaseDC(nullptr, from);
}

// The darkened see-through ground: a dark grey rectangle (framed by the
// DC's pen), the pixels under the window ANDed into it, then inverted
// through a mid-grey pattern.
void DarkGround(ShowValueWindow* w) {
  HBRUSH fill = CreateSolidBrush(kDarkFill);
  HGDIOBJ old = SelectObject(w->backDc, fill);
  Rectangle(w->backDc, 0, 0, w->width, w->height);
  // The AND keeps just the 0x40 bit of each channel: 0xF0 gives 0x40, 0x30 gives 0. The XOR with
  // 0x80 below turns these into 0xC0 and 0x80, so two levels per channel remain.
  BlitUnder(w, SRCAND);
  HBRUSH pattern = CreateSolidBrush(kInvertPattern);
  SelectObject(w->backDc, pattern);
  PatBlt(w->backDc, 0, 0, w->width, w->height, PATINVERT);
  SelectObject(w->backDc, old);
  DeleteObject(pattern);
  DeleteObject(fill);
}

// The background image ANDed into the ground.
void AndBackground(ShowValueWindow* w) {
  HDC source = CreateCompatibleDC(w->backDc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, w->background.bitmap);
  BitBlt(w->backDc, 0, 0, w->width, w->height, source, 0, 0, SRCAND);
  SelectObject(source, old);
  DeleteDC(source);
}

// Cells are numbered row by row: with 5 columns, last lit cell 7 lights the first row and columns
// 0 to 2 of the second, and leaves lastColumn 2 and lastRow 1 for DrawStrip. Cell 0 is lit even at
// value 0.
void DrawCells(ShowValueWindow* w) {
  const LevelLayout& l = w->layout;
  // The test for columns also keeps the divisions at the end from a zero divisor.
  if (l.sectionCount < 2 || !Usable(w->unlit) || !Usable(w->lit) || l.columns < 1) return;
  const int32_t k = ShowValue_LastLitCell(l, w->params.value);
  for (int32_t r = 0; r < l.rows; ++r)
    for (int32_t c = 0; c < l.columns; ++c) {
      const int32_t index = r * l.columns + c;
      Blit(w, l.start.x + c * l.pitch.x, l.start.y + r * l.pitch.y, l.cell.cx, l.cell.cy,
           index <= k ? w->lit : w->unlit, 0, 0, kBlendKeyed);
    }
  w->lastColumn = k % l.columns;
  w->lastRow = k / l.columns;
}

// Drawn over the last lit cell, so it must follow DrawCells, which sets the place. A direction of
// 0 draws no strip.
void DrawStrip(ShowValueWindow* w) {
  const LevelLayout& l = w->layout;
  const int32_t direction = w->params.direction;
  const ShowValueImage* strip = nullptr;
  int32_t frames = 0;
  if (direction > 0 && w->risingFrames > 0) {
    strip = &w->rising;
    frames = w->risingFrames;
  } else if (direction < 0 && w->fallingFrames > 0) {
    strip = &w->falling;
    frames = w->fallingFrames;
  }
  if (!strip) return;
  // One counter serves both strips and moves with each paint, not with time. A strip 80 wide over
  // cells 20 wide gives frames 0 to 3, cut at x 0, 20, 40 and 60, and then starts again.
  if (w->stripFrame >= frames || w->stripFrame < 0) w->stripFrame = 0;
  Blit(w, l.start.x + w->lastColumn * l.pitch.x, l.start.y + w->lastRow * l.pitch.y, l.cell.cx,
       l.cell.cy, *strip, l.cell.cx * w->stripFrame, 0, kBlendKeyed);
  ++w->stripFrame;
}

void DrawFlash(ShowValueWindow* w) {
  if (w->flashFrames < 1) return;
  // The index is brought back into range here, after the step below has passed either end:
  // starting at 0, 4 frames with a negative direction show 0, 3, 2, 1, 0.
  if (w->flashIndex >= w->flashFrames) w->flashIndex = 0;
  if (w->flashIndex < 0) w->flashIndex = w->flashFrames - 1;
  const RECT& f = w->layout.flashRect;
  const int32_t fw = f.right - f.left;
  Blit(w, f.left, f.top, fw, f.bottom - f.top, w->flash, w->flashIndex * fw, 0, kBlendKeyed);
  w->flashIndex += w->params.direction >= 0 ? 1 : -1;
}

void DrawText(ShowValueWindow* w) {
  if (!w->text[0] || !w->handle || !w->handle->base || !w->handle->base->api) return;
  BaseApiRecord* base = w->handle->base;
  if (!base->api->TextOut_DrawAnsi) return;
  RECT r = w->layout.textRect;
  const int32_t height = w->layout.fontHeight > 0 ? w->layout.fontHeight : kDefaultTextHeight;
  base->api->TextOut_DrawAnsi(base->engine, w->backDc, w->text, static_cast<int32_t>(std::strlen(w->text)),
                              &r, static_cast<UINT>(w->layout.textFormat), height,
                              w->layout.textColour, 0);
}

// The order is back to front, from ground to text. The caller holds the table flag or, for
// Create's first paint, has not yet let the flash in.
void PaintBack(ShowValueWindow* w) {
  if (!w->backDc) return;
  const int32_t translate = w->layout.translate;
  if (translate == kTranslateDarken)
    DarkGround(w);
  else if (translate == kTranslateCopy)
    BlitUnder(w, SRCCOPY);
  if (Usable(w->background)) {
    if (translate == kTranslateCopy)
      Blit(w, 0, 0, w->width, w->height, w->background, 0, 0, kBlendKeyed);
    else if (translate == kBackgroundCopy)
      Blit(w, 0, 0, w->width, w->height, w->background, 0, 0, kBlendCopy);
    else
      AndBackground(w);
  }
  DrawCells(w);
  DrawStrip(w);
  DrawFlash(w);
  DrawText(w);
}

void Present(ShowValueWindow* w, HDC dc) {
  if (!dc || !w->backDc) return;
  BitBlt(dc, 0, 0, w->width, w->height, w->backDc, 0, 0, SRCCOPY);
}

void Repaint(ShowValueWindow* w) {
  HWND window = w->params.window;
  if (!window) return;
  PaintBack(w);
  HDC dc = GetDC(window);
  Present(w, dc);
  ReleaseDC(window, dc);
}

void PlaySound(ShowValueWindow* w) {
  if (!w->params.sound) return;
  char folder[kShowValueTextSize];
  std::memcpy(folder, w->params.skinFolder, sizeof folder);
  folder[sizeof folder - 1] = '\0';
  // A skin folder such as "D:\skin\a.pkg," is cut to "D:\skin\", so the sound is looked for beside
  // the package and not in it. A folder without a backslash is used whole.
  if (char* last = std::strrchr(folder, '\\')) last[1] = '\0';
  char path[kPathBytes];
  if (!Join(path, folder, w->params.layout, ".wav")) return;
  WCHAR wide[kPathBytes];
  if (!kit::Pkg_PathToWide(path, wide)) return;
  // Opened and closed again just to learn that the file is there, so a layout without a sound
  // makes no callback.
  HANDLE file = kit::PkgFile_Open(wide);
  if (!file || file == INVALID_HANDLE_VALUE) return;
  kit::PkgFile_Close(file);
  char text[kPathBytes + 8];
  std::snprintf(text, sizeof text, "####%s", path);
  w->params.sound(nullptr, 0, 1, text, -1);
}

// Releases a record that is not (or no longer) in the table.
void Destroy(ShowValueWindow* w) {
  // DestroyWindow sends WM_DESTROY before it returns, and the procedure takes the table flag, so
  // the flag must be free here. As the record is out of the table, the procedure finds nothing and
  // the drawing is freed once, below.
  if (w->params.window) DestroyWindow(w->params.window);
  FreeDrawing(w);
  std::free(w);
}

}  // namespace

int32_t ShowValue_LastLitCell(const LevelLayout& l, float value) {
  const int32_t cells = LevelLayout_Cells(l);
  if (l.sectionCount < 2 || cells < 1) return 0;
  const float last = l.sections[l.sectionCount - 1];
  // The negated comparisons also catch NaN, which gives cell 0.
  if (!(last > 0.0f) || !(value > 0.0f)) return 0;
  // Scaled from zero, not from the first section value, and rounded to the nearest: with 10 cells
  // and a last value of 100, 47 gives 5.2 and so cell 5, while 96 gives 10.2 at most and is held
  // at cell 9 below.
  const float exact = static_cast<float>(cells) / last * value + 0.5f;
  // Tested before the cast, since converting a float too large for int32_t is undefined.
  if (!(exact < static_cast<float>(cells))) return cells - 1;
  const int32_t k = static_cast<int32_t>(exact);
  return k < 0 ? 0 : (k > cells - 1 ? cells - 1 : k);
}

int32_t ShowValue_OpenCount() {
  TableGuard guard(kFlashWaitMs);
  int32_t open = 0;
  for (ShowValueWindow* w : g_table) open += w ? 1 : 0;
  return open;
}

ShowValueHandle* ShowValue_Load(BaseApiRecord* base) {
  auto* handle = static_cast<ShowValueHandle*>(std::calloc(1, sizeof(ShowValueHandle)));
  auto* ops = static_cast<ShowValueOps*>(std::calloc(1, sizeof(ShowValueOps)));
  if (!handle || !ops) {
    std::free(ops);
    std::free(handle);
    return nullptr;
  }
  ops->RoavelShowValue_A__Create = ShowValue_Create;
  ops->RoavelShowValue_A__Close = ShowValue_Close;
  ops->RoavelShowValue_A__SetValue = ShowValue_SetValue;
  ops->RoavelShowValue_A__OnFlash = ShowValue_OnFlash;
  handle->ops = ops;
  handle->base = base;
  return handle;
}

int32_t ShowValue_Exit(ShowValueHandle* handle) {
  if (!handle) return 1;
  // Refused while a slot is taken: nothing has been freed, so the caller can close its windows and
  // try again.
  if (ShowValue_OpenCount() > 0) return 0;
  // The window procedure lives in this library: its class may not outlive
  // it (a library loaded again would find the class with a stale procedure).
  UnregisterClassW(kClassName, nullptr);
  std::free(handle->ops);
  std::free(handle);
  return 1;
}

int32_t ShowValue_Create(ShowValueHandle* handle, ShowValueParams* params) {
  if (!params) return -1;
  // The exchange returns the old value, so just the first Create in the process clears the table;
  // clearing it later would lose open windows.
  if (!g_tableCleared.exchange(true)) {
    TableGuard guard(kFlashWaitMs);
    std::memset(g_table, 0, sizeof g_table);
  }
  // A full table refuses before anything is made, so a refused window
  // leaks nothing.
  {
    TableGuard guard(kFlashWaitMs);
    // The slot is only looked for here, not held, so the table is searched again once the window
    // is made.
    if (FreeSlot() < 0) return -1;
  }
  std::memcpy(params->className, kClassName, sizeof kClassName);
  WNDCLASSW wc{};
  wc.style = kClassParentDc;
  wc.lpfnWndProc = ShowValue_WndProc;
  wc.hInstance = params->instance;
  wc.lpszClassName = params->className;
  // The result is not looked at: while an earlier window's registration stands, this call fails
  // and the class already there serves.
  RegisterClassW(&wc);
  auto* w = static_cast<ShowValueWindow*>(std::calloc(1, sizeof(ShowValueWindow)));
  if (!w) return -1;
  w->handle = handle;
  params->closeCountdown = 0;
  params->closeLimit = kDefaultCloseLimit;
  std::memcpy(&w->params, params, sizeof *params);
  w->params.skinFolder[sizeof w->params.skinFolder - 1] = '\0';
  w->params.layout[sizeof w->params.layout - 1] = '\0';
  if (!LoadLayout(w) || !MakeBackBuffer(w)) {
    params->record = nullptr;
    params->window = nullptr;
    Destroy(w);
    return -1;
  }
  const DWORD style = params->parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
  const DWORD extended =
      params->parent || params->topmost >= 0 ? WS_EX_NOACTIVATE | WS_EX_TOPMOST : 0;
  // Made without a size and placed further down. The record is not in the table yet, so messages
  // sent during creation find none and draw nothing.
  HWND window = CreateWindowExW(extended, params->className, kWindowTitle, style, 0, 0, 0, 0,
                                params->parent, nullptr, params->instance, nullptr);
  if (!window) {
    char message[64];
    std::snprintf(message, sizeof message, "Wnd Create Fail = %d, %lx",
                  static_cast<int>(GetLastError()),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(params->parent)));
    WCHAR wide[64];
    for (size_t i = 0; i < sizeof message; ++i) wide[i] = static_cast<WCHAR>(message[i]);
    MessageBoxW(params->parent, wide, u"", 0);
  }
  w->params.window = window;
  const LevelLayout& l = w->layout;
  const int32_t cells = LevelLayout_Cells(l);
  if (l.sectionCount >= 2) {
    w->params.minimum = l.sections[0];
    w->params.maximum = l.sections[l.sectionCount - 1];
    if (cells > 0) w->params.step = (w->params.maximum - w->params.minimum) / static_cast<float>(cells);
  }
  w->risingFrames = Frames(w->rising, l.cell.cx);
  w->fallingFrames = Frames(w->falling, l.cell.cx);
  w->params.record = w;
  int32_t slot = -1;
  {
    TableGuard guard(kFlashWaitMs);
    slot = FreeSlot();
    if (slot >= 0) g_table[slot] = w;
  }
  if (slot < 0) {
    // Another caller took the last slot meanwhile.
    params->record = nullptr;
    params->window = nullptr;
    Destroy(w);
    return -1;
  }
  // Hands the caller the record and window that Close and SetValue need, with the limits and step
  // worked out above.
  std::memcpy(params, &w->params, sizeof *params);
  if (window) {
    MoveWindow(window, l.rect.left, l.rect.top, w->width, w->height, TRUE);
    Repaint(w);
    // Raised after the first paint: until then a flash from another thread passes this record by,
    // so two threads do not draw into one back buffer.
    if (Usable(w->rising) || Usable(w->falling) || Usable(w->flash))
      std::atomic_ref<int32_t>(w->flashing).store(1);
    ShowWindow(window, SW_SHOWNA);
  }
  PlaySound(w);
  return 1;
}

int32_t ShowValue_Close(ShowValueHandle*, ShowValueParams* params) {
  // A null record means not open or already closed, so a second Close with the same parameters
  // returns 0.
  if (!params || !params->record) return 0;
  ShowValueWindow* w = params->record;
  bool inTable = false;
  {
    // Waits for a flash drawing under way; once out of the table no flash
    // reaches the record.
    TableGuard guard(kCloseWaitMs);
    const int32_t slot = SlotOf(w);
    if (slot >= 0) {
      std::atomic_ref<int32_t>(w->flashing).store(0);
      g_table[slot] = nullptr;
      inTable = true;
    }
  }
  if (inTable) {
    Destroy(w);
  } else {
    // The parent destroyed the window: its drawing objects are gone, the
    // record waited for this Close.
    std::free(w);
  }
  params->record = nullptr;
  params->window = nullptr;
  return 1;
}

int32_t ShowValue_SetValue(ShowValueParams* params, float value, int32_t direction,
                           const char* text) {
  if (!params) return 0;
  HWND window = nullptr;
  {
    TableGuard guard(kFlashWaitMs);
    ShowValueWindow* w = params->record;
    // Checked before the record is touched: once the window has been destroyed the slot is gone,
    // and the call changes nothing and returns 0.
    if (SlotOf(w) < 0) return 0;
    w->params.value = params->value = value;
    w->params.direction = params->direction = direction;
    // Null keeps the present text, while an empty string removes it, since DrawText then returns
    // early. Longer text is cut to the buffer.
    if (text) {
      std::strncpy(w->text, text, sizeof w->text - 1);
      w->text[sizeof w->text - 1] = '\0';
    }
    window = w->params.window;
  }
  // This only asks for a paint, which comes through WM_PAINT on the window's own thread. FALSE
  // skips erasing, as the back buffer is copied over the window.
  if (window) InvalidateRect(window, nullptr, FALSE);
  return 1;
}

int32_t ShowValue_OnFlash(intptr_t) {
  TableGuard guard(kFlashWaitMs);
  // The flag is held for the whole round, so Close cannot free a record that is being drawn.
  for (ShowValueWindow* w : g_table) {
    if (!w || !w->params.window || !std::atomic_ref<int32_t>(w->flashing).load()) continue;
    Repaint(w);
  }
  return 1;
}

LRESULT ShowValue_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      // The parent went first: the record loses its drawing and its slot at
      // once and waits for the caller's Close.
      TableGuard guard(kFlashWaitMs);
      if (ShowValueWindow* w = RecordOf(window)) {
        // The slot is certain to be found, as RecordOf has just taken the record from the table
        // under the same flag.
        g_table[SlotOf(w)] = nullptr;
        FreeDrawing(w);
        w->params.window = nullptr;
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when no record is found: they validate the window, and
      // without them WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      {
        TableGuard guard(kFlashWaitMs);
        if (ShowValueWindow* w = RecordOf(window)) {
          PaintBack(w);
          Present(w, dc);
        }
      }
      EndPaint(window, &ps);
      return 0;
    }
    // For WM_CREATE, 0 lets the creation go on, where -1 would end it.
    case WM_CREATE:
    case WM_SIZE:
    case WM_COMMAND:
      return 0;
    case WM_LBUTTONDOWN: {
      TableGuard guard(kFlashWaitMs);
      return RecordOf(window) ? 1 : 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
