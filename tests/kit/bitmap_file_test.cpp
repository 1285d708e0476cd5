/*
 * Checks that bitmaps load from archives, loose files and bytes in memory into a header record and
 * a DIB section, and that damaged or unsupported files are refused. A test builds a BMP in memory,
 * may pack it with LZ77 or patch a field, stores it under a DeviceRoot or hands it over directly,
 * and then loads it through LoadedBitmap, whose slots hold the header, section, size and archive.
 * A load into filled slots replaces what they held, and a failed one leaves them empty, so many
 * tests reuse one object. The last tests cover the header accessors and a raster operation drawn
 * on the screen.
 */
#include "kit/bitmap_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kit/draw_surface.h"
#include "kit/lz77.h"
#include "kit/window_patblt.h"
#include "tests/kit/bitmap_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/lz77_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

using kit::DibHeader;
using test::LoadedBitmap;
using tools::BmpField;

// The header block of a loaded bitmap: 40 bytes, or 1,064 and the plane.
std::string HeaderBytes(const DibHeader* h, size_t plane) {
  // Only 8-bit bitmaps have palette room and perhaps a plane behind the header; for 24 and 32
  // bits, comparing more than the header would read past the block.
  size_t n = h->info.biBitCount == 8 ? kit::kDibAlphaAt + plane : sizeof(DibHeader);
  return std::string(reinterpret_cast<const char*>(h), n);
}

// Plain and packed entries share their extensions, so packing has to be recognised from the
// content. The plane of the alpha case is 24 * 13 bytes because rows of 21 pixels are padded to a
// multiple of four.
TEST(BitmapLoad, PackedAndPlainTwinsLoadTheSame) {
  test::DeviceRoot root;
  struct Case {
    const char* name;
    std::string bmp;
    size_t plane;
  } cases[] = {
      {"pal.B", tools::Bmp_Write8(test::Indexed(21, 13, 200, false)), 0},
      {"alpha.B", tools::Bmp_Write8(test::Indexed(21, 13, 256, true)), 24 * 13},
      {"rgb24.b", tools::Bmp_WriteRgb(test::Coloured(33, 9), 24), 0},
      {"rgb32.bmp", tools::Bmp_WriteRgb(test::Coloured(33, 9), 32), 0},
  };
  tools::PkgWriter w;
  w.SetHeaderText("SKIN");
  for (const Case& c : cases) {
    w.Add(std::string("plain_") + c.name, c.bmp);
    w.Add(std::string("packed_") + c.name, tools::Lz77_Wrap(c.bmp));
  }
  w.Save(root.Host("skin.pkg"));

  LoadedBitmap plain, packed;
  for (const Case& c : cases) {
    ASSERT_EQ(plain.Load(std::string("\\skin.pkg,plain_") + c.name), 1) << c.name;
    ASSERT_EQ(packed.Load(std::string("\\skin.pkg,packed_") + c.name), 1) << c.name;
    EXPECT_EQ(HeaderBytes(plain.header, c.plane), HeaderBytes(packed.header, c.plane)) << c.name;
    EXPECT_EQ(test::PixelBytes(plain.bitmap), test::PixelBytes(packed.bitmap)) << c.name;
    EXPECT_EQ(packed.width, plain.width);
    EXPECT_EQ(packed.height, plain.height);
  }
  // One archive record served every load.
  EXPECT_STREQ(packed.archive->header, "SKIN");
}

TEST(BitmapLoad, EightBitsKeepPaletteAndPixels) {
  LoadedBitmap b;
  tools::BmpPicture p = test::Indexed(10, 4, 40, false);
  ASSERT_EQ(b.FromBytes(tools::Bmp_Write8(p)), 1);
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(b.height, 4);
  EXPECT_EQ(b.header->info.biBitCount, 8);
  EXPECT_EQ(b.header->info.biPlanes, 1);
  EXPECT_EQ(kit::Bitmap_PaletteColours(b.header), 40);
  DIBSECTION ds = test::SectionOf(b.bitmap);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_GT(ds.dsBmih.biHeight, 0);  // bottom-up, as stored
  // The section stores its bottom row first, so picture row 0 is found at stored row 3. Comparing
  // colours through both palettes checks the pixel indexes and the palette entries at once.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(test::PaletteColour(b.header, test::Index8(b.bitmap, x, 3 - y)),
                p.palette[p.indexes[y * 10 + x]]);
}

