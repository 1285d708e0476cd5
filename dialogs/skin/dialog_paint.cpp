/*
 * Draws a dialog in g_dlg.memoryDc and handles the presses and list rows that change its look.
 * Dlg_BeginPaint keeps the DCs and the replaced bitmap in form->paint, and Dlg_EndPaint takes them
 * from there, so the two go in pairs with the same form, window and layout. The cells are drawn
 * last and depend on form->currentList, which the begin sets for the page counter. The press
 * functions change a state just for the length of one form->repaint call. Area names are built in
 * the shared buffer g_dlg.areaText, which every lookup overwrites.
 */
#include "dialogs/skin/dialog_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/strip_font.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/wave_prompt.h"
#include "kit/code_page.h"
#include "panel/oprt_api.h"

namespace {

constexpr int32_t kPaintWaitTries = 20;
constexpr DWORD kPaintWaitMs = 10;
constexpr int32_t kScrollStep = 2;
constexpr int32_t kAreaLevels = 3;
constexpr int32_t kAreaNameChars = 31;

MsgDlgHostContext* Host() { return g_dlg.handle ? g_dlg.handle->host : nullptr; }

OprtShared* Panel() {
  MsgDlgHostContext* host = Host();
  if (!host || !host->serviceLookup) return nullptr;
  return reinterpret_cast<OprtShared*>(host->serviceLookup(kServiceOprtShared, 0));
}

bool HasPixels(HBITMAP bitmap) {
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a bitmap made as a DIB section; for a
  // device-dependent one it returns the smaller BITMAP size, and the test fails.
  return bitmap && GetObjectW(bitmap, sizeof section, &section) == sizeof section &&
         section.dsBm.bmBits;
}

// The cell's image for its states: none, the select image, up or down.
const DlgImage* CellImage(const DlgCell& c) {
  // display is tested before press, so a cell with 0 or -1 stays without an image whatever its
  // press state, and -2 shows the select image even during a press.
  if (c.display == 0 || c.display == -1) return nullptr;
  if (c.display == -2) return &c.select;
  if (c.press == 1) return &c.up;
  if (c.press == -1) return c.down.bitmap ? &c.down : &c.up;
  return nullptr;
}

void DrawPageCounter(DlgForm* form, HDC dc, const DlgCell& cell) {
  OprtShared* panel = Panel();
  const kit::ListCtl* list = form->currentList;
  if (!list || !panel || !panel->glyphFonts[0]) return;
  // Pages count from 1. With 8 rows a page, anchor 17 and 20 items, current is 17 / 8 + 1 = 3 and
  // last is 19 / 8 + 1 = 3. An empty list still shows one page, and the max keeps the divisor
  // above zero.
  const int32_t n = std::max(list->rowsPerPage, 1);
  const int32_t current = list->anchor / n + 1;
  const int32_t last = list->count > 0 ? (list->count - 1) / n + 1 : 1;
  const int32_t third = (cell.rect.bottom - cell.rect.top) / 3;
  WCHAR text[16];
  char ansi[16];
  const int32_t values[2] = {current, last};
  // The three parts stand one above the other, each in a third of the cell's height: the current
  // page, the slash, the last page. part / 2 maps parts 0 and 2 to values 0 and 1.
  for (int part = 0; part < 3; ++part) {
    if (part == 1) std::snprintf(ansi, sizeof ansi, "/");
    else std::snprintf(ansi, sizeof ansi, "%d", values[part / 2]);
    for (int i = 0; i < 16; ++i) text[i] = static_cast<WCHAR>(static_cast<uint8_t>(ansi[i]));
    const RECT r{cell.rect.left, cell.rect.top + part * third, cell.rect.right,
                 cell.rect.top + (part + 1) * third};
    BmpFont_Draw(panel->glyphFonts[0], dc, text, 0, &r, kBmpFontCentre);
  }
}

void DrawDateTime(HDC dc, const DlgCell& cell) {
  OprtShared* panel = Panel();
  if (!panel || !panel->dateTimeText) return;
  char text[128] = {};
  BmpFont* font = nullptr;
  int32_t alignment = kDlgFormatLeft;
  // The panel supplies the text, the font and the alignment for the cell's variable name. The font
  // starts as null, so if the panel sets none, nothing is drawn.
  panel->dateTimeText(0, cell.variable, text, &font, &alignment);
  if (!font) return;
  WCHAR wide[kit::kCodePageText];
  Dlg_ToWide(text, -1, wide, kit::kCodePageText);
  const RECT r{cell.rect.left, cell.rect.top + 2, cell.rect.right - 4, cell.rect.bottom - 4};
  const uint32_t flags = alignment == kDlgFormatCentre ? kBmpFontCentre
                         : alignment == kDlgFormatRight ? kBmpFontRightToLeft
                                                        : 0;
  BmpFont_Draw(font, dc, wide, 0, &r, flags);
}

// Shows the element pressed once through the form's repaint, or flashes it.
template <class Set>
void PressShown(DlgForm* form, bool twoImages, const RECT& rect, const DlgImage& down, Set set) {
  // The pressed state holds only while repaint runs, so only what is drawn inside that call shows
  // it. Without a repaint function or a second image there is nothing to switch to, and the
  // rectangle is flashed directly on the window.
  if (form && form->repaint && twoImages) {
    set(true);
    form->repaint(0);
    set(false);
  } else if (form && form->window) {
    Skin_FlashRect(form->window, rect, down);
  }
}

}  // namespace

