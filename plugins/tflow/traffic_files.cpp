/*
 * Turns the bytes of a city's index and state files into checked vectors, and keeps a converted
 * copy of the index. TrafficIndex_Load builds each path, reads the file whole and hands the bytes
 * to TrafficIndex_Parse; if the ".bi1" fails it takes the ".bin", converts its values in memory
 * and writes them back over the same bytes to make the new ".bi1". Parsing checks the tables but
 * not each link's point range, so TrafficIndex_LinkInside has to pass before a link's points are
 * read. TrafficState_Decode stands apart and works on bytes the caller has read.
 */
#include "plugins/tflow/traffic_files.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/le_bytes.h"
#include "kit/small_file.h"
#include "platform/platform.h"

namespace {

const uint8_t* Bytes(const std::string& s, int64_t at) { return reinterpret_cast<const uint8_t*>(s.data()) + at; }

// The state file's counts and link numbers have the high byte first, unlike the little-endian
// index. The casts to uint8_t keep bytes above 127 from being sign-extended.
uint16_t BigU16(const std::string& s, int64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

// Values converted between yields.
constexpr int64_t kConvertBatch = 512;

}  // namespace

bool Traffic_CityCodeValid(const char* city) {
  if (!city) return false;
  // Looks at no more than 12 characters, so a result of 12 already means too long, even for text
  // without a terminator.
  const size_t n = strnlen(city, kTrafficCityChars + 1);
  if (n == 0 || n > static_cast<size_t>(kTrafficCityChars)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!std::isalnum(static_cast<unsigned char>(city[i]))) return false;
  return true;
}

bool TrafficIndex_LinkInside(const TrafficLinkRecord& link, int64_t valueCount) {
  const int64_t first = link.firstValue, count = link.pointCount;
  // Each point takes two values: first value 10 with 3 points needs at least 16 values. In 32
  // bits, doubling a large count could overflow and pass the test.
  return first >= 0 && count >= 0 && first + 2 * count <= valueCount;
}

bool TrafficIndex_FitsBox(const TrafficIndex& index, const float box[4]) {
  const double width = static_cast<double>(box[2]) - box[0], height = static_cast<double>(box[3]) - box[1];
  // Written as a negated comparison so that a NaN size also counts as a box not set.
  if (!(width > 0) || !(height > 0)) return true;
  const double left = box[0] - width / 20, right = box[2] + width / 20;
  const double bottom = box[1] - height / 20, top = box[3] + height / 20;
  const int64_t values = static_cast<int64_t>(index.values.size());
  for (const TrafficLinkRecord& link : index.links) {
    // A link whose range is bad is passed over and does not make the index a misfit.
    if (!TrafficIndex_LinkInside(link, values)) continue;
    for (int64_t i = 0; i < link.pointCount; ++i) {
      const double x = index.values[static_cast<size_t>(link.firstValue + 2 * i)];
      const double y = index.values[static_cast<size_t>(link.firstValue + 2 * i + 1)];
      if (x < left || x > right || y < bottom || y > top) return false;
    }
  }
  return true;
}

bool TrafficIndex_Parse(std::string bytes, TrafficIndex* out) {
  *out = TrafficIndex{};
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < kTrafficHeaderBytes) return false;
  const int64_t n = kit::LoadLeI32(Bytes(bytes, 0));
  const int64_t linkOffset = kit::LoadLeI32(Bytes(bytes, 4));
  const int64_t start = kit::LoadLeI32(Bytes(bytes, 8));
  const int64_t end = kit::LoadLeI32(Bytes(bytes, 12));
  // Checked before the resize below, so the count can never ask for more records than the file has
  // bytes for.
  if (n < 0 || linkOffset < 0 || linkOffset + n * kTrafficLinkBytes > size) return false;
  if (start < 0 || end < start || end > size) return false;
  TrafficIndex index;
  index.links.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* r = Bytes(bytes, linkOffset + i * kTrafficLinkBytes);
    index.links[static_cast<size_t>(i)] = {kit::LoadLeI32(r), kit::LoadLeI32(r + 4), kit::LoadLeI32(r + 8),
                                           kit::LoadLeI32(r + 12)};
  }
  // One to three bytes left at the end are ignored: a span of 10 bytes gives 2 values.
  const int64_t values = (end - start) / 4;
  index.values.resize(static_cast<size_t>(values));
  for (int64_t v = 0; v < values; ++v) {
    const float f = kit::LoadLeF32(Bytes(bytes, start + v * 4));
    if (!std::isfinite(f)) return false;
    index.values[static_cast<size_t>(v)] = f;
  }
  index.valuesOffset = start;
  // Moved only now, because the loops above still read from `bytes`.
  index.fileBytes = std::move(bytes);
  *out = std::move(index);
  return true;
}