TEST(BitmapLoad, PaletteRoomBeyondTheFilePaletteIsZero) {
  LoadedBitmap b;
  ASSERT_EQ(b.FromBytes(tools::Bmp_Write8(test::Indexed(4, 4, 16, false))), 1);
  const auto* room = reinterpret_cast<const uint8_t*>(kit::Dib_Palette(b.header));
  // Sixteen entries of four bytes fill the first 64 bytes; the other 960 of the 1,024 must be
  // zero, not leftovers.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(room) + 64, 1024 - 64),
            std::string(1024 - 64, '\0'));
}

TEST(BitmapLoad, ClrUsedZeroKeepsAll256Entries) {
  LoadedBitmap b;
  tools::BmpPicture p = test::Indexed(4, 2, 256, false);
  ASSERT_EQ(b.FromBytes(tools::Bmp_Write8(p, true)), 1);
  // The header keeps the zero from the file. The 256 is worked out by Bitmap_PaletteColours from
  // the bit count, so code that reads biClrUsed directly would see no colours.
  EXPECT_EQ(b.header->info.biClrUsed, 0u);
  EXPECT_EQ(kit::Bitmap_PaletteColours(b.header), 256);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(test::PaletteColour(b.header, static_cast<uint8_t>(i)), p.palette[i]) << i;
}

TEST(BitmapLoad, AlphaPlaneFollowsThePalette) {
  LoadedBitmap b;
  tools::BmpPicture p = test::Indexed(6, 3, 256, true);
  ASSERT_EQ(b.FromBytes(tools::Bmp_Write8(p)), 1);
  // In the loaded header, biPlanes of 10001 marks that an alpha plane follows the palette; without
  // a plane the value is 1.
  EXPECT_EQ(b.header->info.biPlanes, 10001);
  ASSERT_NE(kit::Dib_Alpha(b.header), nullptr);
  // Rows of 6 pixels take 8 bytes, so picture row 0 starts at byte 16 of the plane.
  for (int32_t y = 0; y < 3; ++y)  // stored bottom-up, rows of 8 bytes
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(kit::Dib_Alpha(b.header)[(2 - y) * 8 + x], p.alpha[y * 6 + x]) << x << "," << y;
}

// Exactly 54 + 1,024 + biSizeImage bytes: no plane; one more byte: a plane
// of one byte from the file, the rest of its rows padded opaque.
TEST(BitmapLoad, AlphaPlaneLengthFromTheFileSize) {
  std::string file = tools::Bmp_Write8(test::Indexed(5, 3, 256, false));
  // Rows of 5 pixels are padded to 8 bytes, so three rows make 24. The file ends exactly where a
  // plane would start, which means it has none.
  ASSERT_EQ(file.size(), 54u + 1024 + 8 * 3);
  LoadedBitmap b;
  ASSERT_EQ(b.FromBytes(file), 1);
  EXPECT_EQ(b.header->info.biPlanes, 1);
  EXPECT_EQ(kit::Dib_Alpha(b.header), nullptr);

  // The single extra byte is enough to create a full plane of 24 bytes: 0x40 from the file, then
  // 23 bytes of 0xFF.
  ASSERT_EQ(b.FromBytes(file + '\x40'), 1);
  EXPECT_EQ(b.header->info.biPlanes, 10001);
  ASSERT_NE(kit::Dib_Alpha(b.header), nullptr);
  EXPECT_EQ(kit::Dib_Alpha(b.header)[0], 0x40);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kit::Dib_Alpha(b.header)) + 1, 23),
            std::string(23, '\xFF'));
}