void Dlg_DrawHook(int32_t event, HDC dc, void* object) {
  MsgDlgHostContext* host = Host();
  if (host && host->drawHook) host->drawHook(event, dc, object, 0, 0);
}

HDC Dlg_BeginPaint(HDC dc, DlgForm* form, HWND window, DlgLayout* layout, PageButton* prev,
                   PageButton* next, DlgList* list) {
  // A windowDc that is still set means an earlier paint has not reached Dlg_EndPaint. The wait
  // lasts at most 20 * 10 = 200 ms, then the paint starts regardless.
  for (int i = 0; i < kPaintWaitTries && form->paint.windowDc; ++i) Sleep(kPaintWaitMs);
  PAINTSTRUCT ps;
  // This pair only validates the update region, so that Windows stops sending WM_PAINT for it; the
  // drawing goes through the DC taken below.
  if (BeginPaint(window, &ps)) EndPaint(window, &ps);
  form->paint.ownDc = dc == nullptr;
  form->paint.windowDc = dc ? dc : GetDC(window);
  // The window DC may already be taken when this returns null for want of a memory DC.
  // Dlg_EndPaint must still be called: it then skips the copy but releases the DC and clears the
  // state the next begin waits for.
  if (!form->paint.windowDc || !g_dlg.memoryDc) return nullptr;
  GetClientRect(window, &layout->client);
  HBITMAP back = g_dlg.shared && g_dlg.shared->draw ? g_dlg.shared->draw->backBuffer : nullptr;
  form->paint.memoryDc = g_dlg.memoryDc;
  form->paint.replaced = back ? SelectObject(g_dlg.memoryDc, back) : nullptr;
  HDC mem = g_dlg.memoryDc;
  Dlg_DrawHook(MSGDLG_DRAW_BEGIN, mem, form);
  Dlg_DrawHook(MSGDLG_DRAW_BEGIN2, mem, form);
  if (layout->background.bitmap) {
    // A background image takes the place of the colour fill. The fill is done only when the back
    // buffer is a DIB section with pixels.
    Dlg_BlitImage(mem, layout->background, 0, 0, 2);
  } else if (HasPixels(back)) {
    HBRUSH brush = CreateSolidBrush(layout->backColour);
    FillRect(mem, &layout->client, brush);
    DeleteObject(brush);
  }
  Dlg_DrawHook(MSGDLG_DRAW_AFTER_BACKGROUND, mem, form);
  for (PageButton* b : {prev, next}) {
    if (!b) continue;
    Dlg_DrawHook(MSGDLG_DRAW_BEFORE_PAGE_BUTTON, mem, b);
    if (g_dlg.api) g_dlg.api->ListBtn_Draw(&b->button, mem);
    Dlg_DrawHook(MSGDLG_DRAW_AFTER_PAGE_BUTTON, mem, b);
  }
  // Set before the cells are drawn, because DrawPageCounter reads it. A form painted without a
  // list gets null here and shows no page counter.
  form->currentList = list ? &list->list : nullptr;
  if (list && g_dlg.api) {
    Dlg_DrawHook(MSGDLG_DRAW_BEFORE_LIST, mem, list);
    g_dlg.api->ListCtl_Paint(g_dlg.core->engine->codePage, &list->list, mem);
    Dlg_DrawHook(MSGDLG_DRAW_AFTER_LIST, mem, list);
  }
  DlgList_DrawCells(form, mem);
  return mem;
}

