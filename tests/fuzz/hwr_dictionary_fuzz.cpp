// Handwriting dictionaries over arbitrary bytes: the input patches a
// dictionary of the right size (offsets and values), or is the dictionary
// itself when short; what passes the check is read with strokes from the
// input's end. The recognizer never reads outside the dictionary or its
// work area and writes at most the wanted characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/ime/hwr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dic;
  if (size < 64) {
    dic.assign(reinterpret_cast<const char*>(data), size);
  } else {
    dic.assign(hwr::kDicMinSize + data[0] % 3, '\0');
    for (size_t i = 1; i + 4 <= size / 2; i += 4) {
      const uint32_t at = (uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2]) * 7 % dic.size();
      dic[at] = static_cast<char>(data[i + 3]);
    }
  }
  const bool usable = hwr::Hwr_CheckDictionary(reinterpret_cast<const uint8_t*>(dic.data()), dic.size());
  std::vector<int16_t> points;
  for (size_t i = size / 2; i + 1 < size; i += 2)
    points.push_back(static_cast<int16_t>((data[i] << 8) | data[i + 1]));
  std::vector<uint8_t> work(hwr::kWorkAreaSize);
  const int wanted = size ? data[size - 1] % 12 : 10;
  std::vector<uint16_t> out(static_cast<size_t>(wanted) + 1, 0xFFFF);
  hwr::Request r{wanted, size > 2 ? static_cast<int32_t>(data[1] | data[2] << 8) : 3, work.data(),
                 reinterpret_cast<const uint8_t*>(dic.data()), dic.size()};
  const int n = hwr::Hwr_Recognize(points.data(), static_cast<int>(points.size()), &r, out.data());
  if (n < 0 || n > wanted || (!usable && n != 0)) std::abort();
  return 0;
}
