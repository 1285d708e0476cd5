/*
 * Supplies the strokes of characters, y growing downward, and turns them into pad points. Models
 * come from two places: a table of short texts that Parse expands on each request, and JSON
 * medians that are flipped to the same direction. Hwr_PadPoints takes strokes of either kind,
 * because it measures their box itself and fits the result to the pad. Nothing is kept between
 * calls except the caller's random generator, whose state moves on with each draw, so the order of
 * the draws decides what a seed gives.
 */
#include "tools/lib/hwr_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <iconv.h>

namespace tools {
namespace {

constexpr float kPi = 3.14159265f;

// Each drawing: strokes separated by '|'; a stroke is points "x,y" and arcs
// "a:cx,cy,rx,ry,from,to" (degrees, 0 to the right, 90 down), in order.
struct Drawing {
  char16_t character;
  const char* strokes;
};

// Hwr_LatinCharacters returns the characters below 128 in the order they stand here. Descenders go
// below 100 (y down to 120), which is harmless since the box is measured later.
constexpr Drawing kDrawings[] = {
    {u'0', "a:50,50,28,45,270,630"},
    {u'1', "35,20 55,5 55,95"},
    {u'2', "a:50,30,25,25,190,360 25,95 78,95"},
    {u'3', "a:48,28,24,22,200,450 a:48,72,27,23,270,520"},
    {u'4', "60,95 60,5 20,65 80,65"},
    {u'5', "75,8 30,8 27,45 a:50,68,27,27,230,500"},
    {u'6', "72,8 40,32 a:50,68,26,26,180,540"},
    {u'7', "22,8 78,8 40,95"},
    {u'8', "a:50,28,22,22,90,450|a:50,72,26,23,270,630"},
    {u'9', "a:50,32,25,25,0,360|75,32 70,95"},
    {u'A', "20,95 50,5 80,95|32,60 68,60"},
    {u'B', "25,95 25,5|25,5 a:25,27,40,22,270,450|25,50 a:25,72,45,23,270,450"},
    {u'C', "a:55,50,32,45,320,40"},
    {u'D', "25,5 25,95|25,5 a:25,50,50,45,270,450"},
    {u'E', "78,5 25,5 25,95 78,95|25,50 70,50"},
    {u'F', "78,5 25,5 25,95|25,50 68,50"},
    {u'G', "a:52,50,32,45,315,60 84,55 55,55"},
    {u'H', "22,5 22,95|78,5 78,95|22,50 78,50"},
    {u'I', "50,5 50,95"},
    {u'J', "70,5 70,70 a:48,70,22,25,0,160"},
    {u'K', "25,5 25,95|78,5 25,60|40,48 80,95"},
    {u'L', "25,5 25,95 78,95"},
    {u'M', "15,95 18,5 50,70 82,5 85,95"},
    {u'N', "22,95 22,5 78,95 78,5"},
    {u'O', "a:50,50,32,45,270,630"},
    {u'P', "25,95 25,5 a:25,28,45,23,270,450"},
    {u'Q', "a:50,50,32,45,270,630|58,70 85,98"},
    {u'R', "25,95 25,5 a:25,28,45,23,270,450|40,51 80,95"},
    {u'S', "a:50,28,26,22,330,90 a:50,72,28,22,270,510"},
    {u'T', "15,5 85,5|50,5 50,95"},
    {u'U', "22,5 22,65 a:50,65,28,30,180,0 78,5"},
    {u'V', "18,5 50,95 82,5"},
    {u'W', "10,5 28,95 50,30 72,95 90,5"},
    {u'X', "20,5 80,95|80,5 20,95"},
    {u'Y', "20,5 50,50 80,5|50,50 50,95"},
    {u'Z', "20,5 80,5 20,95 80,95"},
    {u'a', "a:48,70,22,25,0,-360|70,45 70,95"},
    {u'b', "25,5 25,95|a:45,72,22,23,180,540"},
    {u'c', "a:52,70,24,25,320,40"},
    {u'd', "75,5 75,95|a:55,72,22,23,0,-360"},
    {u'e', "28,70 76,70 a:52,70,24,25,360,40"},
    {u'f', "a:62,20,14,15,330,180 48,20 48,95|30,45 68,45"},
    {u'g', "a:48,62,22,20,0,-360|70,45 70,100 a:48,100,22,12,0,160"},
    {u'h', "25,5 25,95|25,65 a:48,65,23,18,180,360 71,95"},
    {u'i', "50,42 50,95|50,22 51,24"},
    {u'j', "55,42 55,100 a:40,100,15,12,0,160|55,22 56,24"},
    {u'k', "28,5 28,95|72,42 28,75|42,65 75,95"},
    {u'l', "50,5 50,95"},
    {u'm', "15,42 15,95|15,58 a:31,58,16,14,180,360 47,95|47,58 a:63,58,16,14,180,360 79,95"},
    {u'n', "25,42 25,95|25,62 a:48,62,23,18,180,360 71,95"},
    {u'o', "a:50,70,24,25,270,630"},
    {u'p', "25,42 25,110|a:47,65,22,22,180,540"},
    {u'q', "75,42 75,110|a:53,65,22,22,0,-360"},
    {u'r', "30,42 30,95|30,62 a:50,62,20,18,180,300"},
    {u's', "a:50,55,20,13,330,90 a:50,81,22,14,270,510"},
    {u't', "45,15 45,88 60,95|25,42 68,42"},
    {u'u', "25,42 25,72 a:47,72,22,23,180,0|69,42 69,95"},
    {u'v', "22,42 50,95 78,42"},
    {u'w', "12,42 30,95 50,55 70,95 88,42"},
    {u'x', "25,42 75,95|75,42 25,95"},
    {u'y', "22,42 50,95|78,42 40,120"},
    {u'z', "25,42 75,42 25,95 75,95"},
    {u'一', "10,50 90,50"},
    {u'二', "22,30 78,30|12,75 88,75"},
    {u'三', "20,18 80,18|25,50 75,50|10,85 90,85"},
    {u'十', "10,45 90,45|50,5 50,95"},
    {u'王', "18,15 82,15|22,50 78,50|50,15 50,88|10,88 90,88"},
    {u'口', "20,20 20,85|20,20 80,20 80,85|20,82 80,82"},
    {u'日', "25,10 25,92|25,10 75,10 75,92|25,50 75,50|25,90 75,90"},
    {u'田', "15,15 15,88|15,15 85,15 85,88|15,50 85,50|50,15 50,88|15,86 85,86"},
    {u'中', "20,30 20,70|20,30 80,30 80,70|20,68 80,68|50,5 50,98"},
    {u'山', "50,10 50,85|18,35 18,85 82,85|82,35 82,88"},
    {u'人', "50,8 45,45 12,92|48,40 90,92"},
    {u'大', "10,38 90,38|50,5 45,55 12,95|50,50 90,95"},
    {u'小', "50,5 50,88 42,82|28,35 12,70|72,35 88,68"},
    {u'工', "20,15 80,15|50,15 50,85|10,85 90,85"},
    {u'土', "20,42 80,42|50,10 50,85|10,85 90,85"},
    {u'上', "48,8 48,88|48,45 80,45|10,88 90,88"},
    {u'下', "10,12 90,12|48,12 48,95|52,40 75,58"},
    {u'木', "10,35 90,35|50,5 50,97|48,38 12,82|52,38 90,82"},
    {u'目', "25,8 25,94|25,8 75,8 75,94|25,36 75,36|25,64 75,64|25,92 75,92"},
    {u'丁', "10,15 90,15|55,15 55,92 45,86"},
};

// Expects well-formed text, as in the table. The list starts with one empty stroke so that points
// have a stroke to go to before any '|'.
Strokes Parse(const char* text) {
  Strokes strokes(1);
  std::string s(text);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '|') {
      strokes.emplace_back();
      ++i;
    } else if (s[i] == ' ') {
      ++i;
    } else if (s[i] == 'a' && i + 1 < s.size() && s[i + 1] == ':') {
      float v[6] = {};
      const char* p = s.c_str() + i + 2;
      char* end = nullptr;
      for (float& f : v) {
        f = std::strtof(p, &end);
        // Steps over the comma between numbers. After the sixth, end rests on the space, '|' or
        // terminator, and the outer loop goes on from there.
        p = *end == ',' ? end + 1 : end;
      }
      i = static_cast<size_t>(end - s.c_str());
      // One step per 15 degrees, at least four: 270 to 630 gives 24 steps and 25 points. The sweep
      // may be negative (0 to -360 runs the other way round), hence the absolute value.
      const int steps = std::max(4, static_cast<int>(std::fabs(v[5] - v[4]) / 15.0f));
      for (int k = 0; k <= steps; ++k) {
        const float a = (v[4] + (v[5] - v[4]) * k / steps) * kPi / 180.0f;
        strokes.back().push_back(StrokePoint{v[0] + v[2] * std::cos(a), v[1] + v[3] * std::sin(a)});
      }
    } else {
      char* end = nullptr;
      const float x = std::strtof(s.c_str() + i, &end);
      // The + 1 skips the comma between x and y.
      const float y = std::strtof(end + 1, &end);
      strokes.back().push_back(StrokePoint{x, y});
      i = static_cast<size_t>(end - s.c_str());
    }
  }
  return strokes;
}

}  // namespace

