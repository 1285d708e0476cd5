// roavel_search: finds places of a map package through the navigator's
// search functions and prints one match a line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/search/place_search.h"

namespace {

constexpr char kProgram[] = "roavel_search";

constexpr char kHelp[] =
    "usage: roavel_search [options] <data folder> <text>\n"
    "\n"
    "Starts the navigator's map engine on <data folder> (the folder that holds the\n"
    "map package ROAVEL_MAP_A_2.PKG, as roavel_democity or roavel_mapc write it)\n"
    "and finds places the way its search dialogs do. Type the text in UTF-8; it\n"
    "is converted to the map's code page. One match a line, tab-separated:\n"
    "\n"
    "  name <TAB> category <TAB> longitude <TAB> latitude\n"
    "\n"
    "What the text is (names beginning with it when nothing else is said):\n"
    "  -i, --initials     pinyin initials of a Chinese name, one letter per\n"
    "                     character (zsl finds 中山路); in a map of Latin names, the\n"
    "                     first letters of the name without spaces (carrerdel)\n"
    "  -k, --keyword      words that all occur in the name, in this order\n"
    "  -x, --crossroads   the full name of a street: the roads that cross it, each\n"
    "                     with the place of the crossing\n"
    "  -n, --numbers      the full name of a street: its house numbers\n"
    "\n"
    "Narrowing down:\n"
    "  -c, --category KEY only places of this category (fuel, hospital, bank,\n"
    "                     residential, ...); --categories lists them\n"
    "  --map NAME         only this region map (default: every region map)\n"
    "  --limit N          at most N matches (default 50; 0 for all)\n"
    "  --code-page N      the map code page (default 936; a package that carries\n"
    "                     MapCodePage.T is read as 1252 unless given)\n"
    "  --categories       list the categories and stop\n"
    "  -h, --help         this text\n"
    "\n"
    "Examples, on the demo city of scripts/demo.sh:\n"
    "  roavel_search build/release/demo 中山          streets and places named 中山...\n"
    "  roavel_search -i build/release/demo zsbl       中山北路 by its initials\n"
    "  roavel_search -k -c bank build/release/demo 银行\n"
    "  roavel_search -x build/release/demo 人民大道     what crosses 人民大道\n"
    "and on a compiled extract:\n"
    "  roavel_search maps \"Avinguda Meritxell\"\n";

// One mode holds at a time: each mode flag overwrites the variable, so with -i -k the later one,
// -k, decides. Without a flag the text is taken as the beginning of a name.
enum class Mode { kName, kInitials, kKeyword, kCrossroads, kNumbers };

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::kName;
  placesearch::Query query;
  // Query itself defaults to 0, which means no limit; the command line starts from 50, and --limit
  // 0 brings the unlimited list back.
  query.limit = 50;
  // 0 leaves the choice to the session: 936, or 1252 when the package carries MapCodePage.T.
  int32_t codePage = 0;
  std::vector<std::string> args;
  bool categories = false;
  // The handlers capture the locals above by reference and run while Parse reads the arguments, so
  // those locals must be declared before the parser and hold their defaults by then.
  tools::OptionParser options(kProgram, kHelp);
  options
      .Flag({"--categories"}, [&] { categories = true; })
      .Flag({"-i", "--initials"}, [&] { mode = Mode::kInitials; })
      .Flag({"-k", "--keyword"}, [&] { mode = Mode::kKeyword; })
      .Flag({"-x", "--crossroads"}, [&] { mode = Mode::kCrossroads; })
      .Flag({"-n", "--numbers"}, [&] { mode = Mode::kNumbers; })
      .Text({"-c", "--category"}, &query.category)
      .Text({"--map"}, &query.map)
      .Value({"--limit"}, [&](const std::string& a, const std::string& v) {
        // OptionNumber yields a double. The sign is tested before the cast because converting a
        // negative double to size_t is undefined; the cast then drops a fraction, so 2.7 becomes
        // 2.
        const double n = tools::OptionNumber(a, v);
        if (n < 0) throw std::invalid_argument("--limit wants 0 or more");
        query.limit = static_cast<size_t>(n);
      })
      .Value({"--code-page"}, [&](const std::string& a, const std::string& v) {
        codePage = static_cast<int32_t>(tools::OptionNumber(a, v));
      });
  // A status of 0 or more ends the program with that exit code; a negative one means the run goes
  // on with the positional arguments in args.
  if (const int status = options.Parse(argc, argv, &args); status >= 0) return status;
  // Answered before the argument count is checked, so --categories needs neither a data folder nor
  // a text, and no map engine is started.
  if (categories) {
    for (const auto& [key, code] : placesearch::PlaceSearch::Categories())
      std::cout << key << "\t" << code << "\n";
    return 0;
  }
  if (args.size() != 2) return tools::UsageError(kProgram, "give the data folder and the text");
  try {
    // Starting the session, an unknown category and an unknown map can all throw. Construction and
    // search therefore share this try block, which turns the exception into one message and exit
    // status 1.
    placesearch::PlaceSearch search(args[0], codePage);
    std::vector<placesearch::Match> matches;
    switch (mode) {
      case Mode::kName: matches = search.ByName(args[1], query); break;
      case Mode::kInitials: matches = search.ByInitials(args[1], query); break;
      case Mode::kKeyword: matches = search.ByKeywords(args[1], query); break;
      case Mode::kCrossroads: matches = search.Crossroads(args[1], query); break;
      case Mode::kNumbers: matches = search.HouseNumbers(args[1], query); break;
    }
    for (const placesearch::Match& m : matches)
      std::printf("%s\t%s\t%.6f\t%.6f\n", m.name.c_str(), m.category.c_str(), m.lon, m.lat);
    // The note goes to stderr, so a script reading stdout sees an empty list. Finding nothing is
    // not an error here: the exit status stays 0.
    if (matches.empty()) std::fprintf(stderr, "%s: nothing found\n", kProgram);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
