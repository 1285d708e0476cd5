/*
 * Fills dialog and list descriptions from the skin's layout texts and images, on top of defaults
 * held by the module. A load first copies the module's common set, handles included, then lets the
 * text replace values line by line, and last loads the images that exist. A copy therefore shares
 * fonts, brushes and bitmaps with the common set, and each replacement or release compares handles
 * and deletes only those that differ. That comparison needs the common set intact, so dialogs and
 * lists must be freed before it.
 */
#include "dialogs/skin/skin_layout.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/rect_fields.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_files.h"
#include "kit/code_page.h"
#include "kit/text_table.h"

namespace {

// Left free at both sides of a row's text unless the layout gives its own text rectangle.
constexpr int32_t kRowTextInset = 6;

MsgDlgModule* Module() { return g_dlg.module; }

bool Starts(const char* text, const char* key) {
  return std::strncmp(text, key, std::strlen(key)) == 0;
}

// A missing or empty field gives `otherwise`, while a written 0 is a real value. Passing the
// present setting as `otherwise` leaves it unchanged when the line is short.
int32_t IntOr(char** cursor, int32_t otherwise) {
  const char* f = kit::Tok_NextField(cursor);
  return f && f[0] ? kit::Tok_Int(f) : otherwise;
}

// A colour field; the value kept when it is missing.
void ReadColour(char** cursor, COLORREF* colour) {
  const int32_t c = kit::Tok_ParseRgb(cursor);
  if (c != -1) *colour = static_cast<COLORREF>(c);
}

// Reads height, width and weight; the face and the other attributes are those of the system font.
// The caller owns the new font.
HFONT MakeFont(char** cursor) {
  LOGFONTW font{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  font.lfHeight = IntOr(cursor, 0);
  font.lfWidth = IntOr(cursor, 0);
  font.lfWeight = IntOr(cursor, FW_NORMAL);
  return CreateFontIndirectW(&font);
}

// `keep` is the common font, which other dialogs may still be using, so it is not deleted when a
// slot lets go of it.
void ReplaceFont(HFONT* slot, HFONT font, HFONT keep) {
  if (*slot && *slot != keep) DeleteObject(*slot);
  *slot = font;
}

// A page button's rectangle and key code from a layout line.
void ReadPageButton(char** cursor, PageButton* b) {
  TField_ReadRectLTRB(&b->button.rect, cursor);
  // Without a key field the code is -1. The right and bottom edges just read hold only until an up
  // image is loaded.
  b->button.key = IntOr(cursor, -1);
}

// The page button's images; the up image sizes the rectangle.
bool LoadPageImages(PageButton* b, const PageButton* common, const char* layout, const char* which,
                    const char* name) {
  Dlg_CopyText(b->name, sizeof b->name, name, std::strlen(name));
  static const char* const kStates[3] = {"Up", "Down", "Disab"};
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    DlgImage image{};
    int32_t w = 0, h = 0;
    // The layout "Main" with "Prev" gives "MainBtnPrevUp.B", "MainBtnPrevDown.B" and
    // "MainBtnPrevDisab.B".
    const std::string file = std::string(layout) + "Btn" + which + kStates[i] + ".B";
    // A missing image leaves the slot as it was, so the common button's image goes on serving that
    // state.
    if (!Dlg_LoadImage(file.c_str(), &image, &w, &h)) continue;
    any = true;
    // A bitmap equal to the common button's is only borrowed and must survive; another one belongs
    // to this button and is freed before its slot is overwritten.
    if (b->button.bitmaps[i] && (!common || b->button.bitmaps[i] != common->button.bitmaps[i])) {
      DlgImage old{b->button.headers[i], b->button.bitmaps[i]};
      Dlg_FreeImage(&old);
    }
    b->button.headers[i] = image.header;
    b->button.bitmaps[i] = image.bitmap;
    if (i == 0) {
      // Added in 64 bits before the conversion to a coordinate, so a huge left edge from the file
      // cannot overflow: left 10 and width 60 give right 70.
      b->button.rect.right = TField_Coord(int64_t{b->button.rect.left} + w);
      b->button.rect.bottom = TField_Coord(int64_t{b->button.rect.top} + h);
    }
  }
  return any;
}

// Clears the slots even where the bitmap is only borrowed, so a second call finds nothing to free.
// With no `common` the button is taken as the owner of all three images.
void FreePageButton(PageButton* b, const PageButton* common) {
  for (int i = 0; i < 3; ++i) {
    if (b->button.bitmaps[i] && (!common || common == b || b->button.bitmaps[i] != common->button.bitmaps[i])) {
      DlgImage image{b->button.headers[i], b->button.bitmaps[i]};
      Dlg_FreeImage(&image);
    }
    b->button.headers[i] = nullptr;
    b->button.bitmaps[i] = nullptr;
  }
}

// Needs the whole name to match. Null, for no module or another name, lets CommonKey go on to its
// next test.
SkinButton* CommonButton(const char* name) {
  MsgDlgModule* m = Module();
  if (!m) return nullptr;
  CommonSkin& s = m->skin;
  struct Named {
    const char* key;
    SkinButton* button;
  } named[] = {{"Show_SelectMap", &s.selectMap},       {"Show_SelectPoi", &s.selectPoi},
               {"Show_SelectRnt", &s.selectRnt},       {"Show_SelectFav", &s.selectFav},
               {"Show_SelectRds", &s.selectRds},       {"Show_Lab_MapName", &s.labMapName},
               {"Show_Lab_RstNumb", &s.labRstNumb}};
  for (const Named& n : named)
    if (std::strcmp(name, n.key) == 0) return n.button;
  return nullptr;
}

// The common key lines of a layout.
void CommonKey(const char* key, char** cursor, int32_t editCount, EditDesc* edits) {
  MsgDlgModule* m = Module();
  MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (std::strcmp(key, "AllRect") == 0) {
    if (host) TField_ReadRectXYWH(&host->dialogRect, cursor);
  } else if (Starts(key, "Edit") && key[4] >= '1' && key[4] <= '9') {
    // "Edit2_TXT_Color" gives index 1 here and "_TXT_Color" as the part that chooses the setting.
    const int32_t d = key[4] - '1';
    if (!edits || d >= editCount) return;  // an edit the layout does not have
    EditDesc& e = edits[d];
    const char* what = key + 5;
    if (std::strcmp(what, "_BKG_Color") == 0) {
      const int32_t c = kit::Tok_ParseRgb(cursor);
      // Left before anything is touched, so an unreadable colour keeps the old colour and its
      // brush together.
      if (c == -1) return;
      e.backColour = static_cast<COLORREF>(c);
      const HBRUSH common = m ? m->mainForm.edits[d].brush : nullptr;
      // The brush copied from the main form is still used there; only a brush made for this edit
      // is deleted.
      if (e.brush && e.brush != common) DeleteObject(e.brush);
      e.brush = CreateSolidBrush(e.backColour);
    } else if (std::strcmp(what, "_TXT_Color") == 0) {
      ReadColour(cursor, &e.textColour);
    } else if (std::strcmp(what, "_NameOfKB") == 0) {
      const char* name = kit::Tok_NextField(cursor);
      if (name) Dlg_CopyText(e.keyboard, sizeof e.keyboard, name, std::strlen(name));
    }
  } else if (std::strcmp(key, "Show_InqBtn") == 0) {
    if (m) m->skin.showTabs = IntOr(cursor, m->skin.showTabs);
  } else if (SkinButton* b = CommonButton(key)) {
    const char* value = kit::Tok_NextField(cursor);
    if (!value) return;
    // The value is either the word ConfName, followed by the name of the skin button to load in
    // place of this one, or a number that sets whether it is shown.
    if (std::strcmp(value, "ConfName") == 0) {
      const char* other = kit::Tok_NextField(cursor);
      if (other && other[0]) SkinButton_Load(other, b, m->skin.tabs);
    } else {
      b->shown = kit::Tok_Int(value);
    }
  } else if (Starts(key, "Show_Btn_GoMap")) {
    // The key is 14 characters long, so this is the character after it: none means button 0, the
    // same as "0", and anything but a digit makes the line ignored.
    const char digit = key[14];
    const int32_t d = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    if (m && (digit == '\0' || (digit >= '0' && digit <= '9')))
      m->skin.goMap[d].shown = IntOr(cursor, m->skin.goMap[d].shown);
  }
}

}  // namespace