Strokes Hwr_DrawnStrokes(char16_t character) {
  for (const Drawing& d : kDrawings)
    if (d.character == character) return Parse(d.strokes);
  return {};
}

std::u16string Hwr_FixtureCharacters() { return u"一二三十王口日田中山人大小工土上下木目丁"; }

std::u16string Hwr_LatinCharacters() {
  std::u16string s;
  for (const Drawing& d : kDrawings)
    if (d.character < 128) s += d.character;
  return s;
}

// Counts bracket depth instead of parsing the JSON in full. Damage found on the way drops the
// whole character, so a caller never gets part of one.
Strokes Hwr_MediansFromJson(const std::string& json) {
  const size_t at = json.find("\"medians\"");
  if (at == std::string::npos) return {};
  size_t i = json.find('[', at);
  if (i == std::string::npos) return {};
  // [[[x, y], ...], ...]: depth 1 the character, 2 a stroke, 3 a point.
  Strokes strokes;
  int depth = 0;
  std::vector<float> numbers;
  for (; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '[') {
      ++depth;
      // Depth 3 is reached only through depth 2, so strokes.back() exists when a point closes.
      if (depth == 2) strokes.emplace_back();
      if (depth == 3) numbers.clear();
    } else if (c == ']') {
      if (depth == 3) {
        if (numbers.size() != 2) return {};
        // Flips y: 900 becomes 0 and -124 becomes 1024.
        strokes.back().push_back(StrokePoint{numbers[0], 900.0f - numbers[1]});
      }
      // Stops at the bracket that closes the medians, so fields after them are not read.
      if (--depth == 0) break;
    } else if (depth == 3 && (c == '-' || (c >= '0' && c <= '9'))) {
      char* end = nullptr;
      numbers.push_back(std::strtof(json.c_str() + i, &end));
      i = static_cast<size_t>(end - json.c_str()) - 1;
    } else if (depth > 3) {
      return {};
    }
  }
  // The text ended before the outer array was closed.
  if (depth != 0) return {};
  strokes.erase(std::remove_if(strokes.begin(), strokes.end(), [](const Stroke& s) { return s.empty(); }),
                strokes.end());
  return strokes;
}

