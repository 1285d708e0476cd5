/*
 * Checks the in-memory RGB565 screen as a drawing target, as source and target of blits, and as a
 * picture saved to PNG. Drawing goes through GDI calls on a DC, and the result is read from the
 * pixels behind it, either directly through Platform_ScreenPixels or by loading the saved file
 * with libpng and comparing it with GetPixel. The screen belongs to the whole process, so the
 * fixture restores its size after each test.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/gdi_test_util.h"
#include "tests/support/test_support.h"

namespace {

using gditest::Surface;

// The file read back with libpng as 8-bit RGB.
std::vector<uint8_t> ReadPng(const std::string& path, png_uint_32* w, png_uint_32* h) {
  // libpng's simplified reader needs a zeroed struct with its version set before the first call.
  // On failure the result is empty and w and h stay untouched, so the caller's zeros make its size
  // check fail.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the begin call, which fills in the file's own format. PNG_IMAGE_SIZE depends on this
  // value, so the buffer must be sized after it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *w = image.width;
  *h = image.height;
  return pixels;
}

// Every pixel of the picture equals GetPixel of the DC.
void ExpectPictureOf(HDC dc, const std::string& path, png_uint_32 w, png_uint_32 h) {
  png_uint_32 rw = 0, rh = 0;
  auto rgb = ReadPng(path, &rw, &rh);
  // The size checks come before the loop because rgb is empty when the file could not be read, and
  // indexing it would then be out of bounds.
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  for (png_uint_32 y = 0; y < h; ++y) {
    for (png_uint_32 x = 0; x < w; ++x) {
      // Three bytes a pixel with no row padding: in a picture 40 wide, (1, 2) starts at (2 * 40 +
      // 1) * 3 = 243.
      const uint8_t* p = &rgb[(y * w + x) * 3];
      ASSERT_EQ(RGB(p[0], p[1], p[2]), GetPixel(dc, static_cast<int>(x), static_cast<int>(y)))
          << x << "," << y;
    }
  }
}

class ScreenTest : public testing::Test {
 protected:
  // Without this a test that shrank the screen would break the 800 x 480 check of one that runs
  // after it in the same process.
  void TearDown() override { Platform_SetScreenSize(800, 480); }
  test::DeviceRoot root_;
};

TEST_F(ScreenTest, ScreenDcDrawsIntoTheHostsPixels) {
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 480);
  ASSERT_TRUE(Platform_SetScreenSize(7, 5));
  Platform_ScreenSize(&w, &h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  LONG stride = 0;
  uint16_t* px = Platform_ScreenPixels(&stride);
  // Seven pixels of two bytes make 14, rounded up to 16. A row is therefore 8 elements, and pixel
  // (6, 4) is element 4 * 8 + 6 = 38.
  EXPECT_EQ(stride, 16) << "RGB565 rows padded to 4 bytes";
  EXPECT_EQ(px[0], 0) << "a new screen is black";

  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr) << "the screen is no bitmap object";
  EXPECT_EQ(SelectObject(dc, GetCurrentObject(mem, OBJ_BITMAP)), nullptr);
  // A COLORREF keeps red in its lowest byte, so this is red 248, what remains of 255 in 5 bits.
  EXPECT_EQ(SetPixel(dc, 6, 4, RGB(255, 0, 0)), 0x0000F8u);
  EXPECT_EQ(px[4 * (stride / 2) + 6], 0xF800);
  EXPECT_EQ(SetPixel(dc, 7, 0, 0), CLR_INVALID);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT all{-10, -10, 100, 100};
  EXPECT_EQ(FillRect(dc, &all, white), 1);
  EXPECT_EQ(px[0], 0xFFFF);
  EXPECT_EQ(px[4 * (stride / 2) + 6], 0xFFFF);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
  EXPECT_EQ(ReleaseDC(nullptr, mem), 0) << "memory DCs go through DeleteDC";
  dc = GetDC(nullptr);
  EXPECT_FALSE(DeleteDC(dc)) << "screen DCs go through ReleaseDC";
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  DeleteDC(mem);

  // The address of a local variable serves as a handle that is not null, which would mean the
  // screen, and that no window has.
  int window = 0;
  EXPECT_EQ(GetDC(&window), nullptr) << "no windows yet";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(Platform_SetScreenSize(0, 480));
  EXPECT_FALSE(Platform_SetScreenSize(800, 9000));
}

TEST_F(ScreenTest, BlitsBetweenTheScreenAndMemory) {
  ASSERT_TRUE(Platform_SetScreenSize(8, 8));
  Surface back(gditest::Rgb565(8, -8));
  back.Fill(0x1234);
  HDC screen = GetDC(nullptr);
  // Placed at (2, 2), the 8 x 8 source runs over the edge and is cut to 6 x 6, so (7, 7) shows
  // source pixel (5, 5) and the first two rows and columns stay black.
  ASSERT_TRUE(BitBlt(screen, 2, 2, 8, 8, back.dc(), 0, 0, SRCCOPY));
  LONG stride;
  uint16_t* px = Platform_ScreenPixels(&stride);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2 * (stride / 2) + 2], 0x1234);
  EXPECT_EQ(px[7 * (stride / 2) + 7], 0x1234);
  // Darkening a copy of the screen: AND it in, then invert with a grey pattern.
  back.Fill(0xFFFF);
  // AND with all ones gives the screen's own value: 0xFFFF & 0 = 0 at (0, 0), which the first blit
  // missed, and 0xFFFF & 0x1234 = 0x1234 at (3, 3).
  ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 8, 8, screen, 0, 0, SRCAND));
  EXPECT_EQ(back.Raw(0, 0), 0u);
  EXPECT_EQ(back.Raw(3, 3), 0x1234u);
  ReleaseDC(nullptr, screen);
}

TEST_F(ScreenTest, PngPicturesReadBackAsDrawn) {
  ASSERT_TRUE(Platform_SetScreenSize(40, 30));
  HDC screen = GetDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(20, 200, 90));
  HBRUSH brush = CreateSolidBrush(RGB(250, 120, 10));
  HGDIOBJ oldPen = SelectObject(screen, pen);
  HGDIOBJ oldBrush = SelectObject(screen, brush);
  RECT sky{0, 0, 40, 12};
  FillRect(screen, &sky, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  Ellipse(screen, 4, 4, 24, 20);
  POINT roof[3] = {{22, 14}, {38, 14}, {30, 4}};
  Polygon(screen, roof, 3);
  // The old pen and brush go back first, because GDI objects should not be deleted while a DC
  // still has them selected.
  SelectObject(screen, oldPen);
  SelectObject(screen, oldBrush);
  const std::string path = root_.Host("screen.png");
  ASSERT_TRUE(Platform_SavePng(screen, path.c_str()));
  // Must run before ReleaseDC, as the comparison reads the pixels through this DC.
  ExpectPictureOf(screen, path, 40, 30);
  ReleaseDC(nullptr, screen);
  DeleteObject(pen);
  DeleteObject(brush);

  // Bitmaps of every depth, by bitmap handle and by DC.
  for (int bpp : {8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    // Five pixels do not fill a 4-byte multiple at 8, 16 or 24 bits (5, 10 and 15 bytes), so a
    // writer that ignored row padding would shift the later rows.
    gditest::DibShape shape = bpp == 16 ? gditest::Rgb565(5, 3) : gditest::Dib(5, 3, bpp);
    if (bpp == 8) shape.palette = {gditest::Quad(0x102030), gditest::Quad(0xA0B0C0)};
    Surface s(shape);
    SetPixel(s.dc(), 0, 0, RGB(200, 100, 50));
    // The marks sit in opposite corners, so a picture saved upside down would not match.
    SetPixel(s.dc(), 4, 2, RGB(10, 20, 30));
    const std::string file = root_.Host("dib" + std::to_string(bpp) + ".png");
    ASSERT_TRUE(Platform_SavePng(s.bitmap(), file.c_str()));
    // Compared with GetPixel and not with the colours passed in, since lower depths round them and
    // the 8-bit bitmap is limited to its palette.
    ExpectPictureOf(s.dc(), file, 5, 3);
    ASSERT_TRUE(Platform_SavePng(s.dc(), file.c_str()));
    ExpectPictureOf(s.dc(), file, 5, 3);
  }
  // No bitmap is ever selected into this memory DC, so there is no picture to save.
  HDC empty = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(Platform_SavePng(empty, root_.Host("none.png").c_str())) << "no pixels";
  EXPECT_FALSE(Platform_SavePng(nullptr, root_.Host("none.png").c_str()));
  DeleteDC(empty);
}

}  // namespace