// The first seven lines have meaning by position and the rest by their key. A null target skips
// its line but still counts it, so the later lines keep their places.
void Layout_ParseBtnT(char* text, DlgLayout* layout, HFONT* font, int32_t editCount,
                      EditDesc* edits, PageButton* prev, PageButton* next, DlgForm* form,
                      const char* name, LayoutKeyFn keyFn) {
  MsgDlgModule* m = Module();
  char* line = text;
  for (int32_t n = 1; line; ++n) {
    char* following = kit::Tok_NextLine(line);
    char* cursor = line;
    switch (n) {
      case 1:
        if (layout) ReadColour(&cursor, &layout->backColour);
        break;
      case 2:
        if (font) ReplaceFont(font, MakeFont(&cursor), m ? m->font : nullptr);
        break;
      case 3:
        if (layout) ReadColour(&cursor, &layout->textColour);
        break;
      case 4:
        // All edits share the one line, four numbers each: the second edit takes numbers 5 to 8.
        for (int32_t e = 0; edits && e < editCount; ++e) TField_ReadRectLTRB(&edits[e].rect, &cursor);
        break;
      // Not read, but it holds its place in the count.
      case 5:
        break;
      case 6:
        if (prev) ReadPageButton(&cursor, prev);
        break;
      case 7:
        if (next) ReadPageButton(&cursor, next);
        break;
      default: {
        const char* key = kit::Tok_NextField(&cursor);
        if (!key || !key[0]) break;
        // The dialog's own function sees a key first, and a positive result ends the line.
        // CommonKey carries on from the same cursor, so a function that returns 0 must not have
        // moved it.
        if (keyFn && keyFn(form, name, prev, next, key, &cursor) > 0) break;
        CommonKey(key, &cursor, editCount, edits);
      }
    }
    line = following;
  }
}

