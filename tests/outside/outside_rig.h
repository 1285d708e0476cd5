// What the outside libraries' tests share: a library loaded by file name from
// the install folder, as the shell loads it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace test {

class Library {
 public:
  explicit Library(const WCHAR* name) : module_(LoadLibraryW(name)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ok() const { return module_ != nullptr; }
  template <class F>
  F Get(const char* name) const {
    return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

}  // namespace test
