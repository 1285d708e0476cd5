/*
 * Decodes BMP bytes into a DIB section and a separate header block. A load by path opens the
 * archive, reads the current entry whole, unpacks it if it is a container and hands the bytes to
 * the BMP decoder, which checks the layout before it builds anything. The 8-bit builder keeps
 * palette indices and may add an alpha plane, while the 24- and 32-bit builder converts to 16-bit
 * pixels. The output slots are emptied first and again after a failed build, so builders may
 * return with them half filled. Loads by path share one busy flag; the other entry points do not
 * take it.
 */
#include "kit/bitmap_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/busy.h"
#include "kit/draw_surface.h"
#include "kit/le_bytes.h"
#include "kit/lz77.h"
#include "kit/pkg.h"

namespace kit {

namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoSize = 40;
constexpr int32_t kHeadersSize = kFileHeaderSize + kInfoSize;
constexpr int32_t kFullPaletteBytes = 1024;
constexpr uint8_t kPaddedAlpha = 255;  // missing plane bytes draw the pixel as it is
constexpr DWORD kLoaderPollMs = 100;

// Shared by the loads in Bitmap_LoadFile, which hold it through a BusyGuard.
int32_t g_loaderBusy = 0;

// Where the parts of an accepted file lie.
struct BmpLayout {
  DibHeader header;          // the file's info header
  int64_t rowBytes;          // of the stored rows
  int64_t pixelsAt;          // file offset of the first stored row
  int32_t paletteEntries;    // 8 bits
  int64_t alphaAt;           // 8 bits: file offset of the alpha plane
  int64_t alphaLength;       // 8 bits: 0 when there is none
};

// Needs 40 readable bytes at p; ParseBmp checks the file's size first. Fields are loaded one by
// one as little-endian values, so p needs no alignment.
BITMAPINFOHEADER ReadInfo(const uint8_t* p) {
  BITMAPINFOHEADER h;
  h.biSize = LoadLeU32(p);
  h.biWidth = LoadLeI32(p + 4);
  h.biHeight = LoadLeI32(p + 8);
  h.biPlanes = LoadLeU16(p + 12);
  h.biBitCount = LoadLeU16(p + 14);
  h.biCompression = LoadLeU32(p + 16);
  h.biSizeImage = LoadLeU32(p + 20);
  h.biXPelsPerMeter = LoadLeI32(p + 24);
  h.biYPelsPerMeter = LoadLeI32(p + 28);
  h.biClrUsed = LoadLeU32(p + 32);
  h.biClrImportant = LoadLeU32(p + 36);
  return h;
}

// Fills the layout only as far as the format needs: paletteEntries stays unset for 24 and 32 bits,
// where nothing reads it. The pixels are found from the header and palette sizes; the file
// header's bfOffBits is not consulted.
bool ParseBmp(const uint8_t* bytes, int32_t size, BmpLayout* l) {
  BITMAPFILEHEADER file;
  if (!Bitmap_ReadFileHeader(bytes, size, &file) || size < kHeadersSize ||
      file.bfType != 0x4D42)  // "BM"
    return false;
  // The reference is to the layout's own header, so this line fills it as well.
  const BITMAPINFOHEADER& h = l->header.info = ReadInfo(bytes + kFileHeaderSize);
  if (h.biSize != kInfoSize || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth < 1 ||
      h.biWidth > kBitmapMaxSide || h.biHeight < 1 || h.biHeight > kBitmapMaxSide)
    return false;
  if (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return false;
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes.
  l->rowBytes = (static_cast<int64_t>(h.biBitCount) * h.biWidth + 31) / 32 * 4;
  const int64_t image = l->rowBytes * h.biHeight;
  l->alphaAt = l->alphaLength = 0;
  if (h.biBitCount != 8) {
    l->pixelsAt = kHeadersSize;
    return l->pixelsAt + image <= size;
  }
  // The block in Build8 has room for 256 entries, so a larger count would overrun it.
  if (h.biClrUsed > 256) return false;
  l->paletteEntries = Bitmap_PaletteColours(&l->header);
  l->pixelsAt = kHeadersSize + 4 * static_cast<int64_t>(l->paletteEntries);
  // A stated size may exceed the rows, and the alpha plane then starts after the surplus; a size
  // below the rows is refused.
  const int64_t pixelBytes = h.biSizeImage ? h.biSizeImage : image;
  if (pixelBytes < image || l->pixelsAt + pixelBytes > size) return false;
  l->alphaAt = l->pixelsAt + pixelBytes;
  // The length is counted as if the palette were full, even when it is shorter. With 16 entries
  // the plane starts 960 bytes earlier than with 256 and so ends 960 bytes before the file does;
  // with at most 256 entries it cannot run past the end.
  l->alphaLength = std::max<int64_t>(0, size - kHeadersSize - kFullPaletteBytes - pixelBytes);
  return true;
}

void FreeSlots(DibHeader** holder, HBITMAP* bitmap) {
  if (bitmap) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
  if (holder) {
    std::free(*holder);
    *holder = nullptr;
  }
}

// 8 bits: a bottom-up DIB with the file's palette and pixels, and a header
// block with the palette room and the alpha plane, padded to whole rows.
bool Build8(const uint8_t* bytes, const BmpLayout& l, HDC dc, DibHeader** holder,
            HBITMAP* bitmap) {
  const int64_t image = l.rowBytes * l.header.info.biHeight;
  // A plane shorter than the pixel rows gets room for one byte per pixel byte; a longer one keeps
  // its full length.
  const int64_t plane = l.alphaLength > 0 ? std::max(l.alphaLength, image) : 0;
  // Zeroed memory leaves the palette entries that the file lacks black.
  auto* block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(kDibAlphaAt + plane)));
  if (!block) return false;
  *holder = reinterpret_cast<DibHeader*>(block);
  std::memcpy(block, &l.header.info, kInfoSize);
  std::memcpy(block + kDibPaletteAt, bytes + kHeadersSize, 4 * static_cast<size_t>(l.paletteEntries));

