/*
 * Writes the settings field by field without stored offsets, so the order of the calls alone fixes
 * each position.
 */
#include "tools/lib/settings_writer.h"

#include "tools/lib/byte_writer.h"

namespace tools {

std::string Settings_WriteFile(const SettingsFile& file) {
  ByteWriter w;
  w.Text(file.mapName, SettingsFile::kNameSize);
  w.F32(file.centreLon);
  w.F32(file.centreLat);
  w.F32(file.widthDegrees);
  w.F32(file.heightDegrees);
  w.Zeros(20);
  w.F32(file.rotationBase);
  w.I32(file.headingUp);
  w.I32(file.routeType);
  w.I32(file.panelUser);
  w.I32(file.panelAutomatic);
  w.I32(file.volumeLeft);
  w.I32(file.volumeRight);
  w.I32(file.legCount);
  // Moves the field after it: autoZoom lands at 80 without points, at 104 with two.
  if (file.legCount > 0)
    for (const SettingsRoutePoint& p : file.points) {
      w.I32(p.mapIndex);
      w.F32(p.lon);
      w.F32(p.lat);
    }
  w.I32(file.autoZoom);
  return w.bytes();
}

}  // namespace tools
