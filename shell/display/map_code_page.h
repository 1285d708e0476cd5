// Whether the map package's names and the configured code page agree. A map
// of single-byte names (Latin, Cyrillic, ...) carries its own byte table,
// "MapCodePage.T", whose title line names the page ("MapCodePage CP1252");
// a map of GBK names carries none. The navigator reads names in the code
// page its configuration names: under 936 it reads them as GBK whatever
// table the package carries (an o-umlaut and the letter after it become one
// Chinese character), and under a single-byte page a package without a
// table has its GBK names read byte by byte. The navigator keeps the
// configured code page (its skins, keyboards and voice are made for it) and
// says at start which page it uses and which one the package names, so the
// driver knows why the names look wrong and how to install the map.
//
// Threads: the shell's worker at the first run; reads the package on its
// own, no busy word.
#pragma once

#include <cstddef>
#include <cstdint>

// The package's table, as far as the note needs it.
struct MapCodePageTable {
  bool present = false;  // the package carries "MapCodePage.T"
  int32_t codePage = 0;  // the number its title names ("CP1252" gives 1252), 0 when none
};

// Reads the title of "MapCodePage.T" in the map package of `mapDir` (the
// catalogue's map folder, a device path ending in a backslash).
MapCodePageTable MapCodePage_Read(const char* mapDir);

// The sentence to say when the package and the configured code page
// disagree, into `out` (plain ASCII); false, with `out` empty, when they
// agree or the folder holds no map package.
bool MapCodePage_Disagreement(const char* mapDir, int32_t configured, char* out, size_t size);

// At the first run: says the disagreement, if any, in a message box (which
// the platform also prints on standard error); true when it did.
bool NavCore_SayMapCodePage(const char* mapDir, int32_t configured);
