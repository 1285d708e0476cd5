#include "tools/mapmake/region_texts.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace mapmake {

namespace {

constexpr size_t kTextField = kRegionTextLimit + 1;
constexpr size_t kShellTextsBytes = 4 * kTextField;
// Where the caption, spoken name and region name lie in the shell's part.
constexpr size_t kNamedFields[] = {0, 2 * kTextField, 3 * kTextField};

double SquaredDistance(const PlanePoint& a, double x, double y) {
  const double dx = a.x - x, dy = a.y - y;
  return dx * dx + dy * dy;
}

}  // namespace

NamingPlaces::NamingPlaces(std::vector<NamingPlace> places) : places_(std::move(places)) {
  std::sort(places_.begin(), places_.end(),
            [](const NamingPlace& a, const NamingPlace& b) { return a.at.x < b.at.x; });
}

const NamingPlace* NamingPlaces::PlaceIn(const tools::MapBox& box) const {
  const double cx = (static_cast<double>(box.minX) + box.maxX) / 2;
  const double cy = (static_cast<double>(box.minY) + box.maxY) / 2;
  // Ordered most important first.
  auto key = [&](const NamingPlace& p) {
    return std::make_tuple(p.rank, -p.population, SquaredDistance(p.at, cx, cy), std::cref(p.name),
                           p.at.x, p.at.y);
  };
  auto first = std::lower_bound(places_.begin(), places_.end(), static_cast<double>(box.minX),
                                [](const NamingPlace& p, double x) { return p.at.x < x; });
  const NamingPlace* best = nullptr;
  for (auto it = first; it != places_.end() && it->at.x <= box.maxX; ++it) {
    if (it->at.y < box.minY || it->at.y > box.maxY) continue;
    if (!best || key(*it) < key(*best)) best = &*it;
  }
  return best;
}

std::string ShellTexts(const std::string& name) {
  if (name.size() > kRegionTextLimit)
    throw std::invalid_argument("a region text of more than 20 bytes: " + name);
  std::string texts(kShellTextsBytes, '\0');
  for (size_t at : kNamedFields) texts.replace(at, name.size(), name);
  return texts;
}

int NameRegionMaps(tools::MapPackage* package, const NamingPlaces& places, NameEncoder* encoder) {
  int named = 0;
  for (tools::RegionMap& m : package->maps) {
    if (m.overview) continue;
    const NamingPlace* place = places.PlaceIn(m.box);
    if (!place) continue;
    const std::string name = encoder->Encode(place->name, kRegionTextLimit);
    if (name.empty()) continue;
    m.shellPart = ShellTexts(name);
    ++named;
  }
  return named;
}

}  // namespace mapmake
