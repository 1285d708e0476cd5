// A stand-in for a frame of the core in progress: a thread that holds the
// engine's busy word as a render does, for a stretch of virtual time, and
// looks at what the frame draws with every 10 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/base_api.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace shelltest {

class FrameInProgress {
 public:
  // `look` runs on the frame's thread at its start and every 10 ms while it
  // holds the word; it answers false when what it saw was wrong.
  FrameInProgress(MapEngine* engine, DWORD ms, std::function<bool()> look)
      : engine_(engine), ms_(ms), look_(std::move(look)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    while (!held_.load()) Sleep(1);
  }
  ~FrameInProgress() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  FrameInProgress(const FrameInProgress&) = delete;
  FrameInProgress& operator=(const FrameInProgress&) = delete;
  // Whether every look while the frame drew was right.
  bool allRight() const { return allRight_.load(); }

 private:
  static DWORD Run(void* self) {
    auto* f = static_cast<FrameInProgress*>(self);
    kit::BusyState_Enter(&f->engine_->busy, 1, 1);
    if (!f->look_()) f->allRight_ = false;
    f->held_ = true;
    for (DWORD t = 0; t < f->ms_; t += 10) {
      Sleep(10);
      if (!f->look_()) f->allRight_ = false;
    }
    kit::BusyState_Leave(&f->engine_->busy, 1);
    return 0;
  }
  MapEngine* engine_;
  DWORD ms_;
  std::function<bool()> look_;
  std::atomic<bool> held_{false};
  std::atomic<bool> allRight_{true};
  HANDLE thread_ = nullptr;
};

}  // namespace shelltest
