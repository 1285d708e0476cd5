/*
 * Builds skin buttons from skin files and draws, hit-tests and presses them. SkinButton_Load
 * gathers two images, a font and a region text under one base name, and the images must come
 * before the region, because the up image gives the default size. SkinButton_DrawColumn repeats
 * one button down the rows of a list by drawing shifted copies through SkinButton_Draw. Pressing
 * sets the pressed state around a repaint, or flashes the rectangle on the window when the form
 * has no repaint or an image is missing. Images are loaded, measured and drawn through g_dlg.api;
 * without it they count as absent.
 */
#include "dialogs/skin/skin_button.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/rect_fields.h"
#include "common/strip_font.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/skin/skin_files.h"
#include "dialogs/skin/wave_prompt.h"
#include "kit/code_page.h"
#include "kit/pkg.h"
#include "kit/text_table.h"

namespace {

constexpr int32_t kDefaultValue = 400;

// The field under the cursor when it is not empty.
const char* Present(char** cursor) {
  // The field is taken from the cursor even when it is empty, so the next call reads the following
  // column.
  const char* f = kit::Tok_NextField(cursor);
  return f && f[0] ? f : nullptr;
}

bool Starts(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// A tab index of the table (0 to 31), else -1.
int32_t TabIndex(const char* field) {
  const int32_t v = kit::Tok_Int(field);
  // Anything outside the table becomes -1, so a stored index that is not negative can be used on
  // the tab table directly.
  return v >= 0 && v < kSkinTabSlots ? v : -1;
}

}  // namespace

bool Dlg_LoadImage(const char* name, DlgImage* image, int32_t* width, int32_t* height) {
  // Cleared without being freed, so an image already held here must be released first. After any
  // failure both pointers are null, and width and height are written only on success.
  image->header = nullptr;
  image->bitmap = nullptr;
  if (!g_dlg.api) return false;
  const std::string path = Skin_Path(name);
  if (path.size() >= static_cast<size_t>(kit::kPkgPathMax)) return false;
  int32_t w = 0, h = 0;
  const int32_t ok = g_dlg.api->Bitmap_LoadFile(Skin_Cache(path), path.c_str(), g_dlg.memoryDc,
                                                &image->header, &image->bitmap, &w, &h);
  if (!ok || !image->bitmap) {
    Dlg_FreeImage(image);
    return false;
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

void Dlg_FreeImage(DlgImage* image) {
  // Either pointer alone is enough to free, which covers a load that produced a header but no
  // bitmap. Both end up null, so a second call does nothing.
  if (g_dlg.api && (image->header || image->bitmap)) g_dlg.api->Bitmap_Free(&image->header, &image->bitmap);
  image->header = nullptr;
  image->bitmap = nullptr;
}

int32_t Dlg_ImageWidth(const DlgImage& image) {
  // An image that was not loaded measures 0, which gives its button an empty rectangle when the
  // region text names no size.
  return image.header && g_dlg.api ? g_dlg.api->Bitmap_Width(image.header) : 0;
}

int32_t Dlg_ImageHeight(const DlgImage& image) {
  return image.header && g_dlg.api ? g_dlg.api->Bitmap_Height(image.header) : 0;
}

void Dlg_BlitImage(HDC dc, const DlgImage& image, int32_t x, int32_t y, int32_t mode) {
  if (!image.bitmap || !g_dlg.api) return;
  g_dlg.api->MapView_BlitBitmap(dc, x, y, Dlg_ImageWidth(image), Dlg_ImageHeight(image),
                                image.header, image.bitmap, 0, 0, SRCCOPY, mode, kSkinKeyColour);
}

BmpFont* Dlg_LoadSkinFont(const char* name) {
  const std::string path = Skin_Path(std::string(name) + "Fnt");
  if (path.size() >= static_cast<size_t>(kit::kPkgPathMax)) return nullptr;
  return BmpFont_Create(Skin_Cache(path), path.c_str());
}

void SkinButton_Free(SkinButton* b) {
  Dlg_FreeImage(&b->up);
  Dlg_FreeImage(&b->down);
  BmpFont_Free(&b->font);
  // Clears the whole button, its name, rectangles and tab links included, and not just the handles
  // freed above.
  std::memset(b, 0, sizeof *b);
}

bool SkinButton_ParseRegion(char* text, SkinButton* b, SkinButton** tabs) {
  char* line = text;
  for (int32_t n = 1; line; ++n) {
    char* next = kit::Tok_NextLine(line);
    char* cursor = line;
    if (n == 1) {
      if (const char* f = kit::Tok_NextField(&cursor)) b->textSize = kit::Tok_Int(f);
      if (const char* f = kit::Tok_NextField(&cursor)) b->blitMode = kit::Tok_Int(f);
      // From here on an empty field keeps the value the button already has, while the first two
      // fields are stored whenever they are present.
      if (const char* f = Present(&cursor)) b->keyCode = kit::Tok_Int(f);
      if (const char* f = Present(&cursor)) b->value1 = kit::Tok_Int(f);
      if (const char* f = Present(&cursor)) b->value2 = kit::Tok_Int(f);
      if (const char* f = Present(&cursor)) b->value400 = kit::Tok_Int(f);
    } else if (n == 2) {
      b->normalColour = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
    } else if (n == 3) {
      b->pressedColour = static_cast<COLORREF>(kit::Tok_ParseRgb(&cursor));
    } else if (n == 5) {
      const char* fx = kit::Tok_NextField(&cursor);
      const char* fy = fx ? kit::Tok_NextField(&cursor) : nullptr;
      // With x 10, y 20 and an up image of 80 by 30, a line without a size gives the rectangle 10,
      // 20, 90, 50.
      const int32_t x = fx ? TField_Coord(kit::Tok_Int(fx)) : 0, y = fy ? TField_Coord(kit::Tok_Int(fy)) : 0;
      int32_t w = Dlg_ImageWidth(b->up), h = Dlg_ImageHeight(b->up);
      if (const char* f = kit::Tok_NextField(&cursor)) w = kit::Tok_Int(f);
      if (const char* f = kit::Tok_NextField(&cursor)) h = kit::Tok_Int(f);
      b->rect = TField_Rect(x, y, int64_t{x} + w, int64_t{y} + h);
      b->textRect = b->rect;
      RECT& t = b->textRect;
      // Left and top are offsets from the button's corner; right and bottom are a width and height
      // from the text's own corner. For a button at 10, 20 the fields 5, 4, 60, 20 give 15, 24,
      // 75, 44. A missing field keeps the button's edge. The sums are 64-bit, so large values do
      // not overflow before TField_Coord.
      if (const char* f = kit::Tok_NextField(&cursor)) t.left = TField_Coord(int64_t{x} + kit::Tok_Int(f));
      if (const char* f = kit::Tok_NextField(&cursor)) t.top = TField_Coord(int64_t{y} + kit::Tok_Int(f));
      if (const char* f = kit::Tok_NextField(&cursor)) t.right = TField_Coord(int64_t{t.left} + kit::Tok_Int(f));
      if (const char* f = kit::Tok_NextField(&cursor)) t.bottom = TField_Coord(int64_t{t.top} + kit::Tok_Int(f));
    } else if (n > 5) {
      const char* key = kit::Tok_NextField(&cursor);
      const char* value = key ? kit::Tok_NextField(&cursor) : nullptr;
      if (value) {
        // Keys match by their beginning, and a key without a value is ignored. When a key is
        // repeated, the last line wins.
        if (Starts(key, "iMyTab")) b->myTab = TabIndex(value);
        else if (Starts(key, "uNextTabKey")) b->nextTabKey = kit::Tok_Int(value);
        else if (Starts(key, "iNextTab")) b->nextTab = TabIndex(value);
        else if (Starts(key, "uLastTabKey")) b->lastTabKey = kit::Tok_Int(value);
        else if (Starts(key, "iLastTab")) b->lastTab = TabIndex(value);
        else if (Starts(key, "waveName")) Dlg_CopyText(b->wave, sizeof b->wave, value, std::strlen(value));
      }
    }
    line = next;
  }
  // The table stores the button's address, so the button must stay in place for as long as the
  // table is used.
  if (tabs && b->myTab >= 0 && b->myTab < kSkinTabSlots) tabs[b->myTab] = b;
  return true;
}

int32_t SkinButton_Load(const char* name, SkinButton* b, SkinButton** tabs) {
  // Frees what the button holds, so a new button must be zeroed before its first load. name must
  // not point into b->name, which is wiped here before it is copied.
  SkinButton_Free(b);
  Dlg_CopyText(b->name, sizeof b->name, name, std::strlen(name));
  // After the clearing these would be 0, which is a valid tab index; -1 stands for no tab.
  b->myTab = b->nextTabKey = b->nextTab = b->lastTabKey = b->lastTab = -1;
  b->value400 = kDefaultValue;
  // The result tells which files were found: 11001 for both images and the region, 10001 without
  // the down image, 1001 without the up image, 0 for none. A missing font does not show in it.
  int32_t result = 11000;
  if (!Dlg_LoadImage((std::string(name) + "_U.B").c_str(), &b->up, nullptr, nullptr)) result -= 10000;
  if (!Dlg_LoadImage((std::string(name) + "_D.B").c_str(), &b->down, nullptr, nullptr)) result -= 1000;
  b->font = Dlg_LoadSkinFont(name);
  char text[kSkinRegionFileBytes + 1];
  if (Skin_ReadFile(std::string(name) + ".R", text, sizeof text) >= 0) {
    SkinButton_ParseRegion(text, b, tabs);
    result += 1;
  }
  return result;
}

void SkinButton_DrawColumn(const SkinButton& column, const kit::ListCtl& list, HDC dc, int32_t count, UINT format,
                           bool images, const std::function<void(int32_t, SkinButton*)>& caption, bool emptyCells) {
  if (!dc || list.rowsPerPage <= 0 || column.rect.right <= column.rect.left) return;
  // Start of the page that holds the anchor: with 8 rows, anchor 17 gives 17 - 1 = 16.
  const int32_t first = list.anchor - list.anchor % list.rowsPerPage;
  for (int32_t k = 0; k < list.rowsPerPage && k < kit::kListRows && (emptyCells || first + k < count); ++k) {
    const int32_t i = first + k;
    // The copy shares the column's image and font handles, so it is never freed, and clearing its
    // images below leaves the column's intact.
    SkinButton cell = column;
    // The column's rectangles describe the first row. With row tops at 40, 70 and 100, the third
    // copy moves down by 60.
    const int32_t dy = list.rows[k].rect.top - list.rows[0].rect.top;
    OffsetRect(&cell.rect, 0, dy);
    OffsetRect(&cell.textRect, 0, dy);
    if (!images) {
      cell.up = DlgImage{};
      cell.down = DlgImage{};
    }
    cell.caption[0] = '\0';
    cell.pressed = i < count && i == list.selected;
    // Rows past the last item keep the empty caption, so with emptyCells they show at most their
    // image.
    if (i < count) caption(i, &cell);
    SkinButton_Draw(&cell, dc, format);
  }
}

void SkinButton_Draw(SkinButton* b, HDC dc, UINT format) {
  // A button without width draws nothing, not even its caption.
  if (b->rect.left == b->rect.right) return;
  const DlgImage& image = b->pressed == 1 && b->down.bitmap ? b->down : b->up;
  if (image.bitmap && g_dlg.api)
    g_dlg.api->MapView_BlitBitmap(dc, b->rect.left, b->rect.top, b->rect.right - b->rect.left,
                                  b->rect.bottom - b->rect.top, image.header, image.bitmap, 0, 0,
                                  SRCCOPY, b->blitMode, kSkinKeyColour);
  if (!b->caption[0] || b->textRect.left >= b->textRect.right) return;
  // A format of 0 asks for the reading side of the code page: right for Arabic, left otherwise.
  if (!format) format = Dlg_CodePage() == kit::kCodePageArabic ? kDlgFormatRight : kDlgFormatLeft;
  if (b->font) {
    WCHAR wide[kit::kCodePageText];
    Dlg_ToWide(b->caption, -1, wide, kit::kCodePageText);
    const uint32_t flags = format == kDlgFormatCentre ? kBmpFontCentre
                           : format == kDlgFormatRight ? kBmpFontRightToLeft
                                                       : 0;
    BmpFont_Draw(b->font, dc, wide, 0, &b->textRect, flags);
    return;
  }
  // The pressed colour goes with the down image. A button without one, such as a column cell drawn
  // without images, keeps the normal colour even when selected.
  const COLORREF colour = b->pressed == 1 && b->down.bitmap ? b->pressedColour : b->normalColour;
  // Text output gets a copy, so the button's own text rectangle cannot be changed by the call.
  RECT r = b->textRect;
  if (g_dlg.api)
    g_dlg.api->TextOut_DrawAnsi(g_dlg.core->engine, dc, b->caption,
                                static_cast<int32_t>(strnlen(b->caption, sizeof b->caption)), &r,
                                format, b->textSize, colour, 0);
}

void SkinButton_DrawIfShown(SkinButton* b, HDC dc) {
  if (b->shown >= 0) SkinButton_Draw(b, dc, kDlgFormatCentre);
}

bool SkinButton_Hit(const SkinButton& b, POINT p) {
  // PtInRect leaves out the right and bottom edges: a button from 10 to 90 is hit at x 89 but not
  // at 90.
  return b.rect.left < b.rect.right && PtInRect(&b.rect, p);
}

void SkinButton_Press(SkinButton* b, DlgForm* form) {
  if (g_dlg.handle && g_dlg.handle->host->waveSwitch && *g_dlg.handle->host->waveSwitch >= 0)
    Wave_Play(form, b->wave);
  if (form && form->repaint && b->up.bitmap && b->down.bitmap) {
    const int32_t was = b->pressed;
    b->pressed = 1;
    form->repaint(0);
    b->pressed = was;
    return;
  }
  if (form && form->window) Skin_FlashRect(form->window, b->rect, b->down);
}

void Skin_FlashRect(HWND window, const RECT& rect, const DlgImage& image) {
  HDC dc = GetDC(window);
  if (!dc) return;
  if (image.bitmap && g_dlg.memoryDc) {
    // Borrows the shared memory DC for the image and then puts back the bitmap it held, which may
    // be the back buffer.
    HGDIOBJ old = SelectObject(g_dlg.memoryDc, image.bitmap);
    // Source and target get the same size, the smaller of image and rectangle, so the image is cut
    // off rather than stretched.
    const int32_t w = std::min<int32_t>(Dlg_ImageWidth(image), rect.right - rect.left);
    const int32_t h = std::min<int32_t>(Dlg_ImageHeight(image), rect.bottom - rect.top);
    TransparentBlt(dc, rect.left, rect.top, w, h, g_dlg.memoryDc, 0, 0, w, h, kSkinKeyColour);
    SelectObject(g_dlg.memoryDc, old);
  } else {
    PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, DSTINVERT);
  }
  ReleaseDC(window, dc);
  // Holds the calling thread so that the flash can be seen. Nothing here restores the window; the
  // picture stays until something draws over it.
  Sleep(kDlgFlashMs);
}
