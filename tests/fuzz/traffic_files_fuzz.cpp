// The traffic overlay's files over arbitrary bytes: the input as a link
// index (every link that reads as inside has its points within the values)
// and as a traffic state file (never more triplets than the limit, each
// naming a link the format can name). Seeds come from the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/tflow/traffic_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TrafficIndex index;
  if (TrafficIndex_Parse(bytes, &index)) {
    const int64_t values = static_cast<int64_t>(index.values.size());
    for (const TrafficLinkRecord& l : index.links) {
      if (!TrafficIndex_LinkInside(l, values)) continue;
      // Touch the first and last value the link names.
      volatile float sum = 0;
      if (l.pointCount > 0) sum = index.values[l.firstValue] + index.values[l.firstValue + 2 * l.pointCount - 1];
      (void)sum;
    }
  } else if (!index.links.empty() || !index.values.empty()) {
    std::abort();
  }
  std::vector<TrafficTriplet> triplets;
  const int64_t limit = size > 0 ? data[0] * 7 : 0;
  if (TrafficState_Decode(bytes, limit, &triplets)) {
    if (static_cast<int64_t>(triplets.size()) > limit) std::abort();
    for (const TrafficTriplet& t : triplets)
      if (t.link < 0 || t.link > 65535 || t.status < 0 || t.status > 63 || t.direction < 0 || t.direction > 3)
        std::abort();
  }
  return 0;
}
