/*
 * Maps HANDLE values to shared kernel objects and builds CloseHandle and WaitForSingleObject on
 * that table. Lookups return a shared owner, so an object in use outlives the closing of its
 * handle. The lock covers the table alone.
 */
#include "platform/internal/kernel_object.h"

#include <mutex>
#include <unordered_map>

#include "platform/win_base.h"

namespace platform {
namespace {

std::mutex g_lock;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> g_objects;
uintptr_t g_next = 0x1000;  // handle values are small tokens, never -1 or 0

}  // namespace

// A kind that does not override this counts as signalled at once.
bool KernelObject::Wait(DWORD) { return true; }

HANDLE RegisterObject(std::shared_ptr<KernelObject> obj) {
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t id = g_next;
  // Values are not reused, so a closed handle stays unknown.
  g_next += 4;
  g_objects.emplace(id, std::move(obj));
  return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> LookupAnyObject(HANDLE h) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_objects.find(reinterpret_cast<uintptr_t>(h));
  return it == g_objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> LookupObject(HANDLE h, ObjectKind kind) {
  auto obj = LookupAnyObject(h);
  return obj && obj->kind == kind ? obj : nullptr;
}

bool UnregisterObject(HANDLE h) {
  std::shared_ptr<KernelObject> dying;  // released outside the lock
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_objects.end()) return false;
  dying = std::move(it->second);
  g_objects.erase(it);
  return true;
}

}  // namespace platform

PLATFORM_API BOOL CloseHandle(HANDLE h) {
  if (!platform::UnregisterObject(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Waits without the table's lock, so other threads can open and close handles meanwhile; obj keeps
// the object alive throughout.
PLATFORM_API DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  auto obj = platform::LookupAnyObject(h);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return obj->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