// With a module present the targets are overwritten by the common set without freeing what they
// held, so a loaded set has to pass through Layout_FreeBtnT before it is loaded again. The targets
// may be the module's own, in which case the copy is skipped.
int32_t Layout_LoadBtnT(const char* name, DlgLayout* layout, HFONT* font, int32_t editCount,
                        EditDesc* edits, PageButton* prev, PageButton* next, DlgForm* form,
                        LayoutKeyFn keyFn) {
  MsgDlgModule* m = Module();
  if (m) {
    if (layout && layout != &m->layout) *layout = m->layout;
    if (font && font != &m->font) *font = m->font;
    for (int32_t e = 0; edits && e < editCount && e < kDlgEdits; ++e)
      if (&edits[e] != &m->mainForm.edits[e]) {
        // The edit control belongs to the form, not to the layout, so it is put back after the
        // description is copied over it.
        EditCtl* own = edits[e].edit;
        edits[e] = m->mainForm.edits[e];
        if (own) edits[e].edit = own;
      }
    if (prev && prev != &m->prev) *prev = m->prev;
    if (next && next != &m->next) *next = m->next;
  }
  // Twice the file limit, because a UTF-16 file grows or shrinks when it is turned into 8-bit
  // text.
  std::vector<char> text(2 * kSkinTextFileBytes + 1);
  bool found = false;
  if (Skin_ReadText(std::string(name) + "Btn", text.data(), static_cast<int32_t>(text.size())) >= 0) {
    found = true;
    Layout_ParseBtnT(text.data(), layout, font, editCount, edits, prev, next, form, name, keyFn);
  }
  if (layout) {
    DlgImage image{};
    // The old background is given up only after the new one has loaded; otherwise the common one
    // stays in use.
    if (Dlg_LoadImage((std::string(name) + "_BK.B").c_str(), &image, nullptr, nullptr)) {
      if (layout->background.bitmap && (!m || layout->background.bitmap != m->layout.background.bitmap))
        Dlg_FreeImage(&layout->background);
      layout->background = image;
      found = true;
    }
  }
  // Must follow the text, because the up image sets the button's right and bottom edges from the
  // left and top read there.
  if (prev) found |= LoadPageImages(prev, m ? &m->prev : nullptr, name, "Prev", "MsgPrivBtn");
  if (next) found |= LoadPageImages(next, m ? &m->next : nullptr, name, "Next", "MsgNextBtn");
  // 0 means that neither text nor image was found and the targets hold just the common values.
  return found ? 1 : 0;
}

