// The handwriting recognizer against Zinnia (Debian libzinnia0 with the
// tegaki-zinnia-simplified-chinese model) on characters written by a hand
// the trainer never imitates: the stroke medians of 300 first-level GB2312
// characters of hanzi-writer-data, slanted vertically (the trainer shears x
// by y, never y by x), warped by a smooth wave instead of point noise, and
// resampled to eight points a stroke whatever its length (the trainer steps
// by a share of the size). Both choose among the same 1,000 first-level
// characters (the 300 among them): our dictionary is trained on them as the
// demo's is trained on all (eight distortions, seed 1; the whole set takes
// minutes in a sanitizer build), and Zinnia's list, asked for 100
// candidates, keeps the first ten of them (which only helps Zinnia). Ours
// must hold the character among its ten at least as often as Zinnia's.
// Skips without the stroke data, Zinnia or its model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "programs/ime/hwr.h"
#include "tools/hwrtrain/hwr_trainer.h"
#include "tools/lib/hwr_strokes.h"

#if ROAVEL_HAVE_ZINNIA
#include <zinnia.h>
#endif

namespace {

constexpr char kData[] = ROAVEL_SOURCE_DIR "/build/npm/node_modules/hanzi-writer-data";
constexpr char kZinniaModel[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";
constexpr size_t kCharacters = 300;
constexpr size_t kVocabulary = 1000;
constexpr int kZinniaAsked = 100;
constexpr uint32_t kChoiceSeed = 20261216;
constexpr uint32_t kHandSeed = 777;  // the trainer's distortions use seed 1
constexpr int kCandidates = 10;
constexpr int kPointsPerStroke = 8;
constexpr float kVerticalSlant = 0.2f;  // y sheared by x, +- up to this
constexpr float kWaveShare = 0.03f;     // the wave's amplitude, of the size
constexpr int kPadWidth = tools::kHwrPadWidth, kPadHeight = tools::kHwrPadHeight;
constexpr float kPi = 3.14159265f;

using tools::Stroke;
using tools::StrokePoint;
using tools::Strokes;

// A stroke resampled to `count` points evenly along its length.
Stroke Resampled(const Stroke& s, int count) {
  if (s.size() < 2) return s;
  std::vector<float> along{0.0f};
  for (size_t i = 1; i < s.size(); ++i)
    along.push_back(along.back() + std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y));
  Stroke out;
  size_t seg = 1;
  for (int k = 0; k < count; ++k) {
    const float at = along.back() * k / (count - 1);
    while (seg + 1 < s.size() && along[seg] < at) ++seg;
    const float span = along[seg] - along[seg - 1];
    const float t = span > 0 ? (at - along[seg - 1]) / span : 0.0f;
    out.push_back({s[seg - 1].x + (s[seg].x - s[seg - 1].x) * t, s[seg - 1].y + (s[seg].y - s[seg - 1].y) * t});
  }
  return out;
}

// The other hand: a vertical slant, a smooth wave across the character and
// eight points a stroke, fitted into the pad as the trainer's samples are.
std::vector<int16_t> OtherHand(const Strokes& model, std::mt19937* random) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Stroke& s : model)
    for (const StrokePoint& p : s)
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  const float size = std::max({x1 - x0, y1 - y0, 1.0f});
  const float slant = kVerticalSlant * unit(*random);
  const float amplitude = kWaveShare * size, waves = 1.0f + 0.5f * (1 + unit(*random));
  const float phaseX = kPi * unit(*random), phaseY = kPi * unit(*random);
  Strokes shaped;
  for (const Stroke& s : model) {
    Stroke out = Resampled(s, kPointsPerStroke);
    for (StrokePoint& p : out) {
      const float u = (p.x - x0) / size, v = (p.y - y0) / size;
      p = {p.x + amplitude * std::sin(2 * kPi * waves * v + phaseX),
           p.y + slant * (p.x - x0) + amplitude * std::sin(2 * kPi * waves * u + phaseY)};
    }
    shaped.push_back(out);
  }
  float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
  for (const Stroke& s : shaped)
    for (const StrokePoint& p : s)
      bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
  const float k = std::min(kPadWidth * 0.8f / std::max(bx1 - bx0, 1.0f), kPadHeight * 0.8f / std::max(by1 - by0, 1.0f));
  const float ox = kPadWidth / 2.0f - k * (bx0 + bx1) / 2, oy = kPadHeight / 2.0f - k * (by0 + by1) / 2;
  std::vector<int16_t> points;
  for (const Stroke& s : shaped) {
    for (const StrokePoint& p : s) {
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

struct Written {
  char16_t character;
  std::vector<int16_t> points;
};

std::string Utf8(char16_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(HwrAgainstZinnia, ACharacterWrittenByAnotherHandIsAmongOurTenAsOftenAsAmongZinnias) {
#if !ROAVEL_HAVE_ZINNIA
  GTEST_SKIP() << "built without Zinnia (libzinnia-dev)";
#else
  if (!std::filesystem::exists(kData)) GTEST_SKIP() << "no hanzi-writer-data (scripts/setup.sh installs it)";
  if (!std::filesystem::exists(kZinniaModel)) GTEST_SKIP() << "no Zinnia model (tegaki-zinnia-simplified-chinese)";
  std::vector<tools::HwrModel> all = tools::Hwr_LoadHanziWriterData(kData, 9499);
  std::vector<tools::HwrModel> models;
  for (tools::HwrModel& m : all)
    if (m.gb2312 >= 0xB0A1 && m.gb2312 <= 0xD7F9) models.push_back(std::move(m));
  ASSERT_GE(models.size(), kVocabulary);
  std::mt19937 choose(kChoiceSeed);
  std::shuffle(models.begin(), models.end(), choose);
  models.resize(kVocabulary);
  std::set<std::string> vocabulary;
  for (const tools::HwrModel& m : models) vocabulary.insert(Utf8(m.character));
  std::mt19937 hand(kHandSeed);
  std::vector<Written> written;
  for (size_t i = 0; i < kCharacters; ++i)
    written.push_back({models[i].character, OtherHand(models[i].strokes, &hand)});

  const std::string dictionary = tools::Hwr_TrainDictionary(tools::Hwr_TrainingSamples(models, 8, 1), nullptr);
  ASSERT_FALSE(dictionary.empty());

  zinnia_recognizer_t* recognizer = zinnia_recognizer_new();
  ASSERT_TRUE(zinnia_recognizer_open(recognizer, kZinniaModel)) << zinnia_recognizer_strerror(recognizer);
  zinnia_character_t* character = zinnia_character_new();
  std::vector<uint8_t> work(hwr::kWorkAreaSize);
  const hwr::Request request{kCandidates, 3, work.data(), reinterpret_cast<const uint8_t*>(dictionary.data()),
                             dictionary.size()};
  int ours = 0, ours1 = 0, theirs = 0, theirs1 = 0;
  for (const Written& w : written) {
    uint16_t out[kCandidates + 1] = {};
    const int n = std::max(hwr::Hwr_Recognize(w.points.data(), static_cast<int>(w.points.size()), &request, out), 0);
    ours += std::find(out, out + n, w.character) != out + n;
    ours1 += n > 0 && out[0] == w.character;

    // Zinnia on a square canvas of the pad's width, the pad centred in it.
    zinnia_character_clear(character);
    zinnia_character_set_width(character, kPadWidth);
    zinnia_character_set_height(character, kPadWidth);
    size_t stroke = 0;
    bool any = false;
    for (size_t i = 0; i + 1 < w.points.size(); i += 2) {
      if (w.points[i] == -1) {
        if (any) ++stroke;
        any = false;
        if (w.points[i + 1] == -1) break;
        continue;
      }
      zinnia_character_add(character, stroke, w.points[i], w.points[i + 1] + (kPadWidth - kPadHeight) / 2);
      any = true;
    }
    if (zinnia_result_t* result = zinnia_recognizer_classify(recognizer, character, kZinniaAsked)) {
      const std::string wanted = Utf8(w.character);
      int place = 0;
      for (size_t i = 0; i < zinnia_result_size(result) && place < kCandidates; ++i) {
        const std::string value = zinnia_result_value(result, i);
        if (!vocabulary.count(value)) continue;
        if (value == wanted) {
          theirs1 += place == 0;
          ++theirs;
          break;
        }
        ++place;
      }
      zinnia_result_destroy(result);
    }
  }
  zinnia_character_destroy(character);
  zinnia_recognizer_destroy(recognizer);
  std::printf("%zu characters of another hand: top-10 ours %d, Zinnia %d; top-1 ours %d, Zinnia %d\n",
              written.size(), ours, theirs, ours1, theirs1);
  EXPECT_GE(ours, theirs) << "top-10 of " << written.size();
#endif
}

}  // namespace
