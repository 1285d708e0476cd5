/*
 * Owns the plug-in's single state object and carries each maneuver from the navigation event to
 * the page on the panel. The bus call stores the host's services, and Init copies them into a new
 * state, binds the engine and then publishes the pointer through which the handlers reach it. A
 * step event works out the junctions under the records lock and puts the show/hide word at 0 or 1.
 * Paints and drawings then move that word by turns, so the old page is asked to hide before its
 * picture is dropped.
 */
#include "plugins/junc/junc.h"

#include <cstring>
#include <new>
#include <thread>

#include "platform/platform.h"
#include "plugins/junc/junc_records.h"

namespace {

BusPluginHost g_host{};
// Stored with release once the state is filled and loaded with acquire, so a handler that sees the
// pointer also sees the filled fields.
std::atomic<JuncState*> g_state{nullptr};

// In the order of JuncColour, with red in the low byte: entry 4, 0x0000FF, makes the route arms
// red.
constexpr COLORREF kDefaultColours[kJuncColours] = {0x00FF00, 0x808080, 0x00FFFF,
                                                    0xFFFFFF, 0x0000FF, 0xFFFFFF};
constexpr int32_t kNoPage = 32;  // the map page, while no page is shown

OprtShared* Panel(const JuncState* s) {
  return reinterpret_cast<OprtShared*>(BusPlugin_Query(&s->host, SVC_PANEL_RECORD));
}

// The junction-view switch of the panel's settings (read from any thread).
bool SwitchOn(const JuncState* s) {
  OprtShared* panel = Panel(s);
  return panel && std::atomic_ref<int32_t>(panel->showZoomZw).load(std::memory_order_relaxed) > 0;
}

// Moves the state from `from` to `to` unless something else moved it.
bool Move(JuncState* s, int32_t from, int32_t to) {
  // `from` is a local copy, so the value a failed exchange writes back is lost to the caller.
  return s->state.compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

void BindEngine(JuncState* s) {
  s->base = reinterpret_cast<const BaseApiRecord*>(BusPlugin_Query(&s->host, SVC_BASE_RECORD));
  // Stays false unless the base record, its table and all engine functions are there; a step event
  // then only resets the records and leaves the state at 0.
  s->engineBound = s->base && s->base->api && JuncEngine_Bind(&s->engine, s->base->api->BaseApi_Control);
}

// The leg, view and map of the followed route.
JuncRoute RouteOf(const JuncState* s) {
  // Parts that are absent stay null; Junction_Compute turns down a null leg, so without a route no
  // junction is worked out.
  JuncRoute r{};
  if (!s->base || !s->base->shared) return r;
  const SharedBlocks* shared = s->base->shared;
  if (shared->route) r.leg = shared->route->currentResult;
  if (shared->view) r.view = shared->view->mainView;
  if (shared->catalog) r.map = shared->catalog->currentMap;
  return r;
}

}  // namespace

JuncState* Junc_State() { return g_state.load(std::memory_order_acquire); }

int32_t Junc_CallBusFunc(int32_t code, ServiceQueryFn service) {
  BusPlugin_CallBusFunc(&g_host, code, service);
  // Services may come after Init, so a live state takes the new host copy and binds again; before
  // Init, g_host keeps them for it.
  if (JuncState* s = Junc_State()) {
    s->host = g_host;
    BindEngine(s);
  }
  return 0;
}

int32_t Junc_Init() {
  // Frees the state of an earlier Init, which the store below would otherwise leak.
  Junc_Close();
  auto* s = new (std::nothrow) JuncState{};
  if (!s) return 0;
  s->host = g_host;
  BindEngine(s);
  JunctionRecord_Reset(&s->current, -1);
  JunctionRecord_Reset(&s->next, -1);
  // -1 matches neither show (1) nor hide (0), so the first request gets past the repeat check in
  // Junction_PressShowHide.
  s->lastShow = -1;
  s->lastPage = -1;
  std::memcpy(s->colours, kDefaultColours, sizeof s->colours);
  g_state.store(s, std::memory_order_release);
  return 1;
}

int32_t Junc_Close() {
  // Taking the pointer out first means a second Close finds null and each state is deleted once.
  // The GDI handles are raw members, so they must be deleted by hand before it.
  JuncState* s = g_state.exchange(nullptr, std::memory_order_acq_rel);
  if (!s) return 1;
  if (s->picture) DeleteObject(s->picture);
  if (s->font) DeleteObject(s->font);
  delete s;
  return 1;
}

int32_t Junc_OnNaviEventAfter(int32_t type, intptr_t, intptr_t index) {
  JuncState* s = Junc_State();
  if (!s || type != kJuncStepChanged || !SwitchOn(s)) return 0;
  const ManeuverEntry* maneuvers = s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
  const int32_t step = static_cast<int32_t>(index);
  bool done = false;
  {
    JuncRecordsLock lock(s);
    // A plain store, because a new maneuver overrides whatever state was reached: even 41 falls
    // back to 0, and a drawing's exchange from the older value then fails.
    s->state.store(kJuncNew, std::memory_order_release);
    JunctionRecord_Reset(&s->current, step);
    JunctionRecord_Reset(&s->next, maneuvers ? maneuvers[1].routeStep : -1);
    if (s->engineBound) {
      const JuncRoute route = RouteOf(s);
      done = Junction_Compute(s->engine, route, step, kJunctionProbe, &s->current);
      // The junction after this one is worked out only when its maneuver is a turn; its result is
      // not checked, since the state depends on the current junction alone.
      if (maneuvers && maneuvers[1].turnClass != kTurnStraight && s->next.step > 0)
        Junction_Compute(s->engine, route, s->next.step, kJunctionProbe, &s->next);
    }
  }
  if (done) {
    s->computed.fetch_add(1, std::memory_order_relaxed);
    Move(s, kJuncNew, kJuncComputed);
  }
  return 0;
}

void Junction_PressShowHide(JuncState* s, int32_t show) {
  OprtShared* panel = Panel(s);
  if (!panel) return;
  const int32_t page = panel->currentPage < 0 ? kNoPage : panel->currentPage;
  if (show == s->lastShow && page == s->lastPage) return;
  // Noted before the lookup, so later calls with the same pair return early even when no button
  // matched.
  s->lastShow = show;
  s->lastPage = page;
  // The service is handed the address of this copy; `page` itself stays fixed for the press below.
  int32_t number = page;
  auto* record = reinterpret_cast<const OprtPage*>(BusPlugin_Query(&s->host, SVC_PAGE_RECORD,
                                                                   reinterpret_cast<intptr_t>(&number)));
  auto run = reinterpret_cast<int32_t (*)(int32_t, int32_t, const char*)>(
      BusPlugin_Kept(&s->host, SVC_PANEL_RUN_BUTTON));
  if (!record || !run) return;
  const char* wanted = show ? kJuncShowCommand : kJuncHideCommand;
  const size_t length = std::strlen(wanted);
  for (int32_t i = 0; i < kOprtButtons; ++i) {
    const char* command = record->buttons[i].command;
    // The length is bounded by the field, as a command may fill it without a terminator. Only the
    // prefix counts, so text after it still matches.
    if (strnlen(command, kOprtCommandSize) >= length && std::strncmp(command, wanted, length) == 0) {
      (show ? s->shows : s->hides).fetch_add(1, std::memory_order_relaxed);
      run(page, i, nullptr);
      return;
    }
  }
}

int32_t Junc_OnPaintBefore() {
  JuncState* s = Junc_State();
  if (!s || !SwitchOn(s)) return 0;
  if (s->state.load(std::memory_order_acquire) == kJuncShowing) {
    Junction_PressShowHide(s, 1);
    return 0;
  }
  Junction_PressShowHide(s, 0);
  // Takes 10 to 20 or 11 to 21; in other states both exchanges fail and the word stays.
  if (!Move(s, kJuncNewSeen, kJuncNewHidden)) Move(s, kJuncComputedSeen, kJuncComputedHidden);
  return 0;
}

void Junc_AdvanceOnDraw(JuncState* s) {
  // Returning here leaves room for a paint, which asks for the hide, before a later drawing drops
  // the picture.
  if (Move(s, kJuncNew, kJuncNewSeen) || Move(s, kJuncComputed, kJuncComputedSeen)) return;
  const int32_t now = s->state.load(std::memory_order_acquire);
  if (now != kJuncNewHidden && now != kJuncComputedHidden) return;
  if (s->picture) {
    DeleteObject(s->picture);
    s->picture = nullptr;
    s->pictureSection = DIBSECTION{};
    s->pictureHeader.clear();
  }
  s->centreOn = s->nextOn = false;
  // Exchanged from the value read above, so a maneuver that came in meanwhile keeps its 0.
  Move(s, now, now == kJuncNewHidden ? kJuncNewIdle : kJuncWaiting);
}

int32_t Junc_OnDrawButtonHdc(HDC dc, int32_t phase, OprtButton* button, char* name) {
  JuncState* s = Junc_State();
  if (!s) return 0;
  // Done before the tests below, so a drawing of any button in any phase moves the state on.
  Junc_AdvanceOnDraw(s);
  if (phase != 1 || !button || !name || !SwitchOn(s)) return 0;
  const char* suffix = BusPlugin_NameSuffix(name, kJuncPrefix);
  if (!suffix || std::strncmp(suffix, "ZW", 2) != 0) return 0;
  return JunctionButton_Draw(s, dc, button, name);
}
