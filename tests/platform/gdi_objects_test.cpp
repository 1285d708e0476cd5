/*
 * Checks the bookkeeping behind GDI drawing: the memory layout and colour tables of DIB sections,
 * which object a DC holds, what deletion does to a selected object, the state kept in a DC, and
 * the RECT helpers. Headers come from MakeInfo. Tests about creation results, handles or lifetime
 * call CreateDIBSection themselves, while those about pixels or palettes let a Surface own the
 * bitmap and DC. Within a test the order of calls matters, because later expectations depend on
 * which DC holds which object at that moment.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/platform.h"
#include "tests/platform/gdi_test_util.h"

namespace {

using gditest::DibShape;
using gditest::MakeInfo;
using gditest::Surface;

// bytesPerRow is width times bits rounded up to whole 32-bit units. At 24 bits, width 5 needs 15
// bytes and gets 16; at 16 bits, width 801 needs 1602 and gets 1604.
struct StrideCase {
  int bpp;
  int width;
  int bytesPerRow;
};

TEST(GdiDib, RowsArePaddedToFourBytes) {
  const StrideCase cases[] = {
      {8, 1, 4},  {8, 4, 4},   {8, 5, 8},   {16, 1, 4},  {16, 2, 4},  {16, 3, 8},
      {24, 1, 4}, {24, 4, 12}, {24, 5, 16}, {32, 1, 4},  {32, 3, 12}, {16, 801, 1604},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bits, width " << c.width);
    DibShape shape = gditest::Dib(c.width, -3, c.bpp);
    // A palette makes MakeInfo set biClrUsed to 2, so the short table is stated in the header.
    if (c.bpp == 8) shape.palette.assign(2, RGBQUAD{});
    auto info = MakeInfo(shape);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.bytesPerRow);
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.bytesPerRow * 3));
    // Every byte of the image is zeroed and ours to write.
    auto* p = static_cast<uint8_t*>(bits);
    for (int i = 0; i < c.bytesPerRow * 3; ++i) ASSERT_EQ(p[i], 0);
    // Writing the whole image, padding included, shows that the memory really spans bytesPerRow *
    // 3 bytes.
    std::memset(bits, 0xAB, static_cast<size_t>(c.bytesPerRow) * 3);
    DeleteObject(b);
  }
}

// The given masks reach the header only with BI_BITFIELDS; with BI_RGB the reported ones are what
// the section chose by itself.
struct MaskCase {
  int bpp;
  DWORD compression;
  DWORD given[3];
  DWORD reported[3];
};

TEST(GdiDib, ColourMasksAsReported) {
  // Plain 16-bit is 5-5-5, so red is 31 << 10 = 0x7C00, unlike the 565 masks of the first case.
  // The 24-bit and 8-bit sections report zeros.
  const MaskCase cases[] = {
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F}},
      {16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, {0x0F00, 0x00F0, 0x000F}},
      {16, BI_RGB, {}, {0x7C00, 0x03E0, 0x001F}},
      {32, BI_RGB, {}, {0xFF0000, 0x00FF00, 0x0000FF}},
      {32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {0x0000FF, 0x00FF00, 0xFF0000}},
      {24, BI_RGB, {}, {0, 0, 0}},
      {8, BI_RGB, {}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bits, compression " << c.compression);
    DibShape shape{4, 4, c.bpp, c.compression, {c.given[0], c.given[1], c.given[2]}, {}};
    auto info = MakeInfo(shape);
    // No bits pointer is passed, which is allowed: the section is still made.
    HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(b, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ds.dsBitfields[i], c.reported[i]) << i;
    DeleteObject(b);
  }
}

TEST(GdiDib, MalformedRequestsAreRefused) {
  // Each spoil function breaks an otherwise valid 565 header, so a refusal can be put down to that
  // one change.
  struct Case {
    const char* what;
    void (*spoil)(gditest::InfoBuffer&);
  };
  // The masks are edited through RGBQUAD, whose first byte, blue, is the lowest one of the mask.
  // So {0, 0xF8, 0, 0} is 0x0000F800, the same as the red mask, {0, 0, 0x0F, 0} is 0x000F0000,
  // above bit 15, and blue 0x05 is binary 101, with a gap. The size case needs 140000 bytes a row
  // times 70000 rows, about 9.8 billion. INT32_MIN has no positive counterpart in 32 bits.
  const Case cases[] = {
      {"header of 124 bytes", [](auto& b) { b.header.biSize = 124; }},
      {"two planes", [](auto& b) { b.header.biPlanes = 2; }},
      {"4 bits per pixel", [](auto& b) { b.header.biBitCount = 4; }},
      {"width 0", [](auto& b) { b.header.biWidth = 0; }},
      {"negative width", [](auto& b) { b.header.biWidth = -5; }},
      {"height 0", [](auto& b) { b.header.biHeight = 0; }},
      {"run-length compression", [](auto& b) { b.header.biCompression = 1; }},
      {"overlapping masks", [](auto& b) { b.colours[1] = RGBQUAD{0, 0xF8, 0, 0}; }},
      {"scattered mask", [](auto& b) { std::memset(&b.colours[2], 0, 4); b.colours[2].rgbBlue = 0x05; }},
      {"zero mask", [](auto& b) { std::memset(&b.colours[0], 0, 4); }},
      {"mask beyond 16 bits", [](auto& b) { b.colours[0] = RGBQUAD{0, 0, 0x0F, 0}; }},
      {"more than 4 GB", [](auto& b) { b.header.biWidth = 70000; b.header.biHeight = -70000; }},
      {"height of INT32_MIN", [](auto& b) { b.header.biHeight = INT32_MIN; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = MakeInfo(gditest::Rgb565(8, -8));
    c.spoil(info);
    // Starts as a non-null pointer, so the null found afterwards proves that the failing call
    // cleared it.
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  auto info = MakeInfo(DibShape{8, 8, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, {}});
  EXPECT_EQ(CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr)
      << "masks only for 16 and 32 bits";
  info = MakeInfo(gditest::Dib(8, 8, 8));
  // Eight bits can index 256 colours, so a table of 257 entries is one too many.
  info.header.biClrUsed = 257;
  EXPECT_EQ(CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  // Back to a valid header, so that the next two refusals come from the usage value and the
  // section handle.
  info = MakeInfo(gditest::Rgb565(8, 8));
  EXPECT_EQ(CreateDIBSection(nullptr, info.info(), 1, nullptr, nullptr, 0), nullptr)
      << "palette-index colours are not offered";
  // The address of a local serves as a non-null section handle; the call has to turn it down and
  // set the last error.
  int fakeSection = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, &fakeSection, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(GdiDib, GetObjectDescribesTheSection) {
  auto info = MakeInfo(gditest::Rgb565(10, -6));
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  // Size 0 with no buffer asks how much room the full description needs.
  EXPECT_EQ(GetObject(b, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));

  DIBSECTION ds;
  // The fill pattern keeps fields that the call leaves unwritten from passing as the zeros
  // expected below.
  std::memset(&ds, 0xCD, sizeof ds);
  ASSERT_EQ(GetObject(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmType, 0);
  EXPECT_EQ(ds.dsBm.bmWidth, 10);
  EXPECT_EQ(ds.dsBm.bmHeight, 6) << "the BITMAP part has the positive height";
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 20);
  EXPECT_EQ(ds.dsBm.bmPlanes, 1);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biSize, 40u);
  EXPECT_EQ(ds.dsBmih.biWidth, 10);
  EXPECT_EQ(ds.dsBmih.biHeight, -6) << "the header keeps the top-down sign";
  EXPECT_EQ(ds.dsBmih.biBitCount, 16);
  EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
  EXPECT_EQ(ds.dshSection, nullptr);
  EXPECT_EQ(ds.dsOffset, 0u);

  // A smaller buffer gets the BITMAP part only; a too small one nothing.
  BITMAP bm;
  EXPECT_EQ(GetObject(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBits, bits);
  EXPECT_EQ(GetObject(b, 8, &bm), 0);
  DeleteObject(b);
  // The same call succeeded above, so the 0 comes from the deletion.
  EXPECT_EQ(GetObject(b, sizeof ds, &ds), 0) << "a deleted handle";
  EXPECT_EQ(GetObject(GetStockObject(BLACK_PEN), sizeof ds, &ds), 0) << "not a bitmap";
}

TEST(GdiDib, TopDownAndBottomUpRowsAreAddressedFromTheirFirstStoredRow) {
  for (int height : {-4, 4}) {
    SCOPED_TRACE(height);
    Surface s(gditest::Rgb565(3, height));
    // The answer is the colour as stored, not as asked: white is 31, 63, 31 in 565 and widens by
    // shifts to 0xF8, 0xFC, 0xF8.
    EXPECT_EQ(SetPixel(s.dc(), 1, 0, RGB(255, 255, 255)), 0x00F8FCF8u);
    // In a bottom-up section of four rows the visible top row is stored last, at index 3. Three
    // pixels of 2 bytes pad to a stride of 8, and the further 2 bytes lead to column 1.
    size_t topRow = height < 0 ? 0 : 3;
    uint16_t v;
    std::memcpy(&v, s.bytes() + topRow * 8 + 2, 2);
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_EQ(s.Raw(1, 0), 0xFFFFu);
    EXPECT_EQ(GetPixel(s.dc(), 1, 0), 0x00F8FCF8u);
    EXPECT_EQ(GetPixel(s.dc(), 1, 1), 0u);
  }
}

TEST(GdiDib, EightBitSectionsTakeTheirColourTable) {
  DibShape shape = gditest::Dib(4, 2, 8);
  // Quad takes a COLORREF with red in the low byte, so the entries are red, green and blue in that
  // order.
  shape.palette = {gditest::Quad(0x0000FF), gditest::Quad(0x00FF00), gditest::Quad(0xFF0000)};
  Surface s(shape);
  RGBQUAD table[256];
  std::memset(table, 0x77, sizeof table);
  EXPECT_EQ(GetDIBColorTable(s.dc(), 0, 256, table), 3u) << "biClrUsed entries";
  EXPECT_EQ(table[1].rgbGreen, 0xFF);
  EXPECT_EQ(table[3].rgbRed, 0x77) << "nothing past the table";
  // Five entries are asked for from index 2 but just one is left. It is written to the start of
  // the buffer, so table[0] is now the blue entry.
  EXPECT_EQ(GetDIBColorTable(s.dc(), 2, 5, table), 1u);
  EXPECT_EQ(table[0].rgbBlue, 0xFF);
  EXPECT_EQ(GetDIBColorTable(s.dc(), 3, 1, table), 0u);

  // A pixel set to a colour takes the nearest entry.
  EXPECT_EQ(SetPixel(s.dc(), 0, 0, RGB(10, 200, 20)), 0x00FF00u);
  EXPECT_EQ(s.Raw(0, 0), 1u);
  const RGBQUAD grey = gditest::Quad(0x808080);
  // Changing entry 1 recolours the pixel although its byte stays 1. Index 3 is past the end, and
  // the table does not grow to take it.
  EXPECT_EQ(SetDIBColorTable(s.dc(), 1, 1, &grey), 1u);
  EXPECT_EQ(GetPixel(s.dc(), 0, 0), 0x808080u);
  EXPECT_EQ(SetDIBColorTable(s.dc(), 3, 1, &grey), 0u);

  Surface wide(gditest::Rgb565(2, 2));
  EXPECT_EQ(GetDIBColorTable(wide.dc(), 0, 256, table), 0u) << "16-bit sections have none";
}

TEST(GdiObjects, SelectObjectReturnsWhatItReplaces) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // A fresh memory DC holds a 1x1 stock bitmap without pixels.
  HGDIOBJ stockBitmap = GetCurrentObject(dc, OBJ_BITMAP);
  ASSERT_NE(stockBitmap, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObject(stockBitmap, sizeof(DIBSECTION), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmBits, nullptr);
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID) << "nothing to draw into";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));

  auto info = MakeInfo(gditest::Rgb565(4, -4));
  HBITMAP a = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  // The return value is the former object, the handle a caller must put back later.
  EXPECT_EQ(SelectObject(dc, a), stockBitmap);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), a);
  EXPECT_EQ(SelectObject(dc, a), a) << "selecting it again is allowed";
  // From here on b sits in dc and a is free, which the next checks depend on.
  EXPECT_EQ(SelectObject(dc, b), a);

  // A bitmap lives in one DC at a time.
  HDC other = CreateCompatibleDC(dc);
  // b is still held by dc, so this is refused and other keeps its stock bitmap, as the next line
  // shows. Once a sits in other, dc cannot take it either.
  EXPECT_EQ(SelectObject(other, b), nullptr);
  EXPECT_EQ(SelectObject(other, a), stockBitmap);
  EXPECT_EQ(SelectObject(dc, a), nullptr);

  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  // Putting the null pen and brush in takes pen and brush out of the DC, so that the deletions
  // below act on unselected objects.
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), brush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(NULL_PEN));
  EXPECT_EQ(SelectObject(dc, other), nullptr) << "a DC is not selectable";
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);

  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(pen)) << "already gone";
  // Deleting a stock object reports success but has no effect: the pen can be selected again
  // straight away.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(NULL_PEN))
      << "stock objects stay";
  EXPECT_FALSE(DeleteObject(dc)) << "DCs go through DeleteDC";
  // This releases a, and deleting dc releases b. The second call on the same handle must fail.
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dc, a), nullptr);
  // Both bitmaps are free again for a new DC.
  HDC third = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(third, a), nullptr);
  // Selecting b pushes a out of the new DC, and deleting that DC frees b, so both can be deleted
  // at the end.
  EXPECT_NE(SelectObject(third, b), nullptr);
  DeleteDC(third);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiObjects, ABitmapDeletedWhileSelectedStaysUsableThroughItsDc) {
  auto info = MakeInfo(gditest::Rgb565(4, -4));
  HBITMAP b = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_TRUE(DeleteObject(b));
  DIBSECTION ds;
  EXPECT_EQ(GetObject(b, sizeof ds, &ds), 0) << "the handle is gone at once";
  EXPECT_EQ(SetPixel(dc, 3, 3, RGB(255, 0, 0)), 0x0000F8u) << "the pixels live while selected";
  // SelectObject still names the deleted bitmap by its old handle value. With it out of the DC,
  // the pixel-less stock bitmap is back, and the next SetPixel has nothing to write to.
  EXPECT_EQ(SelectObject(dc, old), b);
  EXPECT_EQ(SetPixel(dc, 3, 3, 0), CLR_INVALID);
  DeleteDC(dc);
}

TEST(GdiObjects, ADcsBackgroundModeIsReadWhileAnotherThreadSetsIt) {
  // As a view's presenting thread reads its back buffer's mode while the
  // render thread sets it (the ThreadSanitizer run watches this).
  HDC dc = CreateCompatibleDC(nullptr);
  std::thread drawer([dc] {
    for (int i = 0; i < 2000; ++i) SetBkMode(dc, i % 2 ? OPAQUE : TRANSPARENT);
  });
  // Counts readings that are neither of the two modes. Which of them is read at a given moment
  // depends on timing and is left open.
  int strange = 0;
  for (int i = 0; i < 2000; ++i) {
    const int mode = GetBkMode(dc);
    strange += mode != OPAQUE && mode != TRANSPARENT;
  }
  // The thread has to be finished before DeleteDC, or it would still be setting the mode of a
  // deleted DC.
  drawer.join();
  EXPECT_EQ(strange, 0);
  DeleteDC(dc);
}

TEST(GdiObjects, DcStateCalls) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // An unknown mode returns 0, which is not a mode, and leaves the old one in place, as the next
  // line checks.
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // The first call reveals the default background, white; the next one returns what was set here.
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), 0x00FFFFFFu);
  EXPECT_EQ(SetBkColor(dc, 0), RGB(1, 2, 3));
  EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
  EXPECT_EQ(SetPolyFillMode(dc, 9), 0);
  EXPECT_EQ(SetPolyFillMode(dc, ALTERNATE), WINDING);
  EXPECT_EQ(GetCurrentObject(dc, 99), nullptr);
  DeleteDC(dc);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0) << "a deleted DC";
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  // A null DC is accepted by this call elsewhere, but a deleted handle is not treated like null.
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_EQ(CreatePen(2, 1, 0), nullptr) << "only solid and null pens";
  EXPECT_EQ(CreatePen(PS_SOLID, -1, 0), nullptr);
  EXPECT_EQ(GetStockObject(9), nullptr) << "not a stock object";
  EXPECT_EQ(GetStockObject(12), nullptr);
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT + 1), nullptr);
}

TEST(GdiRect, Helpers) {
  RECT r;
  EXPECT_TRUE(SetRect(&r, 2, 3, 10, 8));
  struct PointCase {
    POINT p;
    BOOL inside;
  };
  // The rectangle is half open: x from 2 to 9 and y from 3 to 7 are inside, while 10 and 8 are
  // already out.
  const PointCase points[] = {{{2, 3}, TRUE}, {{9, 7}, TRUE}, {{10, 7}, FALSE},
                              {{9, 8}, FALSE}, {{1, 5}, FALSE}, {{5, 2}, FALSE}};
  for (const auto& c : points) EXPECT_EQ(PtInRect(&r, c.p), c.inside) << c.p.x << "," << c.p.y;
  RECT other{5, 0, 20, 4}, out;
  // The overlap takes the larger left and top and the smaller right and bottom: max(2, 5), max(3,
  // 0), min(10, 20), min(8, 4).
  EXPECT_TRUE(IntersectRect(&out, &r, &other));
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.top, 3);
  EXPECT_EQ(out.right, 10);
  EXPECT_EQ(out.bottom, 4);
  RECT apart{10, 0, 12, 20};
  EXPECT_FALSE(IntersectRect(&out, &r, &apart)) << "touching edges do not overlap";
  // Without an overlap the output is cleared rather than left with the former result.
  EXPECT_EQ(out.right, 0);
  // The moved rectangle is 0, 8, 8, 13. Inflating it by 1 and -2 then widens it to -1 and 9 and
  // shrinks it to rows 10 and 11.
  EXPECT_TRUE(OffsetRect(&r, -2, 5));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 13);
  EXPECT_TRUE(InflateRect(&r, 1, -2));
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.right, 9);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 11);
  RECT edge{INT32_MAX - 1, 0, INT32_MAX, 1};
  EXPECT_TRUE(OffsetRect(&edge, 5, 0)) << "coordinates wrap without a fault";
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

}  // namespace
