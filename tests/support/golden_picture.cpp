/*
 * Checks drawing by exact pixels: CompareWithGolden copies a rectangle of a DC into RGB rows,
 * loads the stored PNG into the same layout and compares the two. The result is text: empty when
 * the test may pass, otherwise the reason it failed. When the golden can't be read or differs, the
 * run's own picture is written elsewhere for viewing. The same call rewrites the golden instead
 * when the update variable asks for it. Without the goldens' fonts nothing is compared or written,
 * because other fonts would draw other pixels.
 */
#include "tests/support/golden_picture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/platform.h"

namespace test {
namespace {

namespace fs = std::filesystem;

constexpr char kUpdateVariable[] = "ROAVEL_UPDATE_GOLDENS";
// The fonts the goldens were drawn with (Debian's DejaVu and WenQuanYi).
constexpr const char* kGoldenFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

// 8-bit RGB rows, top-down.
struct Rgb {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  // Does no bounds check, so x and y must lie inside the picture. With width 4, pixel (1, 2)
  // starts at byte (2 * 4 + 1) * 3 = 27.
  const uint8_t* At(uint32_t x, uint32_t y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 3]; }
};

Rgb FromDc(HDC dc, RECT area) {
  Rgb p;
  // An empty or inverted rectangle leaves width 0, which CompareWithGolden reports as an error.
  if (area.right <= area.left || area.bottom <= area.top) return p;
  p.width = static_cast<uint32_t>(area.right - area.left);
  p.height = static_cast<uint32_t>(area.bottom - area.top);
  p.bytes.reserve(static_cast<size_t>(p.width) * p.height * 3);
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      p.bytes.push_back(GetRValue(c));
      p.bytes.push_back(GetGValue(c));
      p.bytes.push_back(GetBValue(c));
    }
  return p;
}

bool Read(const std::string& path, Rgb* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two read calls: the first fills in the file's own format, and both
  // PNG_IMAGE_SIZE and the conversion in the second follow this field.
  image.format = PNG_FORMAT_RGB;
  out->bytes.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = image.width;
  out->height = image.height;
  return true;
}

bool Write(const std::string& path, const Rgb& p) {
  std::error_code ignored;
  // A failure here is not reported by itself; the PNG write below then fails and returns false.
  fs::create_directories(fs::path(path).parent_path(), ignored);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = p.width;
  image.height = p.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, p.bytes.data(), 0, nullptr) != 0;
}

std::string Hex(const uint8_t* rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return text;
}

// Where the run's picture goes when it differs from its golden.
std::string RunPicturePath(const std::string& goldenPath) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  return std::string(ROAVEL_TEST_OUTPUT_DIR "/golden/") + fs::path(goldenPath).filename().string();
#else
  return (fs::temp_directory_path() / ("golden-" + fs::path(goldenPath).filename().string())).string();
#endif
}

}  // namespace

std::string GoldenPath(const std::string& folder, const std::string& name) {
#ifdef ROAVEL_SOURCE_DIR
  return std::string(ROAVEL_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name;
#else
  return "tests/" + folder + "/golden/" + name;
#endif
}

bool GoldenFontsPresent() {
  for (const char* font : kGoldenFonts)
    if (!fs::exists(font)) return false;
  return true;
}

std::string CompareWithGolden(HDC dc, RECT area, const std::string& goldenPath) {
  // Comes before the update check, so a machine lacking the fonts can't overwrite the goldens
  // either.
  if (!GoldenFontsPresent()) {
    std::fprintf(stderr, "%s not compared: the goldens' fonts are missing\n", goldenPath.c_str());
    return "";
  }
  const Rgb now = FromDc(dc, area);
  if (now.width == 0) return "an empty area to compare with " + goldenPath;
  const char* update = std::getenv(kUpdateVariable);
  // Only the exact value "1" updates; unset or anything else compares.
  if (update && std::strcmp(update, "1") == 0) {
    if (!Write(goldenPath, now)) return "cannot write the golden " + goldenPath;
    return "";
  }
  Rgb want;
  if (!Read(goldenPath, &want)) {
    const std::string run = RunPicturePath(goldenPath);
    Write(run, now);
    return "no golden " + goldenPath + " (this run's picture: " + run + "; " + kUpdateVariable +
           "=1 writes the goldens)";
  }
  const std::string run = RunPicturePath(goldenPath);
  // Sizes must match before the pixel loop, which indexes both pictures with this run's
  // coordinates.
  if (want.width != now.width || want.height != now.height) {
    Write(run, now);
    return "the picture is " + std::to_string(now.width) + "x" + std::to_string(now.height) + ", its golden " +
           goldenPath + " " + std::to_string(want.width) + "x" + std::to_string(want.height) +
           " (this run's picture: " + run + ")";
  }
  size_t differ = 0;
  uint32_t fx = 0, fy = 0;
  // The post-increment runs only for differing pixels, so it counts them all, while its old value
  // 0 lets just the first, in row order, set fx and fy.
  for (uint32_t y = 0; y < now.height; ++y)
    for (uint32_t x = 0; x < now.width; ++x)
      if (std::memcmp(now.At(x, y), want.At(x, y), 3) != 0 && differ++ == 0) {
        fx = x;
        fy = y;
      }
  if (differ == 0) return "";
  Write(run, now);
  return std::to_string(differ) + " of " + std::to_string(now.width * now.height) + " pixels differ from " +
         goldenPath + "; the first at (" + std::to_string(fx) + ", " + std::to_string(fy) + ") of the area, " +
         std::to_string(area.left + static_cast<LONG>(fx)) + ", " + std::to_string(area.top + static_cast<LONG>(fy)) +
         " of the DC: " + Hex(now.At(fx, fy)) + " drawn, " + Hex(want.At(fx, fy)) + " in the golden (this run's picture: " +
         run + "; " + kUpdateVariable + "=1 writes the goldens afresh)";
}

}  // namespace test
