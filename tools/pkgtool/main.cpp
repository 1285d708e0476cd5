// pkgtool: packs a folder into a package archive, lists an archive and
// extracts one entry. Archives are read through the kit's reader.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/pkg.h"
#include "platform/platform.h"
#include "tools/lib/pkg_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  pkgtool pack <folder> <archive> [--no-groups | --groups [--version TEXT]] [--header TEXT]\n"
    "  pkgtool list <archive>\n"
    "  pkgtool extract <archive> <entry> [out]\n"
    "\n"
    "pack     Writes every file under <folder> as an entry, in path order.\n"
    "         --no-groups (the default): the entry name is the file's path relative\n"
    "           to <folder>, with '/' between folders; --header sets the header text.\n"
    "         --groups: the archive gets a group index and the header\n"
    "           \"ROAVEL_MAP_PKG <version>\" (--version, default 2.0.0.2). Files directly\n"
    "           in <folder> come first, outside any group; then each subfolder, in name\n"
    "           order, is one group, its files named by their path relative to it.\n"
    "         Entry names hold at most 63 bytes (the bytes of the host names).\n"
    "list     Prints the header text, the group index and every entry\n"
    "         (index, data offset, size, group, name).\n"
    "extract  Writes the entry (name matched without case) to [out], by default the\n"
    "         last part of its name in the current folder; \"-\" writes to stdout.\n";

int Fail(const std::string& message) {
  std::cerr << "pkgtool: " << message << "\n";
  return 1;
}

// The files under a folder, relative to it, in path order.
std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder));
  // Directory iteration has no fixed order, so this sort is what makes two packs of the same tree
  // list their entries alike. Paths compare part by part, not as plain text: "a/b" comes before
  // "a.txt", although '.' is lower than '/'.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadHost(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open has failbit set without eofbit and throws here. The buffer iterators
  // leave the stream's own flags alone, so an empty file stays good and gives an empty string.
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

// Names are relative to `folder`, so the caller decides which prefix is left out: for a group it
// passes the subfolder itself, and "roads/a.bin" is stored as "a.bin".
void AddFiles(tools::PkgWriter& w, const fs::path& folder, const std::vector<fs::path>& files) {
  for (const fs::path& f : files) w.Add(f.generic_string(), ReadHost(folder / f));
}

int Pack(const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail("pack needs <folder> <archive>");
  const fs::path folder = args[0];
  bool groups = false;
  std::string version = "2.0.0.2", header;
  // An option that takes a value but stands last fails the size test and drops through to the
  // "unknown option" message. Of --groups and --no-groups the later one wins; the version has an
  // effect with groups, the header text without them.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--groups") groups = true;
    else if (args[i] == "--no-groups") groups = false;
    else if (args[i] == "--version" && i + 1 < args.size()) version = args[++i];
    else if (args[i] == "--header" && i + 1 < args.size()) header = args[++i];
    else return Fail("unknown option " + args[i]);
  }
  if (!fs::is_directory(folder)) return Fail(folder.string() + " is not a folder");
  tools::PkgWriter w;
  if (!groups) {
    w.SetHeaderText(header);
    AddFiles(w, folder, FilesUnder(folder));
  } else {
    w.SetGroupIndex(version);
    std::vector<fs::path> loose, subfolders;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.is_directory()) subfolders.push_back(e.path().filename());
      else if (e.is_regular_file()) loose.push_back(e.path().filename());
    }
    std::sort(loose.begin(), loose.end());
    std::sort(subfolders.begin(), subfolders.end());
    AddFiles(w, folder, loose);
    for (const fs::path& sub : subfolders) {
      // The group has to begin before its files are added. With two loose files, then subfolders
      // of three files and one file, the groups start at entries 2 and 5.
      w.BeginGroup();
      AddFiles(w, folder / sub, FilesUnder(folder / sub));
    }
  }
  w.Save(args[1]);
  std::cout << "packed " << w.entryCount() << " entries into " << args[1] << "\n";
  return 0;
}

