// The handwriting recognizer against Zinnia (Debian libzinnia0 with the
// tegaki-zinnia-simplified-chinese model) on the same held-out strokes: the
// medians of 1,000 first-level GB2312 characters of hanzi-writer-data, each
// distorted once with a seed no training distortion uses. Our dictionary is
// trained here as roavel_hwrtrain trains the demo's (every character, eight
// distortions, seed 1). Counters: top-1 and top-10 accuracy in percent;
// the time is per character. Skips without the data or the peer's model.
#include <benchmark/benchmark.h>
#include <zinnia.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/shared_fixture.h"
#include "programs/ime/hwr.h"
#include "tools/hwrtrain/hwr_trainer.h"
#include "tools/lib/hwr_strokes.h"

namespace {

// Where scripts/setup.sh puts the stroke data: in the checkout this program
// was built from, whatever the working folder it runs in.
constexpr char kData[] = ROAVEL_SOURCE_DIR "/build/npm/node_modules/hanzi-writer-data";
constexpr char kZinniaModel[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";
constexpr int kHeldOut = 1000;
constexpr uint32_t kChoiceSeed = 20261215;
constexpr uint32_t kHeldOutSeed = 424242;  // training uses seed 1

struct HeldOut {
  char16_t character;
  std::vector<int16_t> points;
};

struct Fixture {
  std::string error;
  std::string dictionary;
  std::vector<HeldOut> heldOut;
};

const Fixture& TheFixture() {
  static const Fixture f = [] {
    bench::MakingClock clock("handwriting dictionary and held-out strokes");
    Fixture f;
    if (!std::filesystem::exists(kData)) {
      f.error = std::string("no hanzi-writer-data in ") + kData + " (scripts/setup.sh installs it there)";
      return f;
    }
    std::vector<tools::HwrModel> models = tools::Hwr_LoadHanziWriterData(kData, 9499);
    std::vector<tools::HwrModel> firstLevel;
    for (const tools::HwrModel& m : models)
      if (m.gb2312 >= 0xB0A1 && m.gb2312 <= 0xD7F9) firstLevel.push_back(m);
    if (firstLevel.size() < kHeldOut) {
      f.error = "too few characters in hanzi-writer-data";
      return f;
    }
    std::mt19937 choose(kChoiceSeed);
    std::shuffle(firstLevel.begin(), firstLevel.end(), choose);
    std::mt19937 distort(kHeldOutSeed);
    for (int i = 0; i < kHeldOut; ++i)
      f.heldOut.push_back({firstLevel[static_cast<size_t>(i)].character,
                           tools::Hwr_PadPoints(firstLevel[static_cast<size_t>(i)].strokes, tools::kHwrPadWidth,
                                                tools::kHwrPadHeight, &distort)});
    for (tools::HwrModel& m : tools::Hwr_DrawnModels(false)) models.push_back(std::move(m));
    f.dictionary = tools::Hwr_TrainDictionary(tools::Hwr_TrainingSamples(models, 8, 1), nullptr);
    return f;
  }();
  return f;
}

void Score(benchmark::State& state, int top1, int top10, int64_t characters) {
  state.counters["top1_percent"] = 100.0 * top1 / kHeldOut;
  state.counters["top10_percent"] = 100.0 * top10 / kHeldOut;
  state.SetItemsProcessed(characters);
}

void BM_Hwr_Roavel(benchmark::State& state) {
  const Fixture& f = TheFixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::vector<uint8_t> work(hwr::kWorkAreaSize);
  const hwr::Request request{10, 3, work.data(), reinterpret_cast<const uint8_t*>(f.dictionary.data()),
                             f.dictionary.size()};
  int top1 = 0, top10 = 0;
  int64_t characters = 0;
  for (auto _ : state) {
    top1 = top10 = 0;
    for (const HeldOut& h : f.heldOut) {
      uint16_t out[11] = {};
      const int n = hwr::Hwr_Recognize(h.points.data(), static_cast<int>(h.points.size()), &request, out);
      top1 += n > 0 && out[0] == h.character;
      top10 += std::find(out, out + std::max(n, 0), h.character) != out + std::max(n, 0);
      ++characters;
    }
  }
  Score(state, top1, top10, characters);
}

void BM_Hwr_Zinnia(benchmark::State& state) {
  const Fixture& f = TheFixture();
  if (!f.error.empty() || !std::filesystem::exists(kZinniaModel)) {
    state.SkipWithError(f.error.empty() ? "no Zinnia model (tegaki-zinnia-simplified-chinese)" : f.error.c_str());
    return;
  }
  zinnia_recognizer_t* recognizer = zinnia_recognizer_new();
  if (!zinnia_recognizer_open(recognizer, kZinniaModel)) {
    state.SkipWithError("Zinnia does not open its model");
    zinnia_recognizer_destroy(recognizer);
    return;
  }
  zinnia_character_t* character = zinnia_character_new();
  int top1 = 0, top10 = 0;
  int64_t characters = 0;
  for (auto _ : state) {
    top1 = top10 = 0;
    for (const HeldOut& h : f.heldOut) {
      zinnia_character_clear(character);
      zinnia_character_set_width(character, tools::kHwrPadWidth);
      zinnia_character_set_height(character, tools::kHwrPadWidth);  // square, the pad's width
      size_t stroke = 0;
      bool any = false;
      for (size_t i = 0; i + 1 < h.points.size(); i += 2) {
        if (h.points[i] == -1) {
          if (any) ++stroke;
          any = false;
          if (h.points[i + 1] == -1) break;
          continue;
        }
        zinnia_character_add(character, stroke, h.points[i], h.points[i + 1] + (tools::kHwrPadWidth - tools::kHwrPadHeight) / 2);
        any = true;
      }
      zinnia_result_t* result = zinnia_recognizer_classify(recognizer, character, 10);
      std::u16string wanted(1, h.character);
      std::string utf8;
      const char16_t c = h.character;
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
      if (result) {
        const size_t n = zinnia_result_size(result);
        for (size_t i = 0; i < n; ++i)
          if (utf8 == zinnia_result_value(result, i)) {
            top1 += i == 0;
            ++top10;
            break;
          }
        zinnia_result_destroy(result);
      }
      ++characters;
    }
  }
  Score(state, top1, top10, characters);
  zinnia_character_destroy(character);
  zinnia_recognizer_destroy(recognizer);
}

// One pass each over the 1,000 held-out characters: the time is already a
// mean over a thousand recognitions, and the accuracy the same on every
// pass (Zinnia's pass takes seconds; three added a minute to the bench).
BENCHMARK(BM_Hwr_Roavel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Hwr_Zinnia)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
