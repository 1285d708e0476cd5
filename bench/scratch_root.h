// A scratch folder made the device root for a benchmark's data, removed with
// what it holds when the object goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

class ScratchRoot {
 public:
  ScratchRoot() {
    char folder[] = "/tmp/roavel-bench-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    dir_ = folder;
    Platform_SetDeviceRoot(folder);
  }
  ~ScratchRoot() { std::filesystem::remove_all(dir_); }
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;
  // Host path of a file inside the folder.
  std::string Host(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};
