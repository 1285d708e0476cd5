/*
 * Builds BMP files in memory as byte strings. The 8-bit and the 24/32-bit writer both check the
 * picture first, work out every size and offset before the first byte, since the headers precede
 * what they describe, and then turn the top-down rows into padded bottom-up ones. The solid-colour
 * writer only fills in a picture for the 8-bit one, and the patch functions alter fields of a
 * finished string.
 */
#include "tools/lib/bmp_writer.h"

#include <stdexcept>

#include "tools/lib/byte_writer.h"

namespace tools {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = 14 + kInfoHeaderSize;
constexpr size_t kFullPalette = 256;

// `perPixel` is the element count of the pixel vector. Both factors are widened before
// multiplying, so a large picture does not overflow 32 bits.
void CheckSize(const BmpPicture& p, size_t perPixel) {
  if (p.width <= 0 || p.height <= 0) throw std::invalid_argument("picture size");
  if (perPixel != static_cast<size_t>(p.width) * static_cast<size_t>(p.height))
    throw std::invalid_argument("pixel count");
}

void FileHeader(ByteWriter& w, uint32_t fileSize, uint32_t pixelOffset) {
  w.Bytes("BM");
  w.U32(fileSize);
  w.U16(0);
  w.U16(0);
  w.U32(pixelOffset);
}

void InfoHeader(ByteWriter& w, const BmpPicture& p, int bitCount, uint32_t sizeImage,
                uint32_t clrUsed) {
  w.U32(kInfoHeaderSize);
  w.I32(p.width);
  w.I32(p.height);
  w.U16(1);
  w.U16(static_cast<uint16_t>(bitCount));
  w.U32(0);  // BI_RGB
  w.U32(sizeImage);
  // Pixels per metre: 72 / 0.0254 is 2,834.6, rounded up.
  w.I32(2835);  // 72 dpi
  w.I32(2835);
  w.U32(clrUsed);
  w.U32(0);
}

// One byte per pixel, rows bottom-up and padded.
void Plane(ByteWriter& w, const BmpPicture& p, const std::vector<uint8_t>& values) {
  size_t row = Bmp_RowBytes(p.width, 8);
  for (int32_t y = p.height - 1; y >= 0; --y) {
    auto first = values.begin() + static_cast<ptrdiff_t>(y) * p.width;
    w.Bytes(std::string(first, first + p.width));
    w.Zeros(row - static_cast<size_t>(p.width));
  }
}

}  // namespace

size_t Bmp_RowBytes(int32_t width, int bitCount) {
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120, (120 + 31) / 32 is 4
  // words, so 16 bytes.
  return (static_cast<size_t>(bitCount) * static_cast<size_t>(width) + 31) / 32 * 4;
}

std::string Bmp_WriteSolid8(int32_t width, int32_t height, uint32_t colour) {
  BmpPicture p;
  p.width = width;
  p.height = height;
  p.palette = {0x00FFFFFF, colour};
  // Every pixel takes entry 1. Only two palette entries are stored, so the pixels start at 54 + 8
  // = 62.
  p.indexes.assign(static_cast<size_t>(width) * height, 1);
  return Bmp_Write8(p);
}

std::string Bmp_Write8(const BmpPicture& p, bool clrUsedZero) {
  CheckSize(p, p.indexes.size());
  if (p.palette.empty() || p.palette.size() > kFullPalette) throw std::invalid_argument("palette");
  if (!p.alpha.empty()) CheckSize(p, p.alpha.size());
  // An alpha plane forces the full palette, with missing entries written as black; the pixels then
  // start at 54 + 1,024 = 1,078.
  const bool full = !p.alpha.empty() || p.palette.size() == kFullPalette;
  const size_t entries = full ? kFullPalette : p.palette.size();
  const size_t pixels = Bmp_RowBytes(p.width, 8) * static_cast<size_t>(p.height);
  const size_t pixelOffset = kHeadersSize + 4 * entries;
  // The file size counts the alpha plane, while the image size in the info header covers the index
  // rows alone.
  const size_t fileSize = pixelOffset + pixels * (p.alpha.empty() ? 1 : 2);

  ByteWriter w;
  FileHeader(w, static_cast<uint32_t>(fileSize), static_cast<uint32_t>(pixelOffset));
  InfoHeader(w, p, 8, static_cast<uint32_t>(pixels),
             full && clrUsedZero ? 0 : static_cast<uint32_t>(entries));
  for (size_t i = 0; i < entries; ++i) {
    uint32_t c = i < p.palette.size() ? p.palette[i] : 0;
    // Colours are 0x00BBGGRR, so the highest used byte, blue, goes out first.
    w.U8(static_cast<uint8_t>(c >> 16));
    w.U8(static_cast<uint8_t>(c >> 8));
    w.U8(static_cast<uint8_t>(c));
    w.U8(0);
  }
  Plane(w, p, p.indexes);
  if (!p.alpha.empty()) Plane(w, p, p.alpha);
  return w.bytes();
}

std::string Bmp_WriteRgb(const BmpPicture& p, int bitCount) {
  CheckSize(p, p.colours.size());
  if (bitCount != 24 && bitCount != 32) throw std::invalid_argument("bit count");
  const size_t row = Bmp_RowBytes(p.width, bitCount);
  const size_t pixels = row * static_cast<size_t>(p.height);

  ByteWriter w;
  FileHeader(w, static_cast<uint32_t>(kHeadersSize + pixels), kHeadersSize);
  InfoHeader(w, p, bitCount, static_cast<uint32_t>(pixels), 0);
  for (int32_t y = p.height - 1; y >= 0; --y) {
    size_t start = w.size();
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t c = p.colours[static_cast<size_t>(y) * static_cast<size_t>(p.width) +
                             static_cast<size_t>(x)];
      w.U8(static_cast<uint8_t>(c >> 16));
      w.U8(static_cast<uint8_t>(c >> 8));
      w.U8(static_cast<uint8_t>(c));
      if (bitCount == 32) w.U8(0);
    }
    // Pads by what the row actually wrote: one 24-bit pixel is 3 bytes and gets 1 zero.
    w.Zeros(row - (w.size() - start));
  }
  return w.bytes();
}

void Bmp_Patch16(std::string& file, size_t at, uint16_t value) {
  // at() throws std::out_of_range beyond the end, so a patch never lengthens the file.
  file.at(at) = static_cast<char>(value);
  file.at(at + 1) = static_cast<char>(value >> 8);
}

void Bmp_Patch32(std::string& file, size_t at, uint32_t value) {
  // Low half first keeps the field little-endian: 0x12345678 becomes 78 56 34 12.
  Bmp_Patch16(file, at, static_cast<uint16_t>(value));
  Bmp_Patch16(file, at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace tools
