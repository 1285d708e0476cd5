/*
 * Turns track points into two file forms and back: fixed 12-byte binary records and GPX text. Both
 * readers empty the caller's vector first, put each position through Track_OnEarth and clear the
 * vector again at the first bad point, so a false result leaves no points behind. The GPX reader
 * searches the text for track point tags and does not parse the XML around them.
 */
#include "tools/lib/track_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/lib/byte_writer.h"

namespace tools {
namespace {

// Puts the number together byte by byte, so neither the host's byte order nor alignment matters:
// 00 00 80 3F becomes 0x3F800000, which is 1.0. The uint8_t cast keeps a byte of 0x80 or more from
// spreading its sign over the higher bits.
float LoadF32(const char* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The value of attribute `name` in one tag's text; false when absent.
bool Attribute(const std::string& tag, const char* name, double* value) {
  // The leading space keeps a name from matching the tail of a longer one.
  const std::string key = std::string(" ") + name + "=";
  size_t at = tag.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return false;
  const char quote = tag[at];
  const size_t end = tag.find(quote, at + 1);
  if (end == std::string::npos) return false;
  const std::string text = tag.substr(at + 1, end - at - 1);
  char* stop = nullptr;
  *value = std::strtod(text.c_str(), &stop);
  // The number must fill the whole value: "12.5x" stops at the x and is refused. Words strtod
  // accepts, such as "nan", pass here and are caught by Track_OnEarth.
  return !text.empty() && stop && *stop == '\0';
}

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string OffTheEarth(const char* what, size_t index, const TrackPoint& p) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %zu lies off the earth (latitude %g, longitude %g)", what,
                index + 1, p.lat, p.lon);
  return text;
}

}  // namespace

bool Track_OnEarth(const TrackPoint& p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && p.lat >= -90 && p.lat <= 90 &&
         p.lon >= -180 && p.lon <= 180;
}

std::string Track_WriteTce(const std::vector<TrackPoint>& points) {
  ByteWriter w;
  for (const TrackPoint& p : points) {
    w.F32(static_cast<float>(p.lon));
    w.F32(static_cast<float>(p.lat));
    w.I32(0);
  }
  return w.bytes();
}

bool Track_ReadTce(const std::string& bytes, std::vector<TrackPoint>* points, std::string* error) {
  points->clear();
  // Empty input passes this test and reads as a track of no points.
  if (bytes.size() % kTrackRecordSize != 0)
    return Refuse(error, "its size is not a whole number of 12-byte records");
  for (size_t at = 0; at < bytes.size(); at += kTrackRecordSize) {
    // Longitude comes first in the record and in TrackPoint alike; the record's last four bytes
    // are not looked at.
    const TrackPoint p{LoadF32(bytes.data() + at), LoadF32(bytes.data() + at + 4)};
    if (!Track_OnEarth(p)) {
      // Made before the clear, because the record's number in the message comes from how many
      // points were read so far.
      const std::string why = OffTheEarth("record", points->size(), p);
      points->clear();
      return Refuse(error, why);
    }
    points->push_back(p);
  }
  return true;
}

std::string Track_WriteGpx(const std::vector<TrackPoint>& points, const std::string& name) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"roavel_track\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "  <trk>\n    <name>" + name + "</name>\n    <trkseg>\n";
  char line[128];
  for (const TrackPoint& p : points) {
    std::snprintf(line, sizeof line, "      <trkpt lat=\"%.9g\" lon=\"%.9g\"></trkpt>\n", p.lat, p.lon);
    out += line;
  }
  out += "    </trkseg>\n  </trk>\n</gpx>\n";
  return out;
}

bool Track_ReadGpx(const std::string& text, std::vector<TrackPoint>* points, std::string* error) {
  points->clear();
  for (size_t at = text.find("<trkpt"); at != std::string::npos; at = text.find("<trkpt", at + 1)) {
    const size_t end = text.find('>', at);
    TrackPoint p;
    std::string why;
    if (end == std::string::npos) {
      why = "a track point's tag is not closed";
    } else {
      const std::string tag = text.substr(at, end - at);
      if (!Attribute(tag, "lat", &p.lat) || !Attribute(tag, "lon", &p.lon))
        why = "track point " + std::to_string(points->size() + 1) + " has no position";
      else if (!Track_OnEarth(p))
        why = OffTheEarth("track point", points->size(), p);
    }
    if (!why.empty()) {
      points->clear();
      return Refuse(error, why);
    }
    points->push_back(p);
  }
  return true;
}

}  // namespace tools