  void* bits = nullptr;
  *bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(block), DIB_RGB_COLORS, &bits,
                             nullptr, 0);
  if (!*bitmap || !bits) return false;
  // The positive height makes the section bottom-up with rows padded to 4 bytes, just as the file
  // stores them, so one copy serves.
  std::memcpy(bits, bytes + l.pixelsAt, static_cast<size_t>(image));

  // The marker goes in after CreateDIBSection has read the block, which needs biPlanes to be 1
  // there. It then becomes 10001, which Dib_HasAlpha recognises.
  if (plane > 0) {
    (*holder)->info.biPlanes = static_cast<WORD>((*holder)->info.biPlanes + kDibAlphaMarker);
    std::memcpy(block + kDibAlphaAt, bytes + l.alphaAt, static_cast<size_t>(l.alphaLength));
    std::memset(block + kDibAlphaAt + l.alphaLength, kPaddedAlpha,
                static_cast<size_t>(plane - l.alphaLength));
  }
  return true;
}

// 24 or 32 bits: a top-down RGB565 DIB, the top image row (the file's last
// stored row) first.
bool BuildRgb(const uint8_t* bytes, const BmpLayout& l, DibHeader** holder, HBITMAP* bitmap) {
  const BITMAPINFOHEADER& h = l.header.info;
  *holder = static_cast<DibHeader*>(std::malloc(sizeof(DibHeader)));
  if (!*holder) return false;
  **holder = l.header;

  void* bits = nullptr;
  *bitmap = Gfx_CreateDib565(h.biWidth, h.biHeight, &bits);
  DIBSECTION ds;
  // GetObject gives the full DIBSECTION size only for a DIB section; its colour masks choose the
  // converter below.
  if (!*bitmap || !bits || GetObject(*bitmap, sizeof ds, &ds) != sizeof ds) return false;
  PixelFromColourFn fromColour = nullptr;
  Gfx_PixelOps(ds.dsBitfields, &fromColour, nullptr, nullptr, kAlphaOpaque);

  const int32_t step = h.biBitCount / 8;
  auto* row = static_cast<uint8_t*>(bits);
  // Source rows run from last to first while the target advances: with height 3, stored rows 2, 1,
  // 0 become target rows 0, 1, 2.
  for (int32_t y = h.biHeight - 1; y >= 0; --y, row += ds.dsBm.bmWidthBytes) {
    // Bytes lie as blue, green, red, hence src[2] for red; at 32 bits the step skips the fourth
    // byte.
    const uint8_t* src = bytes + l.pixelsAt + y * l.rowBytes;
    auto* dst = reinterpret_cast<uint16_t*>(row);
    for (int32_t x = 0; x < h.biWidth; ++x, src += step)
      dst[x] = fromColour(RGB(src[2], src[1], src[0]));
  }
  return true;
}

}  // namespace

