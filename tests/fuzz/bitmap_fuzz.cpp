// The bitmap loader over arbitrary files, loose and "LZ77"-packed, and the
// rotated copy over what it loads. An input whose first byte is odd patches a
// small valid file instead: bits 1-2 of that byte pick an 8-bit file with an
// alpha plane, one with a short palette, a 24-bit or a 32-bit file, bit 3
// packs it, and each following 3 bytes are a 16-bit position and a byte to
// store there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/bitmap_file.h"
#include "kit/bitmap_rotate.h"
#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/lz77_writer.h"

namespace {

using kit::DibHeader;

constexpr char kInput[] = "\\in.b";

tools::BmpPicture Picture(int colours, bool alpha) {
  tools::BmpPicture p;
  p.width = 5;
  p.height = 3;
  for (int i = 0; i < colours; ++i) p.palette.push_back(RGB(i, 255 - i, i * 7));
  for (int i = 0; i < 15; ++i) {
    p.indexes.push_back(static_cast<uint8_t>(i % colours));
    p.colours.push_back(RGB(i * 16, i, 200));
    if (alpha) p.alpha.push_back(static_cast<uint8_t>(i * 17));
  }
  return p;
}

std::string Template(uint8_t pick) {
  switch ((pick >> 1) & 3) {
    case 0: return tools::Bmp_Write8(Picture(256, true));
    case 1: return tools::Bmp_Write8(Picture(12, false));
    case 2: return tools::Bmp_WriteRgb(Picture(1, false), 24);
    default: return tools::Bmp_WriteRgb(Picture(1, false), 32);
  }
}

std::string FileOf(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  const std::string file = fuzz::Patched(Template(data[0]), data, size);
  return (data[0] & 8) ? tools::Lz77_Wrap(file) : file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("in.b", FileOf(data, size));

  kit::PkgArchive* archive = nullptr;
  DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  if (kit::Bitmap_LoadFile(&archive, kInput, nullptr, &header, &bitmap, &width, &height) &&
      header->info.biBitCount == 8) {
    DibHeader* target = static_cast<DibHeader*>(std::calloc(1, sizeof(DibHeader) + 8 * 6));
    HBITMAP dib = kit::Gfx_CreateDib565(6, 6, nullptr);
    target->info = {40, 6, -6, 10001, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    kit::Bitmap_BlitRotated(target, dib, 3, 3, 4, header, bitmap, width / 2, height / 2, 0.6f, 0.8f,
                            0);
    kit::Bitmap_BlitRotated8(header, bitmap, 1, 1, 3, header, bitmap, 0, 0, 0.8f, 0.6f);
    DeleteObject(dib);
    std::free(target);
  }
  kit::Bitmap_Free(&header, &bitmap);
  kit::Pkg_Close(archive);
  return 0;
}
