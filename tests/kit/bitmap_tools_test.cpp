// BMP files written by ImageMagick and netpbm load pixel for pixel as the
// picture they were made from (after RGB565 quantisation); the forms the
// loader does not read are refused. Skipped when the tools are absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/bitmap_file.h"
#include "kit/draw_surface.h"
#include "tests/kit/bitmap_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"

namespace {

constexpr int32_t kWidth = 37;  // rows need padding at every depth
constexpr int32_t kHeight = 23;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveImageMagick() { return Shell("convert -version 2>/dev/null | grep -q ImageMagick"); }
bool HaveNetpbm() { return Shell("command -v ppmtobmp >/dev/null 2>&1"); }

// Colours of the test picture: few (40) for palette files, many for true colour.
COLORREF ColourAt(int32_t x, int32_t y, bool few) {
  if (few) {
    int i = (x + 3 * y) % 40;
    return RGB(i * 37 % 256, i * 91 % 256, 255 - i);
  }
  return RGB(x * 7, y * 11, (x * y) % 256);
}

std::string Ppm(bool few) {
  std::string s = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      COLORREF c = ColourAt(x, y, few);
      s += static_cast<char>(GetRValue(c));
      s += static_cast<char>(GetGValue(c));
      s += static_cast<char>(GetBValue(c));
    }
  }
  return s;
}

class BitmapTools : public ::testing::Test {
 protected:
  // Makes a BMP from the test picture with `command`, in which IN and OUT
  // stand for the input and output paths.
  std::string Make(std::string command, bool few) {
    const std::string in = root_.Host(few ? "few.ppm" : "many.ppm");
    const std::string out = root_.Host("out.bmp");
    test::WriteHostFile(in, Ppm(few));
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    EXPECT_TRUE(Shell(command + " 2>/dev/null")) << command;
    return test::ReadHostFile(out);
  }

  static uint32_t Field(const std::string& file, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file.at(at + i));
    return v;
  }

  // Loads the file and compares every pixel with the picture.
  static void ExpectPicture(const std::string& file, bool few) {
    ASSERT_GE(file.size(), 54u);
    test::LoadedBitmap b;
    ASSERT_EQ(b.FromBytes(file), 1);
    ASSERT_EQ(b.width, kWidth);
    ASSERT_EQ(b.height, kHeight);
    const bool eight = b.header->info.biBitCount == 8;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        uint16_t got = eight ? kit::Pixel565_FromRgb(test::PaletteColour(
                                   b.header, test::Index8(b.bitmap, x, kHeight - 1 - y)))
                             : test::Pixel16(b.bitmap, x, y);
        ASSERT_EQ(got, kit::Pixel565_FromRgb(ColourAt(x, y, few))) << x << "," << y;
      }
    }
  }

  test::DeviceRoot root_;
};

TEST_F(BitmapTools, ImageMagickFilesLoadPixelForPixel) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string pal = Make("convert IN -type Palette -compress none BMP3:OUT", true);
  ASSERT_EQ(Field(pal, tools::BmpField::kBitCount, 2), 8u);
  ExpectPicture(pal, true);
  std::string rgb = Make("convert IN -type TrueColor BMP3:OUT", false);
  ASSERT_EQ(Field(rgb, tools::BmpField::kBitCount, 2), 24u);
  ExpectPicture(rgb, false);
}

TEST_F(BitmapTools, ImageMagickDefaultFormsAreRefused) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string v5 = Make("convert IN BMP:OUT", false);
  ASSERT_GT(Field(v5, tools::BmpField::kInfoSize, 4), 40u);
  std::string rle = Make("convert IN -type Palette BMP3:OUT", true);
  ASSERT_NE(Field(rle, tools::BmpField::kCompression, 4), 0u);
  for (const std::string& file : {v5, rle}) {
    test::LoadedBitmap b;
    EXPECT_EQ(b.FromBytes(file), 0);
    EXPECT_TRUE(b.Empty());
  }
}

TEST_F(BitmapTools, NetpbmFilesLoadPixelForPixel) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm's ppmtobmp is not installed";
  std::string pal = Make("ppmtobmp -windows -bpp 8 IN >OUT", true);
  ASSERT_EQ(Field(pal, tools::BmpField::kBitCount, 2), 8u);
  ExpectPicture(pal, true);
  std::string rgb = Make("ppmtobmp -windows -bpp 24 IN >OUT", false);
  ASSERT_EQ(Field(rgb, tools::BmpField::kBitCount, 2), 24u);
  ExpectPicture(rgb, false);
}

}  // namespace