int32_t Dlg_EndPaint(DlgForm* form, HWND window, DlgLayout* layout) {
  if (!form->paint.windowDc) return 0;
  HDC mem = form->paint.memoryDc;
  if (mem) {
    Dlg_DrawHook(MSGDLG_DRAW_END, mem, form);
    const RECT& c = layout->client;
    BitBlt(form->paint.windowDc, c.left, c.top, c.right - c.left, c.bottom - c.top, mem, c.left,
           c.top, SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so the back buffer is taken out again
    // once it has been copied.
    if (form->paint.replaced) SelectObject(mem, form->paint.replaced);
  }
  // Only a DC that the begin got from GetDC is released; one passed in by the caller stays the
  // caller's.
  if (form->paint.ownDc) ReleaseDC(window, form->paint.windowDc);
  form->paint = DlgPaintState{};
  form->paintedOnce = 1;
  return 1;
}

void DlgList_DrawCells(DlgForm* form, HDC dc) {
  for (DlgCell& cell : form->cells) {
    Dlg_DrawHook(MSGDLG_DRAW_BEFORE_CELL, dc, &cell);
    // Text depends on the image: a cell whose state gives no bitmap shows neither date nor page
    // counter, though both draw hooks still run for it.
    if (const DlgImage* image = CellImage(cell); image && image->bitmap) {
      if (g_dlg.api)
        g_dlg.api->MapView_BlitBitmap(dc, cell.rect.left, cell.rect.top, cell.rect.right - cell.rect.left,
                                      cell.rect.bottom - cell.rect.top, image->header, image->bitmap,
                                      0, 0, SRCCOPY, 1, kSkinKeyColour);
      // Only the first 12 or 10 characters are compared, so names with a suffix match too. The
      // full name goes on to the panel, which can tell such variants apart.
      if (std::strncmp(cell.variable, "VCurDateTime", 12) == 0) DrawDateTime(dc, cell);
      else if (std::strncmp(cell.variable, "Lst_Cur_PG", 10) == 0) DrawPageCounter(form, dc, cell);
    }
    Dlg_DrawHook(MSGDLG_DRAW_AFTER_CELL, dc, &cell);
  }
}

int32_t DlgHook_ListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  // The array lives on the stack, so the draw hook may use the pointer only during the call.
  intptr_t values[5] = {event, reinterpret_cast<intptr_t>(list), reinterpret_cast<intptr_t>(dc), row,
                        zero};
  Dlg_DrawHook(MSGDLG_DRAW_LIST_EVENT, dc, values);
  return 1;
}

int32_t ListCtl_HitTest(const kit::ListCtl* list, int32_t x, int32_t y) {
  const POINT p{x, y};
  if (PtInRect(&list->pageDown.rect, p)) return 1;
  if (PtInRect(&list->pageUp.rect, p)) return 2;
  const int32_t n = std::min(list->rowsPerPage, kit::kListRows);
  if (n <= 0) return 0;
  // The anchor is rounded down to the start of its page. With 8 rows and anchor 10, first is 8, so
  // a point in the row with i = 3 means item 11: with 12 items that gives 3, with 11 items 4.
  const int32_t first = (std::max(list->anchor, 0) / n) * n;
  for (int32_t i = 0; i < n; ++i)
    if (PtInRect(&list->rows[i].rect, p)) return first + i < list->count ? 3 : 4;
  return 0;
}

