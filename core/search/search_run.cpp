#include "core/search/search_run.h"

#include <atomic>

#include "core/map/map_engine.h"
#include "core/search_records.h"
#include "platform/platform.h"

namespace {

std::atomic<int32_t> g_run{0};
std::atomic<int32_t> g_examined{0};
std::atomic<uint32_t> g_pauseMs{kSearchYieldMs};
constexpr DWORD kCatalogPollMs = 30;

}  // namespace

void Search_SetRun(int32_t value) { g_run.store(value); }

int32_t Search_Run() { return g_run.load(); }

bool Search_Running() { return g_run.load() > 0; }

void Search_CountFeature() {
  // A count, not a tally: a read and a write, no locked add (two searches at
  // once may lose a feature of the count; a yield then comes a little later).
  const int32_t examined = g_examined.load(std::memory_order_relaxed) + 1;
  g_examined.store(examined, std::memory_order_relaxed);
  if (examined <= kSearchYieldEvery) return;
  g_examined.store(0, std::memory_order_relaxed);
  if (const uint32_t pause = g_pauseMs.load(std::memory_order_relaxed)) Sleep(pause);
}

uint32_t Search_SetYieldPause(uint32_t ms) { return g_pauseMs.exchange(ms); }

bool Category_Accepts(const uint8_t* filter, const uint8_t* attributes) {
  if (!filter || !attributes) return true;
  for (int i = 0; i < kCategoryBytes; ++i)
    if (filter[i] != kCategoryAny && filter[i] != attributes[i]) return false;
  return true;
}

void Search_WaitForCatalog(const MapEngine* engine) {
  const MapCatalog* catalog = engine ? engine->catalog : nullptr;
  while (catalog && !std::atomic_ref<int32_t>(const_cast<int32_t&>(catalog->ready)).load())
    Sleep(kCatalogPollMs);
}
