// Bitmap files: Windows BMP pictures, loose or package entries, plain or in
// an "LZ77" container, loaded into DIB sections with a DibHeader beside them.
//
// Accepted files: "BM", a 40-byte BITMAPINFOHEADER, one plane, BI_RGB, width
// and height from 1 to kBitmapMaxSide (rows stored bottom-up, padded to 4
// bytes), and
//  - 8 bits: the palette of biClrUsed entries (256 when 0) right after the
//    header, then biSizeImage bytes of pixels (the rows' size when 0), then
//    optionally an alpha plane, one byte per pixel laid out like the pixel
//    rows: its length is the file size - 54 - 1,024 - biSizeImage when above 0;
//  - 24 or 32 bits: rows of blue, green, red (and an unused byte) from file
//    offset 54.
// Every part must lie inside the file; anything else is refused.
//
// 8-bit pictures stay palettised in a bottom-up 8-bit DIB section; 24- and
// 32-bit ones are converted once to a top-down RGB565 DIB section.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace kit {

struct PkgArchive;

// The header kept beside a loaded bitmap, in one heap block:
//  - 8 bits: the info header, room for 256 palette entries (unused ones
//    zero), then, when biPlanes > 9999, the alpha plane at kDibAlphaAt;
//  - 24 or 32 bits: the info header alone (its bit count stays 24 or 32).
struct DibHeader {
  BITMAPINFOHEADER info;
};
static_assert(sizeof(DibHeader) == 40);

inline constexpr size_t kDibPaletteAt = 40;
inline constexpr size_t kDibAlphaAt = 1064;  // 40 + 256 x 4
inline constexpr WORD kDibAlphaMarker = 10000;  // added to biPlanes when a plane follows
inline constexpr int32_t kBitmapMaxSide = 8192;
// The largest file the loader takes: a 32-bit picture of the largest size.
inline constexpr int64_t kBitmapMaxFileSize =
    54 + 4 * static_cast<int64_t>(kBitmapMaxSide) * kBitmapMaxSide;

inline const RGBQUAD* Dib_Palette(const DibHeader* h) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(h) + kDibPaletteAt);
}
inline bool Dib_HasAlpha(const DibHeader* h) { return h->info.biPlanes > 9999; }
// The 8-bit alpha plane (rows of the pixel rows' size, bottom-up), or null.
inline const uint8_t* Dib_Alpha(const DibHeader* h) {
  return Dib_HasAlpha(h) ? reinterpret_cast<const uint8_t*>(h) + kDibAlphaAt : nullptr;
}

// Loads the picture an ArchivePath (or plain path) names. The archive is
// opened with Pkg_Open over the record in *archive, which stays open there
// for later loads. What *holder and *bitmap held is freed first. Returns 1
// and fills the slots and the size (either size pointer may be null), or 0
// with both slots cleared. Loads are serialised by the loader's busy flag.
int32_t Bitmap_LoadFile(PkgArchive** archive, const char* path, HDC dc, DibHeader** holder,
                        HBITMAP* bitmap, int32_t* width, int32_t* height);
// As Bitmap_LoadFile for the archive's current entry, read whole from its
// start and unpacked when it is an "LZ77" container.
int32_t Bitmap_FromFileData(PkgArchive* archive, HDC dc, DibHeader** holder, HBITMAP* bitmap,
                            int32_t* width, int32_t* height);
// As Bitmap_LoadFile for the `size` bytes of a BMP file. `dc` is not used.
int32_t Bitmap_FromBmp(const uint8_t* bytes, int32_t size, HDC dc, DibHeader** holder,
                       HBITMAP* bitmap, int32_t* width, int32_t* height);

// Deletes the bitmap and frees the header; both slots become null.
void Bitmap_Free(DibHeader** holder, HBITMAP* bitmap);

// biWidth and biHeight; 0 without a header.
int32_t Bitmap_Width(const DibHeader* header);
int32_t Bitmap_Height(const DibHeader* header);
// biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel,
// else 0; and that many entries' bytes.
int32_t Bitmap_PaletteColours(const DibHeader* header);
int32_t Bitmap_PaletteBytes(const DibHeader* header);
// Copies the 14-byte file header; false when `size` is shorter.
bool Bitmap_ReadFileHeader(const uint8_t* bytes, int32_t size, BITMAPFILEHEADER* header);

}  // namespace kit