TEST(BitmapLoad, ShortAlphaPlaneIsPaddedNeverOverRead) {
  std::string file = tools::Bmp_Write8(test::Indexed(7, 5, 256, true));
  const size_t plane = 8 * 5;
  LoadedBitmap b;
  // The plane is the last 40 bytes of the whole file, so this cut leaves 30 of them. Those must
  // arrive unchanged, and the missing 10 read as 0xFF.
  ASSERT_EQ(b.FromBytes(file.substr(0, file.size() - 10)), 1);
  ASSERT_NE(kit::Dib_Alpha(b.header), nullptr);
  const char* a = reinterpret_cast<const char*>(kit::Dib_Alpha(b.header));
  EXPECT_EQ(std::string(a, plane - 10), file.substr(file.size() - plane, plane - 10));
  EXPECT_EQ(std::string(a + plane - 10, 10), std::string(10, '\xFF'));
}

TEST(BitmapLoad, RgbBecomesTopDown565) {
  for (int bits : {24, 32}) {
    tools::BmpPicture p = test::Coloured(3, 2);  // rows of 12 bytes at 24 bits
    LoadedBitmap b;
    ASSERT_EQ(b.FromBytes(tools::Bmp_WriteRgb(p, bits)), 1) << bits;
    // The header record keeps the file's bit count although the section is always converted to 16
    // bits, so the two must not be taken for one another.
    EXPECT_EQ(b.header->info.biBitCount, bits);
    DIBSECTION ds = test::SectionOf(b.bitmap);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
    // A negative height means the top row is stored first. That is why picture row y is read below
    // without turning it over, unlike in the 8-bit tests.
    EXPECT_LT(ds.dsBmih.biHeight, 0);
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(test::Pixel16(b.bitmap, x, y), kit::Pixel565_FromRgb(p.colours[y * 3 + x]))
            << bits << " " << x << "," << y;
  }
}

// Takes the file by value, so one valid base can be patched again for each case and every case
// differs from it in a single field.
std::string Patched16(std::string f, size_t at, uint16_t v) {
  tools::Bmp_Patch16(f, at, v);
  return f;
}
std::string Patched32(std::string f, size_t at, uint32_t v) {
  tools::Bmp_Patch32(f, at, v);
  return f;
}

// Each case spoils one thing in a file that otherwise loads. At 24 bits, 9 pixels take 28 bytes a
// row, so a height of 5 asks for 140 bytes where 112 are stored. At 8 bits a row takes 12 bytes,
// so an image size of 47 is one short of the four rows.
TEST(BitmapLoad, OnlyTheStoredFormIsAccepted) {
  const std::string pal = tools::Bmp_Write8(test::Indexed(9, 4, 16, false));
  const std::string alpha = tools::Bmp_Write8(test::Indexed(9, 4, 256, true));
  const std::string rgb = tools::Bmp_WriteRgb(test::Coloured(9, 4), 24);
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"shorter than the headers", rgb.substr(0, 53)},
      {"not BM", Patched16(rgb, BmpField::kType, 0x4142)},
      {"16 bits", Patched16(rgb, BmpField::kBitCount, 16)},
      {"4 bits", Patched16(pal, BmpField::kBitCount, 4)},
      {"1 bit", Patched16(pal, BmpField::kBitCount, 1)},
      {"a V5 header", Patched32(rgb, BmpField::kInfoSize, 124)},
      {"a core header", Patched32(rgb, BmpField::kInfoSize, 12)},
      {"RLE8", Patched32(pal, BmpField::kCompression, 1)},
      {"bit fields", Patched32(rgb, BmpField::kCompression, 3)},
      {"two planes", Patched16(rgb, BmpField::kPlanes, 2)},
      {"a plane count with the alpha marker", Patched16(pal, BmpField::kPlanes, 10001)},
      {"top-down rows", Patched32(rgb, BmpField::kHeight, static_cast<uint32_t>(-4))},
      {"zero width", Patched32(rgb, BmpField::kWidth, 0)},
      {"negative width", Patched32(rgb, BmpField::kWidth, 0x80000000u)},
      {"width beyond the cap", Patched32(rgb, BmpField::kWidth, 8193)},
      {"height beyond the cap", Patched32(pal, BmpField::kHeight, 100000)},
      {"rows beyond the file", Patched32(rgb, BmpField::kHeight, 5)},
      {"24-bit pixels cut", rgb.substr(0, rgb.size() - 1)},
      {"8-bit pixels cut", pal.substr(0, pal.size() - 1)},
      {"palette cut", alpha.substr(0, 54 + 1000)},
      {"more than 256 colours", Patched32(pal, BmpField::kClrUsed, 257)},
      {"a palette past the file", Patched32(pal, BmpField::kClrUsed, 256)},
      {"an image size shorter than the rows", Patched32(pal, BmpField::kSizeImage, 12 * 4 - 1)},
      {"an image size past the file", Patched32(pal, BmpField::kSizeImage, 0x7FFFFFF0)},
  };
  for (const Case& c : cases) {
    LoadedBitmap b;
    // The slots are filled first; otherwise the check for emptiness would pass without showing
    // that a refusal also releases the earlier bitmap.
    ASSERT_EQ(b.FromBytes(rgb), 1);
    EXPECT_EQ(b.FromBytes(c.file), 0) << c.what;
    EXPECT_TRUE(b.Empty()) << c.what;  // what the slots held is gone too
  }
}

