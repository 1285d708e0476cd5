// The LZ77 decoder and container over arbitrary bytes: the input as a
// container, as a bare stream decoded into an output of a size its first two
// bytes give, and as data packed by the writer, which must come back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/lz77.h"
#include "tools/lib/lz77_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t unpackedSize = 0;
  std::free(kit::Lz77_Unwrap(data, static_cast<int64_t>(size), 1 << 20, &unpackedSize));

  if (size >= 2) {
    std::vector<uint8_t> out(static_cast<size_t>(data[0] | data[1] << 8));
    int32_t produced = 0;
    kit::Lz77_Decode(data + 2, static_cast<int32_t>(size - 2), out.data(),
                     static_cast<int32_t>(out.size()), &produced);
    if (produced < 0 || static_cast<size_t>(produced) > out.size()) std::abort();
  }

  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string packed = tools::Lz77_Wrap(input);
  const std::vector<uint8_t> container(packed.begin(), packed.end());
  uint8_t* back = kit::Lz77_Unwrap(container.data(), static_cast<int64_t>(container.size()),
                                   1 << 24, &unpackedSize);
  if (!back || static_cast<size_t>(unpackedSize) != size ||
      (size > 0 && std::memcmp(back, data, size) != 0))
    std::abort();
  std::free(back);
  return 0;
}