// Whether the common set itself is being freed is told by `layout` alone. It must be passed as the
// module's own layout in that case, or the handles are taken for borrowed ones and only cleared.
void Layout_FreeBtnT(DlgLayout* layout, HFONT* font, int32_t editCount, EditDesc* edits,
                     PageButton* prev, PageButton* next) {
  MsgDlgModule* m = Module();
  const bool common = m && layout == &m->layout;
  if (layout) {
    if (layout->background.bitmap && (common || !m || layout->background.bitmap != m->layout.background.bitmap))
      Dlg_FreeImage(&layout->background);
    layout->background = DlgImage{};
  }
  if (font && *font) {
    if (common || !m || *font != m->font) DeleteObject(*font);
    *font = nullptr;
  }
  for (int32_t e = 0; edits && e < editCount && e < kDlgEdits; ++e) {
    // The edit control and the colours stay; of an edit only the brush is released here.
    const HBRUSH mine = edits[e].brush;
    if (mine && (common || !m || mine != m->mainForm.edits[e].brush)) DeleteObject(mine);
    edits[e].brush = nullptr;
  }
  if (prev) FreePageButton(prev, common || !m ? nullptr : &m->prev);
  if (next) FreePageButton(next, common || !m ? nullptr : &m->next);
}

// Serves as a key function for Layout_ParseBtnT: 1 means the key was one of these, even if its
// line was unusable, and 0 passes it on with the cursor unmoved.
int32_t Layout_OnDialogKey(DlgForm* form, const char* layout, PageButton* prev, PageButton* next,
                           const char* key, char** cursor) {
  const bool keyCell = Starts(key, "wbtn_"), controlCell = Starts(key, "cbtn_");
  if (keyCell || controlCell) {
    const char digit = key[5];
    // Only the digits 0 to 7 with nothing after them name a cell, which keeps the index inside the
    // form's cells.
    if (!form || digit < '0' || digit > '7' || key[6] != '\0') return 1;
    DlgCell& c = form->cells[digit - '0'];
    // The cell owns its three images, so they are freed before the reset wipes their handles.
    for (DlgImage* image : {&c.up, &c.down, &c.select}) Dlg_FreeImage(image);
    c = DlgCell{};
    c.kind = keyCell ? kCellKey : kCellControl;
    // The layout "Main" and the key "wbtn_3" load "Main_wbtn_3_U.B", then "_D.B" and "_S.B".
    const std::string stem = std::string(layout) + "_" + key;
    // The up image is required: without it the cell keeps its kind but has no place, name or
    // values. The other two are optional.
    if (!Dlg_LoadImage((stem + "_U.B").c_str(), &c.up, nullptr, nullptr)) return 1;
    Dlg_LoadImage((stem + "_D.B").c_str(), &c.down, nullptr, nullptr);
    Dlg_LoadImage((stem + "_S.B").c_str(), &c.select, nullptr, nullptr);
    // The fields follow in fixed order: place, name, four numbers, wave, variable. A missing
    // number becomes 0.
    TField_ReadRectXYWH(&c.rect, cursor);
    if (const char* f = kit::Tok_NextField(cursor)) Dlg_CopyText(c.name, sizeof c.name, f, std::strlen(f));
    int16_t* values[4] = {&c.display, &c.press, &c.key, &c.spare};
    for (int16_t* v : values) *v = static_cast<int16_t>(IntOr(cursor, 0));
    if (const char* f = kit::Tok_NextField(cursor)) Dlg_CopyText(c.wave, sizeof c.wave, f, std::strlen(f));
    if (const char* f = kit::Tok_NextField(cursor))
      Dlg_CopyText(c.variable, sizeof c.variable, f, std::strlen(f));
    return 1;
  }
  if (std::strcmp(key, "First_ShowHideKB") == 0) {
    if (form) form->keyboardMode = IntOr(cursor, form->keyboardMode);
    return 1;
  }
  PageButton* b = std::strcmp(key, "Prev_Wave") == 0 ? prev : std::strcmp(key, "Next_Wave") == 0 ? next : nullptr;
  // The name is compared again because `b` is also null when the layout lacks that button; the key
  // is then still used up.
  if (b || std::strcmp(key, "Prev_Wave") == 0 || std::strcmp(key, "Next_Wave") == 0) {
    const char* f = kit::Tok_NextField(cursor);
    if (b && f) Dlg_CopyText(b->button.clickSound, sizeof b->button.clickSound, f, std::strlen(f));
    return 1;
  }
  return 0;
}

