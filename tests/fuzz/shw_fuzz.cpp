// The style text and the style block over arbitrary bytes: the ".shw" list
// and route-line parsers, and every accessor of a block filled from the
// input. An input whose first byte is odd patches a valid list instead:
// each following 3 bytes are a 16-bit position and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/map_style.h"
#include "core/view/style_shw.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/style_writer.h"

namespace {

// A list of every key, a group separator and both line styles.
const std::string& Template() {
  static const std::string text = [] {
    tools::ShwLayer road;
    road.code = 201;
    road.arrowStyle = 3;
    road.arrowFill = 1;
    road.arrowOutline = 2;
    road.textBackOutline = 3;
    road.textBackFill = 4;
    road.textColour = 5;
    road.textBorder = 6;
    road.textWeight = 700;
    tools::ShwLayer area;
    area.code = 149;
    tools::ShwRouteLine line;
    line.arrowStyle = 1;
    line.fill = 7;
    line.fillPassed = 8;
    line.outline = 9;
    return tools::ShwWriter().Layer(area).Stop().Layer(road).RouteLine(line).TraceLine(line).text();
  }();
  return text;
}

std::string Input(const uint8_t* data, size_t size) {
  if (size == 0 || !(data[0] & 1)) return std::string(reinterpret_cast<const char*>(data), size);
  return fuzz::Patched(Template(), data, size);
}

void CheckList(const LayerStyleList& list) {
  if (list.count < 0 || list.count > kMaxLayerStyles) std::abort();
  for (int i = 0; i < list.count; ++i) {
    const int16_t code = list.entries[i].code;
    const bool known = code == kStyleGroupStop || (code >= 100 && code <= 149) ||
                       (code >= 200 && code <= 249) || (code >= 300 && code <= 349);
    if (!known || list.entries[i].textWeight < 0 || list.entries[i].textWeight > 1000) std::abort();
  }
}

void ReadBlock(const uint8_t* data, size_t size) {
  StyleBlock block{};
  std::memcpy(block.bytes, data, size < sizeof block.bytes ? size : sizeof block.bytes);
  volatile uint64_t sink = Style_Background(&block) + Style_ClearSwitch(&block);
  for (int layer = -1; layer <= kStyleLayers; ++layer) {
    sink = sink + Style_AreaFill(&block, layer).tile + Style_AreaMode(&block, layer) +
           Style_RoadLine(&block, layer).widthMetres + Style_RoadLabel(&block, layer) +
           Style_PointMode(&block, layer) + Style_PointIcon(&block, layer).size();
    const int32_t size16 = Style_PointTextSize(&block, layer);
    if (size16 < kStyleTextMin || size16 > kStyleTextMax) std::abort();
  }
  for (int32_t code = -1; code <= 400; ++code)
    if (Style_ClassLabel(&block, code).size() > 12) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = Input(data, size);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  LayerStyleList list{};
  Style_ParseShwText(buffer.data(), &list);
  CheckList(list);
  buffer.assign(text.begin(), text.end());
  buffer.push_back('\0');
  Style_ParseRouteLineText(buffer.data(), &list);
  CheckList(list);
  ReadBlock(data, size);
  return 0;
}