int32_t Bitmap_FromBmp(const uint8_t* bytes, int32_t size, HDC dc, DibHeader** holder,
                       HBITMAP* bitmap, int32_t* width, int32_t* height) {
  // Runs before the checks, so refused input also leaves the slots cleared.
  FreeSlots(holder, bitmap);
  BmpLayout layout;
  if (!bytes || !holder || !bitmap || !ParseBmp(bytes, size, &layout)) return 0;
  bool built = layout.header.info.biBitCount == 8 ? Build8(bytes, layout, dc, holder, bitmap)
                                                  : BuildRgb(bytes, layout, holder, bitmap);
  if (!built) {
    FreeSlots(holder, bitmap);
    return 0;
  }
  if (width) *width = layout.header.info.biWidth;
  if (height) *height = layout.header.info.biHeight;
  return 1;
}

int32_t Bitmap_FromFileData(PkgArchive* archive, HDC dc, DibHeader** holder, HBITMAP* bitmap,
                            int32_t* width, int32_t* height) {
  FreeSlots(holder, bitmap);
  if (!archive || archive->current < 0 || archive->current >= archive->entryCount) return 0;
  const uint32_t size = archive->entries[archive->current].size;
  // The limit, 268,435,510 bytes, also keeps the casts to int32_t below in range.
  if (size > kBitmapMaxFileSize) return 0;
  // One byte is asked for when the entry is empty, so that null means a failed allocation.
  auto* bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (!bytes) return 0;
  int32_t loaded = 0;
  // Rewinds first because an earlier read may have left the entry part way; a short read counts as
  // failure.
  if (Pkg_Seek(archive, nullptr, -1, 0, 0) >= 0 &&
      Pkg_Read(archive, nullptr, -1, bytes, static_cast<int32_t>(size)) ==
          static_cast<int32_t>(size)) {
    if (Lz77_IsContainer(bytes, size)) {
      int32_t unpackedSize = 0;
      // The unpacked size is held to the same limit as a plain file.
      uint8_t* unpacked =
          Lz77_Unwrap(bytes, size, static_cast<int32_t>(kBitmapMaxFileSize), &unpackedSize);
      if (unpacked)
        loaded = Bitmap_FromBmp(unpacked, unpackedSize, dc, holder, bitmap, width, height);
      std::free(unpacked);
    } else {
      loaded = Bitmap_FromBmp(bytes, static_cast<int32_t>(size), dc, holder, bitmap, width, height);
    }
  }
  std::free(bytes);
  return loaded;
}

int32_t Bitmap_LoadFile(PkgArchive** archive, const char* path, HDC dc, DibHeader** holder,
                        HBITMAP* bitmap, int32_t* width, int32_t* height) {
  // Held until return, so opening, reading and decoding finish before another load by path starts.
  // The record that Pkg_Open returns goes back to the caller's slot; a null one is refused by
  // Bitmap_FromFileData.
  BusyGuard busy(&g_loaderBusy, kLoaderPollMs);
  if (!archive || !path) {
    FreeSlots(holder, bitmap);
    return 0;
  }
  *archive = Pkg_Open(*archive, path, "rb");
  return Bitmap_FromFileData(*archive, dc, holder, bitmap, width, height);
}

void Bitmap_Free(DibHeader** holder, HBITMAP* bitmap) { FreeSlots(holder, bitmap); }

int32_t Bitmap_Width(const DibHeader* header) { return header ? header->info.biWidth : 0; }

int32_t Bitmap_Height(const DibHeader* header) { return header ? header->info.biHeight : 0; }

int32_t Bitmap_PaletteColours(const DibHeader* header) {
  if (!header) return 0;
  // The cap keeps four times the count within int32_t for Bitmap_PaletteBytes.
  if (header->info.biClrUsed != 0)
    return static_cast<int32_t>(std::min<DWORD>(header->info.biClrUsed, INT32_MAX / 4));
  switch (header->info.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int32_t Bitmap_PaletteBytes(const DibHeader* header) { return 4 * Bitmap_PaletteColours(header); }

bool Bitmap_ReadFileHeader(const uint8_t* bytes, int32_t size, BITMAPFILEHEADER* header) {
  // ParseBmp relies on this check for null bytes as well as for a short file.
  if (!bytes || size < kFileHeaderSize) return false;
  header->bfType = LoadLeU16(bytes);
  header->bfSize = LoadLeU32(bytes + 2);
  header->bfReserved1 = LoadLeU16(bytes + 6);
  header->bfReserved2 = LoadLeU16(bytes + 8);
  header->bfOffBits = LoadLeU32(bytes + 10);
  return true;
}

}  // namespace kit
