// A navigator for the navigation tests: the core's engine and navigation
// context under a fresh device root (the start-marker and track folders are
// its root), NavEvents recorded, and a table of services that records what
// the navigator asks of the modules around it.
#pragma once

#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/nav_engine.h"
#include "core/nav/nav_services.h"
#include "core/nav_records.h"
#include "tests/support/test_support.h"

namespace navtest {

// What the recording services saw, from any thread.
struct Calls {
  std::mutex lock;
  std::vector<std::string> log;  // "zoom 4", "operate 10", "switch 3", ...
  int32_t regionAtPoint = -1;    // what regionFindByPoint answers
  int32_t costsReady = 1;        // what costDataPrepare answers
  // Simulation: what simStep does to the simulation word (0 ends the drive).
  int32_t simWordAfterStep = 1;
  // The wait a step asks of the worker (simPaceMs), in milliseconds.
  std::atomic<uint32_t> simPaceMs{0};

  void Add(const std::string& what);
  std::vector<std::string> Log();
  int Count(const std::string& what);
  void Clear();
};

// The recording services, every entry set.
Calls& RecordingCalls();
NavServices RecordingServices();
void InstallRecordingServices();

// Three catalogue entries, "00000001", "Region A" and "Region B", as the
// region catalogue's load would write them.
void NameCatalogue(MapCatalog* catalog);

// NavEvents as the shell's function receives them.
struct Event {
  int32_t code;
  intptr_t a;
  intptr_t b;
};

class Navigator {
 public:
  Navigator();
  ~Navigator();
  Navigator(const Navigator&) = delete;
  Navigator& operator=(const Navigator&) = delete;

  NavContext* nav() const { return nav_; }
  MapEngine* engine() const { return nav_->engine; }
  std::vector<Event> Events();
  void ClearEvents();
  std::string Host(const std::string& name) const { return root_.Host(name); }
  const test::DeviceRoot& root() const { return root_; }

 private:
  static intptr_t OnEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b);
  test::DeviceRoot root_;
  NavContext* nav_ = nullptr;
  std::mutex lock_;
  std::vector<Event> events_;
};

}  // namespace navtest