// An image size of zero is accepted and worked out from the rows, here 12 * 4 = 48 bytes. Sizes
// that are given but too small are refused in the test above.
TEST(BitmapLoad, ImageSizeZeroMeansTheRows) {
  const std::string pal = tools::Bmp_Write8(test::Indexed(9, 4, 16, false));
  LoadedBitmap a, b;
  ASSERT_EQ(a.FromBytes(pal), 1);
  ASSERT_EQ(b.FromBytes(Patched32(pal, BmpField::kSizeImage, 0)), 1);
  EXPECT_EQ(test::PixelBytes(a.bitmap), test::PixelBytes(b.bitmap));
}

TEST(BitmapLoad, RefusalsThroughTheArchive) {
  test::DeviceRoot root;
  const std::string bmp = tools::Bmp_WriteRgb(test::Coloured(40, 30), 24);
  const std::string packed = tools::Lz77_Wrap(bmp);
  // The bare stream without its head, so that containers with false sizes can be built around it.
  const std::string stream = packed.substr(kit::kLz77HeadSize);
  const auto n = static_cast<uint32_t>(bmp.size());
  const auto p = static_cast<uint32_t>(stream.size());
  tools::PkgWriter w;
  w.SetHeaderText("SKIN");
  w.Add("good.B", packed);
  // The sizes are falsified one at a time: short.B promises 100 more unpacked bytes than the
  // stream yields, and over.B one more packed byte than the entry holds. The entry packed_junk.B
  // unpacks correctly and must fail later, at the bitmap check.
  w.Add("short.B", tools::Lz77_Container(n + 100, p, stream));
  w.Add("over.B", tools::Lz77_Container(n, p + 1, stream));
  w.Add("corrupt.B", tools::Lz77_Container(n, p, std::string(p, '\xFF')));
  w.Add("cut.B", packed.substr(0, packed.size() / 2));
  w.Add("packed_junk.B", tools::Lz77_Wrap("not a bitmap"));
  w.Add("empty.B", "");
  w.Save(root.Host("skin.pkg"));

  LoadedBitmap b;
  // The last two paths name a missing entry and a missing archive, which must clear the slots just
  // as damaged data does.
  for (const char* path : {"\\skin.pkg,short.B", "\\skin.pkg,over.B", "\\skin.pkg,corrupt.B",
                           "\\skin.pkg,cut.B", "\\skin.pkg,packed_junk.B", "\\skin.pkg,empty.B",
                           "\\skin.pkg,absent.B", "\\absent.pkg,good.B"}) {
    ASSERT_EQ(b.Load("\\skin.pkg,good.B"), 1);
    EXPECT_EQ(b.Load(path), 0) << path;
    EXPECT_TRUE(b.Empty()) << path;
  }
}

