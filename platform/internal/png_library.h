// libpng, bound at run time: pictures of the screen (win_screen.cpp) are
// written through this table, filled from "libpng16.so.16" the first time a
// picture is written, so that a process that never writes one never maps
// libpng and zlib.
//
// Threads: any; the first call loads the library under a function-local
// static, later calls read the filled table.
#pragma once

#include <png.h>

namespace platform::png {

// The libpng calls the platform makes, with their own prototypes.
struct Library {
  decltype(&::png_image_write_to_file) ImageWriteToFile;
  decltype(&::png_image_free) ImageFree;
};

// The table, loading libpng on the first call; null when the library or
// one of its calls is missing, with the reason in *error (when given).
const Library* Load(const char** error);

}  // namespace platform::png
