// roavel_hwrtrain: trains the input method's handwriting dictionary.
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
// The defaults named here are set separately at the top of main and have to be kept in step with
// it.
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
    "                 the data's licence text (ARPHICPL.TXT) is written beside\n"
    "                 the dictionary as <dictionary>.LICENCE.txt, and a folder\n"
    "                 without it is refused. Without --data the dictionary knows\n"
    "                 only our twenty drawn Chinese characters, a toy: the last\n"
    "                 line on standard error says so\n"
    "  --samples N    distorted samples per character (default 8)\n"
    "  --seed S       the distortions' seed (default 1)\n"
    "  --limit N      at most N Chinese characters, those of GB2312 first in its\n"
    "                 order (default 9499, all the dictionary holds)\n"
    "\n"
    "Example: roavel_hwrtrain build/release/demo/nav/RoavelHwr.dic \\\n"
    "           --data build/npm/node_modules/hanzi-writer-data\n";

// The licence texts the stroke data ships, the first found is copied.
constexpr const char* kLicenceFiles[] = {"ARPHICPL.TXT", "APL/english/ARPHICPL.TXT", "LICENSE", "COPYING"};
// Appended to the dictionary's full name, so RoavelHwr.dic gets RoavelHwr.dic.LICENCE.txt and two
// dictionaries in one folder keep separate licences.
constexpr char kLicenceSuffix[] = ".LICENCE.txt";

// The data folder's licence text, or empty when it has none.
std::string LicenceOf(const std::string& data) {
  // The order of the names decides: a folder with both ARPHICPL.TXT and COPYING yields the first.
  // The result is a path, not the text itself.
  for (const char* name : kLicenceFiles)
    if (fs::is_regular_file(fs::path(data) / name)) return (fs::path(data) / name).string();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string data;
  // Kept as doubles because the options are parsed as such; the casts further down drop any
  // fraction, so 2.5 samples become 2. The limit matches the trainer's room for characters in the
  // coarse classes.
  double samples = 8, seed = 1, limit = 9499;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Ends the run at once, so arguments after it are not looked at.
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
    // Exceptions from reading the arguments end as a usage message; the try block covers the
    // parsing alone, not the training or the file work.
    return tools::UsageError(kProgram, e.what());
  }
  if (files.size() != 1) return tools::UsageError(kProgram, "one dictionary to write");
  // Checked while still a double, before the cast to int. 0 is allowed and leaves one clean
  // drawing per character.
  if (samples < 0 || samples > 100) return tools::UsageError(kProgram, "--samples from 0 to 100");
  // The models: Chinese characters from the data (or our drawings), then our Latin ones.
  std::vector<tools::HwrModel> models;
  std::string licence;
  if (!data.empty()) {
    // A dictionary learnt from the data goes out with the data's licence.
    licence = LicenceOf(data);
    if (licence.empty()) {
      std::fprintf(stderr, "%s: %s holds no licence text (ARPHICPL.TXT): the dictionary would ship without it\n",
                   kProgram, data.c_str());
      return 1;
    }
    // The limit applies to the folder's characters only; the drawn models are added afterwards
    // whatever its value.
    models = tools::Hwr_LoadHanziWriterData(data, static_cast<size_t>(limit));
    if (models.empty()) {
      std::fprintf(stderr, "%s: no character files in %s\n", kProgram, data.c_str());
      return 1;
    }
  }
  // The argument is true only without a data folder. The drawn models go last because the trainer
  // gives coarse places to earlier characters first; digits and Latin letters have reserved places
  // and cannot be crowded out.
  for (tools::HwrModel& m : tools::Hwr_DrawnModels(data.empty())) models.push_back(std::move(m));
  const std::vector<tools::HwrSample> training =
      tools::Hwr_TrainingSamples(models, static_cast<int>(samples), static_cast<uint32_t>(seed));
  tools::HwrTrainReport report;
  const std::string dictionary = tools::Hwr_TrainDictionary(training, &report);
  // The bytes go to a neighbouring file that is then renamed over the target, so a failed write
  // does not destroy the previous dictionary.
  const std::string temporary = files[0] + ".tmp";
  {
    // The enclosing block closes the stream, flushing what it still buffers, before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(dictionary.data(), static_cast<std::streamsize>(dictionary.size()));
    // Also true when the file could not be opened, since the write then does nothing and the
    // stream stays failed.
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", kProgram, temporary.c_str());
      return 1;
    }
  }
  fs::rename(temporary, files[0]);
  const std::string licenceCopy = files[0] + kLicenceSuffix;
  std::error_code error;
  if (!licence.empty()) {
    const std::string kept = licenceCopy + ".tmp";
    // Copied under a temporary name like the dictionary, so a copy that fails halfway never stands
    // under the final name. With `error` passed, failure comes back as false instead of an
    // exception. By now the new dictionary is already in place.
    if (!fs::copy_file(licence, kept, fs::copy_options::overwrite_existing, error)) {
      std::fprintf(stderr, "%s: cannot write %s\n", kProgram, licenceCopy.c_str());
      return 1;
    }
    fs::rename(kept, licenceCopy);
  } else {
    // Usually there is nothing to remove, which is not an error; the result is ignored either way.
    fs::remove(licenceCopy, error);  // a licence of data this dictionary was not learnt from
  }
  // The count of characters includes the digits and Latin letters, while the dropped ones can only
  // come from the coarse classes.
  std::printf("%s: %d characters (%d dropped) from %d samples in %d coarse classes\n", files[0].c_str(),
              report.characters, report.dropped, report.samples, report.classes);
  if (!licence.empty()) std::printf("%s: the stroke data's licence beside it\n", licenceCopy.c_str());
  std::fflush(stdout);  // the toy's line last, after the summary
  // A warning, not a failure: the dictionary has been written and the exit code is still 0. It
  // goes to standard error, which is why standard output is flushed first.
  if (licence.empty())
    std::fprintf(stderr,
                 "%s: handwriting is a TOY: without the stroke data (--data, hanzi-writer-data) the dictionary "
                 "knows our twenty drawn Chinese characters only\n",
                 kProgram);
  return 0;
}
