/*
 * Test doubles for the navigation tests. The service table's functions write each request they log
 * as a line of text into one process-wide record, and several take their answers from that record,
 * so a test steers them by setting its fields. Navigator builds a real engine on top and collects
 * the events its route raises in a list of its own. Both stores sit behind a mutex, because the
 * worker thread may write while the test reads. Install the recording table before constructing a
 * Navigator, which keeps a table it finds in place.
 */
#include "tests/core/nav/nav_test_support.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace navtest {

void Calls::Add(const std::string& what) {
  std::lock_guard<std::mutex> g(lock);
  log.push_back(what);
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep adding.
std::vector<std::string> Calls::Log() {
  std::lock_guard<std::mutex> g(lock);
  return log;
}

// Matches whole lines only: "zoom 4" does not count an entry "zoom 4 3 0 0 1 0".
int Calls::Count(const std::string& what) {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int>(std::count(log.begin(), log.end(), what));
}

// Resets the scripted answers as well as the log, so a test sets its answers after this call.
void Calls::Clear() {
  std::lock_guard<std::mutex> g(lock);
  log.clear();
  regionAtPoint = -1;
  costsReady = 1;
  simWordAfterStep = 1;
  simPaceMs = 0;
}

Calls& RecordingCalls() {
  static Calls calls;
  return calls;
}

namespace {

Calls& C() { return RecordingCalls(); }

// Its address is what matters: viewOperate compares the hook it is given with this one.
intptr_t Overlay(MapView*, HDC, double) { return 1; }

}  // namespace

NavServices RecordingServices() {
  NavServices s{};
  s.regionCatalogLoad = [](NavContext*, int32_t kind) {
    C().Add("catalogue " + std::to_string(kind));
    return 1;
  };
  s.regionSwitch = [](NavContext* nav) {
    C().Add("switch " + std::to_string(nav->engine->catalog->currentIndex));
    return 1;
  };
  s.regionFindByPoint = [](NavContext*, float, float) {
    C().Add("find");
    return C().regionAtPoint;
  };
  s.regionReload = [](NavContext* nav) {
    C().Add("reload " + std::to_string(nav->engine->catalog->currentIndex));
  };
  s.costDataPrepare = [](NavContext*, int32_t type) {
    C().Add("costs " + std::to_string(type));
    return C().costsReady;
  };
  s.neighbourTablePrepare = [](NavContext*) {
    C().Add("neighbours");
    return 1;
  };
  // Command 6 with 1, 6 and -6 logs "operate 6 1 6 -6"; a different overlay adds a suffix, so an
  // exact count misses it.
  s.viewOperate = [](MapView*, int32_t command, int32_t a, int32_t b, int32_t c, FrameHookFn,
                     PaintHookFn, void*, ViewPaintHookFn overlay) {
    C().Add("operate " + std::to_string(command) + " " + std::to_string(a) + " " +
            std::to_string(b) + " " + std::to_string(c) + (overlay == Overlay ? "" : " no overlay"));
    return 7;
  };
  s.viewZoom = [](MapView*, int32_t mode, int32_t a, int32_t b, int32_t c, FrameHookFn, PaintHookFn,
                  void*, int32_t frames, float factor, ViewPaintHookFn) {
    // The factor is cut to a whole number, so 1.5 is logged as 1.
    C().Add("zoom " + std::to_string(mode) + " " + std::to_string(a) + " " + std::to_string(b) +
            " " + std::to_string(c) + " " + std::to_string(frames) + " " +
            std::to_string(static_cast<int>(factor)));
    return 1;
  };
  s.overlay = Overlay;
  s.simSetPosition = [](NavContext*, float, float, int32_t moveCar) {
    C().Add("place " + std::to_string(moveCar));
    return 1;
  };
  s.simResume = [](NavContext*) {
    C().Add("resume");
    return 1;
  };
  s.simStep = [](NavContext* nav) {
    C().Add("step");
    // The word is a plain int32_t that the test thread also accesses while the worker runs, hence
    // the atomic access.
    std::atomic_ref<int32_t>(nav->settings->simulation).store(C().simWordAfterStep);
  };
  s.simPaceMs = [](NavContext*) -> DWORD { return C().simPaceMs.load(); };
  s.followReset = [](NavContext*) { C().Add("follow reset"); };
  s.routeDraw = [](const CallbackPair*, HDC, double) {
    C().Add("route");
    return 1;
  };
  s.volumeGet = [](NavContext*, int32_t* left, int32_t* right) {
    *left = 60;
    *right = 70;
    return 1;
  };
  s.volumeSet = [](NavContext*, const int32_t* left, const int32_t* right) {
    C().Add("volume " + std::to_string(*left) + " " + std::to_string(*right));
    return 1;
  };
  s.matchClear = [](RoadMatch*) { C().Add("match clear"); };
  return s;
}

void InstallRecordingServices() {
  RecordingCalls().Clear();
  const NavServices s = RecordingServices();
  NavServices_Install(&s);
}

void NameCatalogue(MapCatalog* catalog) {
  const char* names[] = {"00000001", "Region A", "Region B"};
  for (int i = 0; i < 3; ++i) std::strcpy(catalog->entries[i].name, names[i]);
  catalog->firstKindCount = 3;
}

Navigator::Navigator() {
  // Creating the engine installs the drive's services; a test that has
  // installed its own keeps them.
  const NavServices before = *NavServices_Get();
  // An all-zero table stands for "none installed" in the byte comparison below.
  const NavServices none{};
  nav_ = NavEngine_Create();
  if (std::memcmp(&before, &none, sizeof before) != 0) NavServices_Install(&before);
  MapCatalog* catalog = nav_->engine->catalog;
  std::strcpy(catalog->startMarkerDir, "\\");
  std::strcpy(nav_->track->folder, "\\");
  nav_->route->eventFn = OnEvent;
  // OnEvent gets this object back through the pair, so its address must stay valid until the
  // engine is destroyed.
  nav_->route->eventPair = {5003, this};
}

Navigator::~Navigator() {
  // The lock and event list outlive this body, so events raised during destruction can still be
  // recorded.
  NavEngine_Destroy(nav_);
  NavServices_Install(nullptr);
}

intptr_t Navigator::OnEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  auto* self = static_cast<Navigator*>(pair->context);
  std::lock_guard<std::mutex> g(self->lock_);
  self->events_.push_back({code, a, b});
  return 0;
}

std::vector<Event> Navigator::Events() {
  std::lock_guard<std::mutex> g(lock_);
  return events_;
}

void Navigator::ClearEvents() {
  std::lock_guard<std::mutex> g(lock_);
  events_.clear();
}

}  // namespace navtest
