/*
 * Carries out page changes and keeps the focus and the map view in step with them. Oprt_GoToPage
 * does the work: on a foreign thread it packs the request into one word, which
 * Oprt_ApplyPendingPage later replays on the window thread; otherwise it resolves the code, runs
 * the leave and enter commands and calls Oprt_PageCentre. Oprt_CheckPage then replaces a stored
 * page that cannot be shown, going through Oprt_GoToPage again.
 */
#include "panel/pages/page_change.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "panel/base/panel.h"
#include "panel/pages/page_table.h"
#include "panel/view/map_mode.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kRoutePage = 15;
constexpr int32_t kFocusEdge = -100;
constexpr char kOnEnter[] = "OnEnterPage";
constexpr char kOnLeave[] = "OnLeavePage";
constexpr char kCentre[] = "PageMapCenter2DN_";

OprtShared* Shared() { return Panel()->shared; }

// A page change asked for on another thread (PanelState::pendingPage): a
// set flag, the code and the button (16 bits each, as the event words carry
// them).
constexpr uint64_t kPendingSet = uint64_t{1} << 63;

// The field itself is a plain integer; going through this view for each access lets two threads
// share it without a lock.
std::atomic_ref<uint64_t> PendingPage(PanelState* p) {
  return std::atomic_ref<uint64_t>(p->pendingPage);
}

// Runs the rest of the page's first command that begins with `prefix`,
// through the dispatcher the panel's services hold.
void RunPageCommand(int32_t page, const char* prefix, size_t length) {
  OprtPage* record = Panel_Page(page);
  if (!record) return;
  for (OprtButton& b : record->buttons) {
    if (std::strncmp(b.command, prefix, length) != 0) continue;
    // The command gets only the text after the prefix: "OnEnterPage" has 11 characters, so
    // "OnEnterPage+12" runs "+12".
    if (auto run = Panel_Services()->runCommand) run(b.command + length, &b);
    return;
  }
}

// The owner of the map window wins over the recorded thread. Zero means that neither is known, and
// Oprt_GoToPage then works on the calling thread.
DWORD WindowThread(PanelState* p) {
  if (HWND window = Panel_MapWindow())
    if (const DWORD owner = GetWindowThreadProcessId(window, nullptr)) return owner;
  return std::atomic_ref<DWORD>(p->windowThread).load();
}

bool SlotPage(int32_t code, int32_t* page) {
  OprtShared* s = Shared();
  if (code >= kOprtStartSlotCode && code < kOprtStartSlotCode + kOprtStartSlots) {
    *page = s->startPages[code - kOprtStartSlotCode];
    return true;
  }
  if (code >= kOprtVariableSlotCode && code < kOprtVariableSlotCode + kOprtVariableSlots) {
    *page = s->variablePages[code - kOprtVariableSlotCode];
    return true;
  }
  return false;
}

}  // namespace

void Oprt_SetWindowThread() {
  if (PanelState* p = Panel()) std::atomic_ref<DWORD>(p->windowThread).store(GetCurrentThreadId());
}

void Oprt_ApplyPendingPage() {
  PanelState* p = Panel();
  if (!p) return;
  // Taking and clearing are one step. With a separate load and store, a request arriving between
  // the two would be lost.
  const uint64_t pending = PendingPage(p).exchange(0);
  if (!(pending & kPendingSet)) return;
  Oprt_GoToPage(static_cast<int32_t>(static_cast<uint32_t>(pending)),
                static_cast<int32_t>(static_cast<uint32_t>(pending >> 32) & 0x7FFFFFFFu));
}