void Layout_ParseLstT(DlgList* dl, char* text) {
  kit::ListCtl* list = &dl->list;
  char* line = text;
  int32_t rows = 0, rowLine = 0;
  for (int32_t n = 1; line; ++n) {
    char* following = kit::Tok_NextLine(line);
    char* cursor = line;
    if (n == 1) {
      ReadColour(&cursor, &dl->backColour);
    } else if (n == 2) {
      // The template's font is passed as the one to keep, since a list copied from it starts with
      // that same handle.
      ReplaceFont(&list->font, MakeFont(&cursor),
                  Module() ? Module()->listTemplate.list.font : nullptr);
      // The row-text drawer's text size: the font's height.
      LOGFONTW font{};
      // A font height may be negative in Windows, where it then means the character height, so the
      // size is taken without its sign.
      if (list->font && GetObjectW(list->font, sizeof font, &font)) list->ownerValue = std::abs(font.lfHeight);
    } else if (n == 3) {
      ReadColour(&cursor, &list->textNormal);
    } else if (n == 4) {
      ReadColour(&cursor, &list->textSelected);
    } else if (n == 5) {
      TField_ReadRectLTRB(&list->listRect, &cursor);
      list->keySpare[0] = IntOr(&cursor, -1);
      list->keySpare[1] = IntOr(&cursor, -1);
      list->keyLineUp = IntOr(&cursor, -1);
      list->keyLineDown = IntOr(&cursor, -1);
    } else if (n == 6) {
      TField_ReadRectLTRB(&list->pageUp.rect, &cursor);
      list->pageUp.key = IntOr(&cursor, -1);
    } else if (n == 7) {
      TField_ReadRectLTRB(&list->pageDown.rect, &cursor);
      list->pageDown.key = IntOr(&cursor, -1);
    } else if (n == 8) {
      // Rows per page: 0 or less keeps the template's; at most the 64 slots.
      rows = IntOr(&cursor, 0);
      if (rows > kit::kListRows) rows = kit::kListRows;
      if (rows > 0) list->rowsPerPage = rows;
      else rows = 0;
      rowLine = 0;
    } else if (rowLine < rows) {
      TField_ReadRectLTRB(&list->rows[rowLine].rect, &cursor);
      if (rowLine == 0) {
        // The text rectangle is relative to the row's cell and taken from the first row for all of
        // them: a row from 10 to 310 gives text from 6 to 294.
        const RECT& r = list->rows[0].rect;
        list->textX0 = kRowTextInset;
        list->textY0 = 0;
        list->textX1 = r.right - r.left - kRowTextInset;
        list->textY1 = r.bottom - r.top;
      }
      ++rowLine;
    } else {
      const char* key = kit::Tok_NextField(&cursor);
      if (!key) {
      } else if (std::strcmp(key, "Trans_List") == 0) {
        list->rowBlitMode = IntOr(&cursor, list->rowBlitMode);
      } else if (std::strcmp(key, "Trans_PageBtn") == 0) {
        list->buttonBlitMode = IntOr(&cursor, list->buttonBlitMode);
      } else if (std::strcmp(key, "ListTxtRect") == 0) {
        RECT r{};
        TField_ReadRectLTRB(&r, &cursor);
        list->textX0 = r.left;
        list->textY0 = r.top;
        list->textX1 = r.right;
        list->textY1 = r.bottom;
      } else {
        char* target = std::strcmp(key, "Prev_Wave") == 0     ? list->pageUp.clickSound
                       : std::strcmp(key, "Next_Wave") == 0   ? list->pageDown.clickSound
                       : std::strcmp(key, "OnSel_Wave") == 0  ? dl->onSelWave
                       : std::strcmp(key, "OnSel_No_Wave") == 0 ? dl->onSelNoWave
                                                              : nullptr;
        // `target` is a bare pointer and does not tell its field's size, so the size is chosen by
        // which field it points at. The two selection waves share one size, the page buttons'
        // click sounds another.
        const size_t size = target == dl->onSelWave || target == dl->onSelNoWave
                                ? sizeof dl->onSelWave
                                : sizeof list->pageUp.clickSound;
        const char* f = target ? kit::Tok_NextField(&cursor) : nullptr;
        if (f) Dlg_CopyText(target, size, f, std::strlen(f));
      }
    }
    line = following;
  }
}

