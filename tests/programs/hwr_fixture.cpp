/*
 * Trains a handwriting dictionary from drawn models and passes it through SharedFixture as one
 * text, with the character count packed in front and split off again for the caller.
 */
#include "tests/programs/hwr_fixture.h"

#include <stdexcept>

#include "tests/support/test_support.h"
#include "tools/hwrtrain/hwr_trainer.h"
#include "tools/lib/hwr_strokes.h"

namespace test {

std::string DrawnDictionary(int distorted, int* characters) {
  // The count of characters placed, a newline, then the dictionary.
  const std::string made = SharedFixture("hwr-drawn-" + std::to_string(distorted) + "-seed-1", [distorted] {
    tools::HwrTrainReport report;
    const std::string dictionary =
        tools::Hwr_TrainDictionary(tools::Hwr_TrainingSamples(tools::Hwr_DrawnModels(true), distorted, 1), &report);
    return std::to_string(report.characters) + "\n" + dictionary;
  });
  const size_t line = made.find('\n');
  // An empty first line is refused as well, since std::stoi would throw on it with a less telling
  // message.
  if (line == std::string::npos || line == 0) throw std::runtime_error("a drawn dictionary without its count");
  if (characters) *characters = std::stoi(made.substr(0, line));
  return made.substr(line + 1);
}

}  // namespace test
