#include "core/view/render_passes.h"

#include <atomic>
#include <cstring>
#include <deque>

#include "kit/busy.h"

namespace {

// Installed tables are kept for the life of the process, so a frame may go
// on with the table it started with while another is installed.
int32_t g_passesBusy = 0;
const RenderPasses kNoPasses{};
std::atomic<const RenderPasses*> g_passes{&kNoPasses};
std::deque<RenderPasses>& InstalledPasses() {
  static std::deque<RenderPasses> tables;
  return tables;
}

}  // namespace

const RenderPasses* RenderPasses_Get() { return g_passes.load(); }

void RenderPasses_Install(const RenderPasses* passes) {
  if (!passes) {
    g_passes.store(&kNoPasses);
    return;
  }
  kit::BusyGuard guard(&g_passesBusy, 0);
  if (std::memcmp(g_passes.load(), passes, sizeof *passes) == 0) return;
  for (const RenderPasses& kept : InstalledPasses())
    if (std::memcmp(&kept, passes, sizeof kept) == 0) {
      g_passes.store(&kept);
      return;
    }
  InstalledPasses().push_back(*passes);
  g_passes.store(&InstalledPasses().back());
}