int32_t List_DrawTextClipped(kit::CodePageTable*, HDC dc, uint16_t* scroll, const char* text,
                             int32_t length, RECT* rect, UINT format, int32_t height,
                             COLORREF colour) {
  if (!g_dlg.api || !text || !rect) return 0;
  MapEngine* engine = g_dlg.core->engine;
  auto draw = [&](HDC target, RECT* r) {
    return g_dlg.api->TextOut_DrawAnsi(engine, target, text, length, r, format, height, colour, 0);
  };
  // Without a scroll offset, or when the text fits, it is drawn straight into the DC and the
  // offset stays as it is.
  if (!scroll) return draw(dc, rect);
  SIZE size{};
  g_dlg.api->TextOut_MeasureAnsi(engine, dc, text, length, &size, height);
  const int32_t width = rect->right - rect->left, rows = rect->bottom - rect->top;
  if (size.cx <= width || width <= 0 || rows <= 0) return draw(dc, rect);
  // Off screen: the background of the rectangle, the whole text, then the
  // part from the scroll offset copied back (and the text's start again
  // after its end once the end has come into view).
  const int32_t strip = std::max<int32_t>((size.cx + 4) / 4 * 4, 4);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = strip;
  // A negative height makes the bitmap top-down, with row 0 at the top.
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC off = CreateCompatibleDC(nullptr);
  if (!bitmap || !off) {
    if (bitmap) DeleteObject(bitmap);
    if (off) DeleteDC(off);
    return draw(dc, rect);
  }
  HGDIOBJ old = SelectObject(off, bitmap);
  const bool rightToLeft = Dlg_CodePage() == kit::kCodePageArabic;
  // One round is the text width plus the rectangle width. The remainder keeps an offset left from
  // a longer text or a wider rectangle within the present round.
  const int32_t offset = *scroll % (size.cx + width);
  // Arabic text begins with the strip's right end in view and moves towards its left end, where
  // the max holds it at 0. Other text moves from its left end to the right.
  const int32_t from = rightToLeft ? std::max(strip - width - offset, 0) : offset;
  const int32_t shown = std::min(width, std::max(size.cx - from, 0));
  // The start of the text comes again this far into the rectangle once its
  // end is in view.
  const int32_t gap = std::max(size.cx - from, 0) + 4;
  const bool wraps = shown < width && !rightToLeft && gap < width;
  // Each part of the strip that goes back gets the background of the place
  // it goes to, so the row's own picture (its rounded ends) stays put under
  // the moving text. The two parts never overlap: the wrapped one ends
  // before `from`.
  if (from < strip) BitBlt(off, from, 0, std::min(width, strip - from), rows, dc, rect->left, rect->top, SRCCOPY);
  if (wraps) BitBlt(off, 0, 0, width - gap, rows, dc, rect->left + gap, rect->top, SRCCOPY);
  RECT whole{0, 0, strip, rows};
  draw(off, &whole);
  if (shown > 0) BitBlt(dc, rect->left, rect->top, shown, rows, off, from, 0, SRCCOPY);
  if (wraps) BitBlt(dc, rect->left + gap, rect->top, width - gap, rows, off, 0, 0, SRCCOPY);
  // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap that is
  // still selected.
  SelectObject(off, old);
  DeleteDC(off);
  DeleteObject(bitmap);
  *scroll = static_cast<uint16_t>(*scroll + kScrollStep);
  if (*scroll >= size.cx + width) *scroll = 0;
  return length;
}

