/*
 * Allocates a set of zero-filled blocks and a memory DC as one unit, undoing a partial success
 * with the same function that frees a full one.
 */
#include "common/window_records.h"

#include <cstdlib>

#include "platform/platform.h"

bool WindowRecords_Make(WindowRecords* r, size_t handle, size_t window, size_t table, size_t state) {
  *r = WindowRecords{std::calloc(1, handle), std::calloc(1, window), std::calloc(1, table),
                     std::calloc(1, state), CreateCompatibleDC(nullptr)};
  if (r->handle && r->window && r->table && r->state && r->imageDc) return true;
  // free accepts null, so blocks that failed to allocate need no test.
  WindowRecords_Free(*r);
  *r = WindowRecords{};
  return false;
}

void WindowRecords_Free(const WindowRecords& r) {
  if (r.imageDc) DeleteDC(r.imageDc);
  std::free(r.state);
  std::free(r.table);
  std::free(r.window);
  std::free(r.handle);
}
