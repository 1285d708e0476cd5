#include "tools/lib/command_line.h"

#include <iostream>
#include <stdexcept>

namespace tools {

std::string OptionValue(int argc, char** argv, int* i) {
  if (*i + 1 >= argc) throw std::invalid_argument(std::string(argv[*i]) + " needs a value");
  return argv[++*i];
}

double OptionNumber(const std::string& option, const std::string& text) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = std::string::npos;
  }
  if (used != text.size()) throw std::invalid_argument(option + " takes a number, not " + text);
  return v;
}

void OptionPair(const std::string& option, const std::string& text, char sep, double* a,
                double* b) {
  const size_t at = text.find(sep);
  if (at == std::string::npos)
    throw std::invalid_argument(option + " takes two numbers joined by '" + sep + "'");
  *a = OptionNumber(option, text.substr(0, at));
  *b = OptionNumber(option, text.substr(at + 1));
}

void AddFileArgument(const std::string& argument, std::vector<std::string>* files) {
  if (!argument.empty() && argument[0] == '-')
    throw std::invalid_argument("unknown option " + argument);
  files->push_back(argument);
}

int UsageError(const std::string& program, const std::string& message) {
  std::cerr << program << ": " << message << "\n(" << program << " --help shows the options)\n";
  return 2;
}

}  // namespace tools
