/*
 * Integrates meridian arcs degree by degree and writes such tables, and projection records, as
 * packed binary numbers without header or count.
 */
#include "tools/lib/geodesy_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "tools/lib/byte_writer.h"

namespace tools {
namespace {

constexpr long double kA = 6378245.0L;
constexpr long double kB = 6356863.0L;
constexpr int kStepsPerDegree = 64;  // even, for Simpson's rule

// The low half goes first, so the two words together form one little-endian double.
void F64(ByteWriter& w, double v) {
  auto bits = std::bit_cast<uint64_t>(v);
  w.U32(static_cast<uint32_t>(bits));
  w.U32(static_cast<uint32_t>(bits >> 32));
}

// dM/dphi = a (1 - e^2) / (1 - e^2 sin^2 phi)^(3/2)
long double ArcRate(long double phi) {
  const long double e2 = (kA * kA - kB * kB) / (kA * kA);
  long double s = std::sin(phi);
  return kA * (1 - e2) / std::pow(1 - e2 * s * s, 1.5L);
}

}  // namespace

std::string GisJwBytes(const GisJwTable& arcs) {
  ByteWriter w;
  for (float arc : arcs) w.F32(arc);
  return w.bytes();
}

GisJwTable KrassovskyArcs() {
  const long double degree = std::acos(-1.0L) / 180;
  const long double h = degree / kStepsPerDegree;
  GisJwTable arcs{};
  long double arc = 0;
  for (size_t i = 1; i < kGisJwArcs; ++i) {
    // Simpson's rule over one degree: the ends weigh 1, odd inner points 4 and even ones 2, all
    // times h / 3.
    long double from = (i - 1) * degree, sum = ArcRate(from) + ArcRate(from + degree);
    for (int k = 1; k < kStepsPerDegree; ++k) sum += (k % 2 ? 4 : 2) * ArcRate(from + k * h);
    // The running arc stays in long double and is rounded only when stored, so float error does
    // not build up. Element 0, the equator, keeps its zero.
    arc += sum * h / 3;
    arcs[i] = static_cast<float>(arc);
  }
  return arcs;
}

std::string GisJcBytes(const std::vector<GisJcRecord>& maps) {
  ByteWriter w;
  for (const GisJcRecord& m : maps) {
    for (double v : {m.metresPerUnit, m.unused, m.centralMeridian, m.rotationC, m.rotationS,
                     m.eastOffset, m.northOffset})
      F64(w, v);
  }
  return w.bytes();
}

}  // namespace tools
