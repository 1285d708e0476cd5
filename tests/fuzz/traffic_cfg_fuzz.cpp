// The traffic overlay's settings over arbitrary bytes: the text read as the
// plug-in reads "Tflow.cfg" (its first 2,047 bytes, the first line a
// header), then the feed addresses of every city built from the servers it
// set and the line widths drawn from it. The server fields stay terminated
// within their size and an address never passes the room it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/tflow/tflow.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked([] {
    return std::vector<std::string>{
        "[Tflow]\r\nrgbTMC_0,255,192,192,\r\nwLineTMC,3,\r\nLineTrans,64,\r\nBK_Trans,128,\r\n"
        "BK_RGB,192,192,192,\r\nShowTMC,1,\r\nTrafficServer,http://127.0.0.1:8086,\r\n"
        "TrafficCityServer,http://{city}.localhost:8086,\r\n",
        "[Tflow]\nTrafficCityServer,{city}{city}{city},\nrgbTMC_5,1,2,\n"};
  });
  auto* state = new TflowState();
  TrafficDownload_Init(&state->download);
  const std::string text(reinterpret_cast<const char*>(data), size < kTflowConfigBytes ? size : kTflowConfigBytes);
  TrafficCfg_Parse(state, text);
  if (!std::memchr(state->download.server, 0, sizeof state->download.server) ||
      !std::memchr(state->download.cityServer, 0, sizeof state->download.cityServer))
    std::abort();
  for (const char* city : {"310000", "110000", "210100", "510100", "320100", "999999"}) {
    for (int32_t room : {1, 16, kDownloadTextSize}) {
      char address[kDownloadTextSize + 1];
      address[room] = '\x7F';
      if (TrafficDownload_Address(&state->download, city, address, room) && std::strlen(address) >= static_cast<size_t>(room))
        std::abort();
      if (address[room] != '\x7F') std::abort();
    }
  }
  for (double scale : {0.0, 0.5, 30.0, 1e300}) {
    const int32_t width = Traffic_LineWidth(state->lineWidth.load(), scale);
    if (width < kTflowLineMin || width > kTflowLineMax) std::abort();
  }
  delete state;
  return 0;
}
