// The bitmap slots of the base API, called through the table as other
// libraries call them.
#include <gtest/gtest.h>

#include <string>

#include "core/base_api.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/lz77_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

// The device root is a member, so it exists before SetUp loads the API and is still there when
// TearDown exits it.
class BitmapSlots : public ::testing::Test {
 protected:
  void SetUp() override { record_ = BaseApi_Load(); }
  void TearDown() override { BaseApi_Exit(); }
  test::DeviceRoot root_;
  BaseApiRecord* record_ = nullptr;
};

tools::BmpPicture Grey(int32_t width, int32_t height) {
  tools::BmpPicture p;
  p.width = width;
  p.height = height;
  // The cast comes before the multiplication, so the pixel count is computed in size_t and not in
  // 32 bits.
  p.colours.assign(static_cast<size_t>(width) * height, RGB(128, 128, 128));
  return p;
}

// The path names the package and, after the comma, the entry in it. The first load fills the null
// archive pointer, the second load reuses it, and the test closes it at the end. Width 12 and
// height 7 differ, so swapped results would show.
TEST_F(BitmapSlots, LoadMeasureAndFree) {
  const BaseApiTable* t = record_->api;
  tools::PkgWriter w;
  w.SetHeaderText("SKIN");
  w.Add("icon.B", tools::Lz77_Wrap(tools::Bmp_WriteRgb(Grey(12, 7), 24)));
  w.Save(root_.Host("skin.pkg"));

  kit::PkgArchive* archive = nullptr;
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  ASSERT_EQ(t->Bitmap_LoadFile(&archive, "\\skin.pkg,icon.B", nullptr, &header, &bitmap, &width,
                               &height),
            1);
  EXPECT_EQ(t->Bitmap_Width(header), 12);
  EXPECT_EQ(t->Bitmap_Height(header), 7);
  EXPECT_EQ(width, 12);
  EXPECT_EQ(height, 7);
  // Both handles are passed by address so that the call can null them.
  t->Bitmap_Free(&header, &bitmap);
  EXPECT_EQ(header, nullptr);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(t->Bitmap_LoadFile(&archive, "\\skin.pkg,absent.B", nullptr, &header, &bitmap, &width,
                               &height),
            0);
  kit::Pkg_Close(archive);
}

TEST_F(BitmapSlots, PatBltOnTheScreen) {
  Platform_SetScreenSize(32, 16);
  // The four numbers are edges with right and bottom exclusive: columns 2 to 5 and rows 3 to 4
  // turn white, and row 5 stays 0.
  record_->api->Win_PatBlt(nullptr, 2, 3, 6, 5, 0, WHITENESS);
  LONG stride = 0;
  const uint16_t* px = Platform_ScreenPixels(&stride);
  // The stride is in bytes and pixels take two, so row 3, column 2 with a 64-byte stride is index
  // 3 * 64 / 2 + 2 = 98.
  EXPECT_EQ(px[3 * stride / 2 + 2], 0xFFFF);
  EXPECT_EQ(px[4 * stride / 2 + 5], 0xFFFF);
  EXPECT_EQ(px[5 * stride / 2 + 5], 0);
}

}  // namespace
