// The network link's panel commands ("$GPOPRT_...") over arbitrary bytes:
// the input as the text of one sentence up to its '*', handled as the
// receive step hands it over, with stand-ins of the panel, the core's slots
// and the link library that check what they are asked. A button runs only
// inside the link's mark (so the panel starts nothing for it) and never one
// that names or holds a launch command; a destination set is on the globe; a
// reply fits the sentence form. Seeds are sentences as the link's partner
// writes them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base_api.h"
#include "core/map/map_engine.h"
#include "outside/inet/inet_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/gps/net_link.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr char kLaunch[] = "ExecFile";
constexpr int32_t kLaunchPage = 3, kLaunchButton = 5;

NavCoreContext* g_context = nullptr;
OprtPageArea* g_pages = nullptr;

bool Holds(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

int32_t RunButton(int32_t page, int32_t button, const char* text) {
  if (!text || !std::memchr(text, 0, kOprtCommandSize)) std::abort();
  if (!NavCore_FromLink(g_context)) std::abort();  // outside the link's mark
  if (Holds(text, kLaunch)) std::abort();
  if (page == kLaunchPage && button == kLaunchButton) std::abort();
  return 1;
}

int32_t GoToPage(int32_t, int32_t) { return 1; }

int32_t Send(const char* text, int32_t length) {
  if (!text || length < 0 || length > 256) std::abort();
  return length;
}

int32_t SetDestination(MapView*, float lon, float lat) {
  if (!(std::fabs(lon) <= 180) || !(std::fabs(lat) <= 90)) std::abort();
  return 1;
}

int32_t LonLatToMap(MapHandle, float* x, float* y, float lon, float lat) {
  *x = lon;
  *y = lat;
  return 1;
}

std::vector<std::string> Seeds() {
  return {"$GPOPRT_NAVI_STAT_A,",
          "$GPOPRT_EXECBTN,1,2,Zoom In,",
          "$GPOPRT_EXECBTN,3,5,Companion,",
          "$GPOPRT_EXECBTN,-1,-1,ExecFile companion.sh,",
          "$GPOPRT_GET_NAVI_RECT,",
          "$GPOPRT_SET_PAGE,12,3,",
          "$GPOPRT_PLAY_TTS,hello,",
          "$GPOPRT_SetMapCen,x,116.39,39.91,0.05,",
          "$GPOPRT_SET_DST,x,121.47,31.23,The Bund,",
          "$GPOPRT_SET_DST,x,1e30,-inf,far,"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked(Seeds);
  static auto* records = [] {
    struct Records {
      RouteRecord route{};
      DisplayBlock display{};
      NavViewState view{};
      NavSettings settings{};
      GpsRecord gps{};
      MapCatalog catalog{};
      SharedBlocks shared{};
      BaseApiTable api{};
      BaseApiRecord base{};
      OprtShared panelShared{};
      OprtOps ops{};
      OprtHandle panel{};
      InetLinkTable link{};
      ShellSettings shellSettings{};
      NavCoreState state{};
      NavCoreContext context{};
    };
    auto* r = new Records;
    r->shared.route = &r->route;
    r->shared.display = &r->display;
    r->shared.view = &r->view;
    r->shared.settings = &r->settings;
    r->shared.gps = &r->gps;
    r->shared.catalog = &r->catalog;
    r->api.Api_SetDestination = SetDestination;
    r->api.Map_LonLatToMap = LonLatToMap;
    r->base.shared = &r->shared;
    r->base.api = &r->api;
    g_pages = new OprtPageArea{};
    std::strcpy(g_pages->pages[kLaunchPage].buttons[kLaunchButton].command, "ExecFile,companion.sh,");
    r->panelShared.pageTable = g_pages;
    r->ops.Oprt_RunButton = RunButton;
    r->ops.Oprt_GoToPage = GoToPage;
    r->panel.shared = &r->panelShared;
    r->panel.ops = &r->ops;
    r->link.send = Send;
    r->state.linkTable = &r->link;
    r->context.base = &r->base;
    r->context.panel = &r->panel;
    r->context.state = &r->state;
    r->context.settings = &r->shellSettings;
    r->shellSettings.owner = &r->context;
    g_context = &r->context;
    return r;
  }();
  (void)records;
  // The sentence in a block of its own size with its '*' after it.
  std::vector<char> buffer(data, data + size);
  buffer.push_back('*');
  GpsLink_LinkCommand(g_context, buffer.data(), 0, static_cast<int32_t>(size));
  if (NavCore_FromLink(g_context)) std::abort();  // the mark is taken off
  return 0;
}