// Distorts in the order scale, shear, turn, noise, then fits the outcome to the pad. The generator
// is drawn from throughout, so adding or moving a draw changes the samples of every seed.
std::vector<int16_t> Hwr_PadPoints(const Strokes& model, int padWidth, int padHeight, std::mt19937* random,
                                   const Distortion& d) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> chance(0.0f, 1.0f);
  // Without a generator each amount is 0, which leaves scale 1, no shear and no turn.
  auto r = [&](float amount) { return random ? amount * unit(*random) : 0.0f; };
  // The model's box.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Stroke& s : model)
    for (const StrokePoint& p : s) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  // With no point at all the box keeps its start values, x0 above x1, and only the end marker is
  // returned.
  if (model.empty() || x0 > x1) return {-1, -1};
  // At least 1, so a single dot still gives a step above zero to divide by.
  const float size = std::max({x1 - x0, y1 - y0, 1.0f});
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // Drawn once per character, so its strokes stay in place relative to each other.
  const float sx = 1 + r(d.scale), sy = 1 + r(d.scale), shear = r(d.slant), turn = r(d.rotate);
  const float cosT = std::cos(turn), sinT = std::sin(turn);
  // The standard asks for a deviation above zero, so d.jitter must be positive, even for a clean
  // drawing that never uses the noise.
  std::normal_distribution<float> noise(0.0f, d.jitter * size);
  Strokes shaped;
  for (const Stroke& s : model) {
    // Resampled along the stroke at a step of 2 to 6 % of the size.
    const float step = size * (random ? 0.02f + 0.02f * (1 + unit(*random)) : 0.03f);
    Stroke out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (i == 0) {
        out.push_back(s[0]);
        continue;
      }
      const StrokePoint a = s[i - 1], b = s[i];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      // At least one piece, so short segments still add their end and the model's corners survive.
      // A length of 40 at step 3 gives 13 pieces of about 3.08.
      const int n = std::max(1, static_cast<int>(len / step));
      for (int k = 1; k <= n; ++k) out.push_back(StrokePoint{a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
    // A hook is one more point, 4 to 9 % of the size away in a random direction. Dots get none. It
    // is added before the shaping below, so it is distorted with its stroke.
    if (random && out.size() >= 2 && chance(*random) < d.hook) {
      const StrokePoint e = out.back();
      const float a = unit(*random) * kPi;
      const float len = size * (0.04f + 0.05f * chance(*random));
      out.push_back(StrokePoint{e.x + len * std::cos(a), e.y + len * std::sin(a)});
    }
    for (StrokePoint& p : out) {
      float x = (p.x - cx) * sx, y = (p.y - cy) * sy;
      x += shear * y;
      const float tx = x * cosT - y * sinT, ty = x * sinT + y * cosT;
      // Braces evaluate from left to right, so x takes its noise before y and a seed repeats.
      p = StrokePoint{tx + (random ? noise(*random) : 0.0f), ty + (random ? noise(*random) : 0.0f)};
    }
    shaped.push_back(out);
  }
  // Fitted into the pad with a margin, keeping the proportions.
  float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
  for (const Stroke& s : shaped)
    for (const StrokePoint& p : s) {
      bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
    }
  // One factor for both axes, the smaller, keeps the proportions; 0.8 leaves a tenth free on each
  // side. The clean drawing of '0' is 56 x 90, so on a 400 x 224 pad k is min(5.71, 1.99) = 1.99
  // and y runs from 22 to 202. The lower bound of 1 avoids dividing by zero for a dot or a
  // straight line.
  const float k = std::min((padWidth * 0.8f) / std::max(bx1 - bx0, 1.0f), (padHeight * 0.8f) / std::max(by1 - by0, 1.0f));
  const float ox = padWidth / 2.0f - k * (bx0 + bx1) / 2, oy = padHeight / 2.0f - k * (by0 + by1) / 2;
  std::vector<int16_t> points;
  for (const Stroke& s : shaped) {
    for (const StrokePoint& p : s) {
      // The margin keeps coordinates of a positive pad size from rounding to -1, which is reserved
      // for the markers below. The pad's size must fit int16.
      points.push_back(static_cast<int16_t>(std::lround(ox + k * p.x)));
      points.push_back(static_cast<int16_t>(std::lround(oy + k * p.y)));
    }
    points.push_back(-1);
    points.push_back(0);
  }
  points.push_back(-1);
  points.push_back(-1);
  return points;
}

namespace {

// The character's GB2312 code, 0 outside it.
int Gb2312Code(char16_t c, iconv_t cd) {
  // Low byte first, to match the "UTF-16LE" the converter was opened with on any host.
  char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  char out[4] = {};
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = 4;
  // Resets the converter, so a failed character leaves nothing behind for the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Only two-byte results count; a character that converts to a single byte gives 0 too.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || 4 - ol != 2) return 0;
  return (static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]);
}

// The one UTF-16 unit of a file name's stem, 0 when it is not one character of the BMP.
char16_t OneCharacter(const std::string& utf8) {
  // Takes only the three-byte form, U+0800 and up: E4 B8 80 gives 0x4E00. A shorter name such as
  // "A" gives 0, which the loader skips.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 3 && (p[0] & 0xF0) == 0xE0)
    return static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
  return 0;
}

}  // namespace

