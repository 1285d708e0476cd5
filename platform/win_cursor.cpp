/*
 * Hands out addresses in a fixed table as cursor handles and keeps the process's current cursor in
 * one atomic word that SetCursor swaps.
 */
#include "platform/win_cursor.h"

#include <atomic>

#include "platform/win_base.h"

namespace {

constexpr int kFirstStock = 32512;
constexpr int kStockCount = 4;

// One record per stock cursor; its address is the handle.
struct StockCursor {
  int id;
};
// Entries must stay in id order without gaps, since LoadCursorW indexes by id - kFirstStock: 32514
// gives entry 2.
StockCursor g_stock[kStockCount] = {{32512}, {32513}, {32514}, {32515}};
std::atomic<HCURSOR> g_current{nullptr};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name) {
  auto id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  if (instance || id < kFirstStock || id >= kFirstStock + kStockCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &g_stock[id - kFirstStock];
}

HCURSOR SetCursor(HCURSOR cursor) { return g_current.exchange(cursor); }

HCURSOR GetCursor(void) { return g_current.load(); }

int Platform_CursorId(HCURSOR cursor) {
  for (StockCursor& c : g_stock)
    if (cursor == &c) return c.id;
  return 0;
}
