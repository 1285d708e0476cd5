// roavel_dotfont: writes the dot-matrix font files of a language folder
// ("MAP<size>.DT" and "ENG<size>.DT") from real fonts through FreeType's
// monochrome rendering, so the navigator draws map names in fonts whose
// every pixel FreeType set.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/lib/dot_font_writer.h"

namespace {

constexpr char kProgram[] = "roavel_dotfont";
constexpr char kHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// Both End values are exclusive, so the loop in main and the ranges given to BuildOverDotFont stop
// one short of them: 0x9FA6 - 0x4E00 gives 20,902 ideographs, U+4E00 to U+9FA5.
constexpr char16_t kCjkFirst = 0x4E00, kCjkEnd = 0x9FA6;  // the unified ideographs GBK holds
constexpr char16_t kLatinFirst = 0x20, kLatinEnd = 0x7F;

// The sizes, fonts, version and character ranges told here are plain text. A change to the
// constants above or to the defaults in main has to be repeated here.
constexpr char kUsage[] =
    "usage: roavel_dotfont [options] <folder>\n"
    "\n"
    "Writes the dot-matrix fonts of a language folder (for example the \"cn\"\n"
    "folder under the panel's user folder) for the sizes 12, 14 and 16:\n"
    "\n"
    "  fixed cells (the default): MAP<size>.DT holds one cell of <size> x <size>\n"
    "    pixels for every double-byte GBK character of the ideographs U+4E00 to\n"
    "    U+9FA5, drawn from the Chinese font; ENG<size>.DT one cell <size> / 2\n"
    "    wide for every single byte, drawn from the Latin font. Map names in\n"
    "    code page 936 are drawn from these.\n"
    "  --over: MAP<size>.DT is a proportional \"oVER\" file of the characters\n"
    "    U+0020 to U+007E and U+4E00 to U+9FA5, each as wide as its advance,\n"
    "    all drawn from the Chinese font; no ENG file is written.\n"
    "\n"
    "options:\n"
    "  --over            write proportional files instead of fixed cells\n"
    "  --sizes A,B,...   the pixel sizes (default 12,14,16; the navigator\n"
    "                    reads 12, 14 and 16)\n"
    "  --chinese FONT    the Chinese font (default WenQuanYi Micro Hei,\n"
    "                    Debian's fonts-wqy-microhei)\n"
    "  --latin FONT      the Latin font of the ENG files (default DejaVu Sans\n"
    "                    Mono, Debian's fonts-dejavu-core)\n"
    "  --version N       the four-digit version of \"oVER\" files (default 1)\n"
    "\n"
    "Glyphs sit with their baseline at the font's ascender; what falls outside\n"
    "a cell is cut. Example, the Chinese folder of an install's user folder:\n"
    "  roavel_dotfont demo/nav/cn\n";

// An existing file is replaced. The folder is not created: when it is missing the open fails, the
// write does nothing and the stream's state comes back as false.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Splits the comma list and keeps its order and duplicates, so "12,12" makes main write the same
// files twice. A refused size throws invalid_argument, which main turns into a usage error.
std::vector<int> Sizes(const std::string& text) {
  std::vector<int> sizes;
  size_t at = 0;
  // For "12,14" the first pass takes "12" and moves to 3, the second finds no comma, takes "14"
  // and breaks. After a trailing comma, at equals the length, and an empty part still goes to
  // OptionNumber.
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const double size = tools::OptionNumber("--sizes", part);
    // The range is tested first, so a huge number never reaches the cast to int, which would be
    // undefined for it. 12.5 casts to 12, differs and is refused.
    if (size < 6 || size > 64 || size != static_cast<int>(size))
      throw std::invalid_argument("--sizes takes whole pixel sizes from 6 to 64");
    sizes.push_back(static_cast<int>(size));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  bool over = false;
  std::vector<int> sizes = {12, 14, 16};
  std::string chinese = kHei, latin = kMono;
  int version = 1;
  std::vector<std::string> files;
  // Only the reading of arguments is inside the try, so an invalid_argument here ends as a usage
  // error; failures with fonts or files below print their own message and return 1.
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (a == "--over") {
        over = true;
      } else if (a == "--sizes") {
        // The list replaces the three default sizes instead of adding to them.
        sizes = Sizes(tools::OptionValue(argc, argv, &i));
      } else if (a == "--chinese") {
        chinese = tools::OptionValue(argc, argv, &i);
      } else if (a == "--latin") {
        latin = tools::OptionValue(argc, argv, &i);
      } else if (a == "--version") {
        const double v = tools::OptionNumber(a, tools::OptionValue(argc, argv, &i));
        if (v < 0 || v > 9999 || v != static_cast<int>(v))
          throw std::invalid_argument("--version takes a whole number from 0 to 9999");
        version = static_cast<int>(v);
      } else {
        tools::AddFileArgument(a, &files);
      }
    }
    // This also guarantees that files[0] exists below.
    if (files.size() != 1) throw std::invalid_argument("give one folder");
  } catch (const std::invalid_argument& e) {
    return tools::UsageError(kProgram, e.what());
  }
  const std::string folder = files[0] + (files[0].back() == '/' ? "" : "/");
  std::u16string ideographs;
  // Built once, since the characters are the same at each size. Only the fixed cells take this
  // string; the proportional file is given ranges.
  for (char16_t c = kCjkFirst; c < kCjkEnd; ++c) ideographs += c;
  for (int size : sizes) {
    // A rasterizer is opened for one font at one pixel size, so each pass makes its own. A failure
    // in a later pass leaves the files of earlier sizes in place.
    tools::DotGlyphRasterizer hei;
    if (!hei.Open(chinese, size)) {
      std::cerr << kProgram << ": cannot open the font " << chinese << "\n";
      return 1;
    }
    const std::string name = std::to_string(size) + ".DT";
    std::string map;
    if (over) {
      map = tools::BuildOverDotFont(hei, version, {{kLatinFirst, kLatinEnd}, {kCjkFirst, kCjkEnd}});
    } else {
      // The Latin font is opened only for fixed cells, so with --over a wrong --latin path goes
      // unnoticed.
      tools::DotGlyphRasterizer mono;
      if (!mono.Open(latin, size)) {
        std::cerr << kProgram << ": cannot open the font " << latin << "\n";
        return 1;
      }
      map = tools::BuildFixedMapDotFont(hei, ideographs);
      if (!WriteFile(folder + "ENG" + name, tools::BuildFixedEngDotFont(mono))) {
        std::cerr << kProgram << ": cannot write " << folder << "ENG" << name << "\n";
        return 1;
      }
    }
    // Both modes use this name: an --over run replaces a fixed-cell MAP file and leaves an ENG
    // file already in the folder as it was.
    if (!WriteFile(folder + "MAP" + name, map)) {
      std::cerr << kProgram << ": cannot write " << folder << "MAP" << name << "\n";
      return 1;
    }
    std::cout << folder << "MAP" << name << ": " << map.size() << " bytes"
              << (over ? " (oVER)" : ", with ENG" + name) << "\n";
  }
  return 0;
}