// Collects and sorts the names first and reads files afterwards, so `limit` keeps the first
// characters in order, not the first the folder happens to list.
std::vector<HwrModel> Hwr_LoadHanziWriterData(const std::string& folder, size_t limit) {
  std::vector<std::pair<int, std::pair<char16_t, std::filesystem::path>>> found;
  iconv_t cd = iconv_open("GB2312", "UTF-16LE");
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".json") continue;
    const char16_t c = OneCharacter(entry.path().stem().string());
    if (c < 0x2E80) continue;
    const int code = cd == reinterpret_cast<iconv_t>(-1) ? 0 : Gb2312Code(c, cd);
    // Characters without a code get a key above any two-byte code, so they sort last, by UTF-16
    // value: 0x4E00 becomes 0x14E00. If the converter did not open, all are ordered this way.
    found.push_back({code ? code : 0x10000 + c, {c, entry.path()}});
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  std::sort(found.begin(), found.end());
  std::vector<HwrModel> models;
  for (const auto& [order, item] : found) {
    // Counts loaded models, so a file without usable medians does not use up the limit.
    if (models.size() >= limit) break;
    std::ifstream in(item.second);
    std::stringstream text;
    text << in.rdbuf();
    Strokes s = Hwr_MediansFromJson(text.str());
    if (!s.empty()) models.push_back(HwrModel{item.first, std::move(s), order < 0x10000 ? order : 0});
  }
  return models;
}

// The Chinese models come first. They carry code 0 as well, since nothing looks it up here.
std::vector<HwrModel> Hwr_DrawnModels(bool chinese) {
  std::vector<HwrModel> models;
  if (chinese)
    for (char16_t c : Hwr_FixtureCharacters()) models.push_back(HwrModel{c, Hwr_DrawnStrokes(c), 0});
  for (char16_t c : Hwr_LatinCharacters()) models.push_back(HwrModel{c, Hwr_DrawnStrokes(c), 0});
  return models;
}

}  // namespace tools

