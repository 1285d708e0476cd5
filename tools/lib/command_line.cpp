/*
 * Turns a command's argument list into calls of the handlers it declared. Parse looks each
 * argument up among the declared options, then offers it to the Others handler, and finally keeps
 * it as a plain argument or refuses it. The helpers report bad input by throwing
 * std::invalid_argument, which Parse turns into the usage message and exit code 2, so handlers can
 * call them without catching anything.
 */
#include "tools/lib/command_line.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tools {

std::string OptionValue(int argc, char** argv, int* i) {
  if (*i + 1 >= argc) throw std::invalid_argument(std::string(argv[*i]) + " needs a value");
  // Advances the caller's index, so its loop does not read the value again as an argument.
  return argv[++*i];
}

double OptionNumber(const std::string& option, const std::string& text) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    // No text has size npos, so a failed conversion (empty or out of range) ends in the same error
    // as trailing characters, where "12km" uses 2 of 4.
    used = std::string::npos;
  }
  if (used != text.size()) throw std::invalid_argument(option + " takes a number, not " + text);
  return v;
}

void OptionPair(const std::string& option, const std::string& text, char sep, double* a,
                double* b) {
  // Splits at the first separator: with ',' the text "1,2,3" leaves "2,3" for the second number,
  // which OptionNumber refuses.
  const size_t at = text.find(sep);
  if (at == std::string::npos)
    throw std::invalid_argument(option + " takes two numbers joined by '" + sep + "'");
  *a = OptionNumber(option, text.substr(0, at));
  *b = OptionNumber(option, text.substr(at + 1));
}

void AddFileArgument(const std::string& argument, std::vector<std::string>* files) {
  // A lone "-" counts as an option too and is refused.
  if (!argument.empty() && argument[0] == '-')
    throw std::invalid_argument("unknown option " + argument);
  files->push_back(argument);
}

int UsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n(%s --help shows the options)\n", program.c_str(), message.c_str(), program.c_str());
  return 2;
}

void OptionLonLat(const std::string& option, const std::string& text, double* lon, double* lat) {
  double x = 0, y = 0;
  char rest = 0;
  // The final %c catches trailing text: "1.5,42.5x" converts three items, not two. The finite
  // checks are needed because NaN passes both range comparisons.
  if (std::sscanf(text.c_str(), "%lf,%lf%c", &x, &y, &rest) != 2 || !std::isfinite(x) ||
      !std::isfinite(y) || std::fabs(x) > 180 || std::fabs(y) > 90)
    throw std::invalid_argument(option + " takes LON,LAT in degrees, for example 1.52,42.50");
  *lon = x;
  *lat = y;
}

OptionParser::OptionParser(std::string program, std::string help)
    : program_(std::move(program)), help_(std::move(help)) {}

OptionParser& OptionParser::Flag(std::initializer_list<const char*> names,
                                 std::function<void()> given) {
  options_.push_back({{names.begin(), names.end()}, false,
                      [given](const std::string&, const std::string&) { given(); }});
  return *this;
}

OptionParser& OptionParser::Value(
    std::initializer_list<const char*> names,
    std::function<void(const std::string& option, const std::string& value)> take) {
  options_.push_back({{names.begin(), names.end()}, true, std::move(take)});
  return *this;
}

OptionParser& OptionParser::Text(std::initializer_list<const char*> names, std::string* out) {
  // The handler keeps the pointer, so *out must still exist when Parse runs; a repeated option
  // overwrites the earlier value.
  return Value(names, [out](const std::string&, const std::string& value) { *out = value; });
}

OptionParser& OptionParser::Others(std::function<bool(const std::string& argument)> take) {
  others_ = std::move(take);
  return *this;
}

// The result points into options_, so declaring another option may invalidate it. If two options
// share a name, the one declared first is found.
const OptionParser::Option* OptionParser::Find(const std::string& name) const {
  for (const Option& o : options_)
    for (const std::string& n : o.names)
      if (n == name) return &o;
  return nullptr;
}

int OptionParser::Parse(int argc, char** argv, std::vector<std::string>* arguments) const {
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "-h" || a == "--help") {
        std::fputs(help_.c_str(), stdout);
        return 0;
      }
      if (const Option* o = Find(a)) {
        // The value is taken whatever it looks like, so "-h" right after an option with a value is
        // that value, not a request for help.
        o->take(a, o->takesValue ? OptionValue(argc, argv, &i) : std::string());
      } else if (!(others_ && others_(a))) {
        AddFileArgument(a, arguments);
      }
    }
  } catch (const std::invalid_argument& e) {
    // Handlers run as their arguments are read, so those before the faulty one have already taken
    // effect. Other exception types pass through to the caller.
    return UsageError(program_, e.what());
  }
  return -1;
}

}  // namespace tools