int32_t Oprt_GoToPage(int32_t code, int32_t button) {
  PanelState* p = Panel();
  if (!p || code == kOprtMapPage || code == kOprtStay) return code;
  const DWORD window = WindowThread(p);
  if (window != 0 && GetCurrentThreadId() != window) {
    // Bit 63 is the flag, bits 32 to 62 hold the button and the low 32 bits the code: button 5
    // with code 12 gives 0x800000050000000C. The mask keeps a negative button out of the flag bit.
    // There is one word, so a later request replaces an earlier one that was not yet applied.
    const uint64_t buttonBits = static_cast<uint64_t>(static_cast<uint32_t>(button) & 0x7FFFFFFFu);
    PendingPage(p).store(kPendingSet | (buttonBits << 32) | static_cast<uint32_t>(code));
    Panel_InvalidateMap();
    return code;
  }
  OprtShared* s = p->shared;
  const intptr_t before = Oprt_EventWord(s->currentPage, s->focusedButton);
  const intptr_t after = Oprt_EventWord(code, button);
  Panel_Event(OPRTEV_PAGE_CHANGING, before, after);
  int32_t slotPage = 0;
  // A slot code only swaps the page number; the leave and enter commands belong to the branch
  // below.
  if (SlotPage(code, &slotPage)) {
    s->currentPage = slotPage;
  } else if (code != s->currentPage) {
    const int32_t old = s->currentPage;
    if (old >= 1 && old < kOprtPages) RunPageCommand(old, kOnLeave, sizeof kOnLeave - 1);
    // The leave command may itself have changed the page. If it already went to this code, the
    // enter command has run and must not run twice.
    if (s->currentPage != code && code >= 1 && code < kOprtPages) {
      s->currentPage = code;
      RunPageCommand(code, kOnEnter, sizeof kOnEnter - 1);
    }
    // Stores the codes outside 1 to 127 that the block above passed over, and puts this code back
    // if the enter command moved to another page.
    s->currentPage = code;
  }
  const int32_t page = s->currentPage;
  if (page >= 1 && page < kOprtPages) {
    // The focus moves only to a live button whose left and top are both at least -100; otherwise
    // the index from the former page stays.
    const OprtButton* b = Panel_Button(page, button);
    if (b && Button_Live(b) && b->rect.left >= kFocusEdge && b->rect.top >= kFocusEdge)
      s->focusedButton = button;
  }
  Oprt_PageCentre();
  if (p->core) p->core->display->lookupWord = 0;
  Panel_Event(OPRTEV_PAGE_CHANGED, before, after);
  return code;
}

int32_t Oprt_CheckPage() {
  PanelState* p = Panel();
  if (!p) return -1;
  OprtShared* s = p->shared;
  // The three tests run in order, each on the page the one before left, so a replacement page that
  // has no command is itself replaced by page 1.
  if (s->currentPage == kRoutePage && p->core && p->core->route->legCount < 1)
    Oprt_GoToPage(s->noReloadRoutePage, 0);
  if (s->currentPage == kOprtCommonPage) Oprt_GoToPage(-1, s->focusedButton);
  // Oprt_FirstButton loads the page's images on the way and gives -1 for a page past the table, so
  // such a stored code ends on page 1 too.
  if (s->currentPage > 0 && Oprt_FirstButton(s->currentPage) < 0) Oprt_GoToPage(1, 0);
  return s->currentPage;
}

void Oprt_PageCentre() {
  PanelState* p = Panel();
  if (!p || !p->core || !Panel_MapWindow()) return;
  OprtShared* s = p->shared;
  NavViewState* view = p->core->view;
  const OprtPage* record = Panel_Page(Oprt_ShownPage());
  bool found = false;
  int32_t x = 0, y = 0;
  for (int32_t j = 0; record && j < kOprtButtons && !found; ++j) {
    const char* c = record->buttons[j].command;
    if (std::strncmp(c, kCentre, sizeof kCentre - 1) != 0) continue;
    // Both numbers are needed, else the search goes on: "PageMapCenter2DN_400_240" gives x 400 and
    // y 240.
    found = std::sscanf(c + sizeof kCentre - 1, "%d_%d", &x, &y) == 2;
  }
  if (found) {
    // The view is saved only when coming from a page without a point of its own. Going straight
    // from one such page to the next must not overwrite the saved view with the forced one.
    if (!s->pageCentreActive) {
      std::memcpy(s->pageNorthPoints, s->carPointTable, sizeof s->pageNorthPoints);
      std::memcpy(s->pageHeadingPoints, s->carPointTable + 4, sizeof s->pageHeadingPoints);
      s->saved3DFlag = view->perspectiveValue;
      s->savedHeadingUp = view->headingUp;
    }
    s->pageNorthPoints[0] = POINT{x, y};
    if (p->api->Nav_SetHeadingUp) p->api->Nav_SetHeadingUp(p->base->nav, 0);
    Oprt_Set3D(0);
    Panel_SetRedraw();
    s->pageCentreActive = 1;
    return;
  }
  if (!s->pageCentreActive) return;
  Panel_SetRedraw();
  if (s->savedHeadingUp != view->headingUp) {
    if (p->api->Nav_SetHeadingUp) p->api->Nav_SetHeadingUp(p->base->nav, s->savedHeadingUp);
    Oprt_Set3D(s->saved3DFlag);
  }
  s->pageCentreActive = 0;
}
