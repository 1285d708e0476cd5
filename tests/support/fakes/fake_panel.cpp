// A stand-in of the operator panel RoavelOprt_A_Dll: the load handle, its
// shared record and its 34 operations, each of which logs its call. A tap in
// the top 60 pixels lands on a "button" (taken); anywhere else it is not. A
// bar the shell holds is drawn as its normal picture, copied into its
// rectangle as it is (no text), and freeing it frees its two pictures (a
// bar's font stays its maker's).
// FakePanel_Shared hands the record to the tests, FakePanel_Base the core's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/list_ctl.h"
#include "panel/oprt_api.h"
#include "tests/support/fakes/fake_log.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kButtonBarHeight = 60;

OprtShared g_shared;
OprtPageArea* g_pages = nullptr;
OprtOps g_ops;
OprtHandle g_handle;

int32_t OnTap(int32_t flags, int32_t x, int32_t y) {
  FakeLog("panel tap %d %d %d", flags, x, y);
  return y < kButtonBarHeight ? 1 : 0;
}
int32_t Zero() { return 0; }
int32_t Init() {
  FakeLog("panel init");
  return 1;
}
void OnTimer() { FakeLog("panel timer"); }
int32_t SetCursorPoint(int32_t flag, int32_t x, int32_t y) {
  FakeLog("panel cursor %d %d %d", flag, x, y);
  return 1;
}
int32_t Paint(HDC, double scale) {
  FakeLog("panel paint %s", scale > 0 ? "scaled" : "unscaled");
  return 1;
}
int32_t OnKey(const kit::MsgRecord* m) {
  FakeLog("panel key %u %lu", m->message, static_cast<unsigned long>(m->wParam));
  return 1;
}
int32_t GoToPage(int32_t code, int32_t button) {
  FakeLog("panel page %d %d", code, button);
  g_shared.currentPage = code;
  g_shared.focusedButton = button;
  return 1;
}
// As the panel runs a button: a page and button press it, without them
// the text is run as a command; both reach the shell's event hook.
int32_t RunButton(int32_t page, int32_t button, const char* text) {
  FakeLog("panel run %d %d %s", page, button, text ? text : "");
  OprtEventHookFn hook = g_shared.eventHook;
  if (!hook) return 1;
  if (page >= 0 && button >= 0)
    hook(OPRTEV_PRESS, Oprt_EventWord(page, button), 0, 0, 0);
  else if (text && text[0])
    hook(OPRTEV_COMMAND, reinterpret_cast<intptr_t>(text), 0, 0, 0);
  return 1;
}
int32_t CheckPage() {
  FakeLog("panel check");
  return 1;
}
void SetZoom(double factor, intptr_t, intptr_t) { FakeLog("panel zoom %.2f", factor); }
int32_t SetDayNight(int32_t digit) {
  FakeLog("panel daynight %d", digit);
  return 1;
}
// A command's name is its text up to a '#' (its jump list).
int32_t SplitCommand(const char* text, CommandParts* parts) {
  std::memset(parts, 0, sizeof *parts);
  const char* jump = std::strchr(text, '#');
  const size_t n = jump ? static_cast<size_t>(jump - text) : std::strlen(text);
  std::memcpy(parts->name, text, n < sizeof parts->name ? n : sizeof parts->name - 1);
  if (jump) std::strncpy(parts->jump, jump + 1, sizeof parts->jump - 1);
  return 1;
}
void ApplyEnableList(const char*, int32_t page, intptr_t) { FakeLog("panel enable %d", page); }
OprtButton* GetButton(int32_t page, int32_t button) {
  if (!g_pages || page < 0 || page >= kOprtPages || button < 0 || button >= kOprtButtons) return nullptr;
  return &g_pages->pages[page].buttons[button];
}
int32_t WriteCfgKey(const char* key, const char* line) {
  FakeLog("panel cfg %s|%s", key, line);
  return 1;
}
int32_t WriteCfgKeys(int32_t count, const char* const* keys, const char* const* lines) {
  for (int32_t i = 0; i < count; ++i) FakeLog("panel cfg %s|%s", keys[i], lines[i]);
  return 1;
}
int32_t SetDestName(float lon, float lat, const char* name) {
  FakeLog("panel dest %.4f %.4f %s", lon, lat, name);
  return 1;
}
int32_t JumpByCondition(char* list) {
  FakeLog("panel jump %s", list);
  return 1;
}

