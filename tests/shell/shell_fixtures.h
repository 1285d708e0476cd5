// The map package the shell's tests share: the demo city, written once for
// the build tree (or, without it, once for the program into a scratch
// folder that lives until the program ends).
#pragma once

#include <string>

namespace shelltest {

// Host path of the package file.
const std::string& DemoCityPackage();

}  // namespace shelltest
