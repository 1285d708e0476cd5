// Windows BMP files as the system stores its pictures: a 14-byte file header
// ("BM", file size, two reserved words, pixel offset), a 40-byte
// BITMAPINFOHEADER with a positive height (rows stored bottom-up, each padded
// to 4 bytes), BI_RGB, and
//  - 8 bits: the palette (4 bytes each: blue, green, red, 0), the pixel
//    indexes, then optionally an alpha plane laid out like the pixel rows
//    (a picture with an alpha plane keeps a full 256-entry palette, which its
//    readers assume);
//  - 24 or 32 bits: blue, green, red (and a zero byte) per pixel.
// Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Offsets of the header fields in the file.
struct BmpField {
  static constexpr size_t kType = 0;
  static constexpr size_t kFileSize = 2;
  static constexpr size_t kPixelOffset = 10;
  static constexpr size_t kInfoSize = 14;
  static constexpr size_t kWidth = 18;
  static constexpr size_t kHeight = 22;
  static constexpr size_t kPlanes = 26;
  static constexpr size_t kBitCount = 28;
  static constexpr size_t kCompression = 30;
  static constexpr size_t kSizeImage = 34;
  static constexpr size_t kClrUsed = 46;
  static constexpr size_t kPalette = 54;
};

// A picture, rows top-down.
struct BmpPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> colours;  // 24/32 bits: 0x00BBGGRR per pixel
  std::vector<uint8_t> indexes;   // 8 bits: palette index per pixel
  std::vector<uint32_t> palette;  // 8 bits: 0x00BBGGRR entries, at most 256
  std::vector<uint8_t> alpha;     // 8 bits, optional: one value per pixel
};

// Bytes per stored row.
size_t Bmp_RowBytes(int32_t width, int bitCount);

// An 8-bit file. `clrUsedZero` writes biClrUsed 0 for a full palette.
std::string Bmp_Write8(const BmpPicture& picture, bool clrUsedZero = false);
// An 8-bit file of one colour; white is palette entry 0 (the skins' key
// colour), unused.
std::string Bmp_WriteSolid8(int32_t width, int32_t height, uint32_t colour);
// A 24- or 32-bit file.
std::string Bmp_WriteRgb(const BmpPicture& picture, int bitCount);

// Overwrites a little-endian field of a file (for broken files).
void Bmp_Patch16(std::string& file, size_t at, uint16_t value);
void Bmp_Patch32(std::string& file, size_t at, uint32_t value);

}  // namespace tools