// The device path of a host path: absolute host paths live under the device
// root "/", relative ones stay relative to the current folder.
std::string DevicePath(std::string host) {
  // main makes "/" the device root, so changing the separators is enough: "/tmp/a.pkg" becomes
  // "\tmp\a.pkg".
  std::replace(host.begin(), host.end(), '/', '\\');
  return host;
}

using Archive = std::unique_ptr<kit::PkgArchive, decltype(&kit::Pkg_Close)>;

Archive Open(const std::string& archive, const std::string& entry) {
  // A comma parts the archive's path from the entry's name. An archive that opens but lacks the
  // entry still gives a handle; Extract recognises that case by a negative `current`.
  std::string path = DevicePath(archive) + "," + entry;
  return Archive(kit::Pkg_Open(nullptr, path.c_str(), "rb"), &kit::Pkg_Close);
}

std::string NameOf(const kit::PkgEntry& e) { return std::string(e.name, strnlen(e.name, sizeof e.name)); }

// The group an entry belongs to: the last group starting at or before it.
int GroupOf(const kit::PkgArchive& a, int32_t index) {
  // The last match wins, so the first-entry indexes must rise with the group number. With groups
  // starting at 2 and 5, entry 1 gives -1 (no group), entry 4 gives 0 and entry 5 gives 1.
  int group = -1;
  for (int g = 0; g < a.groupCount; ++g)
    if (a.groups[g] <= index) group = g;
  return group;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail("list needs <archive>");
  Archive a = Open(args[0], "");
  if (!a) return Fail("cannot open " + args[0] + " as a package archive");
  std::printf("header: \"%s\"\n", a->header);
  if (a->groupCount > 0) {
    std::printf("groups: %d, first entries:", a->groupCount);
    for (int g = 0; g < a->groupCount; ++g) std::printf(" %d", a->groups[g]);
    std::printf("\n");
  }
  std::printf("entries: %d\n%6s %10s %10s %5s  %s\n", a->entryCount, "index", "offset", "size",
              "group", "name");
  for (int32_t i = 0; i < a->entryCount; ++i) {
    const kit::PkgEntry& e = a->entries[i];
    std::printf("%6d %10u %10u %5d  %s\n", i, e.offset, e.size, GroupOf(*a, i), NameOf(e).c_str());
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) return Fail("extract needs <archive> <entry> [out]");
  Archive a = Open(args[0], args[1]);
  if (!a) return Fail("cannot open " + args[0] + " as a package archive");
  if (a->current < 0) return Fail("no entry " + args[1] + " in " + args[0]);
  // "maps/a.bin" is written as "a.bin". A name that ends in '/' has an empty last part, which the
  // next check refuses.
  std::string out = args.size() == 3 ? args[2] : fs::path(args[1]).filename().string();
  if (out.empty()) return Fail("give an output file for " + args[1]);
  FILE* f = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
  if (!f) return Fail("cannot write " + out);
  std::vector<char> buf(kit::kPkgReadPiece);
  bool ok = true;
  for (;;) {
    // A count of 0 is the end of the entry and a negative one a failure; both leave the loop, but
    // the failure clears `ok` first.
    int32_t n = kit::Pkg_Read(a.get(), nullptr, -1, buf.data(), static_cast<int32_t>(buf.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = std::fwrite(buf.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    if (!ok) break;
  }
  // fclose stands first so that the file is closed even after a failed copy, and a failure to
  // flush the last bytes counts as a failed extraction. stdout is left open.
  if (f != stdout) ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : Fail("failed extracting " + args[1]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 1 : 0;
  }
  // Host paths are used as device paths: the device root is the host's root
  // and 8-bit paths are UTF-8.
  Platform_SetDeviceRoot("/");
  // Both platform settings have to be in place before a command opens an archive, since DevicePath
  // relies on the root.
  Platform_SetAnsiCodePage(CP_UTF8);
  const std::string command = args[0];
  args.erase(args.begin());
  // The folder walk and ReadHost report trouble by throwing; the handler gives it the same message
  // form and exit status 1 as a refused argument.
  try {
    if (command == "pack") return Pack(args);
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return Fail("unknown command " + command + " (see --help)");
}