TEST(BitmapLoad, TheWholeEntryIsReadFromItsStart) {
  test::DeviceRoot root;
  tools::PkgWriter w;
  w.SetHeaderText("SKIN");
  w.Add("a.B", tools::Bmp_WriteRgb(test::Coloured(5, 5), 24));
  w.Save(root.Host("skin.pkg"));
  LoadedBitmap b;
  ASSERT_EQ(b.Load("\\skin.pkg,a.B"), 1);
  // Moves the read position into the middle of the entry. A loader that read on from there would
  // miss the file header, so success below shows that it goes back to the start.
  ASSERT_EQ(kit::Pkg_Seek(b.archive, nullptr, -1, 20, 0), 20);
  ASSERT_EQ(kit::Bitmap_FromFileData(b.archive, nullptr, &b.header, &b.bitmap, &b.width, &b.height),
            1);
  EXPECT_EQ(b.width, 5);
}

TEST(BitmapLoad, LooseFiles) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("car.bmp"), tools::Bmp_Write8(test::Indexed(3, 3, 20, false)));
  test::WriteHostFile(root.Host("car.b"), tools::Lz77_Wrap(tools::Bmp_WriteRgb(test::Coloured(3, 3), 32)));
  LoadedBitmap b;
  // Both files load into the same object; the bit counts, 8 and then 32, show which of them filled
  // it.
  EXPECT_EQ(b.Load("\\car.bmp"), 1);
  EXPECT_EQ(b.header->info.biBitCount, 8);
  EXPECT_EQ(b.Load("\\car.b"), 1);
  EXPECT_EQ(b.header->info.biBitCount, 32);
}

// Every early exit releases the loader's flag: after each kind of failure
// another load, from another thread, still runs.
TEST(BitmapLoad, FailuresReleaseTheLoader) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("bad.b"), "LZ77junk");
  test::WriteHostFile(root.Host("good.bmp"), tools::Bmp_WriteRgb(test::Coloured(2, 2), 24));
  // The first two call the loader directly, because LoadedBitmap always supplies its own slots:
  // one passes no slots with a path that exists, the other good slots with no path. The other two
  // fail at opening the file and at unpacking it.
  std::function<int32_t()> failures[] = {
      [] {
        return kit::Bitmap_LoadFile(nullptr, "\\good.bmp", nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
      },
      [] {
        LoadedBitmap b;
        return kit::Bitmap_LoadFile(&b.archive, nullptr, nullptr, &b.header, &b.bitmap, nullptr,
                                    nullptr);
      },
      [] { return LoadedBitmap().Load("\\absent.bmp"); },
      [] { return LoadedBitmap().Load("\\bad.b"); },
  };
  for (auto& fail : failures) {
    EXPECT_EQ(fail(), 0);
    auto next = std::async(std::launch::async, [] { return LoadedBitmap().Load("\\good.bmp"); });
    ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(next.get(), 1);
  }
}

TEST(BitmapLoad, ThreadsLoadSideBySide) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("a.b"), tools::Lz77_Wrap(tools::Bmp_Write8(test::Indexed(30, 30, 256, true))));
  std::vector<std::thread> threads;
  std::atomic<int> loaded{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each load has slots of its own, so the threads share only the loader and the counter. A
      // load adds 1 when it succeeds; 4 threads with 5 loads each must therefore reach exactly 20.
      for (int i = 0; i < 5; ++i) loaded += LoadedBitmap().Load("\\a.b");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(loaded.load(), 20);
}

TEST(BitmapLoad, FreeClearsBothSlots) {
  LoadedBitmap b;
  ASSERT_EQ(b.FromBytes(tools::Bmp_WriteRgb(test::Coloured(2, 2), 24)), 1);
  // Kept aside because Bitmap_Free clears the slot; the old handle is needed to ask whether the
  // object itself was deleted.
  HBITMAP old = b.bitmap;
  kit::Bitmap_Free(&b.header, &b.bitmap);
  EXPECT_TRUE(b.Empty());
  DIBSECTION ds;
  EXPECT_EQ(GetObject(old, sizeof ds, &ds), 0);  // the section is gone
  kit::Bitmap_Free(&b.header, &b.bitmap);        // twice is harmless
}

