// Tour files (".TUR") over arbitrary bytes: the way points the shell takes
// from the text, at most the room given, each finite and within the
// longitude and latitude ranges; the text is never read past its size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/places/trips.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked([] {
    return std::vector<std::string>{"MidP,1.5213,42.5078,\r\nMidP,1.5340,42.5100,\r\nMidP,-181,91,\r\n",
                                    "MidP,1e30,nan,\nMidP,121.47,31.23,\n"};
  });
  // The text in a block of its own size, so a read past it is caught.
  std::vector<char> text(data, data + size);
  for (int32_t room : {0, 1, 3, kTourMaxPoints}) {
    std::vector<float> lonLat(2 * static_cast<size_t>(room) + 2, -12345.0f);
    const int32_t n = Tour_ParsePoints(text.data(), static_cast<int32_t>(size), lonLat.data(), room);
    if (n < 0 || n > room) std::abort();
    for (int32_t i = 0; i < n; ++i) {
      const float lon = lonLat[2 * i], lat = lonLat[2 * i + 1];
      if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180 || std::fabs(lat) > 90) std::abort();
    }
    if (lonLat[2 * room] != -12345.0f) std::abort();
  }
  return 0;
}
