// The handwriting dictionaries the companion programs' tests read: learnt by
// our trainer from our own drawings (the fixture characters and the Latin
// ones), once for a run of the test command.
#pragma once

#include <string>

namespace test {

// Each drawing clean and `distorted` times distorted (the generator of seed
// 1). `characters`, when given, gets how many characters the trainer placed
// in the dictionary.
std::string DrawnDictionary(int distorted, int* characters = nullptr);

}  // namespace test
