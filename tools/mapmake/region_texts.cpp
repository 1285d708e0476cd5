/*
 * Finds the place that names each region map and lays its name out in the map's record.
 * NameRegionMaps asks NamingPlaces for the leading place in a map's box, has the encoder fit the
 * name, and stores the bytes ShellTexts builds. PlaceIn and PlaceAt both rank candidates through
 * MoreImportant and differ in the point that nearness counts from. Both also rely on the order by
 * x that the constructor sets up.
 */
#include "tools/mapmake/region_texts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace mapmake {

namespace {

constexpr size_t kTextField = kRegionTextLimit + 1;
// The package rounds every point to the nearest map unit, and a map's box is
// the box of those points: a node lies within half a unit of its point.
constexpr double kRounding = 0.5;  // map units
constexpr size_t kShellTextsBytes = 4 * kTextField;
// Where the caption, spoken name and region name lie in the shell's part.
constexpr size_t kNamedFields[] = {0, 2 * kTextField, 3 * kTextField};

double SquaredDistance(const PlanePoint& a, double x, double y) {
  const double dx = a.x - x, dy = a.y - y;
  return dx * dx + dy * dy;
}

// Ordered most important first.
auto ImportanceKey(const NamingPlace& p, const PlanePoint& centre) {
  // Tuples compare field by field, so a town of 9000, (1, -9000, ...), precedes one of 500 but
  // follows every city. The name is held by reference, so the key must not outlive its place.
  return std::make_tuple(p.rank, -p.population, SquaredDistance(p.at, centre.x, centre.y),
                         std::cref(p.name), p.at.x, p.at.y);
}

}  // namespace

bool MoreImportant(const NamingPlace& a, const NamingPlace& b, const PlanePoint& centre) {
  return ImportanceKey(a, centre) < ImportanceKey(b, centre);
}

PlanePoint BoxCentre(const tools::MapBox& box) {
  // Converting before the sum keeps it in doubles: edges 0 and 5 give 2.5.
  return {(static_cast<double>(box.minX) + box.maxX) / 2, (static_cast<double>(box.minY) + box.maxY) / 2};
}

NamingPlaces::NamingPlaces(std::vector<NamingPlace> places) : places_(std::move(places)) {
  std::sort(places_.begin(), places_.end(),
            [](const NamingPlace& a, const NamingPlace& b) { return a.at.x < b.at.x; });
}

const NamingPlace* NamingPlaces::PlaceIn(const tools::MapBox& box) const {
  const PlanePoint centre = BoxCentre(box);
  // Only x is sorted, so the search finds the first candidate column and the loop tests y itself.
  // The pointer returned points into places_.
  auto first = std::lower_bound(places_.begin(), places_.end(), box.minX - kRounding,
                                [](const NamingPlace& p, double x) { return p.at.x < x; });
  const NamingPlace* best = nullptr;
  for (auto it = first; it != places_.end() && it->at.x <= box.maxX + kRounding; ++it) {
    if (it->at.y < box.minY - kRounding || it->at.y > box.maxY + kRounding) continue;
    if (!best || MoreImportant(*it, *best, centre)) best = &*it;
  }
  return best;
}

const NamingPlace* NamingPlaces::PlaceAt(const PlanePoint& at) const {
  auto first = std::lower_bound(places_.begin(), places_.end(), at.x - kRounding,
                                [](const NamingPlace& p, double x) { return p.at.x < x; });
  const NamingPlace* best = nullptr;
  for (auto it = first; it != places_.end() && it->at.x <= at.x + kRounding; ++it) {
    if (std::abs(it->at.y - at.y) > kRounding) continue;
    if (!best || MoreImportant(*it, *best, at)) best = &*it;
  }
  return best;
}

std::string ShellTexts(const std::string& name) {
  if (name.size() > kRegionTextLimit)
    throw std::invalid_argument("a region text of more than 20 bytes: " + name);
  std::string texts(kShellTextsBytes, '\0');
  // The name goes in at bytes 0, 42 and 63, replacing as many zeros as it has bytes, so the length
  // stays 84 and each field keeps its closing zero.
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
    // A name that encodes to nothing leaves the map's texts as they were and is not counted.
    if (name.empty()) continue;
    m.shellPart = ShellTexts(name);
    ++named;
  }
  return named;
}

}  // namespace mapmake
