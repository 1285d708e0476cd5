// roavel_hwrtrain: trains the input method's handwriting dictionary.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hwrtrain/hwr_trainer.h"
#include "tools/lib/command_line.h"
#include "tools/lib/hwr_strokes.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProgram[] = "roavel_hwrtrain";
constexpr char kHelp[] =
    "usage: roavel_hwrtrain <dictionary> [--data FOLDER] [--samples N] [--seed S] [--limit N]\n"
    "\n"
    "Trains the handwriting dictionary MyRoavelIM reads (the layout's Pen_Dic_Path,\n"
    "RoavelHwr.dic beside the program in the demo) and writes it to <dictionary>.\n"
    "It learns from strokes of real characters: the stroke medians of the npm\n"
    "package hanzi-writer-data (about 9,500 Chinese characters; Arphic Public\n"
    "License; scripts/setup.sh installs it under build/npm), and our own drawings\n"
    "of the digits and Latin letters. Each character is drawn clean and N times\n"
    "distorted (scale, slant, rotation, jitter, resampling, hooks at stroke ends)\n"
    "from a seeded generator, and the dictionary's projection, quantisers, coarse\n"
    "classes and codes are learned from those samples (Eigen).\n"
    "\n"
    "  --data FOLDER  the hanzi-writer-data folder (its <character>.json files);\n"
    "                 without it, only our twenty drawn Chinese characters\n"
    "  --samples N    distorted samples per character (default 8)\n"
    "  --seed S       the distortions' seed (default 1)\n"
    "  --limit N      at most N Chinese characters, those of GB2312 first in its\n"
    "                 order (default 9499, all the dictionary holds)\n"
    "\n"
    "Example: roavel_hwrtrain build/release/demo/nav/RoavelHwr.dic \\\n"
    "           --data build/npm/node_modules/hanzi-writer-data\n";

// The character's GB2312 code, or 0x10000 and more for one outside it.
int Gb2312Order(char16_t c, iconv_t cd) {
  char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  char out[4] = {};
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = 4;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || 4 - ol != 2) return 0x10000 + c;
  return (static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]);
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string s;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < utf8.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (v < 0x10000) s += static_cast<char16_t>(v);
    i += static_cast<size_t>(n);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string data;
  double samples = 8, seed = 1, limit = 9499;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
      } else if (a == "--data") {
        data = tools::OptionValue(argc, argv, &i);
      } else if (a == "--samples") {
        samples = tools::OptionNumber(a, tools::OptionValue(argc, argv, &i));
      } else if (a == "--seed") {
        seed = tools::OptionNumber(a, tools::OptionValue(argc, argv, &i));
      } else if (a == "--limit") {
        limit = tools::OptionNumber(a, tools::OptionValue(argc, argv, &i));
      } else {
        tools::AddFileArgument(a, &files);
      }
    }
  } catch (const std::exception& e) {
    return tools::UsageError(kProgram, e.what());
  }
  if (files.size() != 1) return tools::UsageError(kProgram, "one dictionary to write");
  if (samples < 0 || samples > 100) return tools::UsageError(kProgram, "--samples from 0 to 100");
  // The models: Chinese characters from the data (or our drawings), then our Latin ones.
  std::vector<std::pair<char16_t, tools::Strokes>> models;
  if (!data.empty()) {
    iconv_t cd = iconv_open("GB2312", "UTF-16LE");
    std::vector<std::pair<int, std::pair<char16_t, fs::path>>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(data, error)) {
      if (entry.path().extension() != ".json") continue;
      const std::u16string name = Utf16(entry.path().stem().string());
      if (name.size() != 1 || name[0] < 0x2E80) continue;
      found.push_back({Gb2312Order(name[0], cd), {name[0], entry.path()}});
    }
    iconv_close(cd);
    if (error || found.empty()) {
      std::fprintf(stderr, "%s: no character files in %s\n", kProgram, data.c_str());
      return 1;
    }
    std::sort(found.begin(), found.end());
    for (const auto& [order, item] : found) {
      if (models.size() >= static_cast<size_t>(limit)) break;
      std::ifstream in(item.second);
      std::stringstream text;
      text << in.rdbuf();
      tools::Strokes s = tools::Hwr_MediansFromJson(text.str());
      if (!s.empty()) models.push_back({item.first, std::move(s)});
    }
  } else {
    for (char16_t c : tools::Hwr_FixtureCharacters()) models.push_back({c, tools::Hwr_DrawnStrokes(c)});
  }
  for (char16_t c : tools::Hwr_LatinCharacters()) models.push_back({c, tools::Hwr_DrawnStrokes(c)});
  std::mt19937 random(static_cast<uint32_t>(seed));
  std::vector<tools::HwrSample> training;
  for (const auto& [c, strokes] : models) {
    training.push_back({c, tools::Hwr_PadPoints(strokes, 400, 224, nullptr)});
    for (int k = 0; k < static_cast<int>(samples); ++k)
      training.push_back({c, tools::Hwr_PadPoints(strokes, 400, 224, &random)});
  }
  tools::HwrTrainReport report;
  const std::string dictionary = tools::Hwr_TrainDictionary(training, &report);
  const std::string temporary = files[0] + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(dictionary.data(), static_cast<std::streamsize>(dictionary.size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", kProgram, temporary.c_str());
      return 1;
    }
  }
  fs::rename(temporary, files[0]);
  std::printf("%s: %d characters (%d dropped) from %d samples in %d coarse classes\n", files[0].c_str(),
              report.characters, report.dropped, report.samples, report.classes);
  return 0;
}