// The copy of the template overwrites what the list held, handles included, so a loaded list goes
// through Layout_FreeLstT first. The settings made after the copy apply to the template itself
// too.
int32_t Layout_LoadLstT(DlgList* dl, const char* name) {
  MsgDlgModule* m = Module();
  if (m && dl != &m->listTemplate) *dl = m->listTemplate;
  kit::ListCtl* list = &dl->list;
  list->drawFlags = Dlg_CodePage() == kit::kCodePageArabic ? kDlgFormatRight : kDlgFormatLeft;
  MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  // A pointer to the host's switch rather than its value, so a later change by the host is seen;
  // null without a host.
  list->soundSwitch = host ? host->waveSwitch : nullptr;
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  const DrawState* draw = g_dlg.shared ? g_dlg.shared->draw : nullptr;
  // Built from the two folders and not from g_dlg.prefix, which may already end in a package name.
  list->soundDir[0] = '\0';
  if (catalog) Dlg_CopyText(list->soundDir, sizeof list->soundDir, catalog->installDir, sizeof catalog->installDir);
  if (draw) Dlg_AppendText(list->soundDir, sizeof list->soundDir, draw->skinFolder, sizeof draw->skinFolder);
  list->paintHook = DlgHook_ListEvent;
  // Rows are drawn by the dialogs' row-text drawer: the selected row keeps
  // a scroll offset, so a row too long for its cell scrolls.
  list->textHook = List_DrawTextClipped;
  list->ownerDrawMode = kit::kListStateSelectedRow;
  bool found = false;
  std::vector<char> text(2 * kSkinTextFileBytes + 1);
  if (Skin_ReadText(std::string(name) + "Lst", text.data(), static_cast<int32_t>(text.size())) >= 0) {
    found = true;
    Layout_ParseLstT(dl, text.data());
  }
  // Null when the template itself is being loaded, as there is then no other owner to compare
  // with.
  const kit::ListCtl* common = m && dl != &m->listTemplate ? &m->listTemplate.list : nullptr;
  auto load = [&](const std::string& file, kit::DibHeader** header, HBITMAP* bitmap,
                  kit::DibHeader* const* commonHeader) {
    DlgImage image{};
    if (!Dlg_LoadImage(file.c_str(), &image, nullptr, nullptr)) return;
    found = true;
    // Sharing is judged by the header here. An image still the template's is just replaced in this
    // list, while the list's own is freed.
    if (*bitmap && (!commonHeader || *header != *commonHeader)) {
      DlgImage old{*header, *bitmap};
      Dlg_FreeImage(&old);
    }
    *header = image.header;
    *bitmap = image.bitmap;
  };
  // These two serve the rows in general; the files below are for single rows, such as
  // "MainLstLine0_U.B" and "MainLstLine0_D.B" for the first row of "Main".
  load(std::string(name) + "LstLine.B", &list->headerNormal, &list->bitmapNormal,
       common ? &common->headerNormal : nullptr);
  load(std::string(name) + "LstCurLine.B", &list->headerSelected, &list->bitmapSelected,
       common ? &common->headerSelected : nullptr);
  // Uses the rows per page just read from the text, so the images cannot be loaded before it is
  // parsed.
  for (int32_t i = 0; i < list->rowsPerPage && i < kit::kListRows; ++i) {
    load(std::string(name) + "LstLine" + std::to_string(i) + "_U.B", &list->rows[i].headerNormal,
         &list->rows[i].bitmapNormal, common ? &common->rows[i].headerNormal : nullptr);
    load(std::string(name) + "LstLine" + std::to_string(i) + "_D.B", &list->rows[i].headerSelected,
         &list->rows[i].bitmapSelected, common ? &common->rows[i].headerSelected : nullptr);
  }
  static const char* const kStates[3] = {"Up", "Down", "Disab"};
  for (int i = 0; i < 3; ++i) {
    load(std::string(name) + "LstPrev" + kStates[i] + ".B", &list->pageUp.headers[i],
         &list->pageUp.bitmaps[i], common ? &common->pageUp.headers[i] : nullptr);
    load(std::string(name) + "LstNext" + kStates[i] + ".B", &list->pageDown.headers[i],
         &list->pageDown.bitmaps[i], common ? &common->pageDown.headers[i] : nullptr);
  }
  return found ? 1 : 0;
}

