/*
 * Collects the named points of a map package and writes them as parallel binary files, one set for
 * each category. WriteDealerDirectory drives the run: DealersOfLayer gathers the dealers of a
 * point layer, DealerFiles splits them by field, and DealerTextFile and DealerPositionFile lay out
 * the bytes to save. Record i belongs to the same dealer in each file of a set, so a dealer must
 * not be skipped or moved in one file alone.
 */
#include "tools/lib/dealer_writer.h"

#include <algorithm>
#include <filesystem>

#include "tools/lib/byte_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/map_layer_plan.h"

namespace tools {

namespace {

constexpr size_t kHeaderText = 32;
constexpr size_t kLongestText = 255;

// A text of size bytes or more fills its field and leaves with no closing zero.
std::string Padded(const std::string& text, size_t size) {
  std::string s = text.substr(0, size);
  s.resize(size, '\0');
  return s;
}

}  // namespace

std::string DealerTextFile(const std::vector<std::string>& texts, DealerTextForm form, int fixedSize) {
  ByteWriter w;
  w.Bytes(Padded("Roavel dealer directory", kHeaderText));
  w.Bytes(Padded("text", kHeaderText));
  if (form == DealerTextForm::kFixed) {
    size_t size = static_cast<size_t>(std::max(fixedSize, 0));
    // Without a given size the longest text sets it, plus one byte for a closing zero: "Abc" and
    // "Defgh" give 6. A text of 255 bytes or more fills its record and gets no zero.
    if (size == 0)
      for (const std::string& t : texts) size = std::max(size, std::min(t.size() + 1, kLongestText));
    // An empty list would leave 0, the number the length-prefixed form writes in this place, so
    // the size is held at 1 or more.
    size = std::max<size_t>(size, 1);
    w.I32(static_cast<int32_t>(size));
    w.I32(static_cast<int32_t>(texts.size()));
    for (const std::string& t : texts) w.Bytes(Padded(t, size));
    return w.bytes();
  }
  w.I32(0);
  w.I32(static_cast<int32_t>(texts.size()));
  // The length bytes stand together before the texts, so text i starts at the sum of the lengths
  // before it. Both loops must cut at the same limit or the later texts shift.
  for (const std::string& t : texts) w.U8(static_cast<uint8_t>(std::min(t.size(), kLongestText)));
  for (const std::string& t : texts) w.Bytes(t.substr(0, kLongestText));
  return w.bytes();
}

std::string DealerPositionFile(const std::vector<std::pair<float, float>>& points) {
  ByteWriter w;
  w.Bytes(Padded("Roavel dealer positions", kHeaderText));
  w.I32(static_cast<int32_t>(points.size()));
  for (const auto& [x, y] : points) {
    w.F32(x);
    w.F32(y);
  }
  return w.bytes();
}

std::vector<std::pair<std::string, std::string>> DealerFiles(const std::vector<Dealer>& dealers,
                                                             const std::string& suffix, DealerTextForm form) {
  std::vector<std::pair<std::string, std::string>> files;
  auto text = [&](const char* stem, std::string Dealer::*field) {
    std::vector<std::string> texts;
    for (const Dealer& d : dealers) texts.push_back(d.*field);
    files.emplace_back(std::string(stem) + suffix + ".chr", DealerTextFile(texts, form));
  };
  text("Vek_Nam", &Dealer::name);
  text("Vek_Tel", &Dealer::telephone);
  text("Vek_Fax", &Dealer::fax);
  text("Vek_P_C", &Dealer::postCode);
  text("Vek_LXR", &Dealer::contact);
  text("Vek_Addr", &Dealer::address);
  std::vector<std::pair<float, float>> points;
  for (const Dealer& d : dealers) points.emplace_back(d.x, d.y);
  files.emplace_back("Vek_FP" + suffix + ".fp", DealerPositionFile(points));
  return files;
}

std::vector<DealerCategory> DealerCategories() {
  return {{"_A", point_layer::kCarService}, {"_B", point_layer::kFuel}};
}

std::vector<Dealer> DealersOfLayer(const MapPackage& package, int pointLayer) {
  std::vector<Dealer> dealers;
  constexpr size_t kCaption = 21;
  for (const RegionMap& map : package.maps) {
    if (map.overview) continue;
    const std::string caption = map.shellPart.substr(0, std::min(kCaption, map.shellPart.size()));
    for (int tile = 0; tile <= map.tileCount(); ++tile)
      for (const MapFeature& f : map.Run(FeatureKind::kPoint, tile, pointLayer)) {
        if (f.name.empty() || f.points.empty()) continue;
        Dealer d;
        d.name = f.name;
        // For a caption without a zero, find gives npos and substr takes the whole of it.
        d.address = caption.substr(0, caption.find('\0'));
        d.x = f.points[0].x;
        d.y = f.points[0].y;
        dealers.push_back(std::move(d));
      }
  }
  return dealers;
}

size_t WriteDealerDirectory(const MapPackage& package, const std::string& folder, DealerTextForm form) {
  size_t written = 0;
  std::filesystem::create_directories(folder);
  for (const DealerCategory& c : DealerCategories()) {
    const std::vector<Dealer> dealers = DealersOfLayer(package, c.pointLayer);
    // Counts dealers, not files: a category without dealers adds 0 but still gets its files.
    written += dealers.size();
    for (const auto& [name, bytes] : DealerFiles(dealers, c.suffix, form))
      SaveBytes((std::filesystem::path(folder) / name).string(), bytes);
  }
  return written;
}

}  // namespace tools
