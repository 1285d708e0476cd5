// Kernel objects behind HANDLE values (files, threads, ...): a registry that
// validates handles so that a stale or foreign handle fails instead of crashing.
#pragma once

#include <memory>

#include "platform/win_types.h"

namespace platform {

enum class ObjectKind { File, Thread, Mapping, WaveOut, Comm, Process };

struct KernelObject {
  explicit KernelObject(ObjectKind k) : kind(k) {}
  virtual ~KernelObject() = default;
  // Blocks until the object is signalled or the time runs out; true when signalled.
  virtual bool Wait(DWORD milliseconds);
  const ObjectKind kind;
};

// Enters an object and returns its handle.
HANDLE RegisterObject(std::shared_ptr<KernelObject> obj);
// The object of a handle when it is open and of that kind, else null.
std::shared_ptr<KernelObject> LookupObject(HANDLE h, ObjectKind kind);
std::shared_ptr<KernelObject> LookupAnyObject(HANDLE h);
// Removes the handle; the object lives on while others hold it.
bool UnregisterObject(HANDLE h);

template <class T>
std::shared_ptr<T> Lookup(HANDLE h, ObjectKind kind) {
  return std::static_pointer_cast<T>(LookupObject(h, kind));
}

}  // namespace platform