int32_t DrawImageRecord(HDC dc, intptr_t, OprtBar* bar) {
  if (!bar || !bar->image || !bar->bitmap) return -1;
  BITMAP size{};
  if (!GetObject(bar->bitmap, sizeof size, &size)) return -1;
  const int32_t w = std::min<int32_t>(bar->rect.right - bar->rect.left, size.bmWidth);
  const int32_t h = std::min<int32_t>(bar->rect.bottom - bar->rect.top, size.bmHeight);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bar->bitmap);
  if (w > 0 && h > 0) BitBlt(dc, bar->rect.left, bar->rect.top, w, h, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  return 1;
}
void FreePicture(kit::DibHeader** image, HBITMAP* bitmap) {
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = nullptr;
  std::free(*image);
  *image = nullptr;
}
void FreeNamedBar(OprtBar* bar) {
  if (!bar) return;
  FreePicture(&bar->image, &bar->bitmap);
  FreePicture(&bar->pressedImage, &bar->pressedBitmap);
}

}  // namespace

FAKE_EXPORT OprtHandle* Load_RoavelOprtA(BaseApiRecord* base, HINSTANCE instance) {
  FakeLog("load Oprt");
  std::memset(&g_shared, 0, sizeof g_shared);
  delete g_pages;
  g_pages = new OprtPageArea{};
  g_shared.hostInstance = instance;
  g_shared.pageTable = g_pages;
  g_shared.currentPage = -1;
  g_shared.withTts = 1;
  g_shared.carPoint = POINT{400, 300};
  for (int32_t i = 0; i < kOprtStartSlots; ++i) g_shared.startPages[i] = 1;
  std::memset(&g_ops, 0, sizeof g_ops);
  g_ops.Oprt_OnTap = OnTap;
  g_ops.Oprt_Reserved1 = Zero;
  g_ops.Oprt_Init = Init;
  g_ops.Oprt_OnTimer = OnTimer;
  g_ops.Oprt_SetCursorPoint = SetCursorPoint;
  g_ops.Oprt_Paint = Paint;
  g_ops.Oprt_OnKey = OnKey;
  g_ops.Oprt_GoToPage = GoToPage;
  g_ops.Oprt_RunButton = RunButton;
  g_ops.Oprt_CheckPage = CheckPage;
  g_ops.Oprt_SetZoom = SetZoom;
  g_ops.Oprt_SetDayNight = SetDayNight;
  g_ops.Oprt_SplitCommand = SplitCommand;
  g_ops.Oprt_ApplyEnableList = ApplyEnableList;
  g_ops.Oprt_JumpByCondition = JumpByCondition;
  g_ops.Oprt_GetButton = GetButton;
  g_ops.Oprt_WriteCfgKey = WriteCfgKey;
  g_ops.Oprt_WriteCfgKeys = WriteCfgKeys;
  g_ops.Oprt_SetDestName = SetDestName;
  g_ops.Oprt_DrawImageRecord = DrawImageRecord;
  g_ops.Oprt_FreeNamedBar = FreeNamedBar;
  g_handle = OprtHandle{&g_shared, &g_ops, base, nullptr};
  return &g_handle;
}

FAKE_EXPORT int32_t Exit_RoavelOprtA(OprtHandle* handle) {
  FakeLog("exit Oprt%s", handle == &g_handle ? "" : " (a foreign handle)");
  delete g_pages;
  g_pages = nullptr;
  return 1;
}

FAKE_EXPORT OprtShared* FakePanel_Shared() { return &g_shared; }
FAKE_EXPORT BaseApiRecord* FakePanel_Base() { return g_handle.base; }
