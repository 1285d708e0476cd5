/*
 * Runs osmium through the shell and turns what it prints into objects and names that tests can
 * compare with a built map. Text goes from Osmium through Shell to ParseOpl, which cuts it into
 * lines, fields and list items with Split before any escape is decoded. RoadName, Cp1252 and
 * WrittenAs then work on the decoded tags in that order: choose the name, convert it, and accept a
 * shortened form. Failures in Shell are reported to the running test but do not stop it, so
 * callers go on with whatever was read.
 */
#include "tests/tools/osm_reference.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/osm_rules.h"

namespace osmref {

namespace {

namespace rl = tools::road_layer;

// The size of the code decides the number of bytes, one to four. For example 0xED gives 0xC0 | 3
// and 0x80 | 0x2D, the bytes C3 AD.
std::string AppendUtf8(std::string s, uint32_t c) {
  if (c < 0x80) return s + static_cast<char>(c);
  if (c < 0x800) return s + static_cast<char>(0xC0 | c >> 6) + static_cast<char>(0x80 | (c & 0x3F));
  if (c < 0x10000)
    return s + static_cast<char>(0xE0 | c >> 12) + static_cast<char>(0x80 | (c >> 6 & 0x3F)) +
           static_cast<char>(0x80 | (c & 0x3F));
  return s + static_cast<char>(0xF0 | c >> 18) + static_cast<char>(0x80 | (c >> 12 & 0x3F)) +
         static_cast<char>(0x80 | (c >> 6 & 0x3F)) + static_cast<char>(0x80 | (c & 0x3F));
}

// OPL escapes characters as %<hex code>%.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign with no partner after it is copied as it stands.
    size_t end = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos) {
      out += s[i];
      continue;
    }
    // The digits between the signs are hexadecimal, so %20% becomes a space; std::stoul throws
    // when there are none.
    out = AppendUtf8(out, static_cast<uint32_t>(std::stoul(s.substr(i + 1, end - i - 1), nullptr, 16)));
    i = end;
  }
  return out;
}

}  // namespace

// The bound is repeated in the header's declaration, so a new class changes both. A way with both
// a highway and a route=ferry tag can match two rows, and then the order decides.
const OsmiumClass kRoads[11] = {
    {rl::kMotorway, "w/highway=motorway"},
    {rl::kMotorwayLink, "w/highway=motorway_link"},
    {rl::kTrunk, "w/highway=trunk,trunk_link"},
    {rl::kPrimary, "w/highway=primary,primary_link"},
    {rl::kSecondary, "w/highway=secondary,secondary_link"},
    {rl::kTertiary, "w/highway=tertiary,tertiary_link"},
    {rl::kUnclassified, "w/highway=unclassified"},
    {rl::kResidential, "w/highway=residential,living_street,road"},
    {rl::kService, "w/highway=service"},
    {rl::kFerry, "w/route=ferry"},
    {rl::kPedestrian, "w/highway=pedestrian"},
};

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[65536];
  // Appending by count keeps zero bytes. Reading to the end before pclose also keeps the command
  // from blocking on a full pipe.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  int status = pclose(p);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// Empty parts between separators are kept, but a separator at the end adds none: "a,,b," gives
// "a", "" and "b", and an empty string gives nothing.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

std::vector<OplObject> ParseOpl(const std::string& text) {
  std::vector<OplObject> objects;
  for (const std::string& line : Split(text, '\n')) {
    if (line.empty()) continue;
    // std::stoll stops at the space after the digits, so the rest of the line does no harm.
    OplObject o{line[0], std::stoll(line.substr(1)), {}, {}, {}};
    double x = 0, y = 0;
    bool located = false;
    for (const std::string& field : Split(line, ' ')) {
      if (o.type == 'n' && field.size() > 1 && (field[0] == 'x' || field[0] == 'y')) {
        (field[0] == 'x' ? x : y) = std::stod(field.substr(1));
        // The flag follows the last coordinate field seen, so x has to come before y. Bare "x" and
        // "y" fields fail the size test and leave the node without a location.
        located = field[0] == 'y';
        continue;
      }
      if (field.size() > 1 && field[0] == 'T') {
        // Splitting comes before Unescape, so an escaped comma or equals sign inside a value
        // cannot cut it.
        for (const std::string& kv : Split(field.substr(1), ',')) {
          size_t eq = kv.find('=');
          if (eq != std::string::npos) o.tags[Unescape(kv.substr(0, eq))] = Unescape(kv.substr(eq + 1));
        }
      } else if (field.size() > 1 && field[0] == 'N') {
        for (const std::string& ref : Split(field.substr(1), ',')) {
          size_t x = ref.find('x'), y = ref.find('y');
          if (x != std::string::npos && y != std::string::npos) {
            // In "n5x1.5y42.5" x is at 2 and y at 6, which gives 1.5, 42.5 and the id 5. A
            // reference without a location adds neither a point nor an id.
            o.nodes.push_back({std::stod(ref.substr(x + 1, y - x - 1)), std::stod(ref.substr(y + 1))});
            if (ref.size() > 1 && ref[0] == 'n') o.nodeIds.push_back(std::stoll(ref.substr(1, x - 1)));
          }
        }
      }
    }
    if (located) o.nodes.push_back({x, y});
    objects.push_back(std::move(o));
  }
  return objects;
}

std::string Osmium(const std::string& args) { return Shell("osmium " + args + " 2>/dev/null"); }

std::string Cp1252(const std::string& utf8, bool* ok) {
  std::string first = utf8.substr(0, utf8.find(';'));
  iconv_t cd = iconv_open("CP1252", "UTF-8");
  // A character takes at least one byte in UTF-8 and exactly one in CP1252, so the input's length
  // is always enough.
  std::string out(first.size(), '\0');
  char* in = first.data();
  char* o = out.data();
  size_t inLeft = first.size(), outLeft = out.size();
  *ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // outLeft is the unused room: "Camí" has 5 bytes, fills 4 and leaves 1 to cut off.
  out.resize(out.size() - outLeft);
  // For a string of blanks the search gives npos and everything is erased; the next line then gets
  // npos + 1, which is 0, and erases nothing.
  out.erase(0, out.find_first_not_of(' '));
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool WrittenAs(const std::string& written, const std::string& whole, size_t limit) {
  if (whole.size() <= limit) return written == whole;
  // Multiplying avoids rounding down: a limit of 31 needs 21 bytes, not 20. The size test comes
  // first and keeps the index into whole within range.
  return written.size() <= limit && written.size() * 3 >= limit * 2 &&
         whole.compare(0, written.size(), written) == 0 &&
         std::string(" -,/;:(&").find(whole[written.size()]) != std::string::npos;
}

std::string RoadName(const std::map<std::string, std::string>& tags) {
  const auto name = tags.find("name");
  // An empty name counts as none and falls through to ref. A name is returned with all its values,
  // a ref only with its first.
  if (name != tags.end() && !name->second.empty()) return name->second;
  const auto ref = tags.find("ref");
  return ref == tags.end() ? std::string() : mapmake::FirstValue(ref->second.c_str());
}

double Metres(mapmake::GeoPoint a, mapmake::GeoPoint b) {
  double dy = (a.lat - b.lat) * 111320.0;
  // A degree of longitude shrinks with the cosine of a's latitude, to about 82 km at 42.5 degrees.
  double dx = (a.lon - b.lon) * 111320.0 * std::cos(a.lat * std::numbers::pi / 180);
  return std::hypot(dx, dy);
}

}  // namespace osmref
