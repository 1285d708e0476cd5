// roavel_voicepack: writes a voice package, every clip the navigator's
// prompts are built from, spoken by espeak-ng.
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/lib/host_file.h"
#include "tools/lib/voice_pack.h"

namespace {

constexpr char kProgram[] = "roavel_voicepack";

constexpr char kHelp[] =
    "usage: roavel_voicepack <package> --lang zh|en [--imperial] [--voice NAME]\n"
    "                        [--speed WPM] [--clips NAME,NAME,...] [--espeak PROGRAM]\n"
    "       roavel_voicepack --list --lang zh|en [--imperial]\n"
    "\n"
    "Speaks every clip the navigator's voice prompts are built from with espeak-ng\n"
    "(Debian package espeak-ng) and writes them to <package>, which the navigator\n"
    "reads as ROAVEL_SND.PKG in its voice folder: digits and the numbers 10 to 90,\n"
    "100 to 900 and 1000 to 9000, the units, the turns, the road changes, the\n"
    "roundabout exits and the fixed prompts (destination near, speed cameras, the\n"
    "voice test). Each clip is the entry <name>.wav, a 16-bit mono PCM wave at\n"
    "espeak-ng's 22,050 Hz with its quiet ends trimmed. The package is written\n"
    "beside <package> and then renamed over it.\n"
    "\n"
    "  --lang zh|en     Mandarin (espeak-ng voice cmn) or English (en-gb, or en-us\n"
    "                   with --imperial)\n"
    "  --imperial       English clips worded for miles and feet (\"hundred\",\n"
    "                   \"thousand\" after a digit; distances are said as 1 1000 feet)\n"
    "  --voice NAME     another espeak-ng voice (espeak-ng --voices lists them)\n"
    "  --speed WPM      words a minute (espeak-ng's default is 175)\n"
    "  --clips LIST     only these clips, by name, comma-separated (for tests)\n"
    "  --espeak PROGRAM the espeak-ng program (default: espeak-ng on the PATH)\n"
    "  --list           print the clips and their wording; write nothing\n"
    "\n"
    "Example (the Mandarin voice of an install folder, its language folder cn/):\n"
    "  roavel_voicepack nav-demo/cn/ROAVEL_SND.PKG --lang zh\n";

// Empty parts are dropped, so "near,,left," gives "near" and "left", and an empty text gives an
// empty list. Spaces are kept as part of a name.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  tools::VoicePackOptions options;
  std::string out, lang;
  bool list = false;
  std::vector<std::string> files;
  tools::OptionParser parser(kProgram, kHelp);
  // The parser is handed pointers and references to these locals and fills them during Parse, so
  // they have to be declared before it and read only after it.
  parser.Text({"--lang"}, &lang)
      .Flag({"--imperial"}, [&] { options.imperial = true; })
      .Text({"--voice"}, &options.voice)
      .Value({"--speed"}, [&](const std::string& a, const std::string& v) {
        options.wordsPerMinute = static_cast<int>(tools::OptionNumber(a, v));
      })
      .Value({"--clips"}, [&](const std::string&, const std::string& v) { options.only = SplitCommas(v); })
      .Text({"--espeak"}, &options.program)
      .Flag({"--list"}, [&] { list = true; });
  // A negative status means that parsing went well and the program goes on; any other value is the
  // exit status.
  if (const int status = parser.Parse(argc, argv, &files); status >= 0) return status;
  if (files.size() > 1) return tools::UsageError(kProgram, "one package at a time");
  // A missing package name is not refused yet, because --list works without one.
  if (!files.empty()) out = files[0];
  // lang starts empty, so this also refuses a command line without --lang, for --list as well.
  if (lang != "zh" && lang != "en") return tools::UsageError(kProgram, "--lang takes zh or en");
  // The check above leaves just "zh" and "en", so whatever is not "zh" is English here.
  options.language = lang == "zh" ? tools::VoiceLanguage::Mandarin : tools::VoiceLanguage::English;
  // Prints group, name and wording separated by tabs, one clip a line, and returns before anything
  // is spoken or written. The table depends on the language and --imperial alone, so --voice,
  // --speed and --clips do not change the listing.
  if (list) {
    for (const tools::VoiceClipText& c : tools::VoiceTable(options.language, options.imperial))
      std::cout << c.group << "\t" << c.name << "\t" << c.text << "\n";
    return 0;
  }
  if (out.empty()) return tools::UsageError(kProgram, "name the package to write");

  try {
    std::vector<tools::VoicePackClip> clips;
    // Builds the package in memory and fills clips with one entry for each clip, used for the
    // summary below. It comes before the save, so a build that throws leaves an existing package
    // untouched.
    const tools::PkgWriter package = tools::VoicePack_Build(options, &clips);
    tools::SaveReplacing(out, package.Build().bytes());
    // Adds up the lengths of the clips for the summary; with fixed and a precision of 1, a total
    // of 83.26 prints as 83.3.
    double seconds = 0;
    for (const tools::VoicePackClip& c : clips) seconds += c.seconds;
    std::cout << kProgram << ": " << out << ": " << clips.size() << " clips, voice "
              << tools::VoicePack_Voice(options) << ", " << std::fixed << std::setprecision(1)
              << seconds << " s of speech\n";
  } catch (const std::exception& e) {
    // A failed build and a failed save both end here, with the reason on standard error and status
    // 1.
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