const char* Dlg_AreaNameAt(float x, float y, const uint8_t* areaCode, QueryCursor** cursor) {
  char* out = g_dlg.areaText;
  // The two spaces are already a complete result, so every early return below hands back a usable
  // string. It stays valid only until the next call.
  std::snprintf(out, sizeof g_dlg.areaText, "  ");
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  if (g_dlg.api && catalog && catalog->currentMap && *catalog->currentMap) {
    kit::ObjId ids[kAreaLevels] = {};
    char names[kAreaLevels][kAreaNameChars] = {};
    const int32_t found =
        g_dlg.api->Api_AreasAtPoint(catalog->currentMap, x, y, kAreaLevels, ids, names);
    // Areas without a name (land use, unnamed districts) are no place to
    // show: only the named ones are listed, and none named counts as none.
    int32_t named = 0;
    for (int32_t i = 0; i < std::min(found, kAreaLevels); ++i) {
      if (!names[i][0]) continue;
      Dlg_AppendText(out, sizeof g_dlg.areaText, named++ ? " " : "[", 1);
      Dlg_AppendText(out, sizeof g_dlg.areaText, names[i], kAreaNameChars);
    }
    if (named > 0) {
      Dlg_AppendText(out, sizeof g_dlg.areaText, "]", 1);
      return out;
    }
  }
  MsgDlgHostContext* host = Host();
  if (!areaCode || !cursor || !host || !host->mapListOpen || !host->mapListFindCode ||
      !host->mapListEnumerate)
    return out;
  int32_t count = 0;
  // The cursor is opened on first need and left open in *cursor, so later calls with the same
  // pointer reuse it. Closing it is left to the caller.
  if (!*cursor && host->mapListOpen(&count, cursor) < 0) return out;
  if (!*cursor) return out;
  QueryKey key{};
  key.kind = 0;
  QueryKey_Reset(&key);
  key.mapId = static_cast<uint16_t>(catalog ? catalog->currentIndex : kQueryAnyMap);
  // The first byte is the rank and the next two are the order, low byte first: 1, 2, 3 gives rank
  // 1 and order 2 + 3 * 256 = 770.
  key.rank = areaCode[0];
  key.order = static_cast<uint16_t>(areaCode[1] | areaCode[2] << 8);
  if (host->mapListFindCode(&key, *cursor) <= 0) return out;
  host->mapListEnumerate(&key, *cursor, "", nullptr, nullptr);
  const QueryCursor* c = *cursor;
  const std::string_view second = Dlg_Field(c->secondName, sizeof c->secondName);
  const std::string_view first = Dlg_Field(c->placeName, sizeof c->placeName);
  // The second name is preferred; the place name is used only when the second is empty.
  const std::string_view name = second.empty() ? first : second;
  if (name.empty()) return out;
  Dlg_AppendText(out, sizeof g_dlg.areaText, "[", 1);
  Dlg_AppendText(out, sizeof g_dlg.areaText, name.data(), name.size());
  Dlg_AppendText(out, sizeof g_dlg.areaText, "]", 1);
  return out;
}

void DlgCell_Press(DlgCell* cell, DlgForm* form) {
  if (Dlg_WavesOn()) Wave_Play(form, cell->wave);
  const int16_t was = cell->press;
  // A press of -1 makes CellImage choose the down image. The earlier value is put back afterwards,
  // not a fixed one.
  PressShown(form, cell->up.bitmap && cell->down.bitmap, cell->rect, cell->down,
             [&](bool on) { cell->press = on ? int16_t{-1} : was; });
}

void PageButton_Press(PageButton* b, DlgForm* form) {
  if (Dlg_WavesOn()) Wave_Play(form, b->button.clickSound);
  const bool both = b->button.bitmaps[0] && b->button.bitmaps[1];
  // Borrows the button's own handles for the flash, so it must not be freed.
  const DlgImage down{b->button.headers[1], b->button.bitmaps[1]};
  const int32_t was = b->button.state;
  PressShown(form, both, b->button.rect, down, [&](bool on) { b->button.state = on ? 2 : was; });
}

void Dlg_CompleteVisibleAreas(kit::ListCtl* list, ResultRow* rows, int32_t count, QueryCursor** cursor) {
  if (!g_dlg.api || list->rowsPerPage <= 0) return;
  const int32_t first = list->anchor - list->anchor % list->rowsPerPage;
  for (int32_t i = first; i < first + list->rowsPerPage && i < count; ++i) {
    ResultRow& r = rows[i];
    if (r.areaPending != 1) continue;
    // Cleared before the lookup, so a row for which no name is found is not looked up again.
    r.areaPending = 0;
    char line[kit::kListItemSize];
    // Copied before the area is appended to r.text; otherwise the list line would hold the names
    // twice.
    Dlg_CopyText(line, sizeof line, r.text, sizeof r.text);
    // A first byte of 0xFF means the row has no area code, which leaves only the lookup by map
    // point.
    const uint8_t* code = r.region[0] == 0xFF ? nullptr : r.region;
    const char* area = Dlg_AreaNameAt(r.x, r.y, code, cursor);
    // The row keeps what its text holds of the area names; the list line
    // all of them.
    Dlg_AppendText(r.text, sizeof r.text, area, kit::kListItemSize);
    Dlg_AppendText(line, sizeof line, area, kit::kListItemSize);
    if (char* item = g_dlg.api->ListCtl_GetItem(list, i)) Dlg_CopyText(item, kit::kListItemSize, line, sizeof line);
  }
}
