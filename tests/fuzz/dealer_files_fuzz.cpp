// The dealer directory's readers over arbitrary bytes: the input as a text
// file and as a position file. Every record the readers admit lies inside
// the file and reads within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/records/dealer_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  DealerText text;
  if (DealerText_Parse(bytes, &text)) {
    if (text.count < 0) std::abort();
    for (int32_t i = 0; i < text.count; ++i)
      if (DealerText_Record(text, i).size() > size) std::abort();
  }
  DealerPositions positions;
  if (DealerPositions_Parse(bytes, &positions)) {
    if (positions.count < 0 || kDealerPosHeader + 8ull * static_cast<uint64_t>(positions.count) > size) std::abort();
    float x, y;
    for (int32_t i = 0; i < positions.count; ++i) DealerPositions_At(positions, i, &x, &y);
  }
  return 0;
}
