// The projection over damaged records: the "GisJW" arc table read from a
// map package and a "GisJC" record decoded from bytes, then every
// conversion over points inside and around a map, in both directions, and
// the scale both ways. A conversion that reports success must give a
// finite result (and a latitude within +-90 degrees).
//
// Byte 0 chooses: bit 0 patches a valid pair (the 56-byte record of a map
// near Beijing followed by the 360-byte Krassovsky table) instead of taking
// the rest of the input as the pair (each following 3 bytes are a 16-bit
// position and a byte to store there). The first 56 bytes are the record
// (zero-filled when short), the rest the "GisJW" entry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/geodesy_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

const std::string& Template() {
  static const std::string pair = [] {
    const tools::GisJcRecord beijing{1.0, 0, 116.4, 0, 1, -20000, 4400000};
    return tools::GisJcBytes({beijing}) + tools::GisJwBytes(tools::KrassovskyArcs());
  }();
  return pair;
}

void ExpectFinite(const kit::PointF& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
}

void WritePackage(const std::string& arcs) {
  tools::PkgWriter w;
  w.SetGroupIndex("2.0.0.2");
  w.BeginGroup();
  w.Add(kit::kArcTableEntry, arcs);
  fuzz::WriteScratchFile(kit::kMapPackageName, w.Build().bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string pair = (data[0] & 1) ? fuzz::Patched(Template(), data, size)
                                   : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string record = pair.substr(0, kit::kGisJcBytes);
  record.resize(kit::kGisJcBytes, '\0');
  WritePackage(pair.size() > record.size() ? pair.substr(record.size()) : std::string());

  char dataDir[64] = "\\";
  kit::PkgArchive* archive = nullptr;
  kit::Geodesy* g = kit::Geodesy_Create(dataDir, sizeof dataDir, &archive, nullptr);
  const kit::GisJC jc = kit::GisJC_Decode(reinterpret_cast<const uint8_t*>(record.data()));
  kit::GisJC_IsValid(jc);

  const float lons[] = {116.4f, 0.0f, -179.9f, 180.0f, 1e30f, -1e-30f};
  const float lats[] = {39.9f, 0.0f, -30.5f, 89.99f, 90.0f, -91.0f, 1e-20f};
  for (float lon : lons) {
    for (float lat : lats) {
      double x = 0, y = 0;
      kit::Geodesy_MeridianArc(g, lat);
      kit::Geodesy_Forward(g, lon - jc.centralMeridian, lat, &x, &y);
      kit::PointF p{};
      if (kit::Geo_LonLatToMap(&p, g, jc, lon, lat)) ExpectFinite(p);
      if (kit::Geo_ToMapUnits(&p, g, jc, 0, lon, lat)) ExpectFinite(p);
      kit::PointF back{};
      if (kit::Geo_MapToLonLat(&back, g, jc, 0, p.x, p.y)) ExpectFinite(back);
    }
  }
  const float units[] = {0.0f, 1.0f, -2.5e4f, 3e38f, 1e-38f};
  for (float u : units) {
    kit::PointF back{};
    if (kit::Geo_MapToLonLat(&back, g, jc, 0, u, -u)) {
      ExpectFinite(back);
      if (!(std::fabs(back.y) <= 90)) std::abort();
    }
    kit::Geo_UnitsToMetres(jc, u);
    kit::Geo_MetresToUnits(jc, u);
  }
  kit::Geodesy_Destroy(g);
  kit::Pkg_Close(archive);
  return 0;
}
