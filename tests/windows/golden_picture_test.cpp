// The golden-picture check the windows' and the shell's picture tests use:
// an equal picture passes, and a differing one says how many pixels differ
// and where the first one is, with both colours; a picture of another size
// and a missing golden say so; ROAVEL_UPDATE_GOLDENS=1 writes the golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/draw_surface.h"
#include "platform/platform.h"
#include "tests/support/golden_picture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A small 16-bit picture in a DC of its own.
struct Picture {
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
  Picture(int w, int h) {
    void* bits = nullptr;
    bitmap = kit::Gfx_CreateDib565(w, h, &bits);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, blue);
    DeleteObject(blue);
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

TEST(GoldenPicture, ADifferenceIsCountedAndItsFirstPixelNamed) {
  if (!test::GoldenFontsPresent()) GTEST_SKIP() << "without the goldens' fonts nothing is compared";
  test::DeviceRoot folder;
  const std::string golden = folder.Host("golden/blue.png");
  Picture picture(10, 6);
  const RECT area{2, 1, 8, 5};  // 6 x 4
  EXPECT_NE(test::CompareWithGolden(picture.dc, area, golden).find("no golden"), std::string::npos);
  setenv("ROAVEL_UPDATE_GOLDENS", "1", 1);
  EXPECT_EQ(test::CompareWithGolden(picture.dc, area, golden), "");
  unsetenv("ROAVEL_UPDATE_GOLDENS");
  ASSERT_TRUE(fs::exists(golden));
  EXPECT_EQ(test::CompareWithGolden(picture.dc, area, golden), "") << "the same pixels";
  SetPixel(picture.dc, 0, 0, RGB(255, 0, 0));  // outside the area
  EXPECT_EQ(test::CompareWithGolden(picture.dc, area, golden), "");
  SetPixel(picture.dc, 5, 2, RGB(255, 0, 0));  // 16-bit pixels: #F80000
  SetPixel(picture.dc, 6, 4, RGB(255, 0, 0));
  const std::string differ = test::CompareWithGolden(picture.dc, area, golden);
  EXPECT_NE(differ.find("2 of 24 pixels differ"), std::string::npos) << differ;
  EXPECT_NE(differ.find("the first at (3, 1) of the area, 5, 2 of the DC: #F80000 drawn, #0000F8 in the golden"),
            std::string::npos)
      << differ;
  const std::string size = test::CompareWithGolden(picture.dc, RECT{0, 0, 10, 6}, golden);
  EXPECT_NE(size.find("the picture is 10x6, its golden"), std::string::npos) << size;
  EXPECT_NE(size.find(" 6x4 "), std::string::npos) << size;
}

}  // namespace