// Releases images and font but leaves rectangles, colours and hooks. Handles are cleared as they
// go, so a second call does nothing.
void Layout_FreeLstT(DlgList* dl) {
  MsgDlgModule* m = Module();
  kit::ListCtl* list = &dl->list;
  const bool isTemplate = m && dl == &m->listTemplate;
  const kit::ListCtl* common = m && !isTemplate ? &m->listTemplate.list : nullptr;
  auto release = [&](kit::DibHeader** header, HBITMAP* bitmap, kit::DibHeader* const* commonHeader) {
    if (*bitmap && (!commonHeader || *header != *commonHeader)) {
      DlgImage image{*header, *bitmap};
      Dlg_FreeImage(&image);
    }
    *header = nullptr;
    *bitmap = nullptr;
  };
  release(&list->headerNormal, &list->bitmapNormal, common ? &common->headerNormal : nullptr);
  release(&list->headerSelected, &list->bitmapSelected, common ? &common->headerSelected : nullptr);
  // Goes through all slots, not only the rows of a page, because the copy of the template filled
  // the slots beyond the page as well.
  for (int32_t i = 0; i < kit::kListRows; ++i) {
    release(&list->rows[i].headerNormal, &list->rows[i].bitmapNormal,
            common ? &common->rows[i].headerNormal : nullptr);
    release(&list->rows[i].headerSelected, &list->rows[i].bitmapSelected,
            common ? &common->rows[i].headerSelected : nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    release(&list->pageUp.headers[i], &list->pageUp.bitmaps[i], common ? &common->pageUp.headers[i] : nullptr);
    release(&list->pageDown.headers[i], &list->pageDown.bitmaps[i],
            common ? &common->pageDown.headers[i] : nullptr);
  }
  // A list whose layout text gave no font still holds the template's, which must stay alive for
  // the other lists.
  if (list->font && (!common || list->font != common->font)) DeleteObject(list->font);
  list->font = nullptr;
}
