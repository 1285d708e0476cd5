// What the commands share for reading their arguments: one option parser
// (each command lists its options once, with what each takes), option
// values, numbers and positions, and the message for wrong use.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tools {

// The argument after option argv[*i], moving *i past it; throws
// std::invalid_argument when the option is the last argument.
std::string OptionValue(int argc, char** argv, int* i);
// The whole text as a number; throws std::invalid_argument naming the option.
double OptionNumber(const std::string& option, const std::string& text);
// "A<sep>B" as two numbers.
void OptionPair(const std::string& option, const std::string& text, char sep, double* a,
                double* b);
// Adds an argument that is no option to *files; throws std::invalid_argument
// for an option nobody took.
void AddFileArgument(const std::string& argument, std::vector<std::string>* files);
// Prints "<program>: <message>" and where the options are explained, and
// returns 2, the exit code of wrong use.
int UsageError(const std::string& program, const std::string& message);
// "LON,LAT" in degrees, each finite and on the earth; throws
// std::invalid_argument naming the option otherwise.
void OptionLonLat(const std::string& option, const std::string& text, double* lon, double* lat);

// A command's options: each is declared with its names and what it does
// with its value (or, for a flag, that it was given); Parse walks the
// arguments in order, answers -h and --help with the help text, and keeps
// the arguments that are no option (in order) for the command.
class OptionParser {
 public:
  OptionParser(std::string program, std::string help);
  // An option without a value.
  OptionParser& Flag(std::initializer_list<const char*> names, std::function<void()> given);
  // An option with a value: `take(option, value)`; it may throw
  // std::invalid_argument (OptionNumber and the others do) to refuse it.
  OptionParser& Value(std::initializer_list<const char*> names,
                      std::function<void(const std::string& option, const std::string& value)> take);
  // A value kept as it is.
  OptionParser& Text(std::initializer_list<const char*> names, std::string* out);
  // Options whose names are not known in advance (route types named by the
  // command's data): `take(argument)` is asked first and returns whether it
  // took the argument as a flag.
  OptionParser& Others(std::function<bool(const std::string& argument)> take);

  // -1 when the command goes on with *arguments filled; 0 after printing
  // the help; 2 after printing a wrong use (an unknown option, a missing or
  // refused value).
  int Parse(int argc, char** argv, std::vector<std::string>* arguments) const;

 private:
  struct Option {
    std::vector<std::string> names;
    bool takesValue;
    std::function<void(const std::string&, const std::string&)> take;
  };
  const Option* Find(const std::string& name) const;
  std::string program_, help_;
  std::vector<Option> options_;
  std::function<bool(const std::string&)> others_;
};

}  // namespace tools