// A nonzero biClrUsed gives the palette size; otherwise it is two to the power of the bit count,
// and above 8 bits there is no palette. So 8 bits with 17 used gives 17 colours and 68 bytes.
// Width and height also accept a null header and give 0.
TEST(BitmapHeader, Accessors) {
  struct Case {
    WORD bits;
    DWORD clrUsed;
    int32_t colours;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 17, 17}, {24, 0, 0}, {32, 0, 0}, {16, 0, 0}};
  for (const Case& c : cases) {
    DibHeader h{};
    h.info.biBitCount = c.bits;
    h.info.biClrUsed = c.clrUsed;
    EXPECT_EQ(kit::Bitmap_PaletteColours(&h), c.colours) << c.bits;
    EXPECT_EQ(kit::Bitmap_PaletteBytes(&h), 4 * c.colours) << c.bits;
  }
  DibHeader h{};
  h.info.biWidth = 12;
  h.info.biHeight = 34;
  EXPECT_EQ(kit::Bitmap_Width(&h), 12);
  EXPECT_EQ(kit::Bitmap_Height(&h), 34);
  EXPECT_EQ(kit::Bitmap_Width(nullptr), 0);
  EXPECT_EQ(kit::Bitmap_Height(nullptr), 0);

  std::string file = tools::Bmp_WriteRgb(test::Coloured(2, 2), 24);
  BITMAPFILEHEADER fh;
  std::vector<uint8_t> bytes(file.begin(), file.end());
  ASSERT_TRUE(kit::Bitmap_ReadFileHeader(bytes.data(), 14, &fh));
  const WORD type = fh.bfType;  // the record is packed: read its fields by value
  const DWORD size = fh.bfSize, offset = fh.bfOffBits;
  EXPECT_EQ(type, 0x4D42);
  EXPECT_EQ(size, file.size());
  EXPECT_EQ(offset, 54u);
  // The file header takes 14 bytes, so 13 must be refused even though the buffer behind them is
  // longer.
  EXPECT_FALSE(kit::Bitmap_ReadFileHeader(bytes.data(), 13, &fh));
}

TEST(WindowPatBlt, RasterOperationOnTheWindowDc) {
  Platform_SetScreenSize(64, 32);
  LONG stride = 0;
  // The stride is in bytes and a pixel takes two, hence the division. The pixel pointer is fetched
  // again on every call, so each check sees the current screen.
  auto at = [&](int x, int y) { return Platform_ScreenPixels(&stride)[y * stride / 2 + x]; };
  // The numbers are two corners, not a corner and a size, and the right and bottom edges are left
  // out: 10,4 to 20,9 paints columns 10 to 19 and rows 4 to 8.
  kit::Win_PatBlt(nullptr, 10, 4, 20, 9, 0, WHITENESS);
  EXPECT_EQ(at(10, 4), 0xFFFF);
  EXPECT_EQ(at(19, 8), 0xFFFF);
  EXPECT_EQ(at(20, 8), 0);
  EXPECT_EQ(at(19, 9), 0);
  EXPECT_EQ(at(9, 4), 0);
  // Inverts columns 12 and 13 of row 5, turning white to black. The sixth argument differs from
  // the other calls and must not affect the result.
  kit::Win_PatBlt(nullptr, 12, 5, 14, 6, 12345, DSTINVERT);
  EXPECT_EQ(at(12, 5), 0);
  EXPECT_EQ(at(13, 5), 0);
  EXPECT_EQ(at(14, 5), 0xFFFF);
  // Extreme corners neither overflow nor draw outside the screen.
  kit::Win_PatBlt(nullptr, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, BLACKNESS);
  // The width here, INT32_MAX + 100, does not fit in 32 bits. The pixel at 10,4 was white before
  // these two calls, so finding it black shows that the visible part was still drawn.
  kit::Win_PatBlt(nullptr, -100, -100, INT32_MAX, INT32_MAX, 0, BLACKNESS);
  EXPECT_EQ(at(10, 4), 0);
  // A window that gives no DC draws nothing.
  kit::Win_PatBlt(reinterpret_cast<HWND>(0x1234), 0, 0, 64, 32, 0, WHITENESS);
  EXPECT_EQ(at(0, 0), 0);
}

}  // namespace