bool TrafficState_Decode(const std::string& bytes, int64_t limit, std::vector<TrafficTriplet>* out) {
  out->clear();
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < kTrafficStateHeaderBytes) return false;
  const int64_t ids = BigU16(bytes, 2), records = BigU16(bytes, 4);
  const int64_t cells = kTrafficStateHeaderBytes, idStart = cells + kTrafficCellTableBytes;
  // The ids start at 6 + 512 = 518. With 10 ids and 2 records, the records start at 528 and the
  // file needs at least 534 bytes.
  const int64_t recordStart = idStart + ids;
  if (recordStart + 3 * records > size) return false;
  // Code 13 gives status 3 and direction 1. Cell codes stop at 15, but a record's byte can give a
  // status up to 63, which is passed on unchanged.
  auto add = [&](int32_t link, int32_t code) {
    if (static_cast<int64_t>(out->size()) < limit) out->push_back({link, code / 4, code % 4});
  };
  // Runs on across all cells: each cell's count takes the next ids from one shared list. Group 2
  // with id byte 5 is link 517. Counts adding up to more than `ids` simply stop taking.
  int64_t next = 0;
  for (int32_t g = 0; g < kTrafficGroups; ++g)
    for (int32_t k = 0; k < kTrafficCells; ++k) {
      const int64_t count = static_cast<uint8_t>(bytes[cells + g * kTrafficCells + k]);
      for (int64_t i = 0; i < count && next < ids; ++i, ++next)
        add(g * 256 + static_cast<uint8_t>(bytes[idStart + next]), k);
    }
  for (int64_t r = 0; r < records; ++r) {
    const int64_t at = recordStart + 3 * r;
    add(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]),
        static_cast<uint8_t>(bytes[at + 2]));
  }
  return true;
}

bool Traffic_ReadFile(const std::u16string& path, int64_t maximum, std::string* out, bool* present) {
  out->clear();
  if (present) *present = false;
  if (path.empty()) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Set before the size and read checks, so the caller can tell a file that is there but unusable
  // from one that could not be opened.
  if (present) *present = true;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const int64_t size = static_cast<int64_t>(high) << 32 | low;
  bool ok = low != INVALID_FILE_SIZE && size <= maximum;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    DWORD got = 0;
    // An empty file succeeds without a read; a read shorter than the size counts as a failure.
    ok = size == 0 || (ReadFile(file, out->data(), static_cast<DWORD>(size), &got, nullptr) && got == size);
  }
  CloseHandle(file);
  if (!ok) out->clear();
  return ok;
}

std::u16string Traffic_CityPath(const std::string& folder, const char* city, const char* ext) {
  if (!Traffic_CityCodeValid(city)) return {};
  const std::string path = folder + city + ext;
  std::u16string wide(path.size() + 1, u'\0');
  // The length -1 makes the result count the terminator, which the resize below drops.
  const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) return {};
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

bool TrafficIndex_Load(const std::string& folder, const char* city, const TrafficConvertFn& convert,
                       const std::function<void(int64_t done)>& yield, TrafficIndex* out, std::string* refused) {
  *out = TrafficIndex{};
  if (refused) refused->clear();
  const std::u16string bi1 = Traffic_CityPath(folder, city, ".bi1");
  if (bi1.empty()) return false;
  std::string bytes;
  bool present = false;
  if (Traffic_ReadFile(bi1, kTrafficIndexMaxBytes, &bytes, &present) && TrafficIndex_Parse(std::move(bytes), out))
    return true;
  // Noted for now: the read of the ".bin" resets `present`, and the name is replaced if that file
  // is there but bad, or cleared if it loads.
  if (present && refused) *refused = folder + city + ".bi1";
  if (!Traffic_ReadFile(Traffic_CityPath(folder, city, ".bin"), kTrafficIndexMaxBytes, &bytes, &present) ||
      !TrafficIndex_Parse(std::move(bytes), out)) {
    if (present && refused) *refused = folder + city + ".bin";
    return false;
  }
  // Longitude and latitude into map units, pair by pair.
  std::vector<float>& v = out->values;
  // An unpaired last value stays unconverted. One pair that fails to convert drops the whole
  // index, so no mix of degrees and map units gets out.
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    float x = 0, y = 0;
    if (!convert || !convert(v[i], v[i + 1], &x, &y) || !std::isfinite(x) || !std::isfinite(y)) {
      *out = TrafficIndex{};
      return false;
    }
    v[i] = x;
    v[i + 1] = y;
    if (yield && (i + 2) % kConvertBatch == 0) yield(static_cast<int64_t>(i + 2));
  }
  // Only the point data are overwritten; header and link records keep their bytes and offsets, so
  // TrafficIndex_Parse reads the result like any other index.
  std::string& file = out->fileBytes;
  for (size_t i = 0; i < v.size(); ++i)
    kit::StoreLeF32(reinterpret_cast<uint8_t*>(file.data()) + out->valuesOffset + 4 * i, v[i]);
  // Kept for the next start (in place of a damaged one); a failed write
  // only costs the conversion again.
  kit::SmallFile_Replace(bi1.c_str(), file.data(), file.size());
  if (refused) refused->clear();
  return true;
}
