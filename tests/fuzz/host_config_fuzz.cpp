// The host program's ".cfg" and ".txt" texts over arbitrary bytes: the
// input as the configuration's keys and as the GPS port file, read as the
// shell reads them at start into records of their own. Every folder and
// name stays terminated within its field, the test marker's name stays a
// plain name, and a port line is stored whole or not at all. Seeds are
// texts from our install writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base_api.h"
#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "shell/context/host_config.h"
#include "shell/context/nav_core.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/install_writer.h"

namespace {

std::vector<std::string> Seeds() {
  const std::vector<tools::CfgKey> keys = {
      {"ExecPath", {"\\Roavel\\"}},       {"RecentMapPath", {"\\Storage\\"}},
      {"TCE_Path", {"\\Storage\\TCE\\"}}, {"MapPath0", {"\\Storage\\map\\"}},
      {"StartScale", {"0.25"}},           {"CodePage", {"936", "86001"}},
      {"Region", {"86001"}},              {"UserCfgPath", {"\\User\\"}},
      {"CoorPW", {"3"}},                  {"fTest_DXY", {"0.5", "-0.25"}},
      {"TOPMOST", {"1"}},                 {"ROAVELRECT", {"0", "0", "800", "480"}},
      {"ShareGpsData", {"1"}},            {"TestPath", {"\\Test\\"}},
      {"TestDeadFileName", {"dead.txt"}}, {"TestDeadTime_FromStart", {"30"}},
      {"SendOprtBtn_Net", {"1"}},         {"SetMemoryDiv", {"0"}}};
  tools::PortLine port;
  tools::PortLine net{"QX_NET_01", "0.0.0.0", 5100, {"RunCompanion", "Companion", "companion.sh"}};
  return {tools::HostCfgText(keys), tools::PortFileText(port), tools::PortFileText(net),
          tools::HostCfgText({{"TestDeadFileName", {"..\\x"}}, {"ExecPath", {std::string(300, 'a')}}})};
}

template <size_t N>
void Terminated(const char (&field)[N]) {
  if (!std::memchr(field, 0, N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked(Seeds);
  const std::string text(reinterpret_cast<const char*>(data), size);
  MapCatalog catalog{};
  TrackState track{};
  SharedBlocks shared{};
  shared.catalog = &catalog;
  shared.track = &track;
  BaseApiRecord base{};
  base.shared = &shared;
  ShellSettings settings{};
  NavCoreState state{};
  NavCoreContext context{};
  context.base = &base;
  context.state = &state;
  context.settings = &settings;
  settings.owner = &context;
  NavCore_ApplyConfigText(&context, text);
  Terminated(catalog.installDir);
  Terminated(catalog.startMarkerDir);
  Terminated(catalog.mapDir);
  Terminated(track.folder);
  Terminated(state.testPath);
  Terminated(state.testDeadFileName);
  const std::string_view dead(state.testDeadFileName);
  if (dead == "." || dead == ".." || dead.find_first_of("\\/:") != std::string_view::npos) std::abort();

  ShellSettings port{};
  std::memset(port.sourceName, 'x', sizeof port.sourceName);
  const bool read = NavCore_ReadPortLine(&port, text);
  if (read) {
    Terminated(port.sourceName);
    Terminated(port.portName);
    for (const auto& field : port.portFields) Terminated(field);
  } else if (port.sourceName[0] != 'x') {
    std::abort();  // a refused line stores nothing
  }
  return 0;
}
