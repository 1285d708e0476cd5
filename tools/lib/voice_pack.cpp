/*
 * Speaks the clips of the voice table through an outside program and packs them into an archive.
 * VoicePack_Build picks the clips, has VoicePack_Speak make each one that has text, trims it and
 * compares its format with the first; only when all are spoken does it fill the package, in table
 * order. Failures travel as std::runtime_error, so a failed build returns no half-filled package.
 */
#include "tools/lib/voice_pack.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tools {
namespace {

constexpr int kQuietThreshold = 200;   // of 32,767: about -44 dB
constexpr double kLeadSeconds = 0.01;  // kept before the first loud sample
constexpr double kTailSeconds = 0.05;  // and after the last
constexpr double kSilenceSeconds = 0.05;

// A scratch folder, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the real name over the X's, so the pattern
    // must be a writable string and holds the folder's path afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/roavel-voice-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    dir_ = pattern;
  }
  ~Scratch() {
    // The error_code form does not throw on a file system error; this destructor also runs while
    // an exception from VoicePack_Speak unwinds, where a second throw would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened comes back as an empty string, which the caller hands to
  // Wave_Read to judge.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program with its arguments, no shell between; its exit status.
int Run(const std::vector<std::string>& args) {
  // The pointers borrow from `args`, which must stay unchanged until the spawn; args[0] names the
  // program, so the list may not be empty. The closing null marks the end for posix_spawnp.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (err != 0)
    throw std::runtime_error("cannot run " + args[0] + " (" + std::strerror(err) +
                             "; Debian package espeak-ng)");
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again; any other failure throws.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("lost " + args[0]);
  // Death by a signal is told as the shell does it: signal 9 gives 137, so it never looks like
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string VoicePack_Voice(const VoicePackOptions& options) {
  // A voice named in the options wins over the language; `imperial` changes the voice for English
  // alone.
  if (!options.voice.empty()) return options.voice;
  if (options.language == VoiceLanguage::Mandarin) return "cmn";
  return options.imperial ? "en-us" : "en-gb";
}

PcmSamples VoicePack_Speak(const VoicePackOptions& options, const std::string& text) {
  // Each call has its own folder, which lives until the samples are read and goes on return or
  // throw.
  Scratch scratch;
  const std::string textFile = scratch.Path("text.txt"), waveFile = scratch.Path("clip.wav");
  WriteText(textFile, text);
  std::vector<std::string> args = {options.program, "-v", VoicePack_Voice(options)};
  if (options.wordsPerMinute > 0) {
    args.push_back("-s");
    args.push_back(std::to_string(options.wordsPerMinute));
  }
  args.insert(args.end(), {"-w", waveFile, "-f", textFile});
  const int status = Run(args);
  if (status != 0)
    throw std::runtime_error(options.program + " failed (" + std::to_string(status) + ") on \"" +
                             text + "\"");
  PcmSamples samples;
  std::string error;
  if (!Wave_Read(ReadBytes(waveFile), &samples, &error))
    throw std::runtime_error(options.program + " wrote no usable wave for \"" + text + "\": " + error);
  return samples;
}

PkgWriter VoicePack_Build(const VoicePackOptions& options, std::vector<VoicePackClip>* clips) {
  std::vector<VoiceClipText> table = VoiceTable(options.language, options.imperial);
  // Names are checked before anything is spoken, so a wrong one fails at once.
  for (const std::string& name : options.only)
    if (std::none_of(table.begin(), table.end(), [&](const VoiceClipText& c) { return c.name == name; }))
      throw std::runtime_error("no clip named " + name);
  if (!options.only.empty())
    std::erase_if(table, [&](const VoiceClipText& c) {
      return std::find(options.only.begin(), options.only.end(), c.name) == options.only.end();
    });

  const std::string voice = VoicePack_Voice(options);
  const std::string comment = "espeak-ng " + voice;
  // Spoken clips first; a silent one takes their format.
  std::vector<PcmSamples> spoken(table.size());
  // Points into `spoken`, which has its full size from the start and must not grow, or this
  // pointer would dangle.
  const PcmSamples* first = nullptr;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].text.empty()) continue;
    PcmSamples s = VoicePack_Speak(options, table[i].text);
    // Rates differ by voice, so the margins are counted from the clip's own: at 22,050 Hz 220
    // samples stay before the sound and 1,102 after it.
    Wave_TrimQuiet(&s, kQuietThreshold, static_cast<size_t>(kLeadSeconds * s.rate),
                   static_cast<size_t>(kTailSeconds * s.rate));
    if (first && (s.channels != first->channels || s.rate != first->rate || s.bits != first->bits))
      throw std::runtime_error("clip " + table[i].name + " came out in another format");
    spoken[i] = std::move(s);
    if (!first) first = &spoken[i];
  }
  PcmSamples silence;
  // With no spoken clip at all, the silence keeps the default format of PcmSamples.
  if (first) {
    silence = PcmSamples{first->channels, first->rate, first->bits, {}};
  }
  // The cast comes before the product, so the silence is a whole number of frames: 1,102 frames at
  // 22,050 Hz, or 2,204 bytes for 16-bit mono. Eight-bit wave samples are unsigned, with their
  // quiet level at 0x80 and not at 0.
  silence.data.assign(static_cast<size_t>(kSilenceSeconds * silence.rate) * silence.FrameBytes(),
                      silence.bits == 8 ? '\x80' : '\0');

  PkgWriter w;
  w.SetHeaderText("ROAVEL_SND " + std::string(options.language == VoiceLanguage::Mandarin ? "zh" : "en") +
                  (options.imperial ? " imperial " : " metric ") + comment);
  for (size_t i = 0; i < table.size(); ++i) {
    const PcmSamples& s = table[i].text.empty() ? silence : spoken[i];
    w.Add(table[i].name + ".wav", VoiceClip_File(s, table[i].name, comment));
    if (clips)
      clips->push_back({table[i].name, table[i].text, static_cast<double>(s.Frames()) / s.rate});
  }
  return w;
}

}  // namespace tools
