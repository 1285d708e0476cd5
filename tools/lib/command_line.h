// What the commands share for reading their arguments: option values,
// numbers, and the message for wrong use.
#pragma once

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

}  // namespace tools
