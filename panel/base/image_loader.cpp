/*
 * Loads skin images and parses the text descriptions that go with them. Both loaders fetch the
 * image first, since the text gives only the corner of a rectangle and the image its size. Parsing
 * then walks the text line by line and stops at the first gap, leaving values already stored in
 * place and later ones as the caller set them. Bitmap_AlphaAt stands apart and reads only the
 * loaded pixels.
 */
#include "panel/base/image_loader.h"

#include <cstring>
#include <initializer_list>

#include "common/rect_fields.h"
#include "kit/bitmap_file.h"
#include "kit/busy.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"

namespace {

constexpr int32_t kTextBytes = 4096;  // a description is read up to 4,095 bytes
constexpr DWORD kDescriptionPollMs = 100;
constexpr int32_t kFirstPage = 0;
constexpr int32_t kLastDescribedPage = 128;

// The next line of a description; null when the text has no further line end.
char* Line(char** rest) {
  if (!*rest) return nullptr;
  char* line = *rest;
  *rest = kit::Tok_NextLine(line);
  // For a last line without a line end *rest is now null, so that line is dropped and later calls
  // stop at the first check.
  return *rest ? line : nullptr;
}

// A place plus an extent or offset, held to the skin range: a skin may give
// any number.
int32_t Beside(int32_t place, int32_t extent) { return TField_Coord(int64_t{place} + extent); }

// False without a panel, when the path does not fit or when reading fails; a read result of 0
// still counts as a description.
bool Description(const char* name, char* text) {
  PanelState* p = Panel();
  char path[kit::kPkgPathMax];
  return p && Skin_Format(path, sizeof path, "%s%s.R", p->skinPrefix, name) &&
         Skin_ReadText(path, text, kTextBytes) >= 0;
}

}  // namespace

int32_t Oprt_LoadNamedImage(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                            const NamedImageOut& out) {
  int32_t width = 0, height = 0;
  const bool image = Skin_LoadImage(name, header, bitmap, &width, &height) == 1;
  char text[kTextBytes];
  if (!Description(name, text)) return image ? kNamedImageOnly : kNamedImageNone;
  const int32_t found = image ? kNamedImageBoth : kNamedDescriptionOnly;
  char* rest = text;
  char* line = Line(&rest);
  if (!line) return found;
  // Line 1: size, a, b, command, page, c.
  char* f = kit::Tok_NextField(&line);
  if (!f) return found;
  if (out.size) *out.size = kit::Tok_Int(f);
  // Each field is taken before its target pointer is tested, so a null pointer skips the value but
  // not the place in the line. Once a field is missing, f stays null and the rest of the line is
  // passed over.
  if ((f = kit::Tok_NextField(&line)) && out.a) *out.a = kit::Tok_Int(f);
  if (f && (f = kit::Tok_NextField(&line)) && out.b) *out.b = kit::Tok_Int(f);
  if (f && (f = kit::Tok_NextField(&line)) && f[0] && out.command)
    Text_Copy(out.command, out.commandCapacity, f);
  if (f && (f = kit::Tok_NextField(&line)) && out.page) {
    const int32_t page = kit::Tok_Int(f);
    // An empty field or a number such as 129 leaves the caller's page as it was.
    if (f[0] && page >= kFirstPage && page <= kLastDescribedPage) *out.page = page;
  }
  if (f && (f = kit::Tok_NextField(&line)) && out.c) *out.c = kit::Tok_Int(f);
  // Lines 2 and 3: the colours.
  for (COLORREF* colour : {out.colour1, out.colour2}) {
    // A colour line is used up even when its slot is null; otherwise the count would be looked for
    // on the wrong line.
    if (!(line = Line(&rest))) return found;
    char* cursor = line;
    const int32_t rgb = kit::Tok_ParseRgb(&cursor);
    if (colour) *colour = static_cast<COLORREF>(rgb);
  }
  // Line 4: the rectangles.
  if (!(line = Line(&rest))) return found;
  f = kit::Tok_NextField(&line);
  if (!f) return found;
  int32_t count = kit::Tok_Int(f);
  if (count > kOprtButtons) count = kOprtButtons;
  // A count of 60 with room for 10 is cut to 48, then to 10; a negative count runs no loop.
  if (count > out.rectCapacity) count = out.rectCapacity;
  for (int32_t i = 0; i < count && out.rects; ++i) {
    if (!(line = Line(&rest))) break;
    char* x = kit::Tok_NextField(&line);
    char* y = x ? kit::Tok_NextField(&line) : nullptr;
    if (!y) break;
    RECT& r = out.rects[i];
    r.left = TField_Coord(kit::Tok_Int(x));
    r.top = TField_Coord(kit::Tok_Int(y));
    // With x 100, y 20 and a 40 by 30 image the rectangle is (100, 20, 140, 50).
    r.right = Beside(r.left, image ? width : 0);
    r.bottom = Beside(r.top, image ? height : 0);
    if (!out.secondRects) continue;
    int32_t offsets[4] = {-1, -1, -1, -1};
    for (int32_t& o : offsets) {
      char* field = kit::Tok_NextField(&line);
      if (!field) break;
      if (field[0]) o = kit::Tok_Int(field);
    }
    RECT& s = out.secondRects[i];
    // Offsets count from the first rectangle's top-left corner, the right and bottom ones too:
    // with left 100, offsets 5 and 30 give the edges 105 and 130. An offset written as -1 reads
    // like a missing one and gives the edge -1, not x - 1.
    s.left = offsets[0] == -1 ? -1 : Beside(r.left, offsets[0]);
    s.top = offsets[1] == -1 ? -1 : Beside(r.top, offsets[1]);
    s.right = offsets[2] == -1 ? -1 : Beside(r.left, offsets[2]);
    s.bottom = offsets[3] == -1 ? -1 : Beside(r.top, offsets[3]);
  }
  return found;
}

int32_t Oprt_LoadPageDescription(const char* name, kit::DibHeader** header, HBITMAP* bitmap,
                                 RECT rects[kOprtButtons], int32_t blends[kOprtButtons],
                                 OprtPage* values, const kit::DibHeader* sizeFallback) {
  // One description at a time (PanelState::descriptionBusy); without a
  // panel there is nothing to share.
  PanelState* p = Panel();
  int32_t alone = 0;
  // Held until the function returns, so the image load and every early return are covered.
  kit::BusyGuard guard(p ? &p->descriptionBusy : &alone, kDescriptionPollMs);
  int32_t width = 0, height = 0;
  const bool image = Skin_LoadImage(name, header, bitmap, &width, &height) == 1;
  if (!image && sizeFallback) {
    width = kit::Bitmap_Width(sizeFallback);
    height = kit::Bitmap_Height(sizeFallback);
  }
  char text[kTextBytes];
  if (!Description(name, text)) return -1;
  char* rest = text;
  char* line = Line(&rest);
  // This and the early returns below leave rects and blends untouched; the loop that clears unused
  // buttons is reached only after a count was read.
  if (!line) return 1;
  // Line 1: values 1 to 8.
  int32_t* slots[8] = {&values->captionSize, &values->defaultBlend, &values->value3,
                       &values->keyBack,     &values->keyOn,        &values->keyPress,
                       &values->keyLeft,     &values->keyRight};
  for (int32_t* slot : slots) {
    char* f = kit::Tok_NextField(&line);
    if (!f) break;
    // An empty field keeps the value already in its slot, while a missing one ends the line.
    if (f[0]) *slot = kit::Tok_Int(f);
  }
  for (COLORREF* colour : {&values->captionColour, &values->focusCaptionColour}) {
    if (!(line = Line(&rest))) return 1;
    char* cursor = line;
    *colour = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
  }
  if (!(line = Line(&rest))) return 1;
  char* f = kit::Tok_NextField(&line);
  if (!f) return 1;
  int32_t count = kit::Tok_Int(f);
  if (count < 0) count = 0;
  int32_t i = 0;
  for (; i < count && (line = Line(&rest)); ++i) {
    char* x = kit::Tok_NextField(&line);
    char* y = x ? kit::Tok_NextField(&line) : nullptr;
    if (!y) break;
    char* skipped = kit::Tok_NextField(&line);
    char* blend = skipped ? kit::Tok_NextField(&line) : nullptr;
    // Lines past the 48th button are still read, so that the key lines after them are found: with
    // a count of 50 the last two are consumed and not stored.
    if (i >= kOprtButtons) continue;
    RECT& r = rects[i];
    r.left = TField_Coord(kit::Tok_Int(x));
    r.top = TField_Coord(kit::Tok_Int(y));
    r.right = Beside(r.left, width);
    r.bottom = Beside(r.top, height);
    blends[i] = blend && blend[0] ? kit::Tok_Int(blend) : values->defaultBlend;
  }
  // i is the number of button lines accepted: after 3 of them, buttons 3 to 47 are zeroed and keep
  // nothing from an earlier page.
  for (int32_t j = i; j < kOprtButtons; ++j) {
    rects[j] = RECT{0, 0, 0, 0};
    blends[j] = 0;
  }
  // Later lines: "Show_GisMsg".
  while ((line = Line(&rest))) {
    char* key = kit::Tok_NextField(&line);
    if (!key || std::strcmp(key, "Show_GisMsg") != 0) continue;
    if (char* v = kit::Tok_NextField(&line)) values->showGisMsg = kit::Tok_Int(v);
  }
  return 1;
}

int32_t Bitmap_AlphaAt(const kit::DibHeader* header, HBITMAP bitmap, int32_t x, int32_t y) {
  constexpr int32_t kOpaque = 255;
  if (!header || !bitmap || header->info.biBitCount != 8 || !kit::Dib_HasAlpha(header))
    return kOpaque;
  const int32_t width = header->info.biWidth;
  const int32_t height = header->info.biHeight;
  // A negative height also ends here with 255, as every y is then beyond it.
  if (x < 0 || y < 0 || x >= width || y >= height) return kOpaque;
  // Rows are padded to 4 bytes: a width of 5 has a stride of 8.
  const int64_t stride = (static_cast<int64_t>(width) + 3) / 4 * 4;
  const uint8_t* plane = kit::Dib_Alpha(header);
  // Rows are stored bottom up, so y 0 of a 10-row image reads row 9.
  return plane[(static_cast<int64_t>(height) - 1 - y) * stride + x];
}
