/*
 * Runs two dialogs over the dealer files of one category: a list filtered by name and sorted by
 * distance, and a detail page for the chosen dealer. Both use the DealerDialog record, Make,
 * Destroy and OnMessageOf, told apart by a flag or by their slot in g_dlg.objects. The list reads
 * names and positions once, and DealerList_Fill turns them into g_dlg.rows at each filter. ListOk
 * leaves the selected row in g_dlg.search.chosenRow and opens the detail, which takes the record
 * number from that row, so the rows must stay as they are between the two.
 */
#include "dialogs/kinds/dealer_dialogs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/rect_fields.h"
#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_files.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/code_page.h"
#include "kit/pkg.h"
#include "kit/saturate.h"
#include "kit/text_table.h"
#include "kit/user_notice.h"
#include "kit/zeroed.h"

namespace {

constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
constexpr int32_t kFilterChars = 64;
// Pixels a too wide text moves at each repaint.
constexpr int32_t kScrollStep = 2;
constexpr int32_t kLayoutBytes = 10240;
// This table, kFieldKeys and DealerDialog's fields share one index, so their order must change
// together. Index 0 has to stay the name: DetailOk hands it on as the text of the place.
constexpr const char* kFieldFiles[kDealerFields] = {"Vek_Nam", "Vek_Tel", "Vek_Fax", "Vek_P_C", "Vek_LXR", "Vek_Addr"};
constexpr const char* kFieldKeys[kDealerFields] = {"showVekName", "showVekTel", "showVekFax",
                                                    "showVekP_C", "showVekLXR", "showVekAddr"};
constexpr int64_t kDealerFileMax = 64ll << 20;  // a directory file larger than this is not read

// Gives the open dialog of the kind, or null; Repaint accepts the null.
DealerDialog* Self(bool detail) {
  return static_cast<DealerDialog*>(g_dlg.objects[detail ? kKindDealerDetail : kKindDealerList]);
}
int32_t Selection(DealerDialog* d) { return g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1; }

// The whole file of the dealer folder, or "" when missing (or too large);
// `present` (may be null) says whether the file is there at all.
std::string ReadDealerFile(const std::string& name, bool* present = nullptr) {
  const std::string path = Dealer_Folder() + name;
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  std::string bytes;
  // Set before the size is looked at, so a file that is too large counts as present and comes back
  // empty, which LoadListFile reports as damage.
  if (present) *present = a != nullptr;
  if (a && a->current >= 0 && a->current < a->entryCount) {
    const int64_t size = a->entries[a->current].size;
    // The limit of 67,108,864 bytes also keeps the size within the int32_t that Pkg_Read takes.
    if (size > 0 && size <= kDealerFileMax) {
      bytes.resize(static_cast<size_t>(size));
      kit::Pkg_Seek(a, nullptr, -1, 0, 0);
      const int32_t n = kit::Pkg_Read(a, nullptr, -1, bytes.data(), static_cast<int32_t>(size));
      // A short read cuts the string to the bytes that came, and a failed one empties it.
      bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
  }
  kit::Pkg_Close(a);
  return bytes;
}

std::string FileName(const char* stem, int32_t category, const char* extension) {
  return std::string(stem) + Dealer_CategorySuffix(category) + extension;
}

void Count(DealerDialog* d) { CommonSkin_UpdateCount(0, Selection(d), d->rowCount); }

// The farthest a dealer is shown from the reference point: past any place
// on the globe, within what the distance column's tenths hold.
constexpr float kShownKmMax = 1e6f;
constexpr char kNamesLeftOut[] = "its damaged records are left out";
constexpr char kNoNames[] = "no dealer is listed";
constexpr char kPositionsLeftOut[] = "dealers without a sound position are listed last, without a distance";

// A damaged dealer file of the category, told once a run in a message
// window naming it (the list is filled again at every filter).
void TellDamaged(uint64_t* told, int32_t category, const char* stem, const char* extension,
                 const char* fallback) {
  // One bit per category: category 5 has the mask 32. A category out of range gets 0, which avoids
  // an invalid shift but also marks nothing, so its notice is not held back.
  const uint64_t bit = category >= 0 && category < kDealerCategories ? uint64_t{1} << category : 0;
  if (*told & bit) return;
  *told |= bit;
  kit::Notice_DamagedFile((Dealer_Folder() + FileName(stem, category, extension)).c_str(), fallback);
}

// Reads one of the list's files into its record; whether the file is
// present but not whole (cut inside its header or its records, or larger
// than is read).
template <class Record, class Parse, class Short>
bool LoadListFile(const char* stem, int32_t category, const char* extension, Record* record, Parse parse,
                  Short isShort) {
  // The record is null when its allocation failed. That is no damage to the file, so no notice
  // follows.
  if (!record) return false;
  bool present = false;
  std::string bytes = ReadDealerFile(FileName(stem, category, extension), &present);
  const bool parsed = parse(std::move(bytes), record);
  // A missing file is not damage either, whatever the parser makes of the empty text.
  return present && (!parsed || isShort(*record));
}

int32_t Repaint(DealerDialog* d);
int32_t RepaintList(int32_t) { return Repaint(Self(false)); }
int32_t RepaintDetail(int32_t) { return Repaint(Self(true)); }

// The distance cells of the page, drawn with the column button's images as
// the road list draws its own (the selected row's cell pressed, an empty
// cell in the rows past the last dealer); a dealer without a position
// shows an empty cell.
int32_t OnListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  DealerDialog* d = Self(false);
  if (d && event == kit::kListAfterRows)
    SkinButton_DrawColumn(
        d->distColumn, *list, dc, d->rowCount, kDlgFormatRight, true,
        [](int32_t i, SkinButton* cell) {
          const ResultRow& r = g_dlg.rows[i];
          // A negative distance is the mark DealerList_Fill leaves on a dealer without a position.
          if (r.distance < 0.0f) return;
          // Cut to tenths, not rounded: 12.37 km gives 123 and shows as "12.3". The limit
          // kShownKmMax makes at most 10,000,000 tenths, well within an int32_t.
          const int32_t tenths = static_cast<int32_t>(r.distance * 10.0f);
          std::snprintf(cell->caption, sizeof cell->caption, "%d.%d", tenths / 10, tenths % 10);
        },
        true);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

DealerDialog* Make(MsgDlgHandle* handle, int32_t code, const char* layout, int32_t back, bool detail) {
  // The record is zeroed raw memory given back with std::free, so no destructor runs for its
  // members; what they own has to be released by hand in Destroy.
  auto* d = kit::Zeroed<DealerDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, detail ? RepaintDetail : RepaintList);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // Entered before anything is painted: Repaint compares the dialog with its slot to tell list
  // from detail, and the paint callbacks find it through Self.
  g_dlg.objects[detail ? kKindDealerDetail : kKindDealerList] = d;
  d->code = code;
  d->category = MsgDlg_DealerCategory(code);
  d->returnValue = back;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  Layout_LoadBtnT(layout, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  if (!detail) {
    Layout_LoadLstT(&d->list, layout);
    if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
    d->list.list.paintHook = OnListEvent;
  }
  return d;
}

void* CreateList(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  DealerDialog* d = Make(h, code, layout, back, false);
  if (!d) return nullptr;
  d->names = new (std::nothrow) DealerText;
  d->positions = new (std::nothrow) DealerPositions;
  if (LoadListFile("Vek_Nam", d->category, ".chr", d->names, DealerText_Parse, DealerText_Short))
    TellDamaged(&g_dlg.dealerNamesTold, d->category, "Vek_Nam", ".chr",
                d->names->count > 0 ? kNamesLeftOut : kNoNames);
  if (LoadListFile("Vek_FP", d->category, ".fp", d->positions, DealerPositions_Parse, DealerPositions_Short))
    TellDamaged(&g_dlg.dealerPositionsTold, d->category, "Vek_FP", ".fp", kPositionsLeftOut);
  SkinButton_Load("RoavelQueryVekLst_Tel", &d->telColumn, nullptr);
  SkinButton_Load("RoavelMsgDlgLst_Dist", &d->distColumn, nullptr);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  // The name filter is reached from the list (the up key on its first row)
  // or the pen: OK there filters the list.
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  // The empty filter matches every name, so the dialog opens with the unfiltered list.
  DealerList_Fill(d, "");
  if (d->edit && d->edit->window) EditCtl_Show(d->edit);
  DlgForm_SetFocus(d->form, d->window, &d->list);
  Count(d);
  Repaint(d);
  return d;
}

void* CreateDetail(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  DealerDialog* d = Make(h, code, layout, back, true);
  if (!d) return nullptr;
  // A chosen row out of range falls back to row 0, which keeps the index inside the array.
  const ResultRow& chosen = g_dlg.rows[g_dlg.search.chosenRow >= 0 && g_dlg.search.chosenRow < kRowsHeld ? g_dlg.search.chosenRow : 0];
  // Takes off the mark that DealerList_Fill put on the record number: kDealerIdMark | 17 becomes
  // 17 again. The number is the dealer's place in the files, not its row in the sorted list.
  d->record = static_cast<int32_t>(static_cast<uint32_t>(chosen.extra) & ~kDealerIdMark);
  for (int32_t f = 0; f < kDealerFields; ++f) {
    DealerText text;
    // A field whose file is missing or does not parse stays empty, and DrawField passes over it;
    // the other fields still appear.
    if (!DealerText_Parse(ReadDealerFile(FileName(kFieldFiles[f], d->category, ".chr")), &text)) continue;
    // Length-prefixed files give no text in the detail.
    if (text.recordSize <= 0) continue;
    const std::string record = DealerText_Record(text, d->record);
    Dlg_CopyText(d->fields[f].text, sizeof d->fields[f].text, record.c_str(), record.size());
  }
  std::string name = std::string(layout) + "Btn.T";
  // The parser cuts the text in place and needs a writable, terminated buffer. A std::string keeps
  // a zero behind its last character, so even a completely filled one ends properly.
  std::string buffer(kLayoutBytes + 1, '\0');
  const int32_t n = Skin_ReadFile(name, buffer.data(), kLayoutBytes + 1);
  if (n > 0) DealerDetail_ParseLayout(buffer.data(), d->fields);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_SetFocus(d->form, d->window, &d->ok);
  Repaint(d);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<DealerDialog*>(object);
  // Has to come before DlgForm_Free, since the edit descriptions it works on belong to the form.
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  // Only the list dialog loaded a list layout. It is known by its slot or, should the slot no
  // longer point to it, by its names; the detail leaves names null.
  if (Self(false) == d || d->names) Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->distColumn);
  SkinButton_Free(&d->telColumn);
  delete d->names;
  delete d->positions;
  DlgForm_Free(d->form);
  std::free(d);
}

// Returns whether the text is too wide for its box (and so scrolls). The
// engine's text drawer at the field's text height, as every dialog text.
bool DrawField(HDC dc, DealerField& f) {
  // The rectangle is all zero until the layout gives one, so a field without a ChrRect is not
  // drawn.
  if (!f.text[0] || f.rect.right <= f.rect.left || !g_dlg.api || !g_dlg.core) return false;
  MapEngine* engine = g_dlg.core->engine;
  const int32_t length = static_cast<int32_t>(std::strlen(f.text));
  const UINT format = f.format ? f.format : kDlgFormatLeft;
  SIZE size{};
  g_dlg.api->TextOut_MeasureAnsi(engine, dc, f.text, length, &size, f.height);
  const int32_t box = f.rect.right - f.rect.left, rows = f.rect.bottom - f.rect.top;
  RECT r = f.rect;
  if (size.cx <= box || rows <= 0) {
    g_dlg.api->TextOut_DrawAnsi(engine, dc, f.text, length, &r, format, f.height, f.colour, 0);
    return false;
  }
  // Too wide: drawn into an off-screen copy of the box shifted left by the
  // scroll offset, then copied back.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = box;
  // A negative height makes the bitmap top-down, with row 0 at the top as on the screen.
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC off = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (off) {
    HGDIOBJ old = SelectObject(off, bitmap);
    // The background is fetched first, so the text lies over the skin and not over an empty
    // bitmap.
    BitBlt(off, 0, 0, box, rows, dc, f.rect.left, f.rect.top, SRCCOPY);
    // For a text 300 wide and a scroll of 50 the rectangle runs from -50 to 250; the edges of the
    // bitmap cut off what lies outside the box.
    RECT shifted{-f.scroll, 0, size.cx - f.scroll, rows};
    g_dlg.api->TextOut_DrawAnsi(engine, off, f.text, length, &shifted, kDlgFormatLeft, f.height, f.colour, 0);
    BitBlt(dc, f.rect.left, f.rect.top, box, rows, off, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before it is deleted below, as GDI does not
    // delete a selected object.
    SelectObject(off, old);
    DeleteDC(off);
  }
  if (bitmap) DeleteObject(bitmap);
  // The offset moves on with each drawing, so the speed of the text follows the rate of repaints.
  f.scroll = DealerField_NextScroll(f.scroll, size.cx, box);
  return true;
}

int32_t Repaint(DealerDialog* d) {
  if (!d) return 0;
  const bool detail = Self(true) == d;
  HDC dc = Dlg_BeginPaint(nullptr, d->form, d->window, &d->layout, &d->cancel, &d->ok, detail ? nullptr : &d->list);
  if (dc) {
    CommonSkin_Draw(dc);
    if (detail) {
      bool scrolls = false;
      // DrawField stands on the left of the || on purpose: the other way round, the first
      // scrolling field would keep those after it from being drawn.
      for (DealerField& f : d->fields) scrolls = DrawField(dc, f) || scrolls;
      // Read at WM_TIMER, which asks for the next repaint and so keeps the text moving.
      d->scrolls = scrolls;
    }
  }
  Dlg_EndPaint(d->form, d->window, &d->layout);
  return 1;
}

void ListOk(DealerDialog* d) {
  PageButton_Press(&d->ok, d->form);
  // OK has two meanings here: with the focus in the name field it filters the list, otherwise it
  // opens the selected dealer.
  if (d->edit && DlgForm_HasFocus(d->form, d->edit) == 1) {
    char text[kFilterChars] = {}, compact[kFilterChars] = {};
    EditCtl_GetTextAnsi(d->edit, text, sizeof text);
    // Leaves out the spaces, so "ab c" filters as "abc". The copy is no longer than the text, and
    // its zeroed buffer ends it.
    for (size_t i = 0, n = 0; text[i]; ++i)
      if (text[i] != ' ') compact[n++] = text[i];
    DealerList_Fill(d, compact);
    // With the focus back on the list, the next OK opens a dealer instead of filtering again.
    DlgForm_SetFocus(d->form, d->window, &d->list);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  const int32_t sel = Selection(d);
  if (sel < 0 || sel >= d->rowCount) return;
  // Must be set before the detail opens, because CreateDetail reads it.
  g_dlg.search.chosenRow = sel;
  MsgDlg_OpenByCode(g_dlg.handle, d->code, MsgDlg_DealerDetailCode(d->category));
}

void DetailOk(DealerDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t chosen = g_dlg.search.chosenRow;
  // The map moves only for a valid row with a name; the dialog is accepted in either case.
  if (chosen >= 0 && chosen < kRowsHeld && d->fields[0].text[0] && g_dlg.api) {
    const ResultRow& row = g_dlg.rows[chosen];
    const MapCatalog* catalog = g_dlg.shared->catalog;
    float lon = 0, lat = 0;
    if (catalog->currentMap && *catalog->currentMap) {
      g_dlg.api->Map_MapToLonLat(catalog->currentMap, row.x, row.y, &lon, &lat);
      MsgDlg_GoToMap(lon, lat, d->fields[0].text, 0, 0);
    }
  }
  MsgDlg_Accept();
}

// Returns 0 for a message finished here and otherwise 1, or the edit's own result for a typed
// Arabic character. The order counts: the form sees a key before the buttons do, and the buttons
// come before the list.
int32_t OnMessageOf(DealerDialog* d, bool detail, const MSG* m) {
  if (m->message == WM_PAINT && m->hwnd == d->window) {
    Repaint(d);
    return 0;
  }
  if (DlgForm_OnKey(d->form, m) == 0) return 0;
  auto ok = [&] { detail ? DetailOk(d) : ListOk(d); };
  auto cancel = [&] {
    PageButton_Press(&d->cancel, d->form);
    // A return code of 0 or more leads back to that dialog; a negative one closes.
    if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
    else MsgDlg_Close();
  };
  if (const int32_t button = DlgForm_OkOrCancel(&d->ok, &d->cancel, m); button != 0) {
    // A pen tap counts only in the dialog's own window, since its coordinates are relative to the
    // window it hit and one in the edit could seem to lie on a button. Keys count from any window.
    if (m->message == WM_LBUTTONDOWN || m->message == WM_LBUTTONDBLCLK ? m->hwnd == d->window : true) {
      if (button == 1) ok();
      else cancel();
      return 0;
    }
  }
  switch (m->message) {
    case WM_KEYDOWN:
      // While the name field has the focus, keys are left to it and do not move the list's
      // selection.
      if (detail || (d->edit && DlgForm_HasFocus(d->form, d->edit) == 1)) return 1;
      DlgForm_OnListKey(d->form, d->edit, &d->list, m);
      Count(d);
      InvalidateRect(d->window, nullptr, FALSE);
      return 0;
    case WM_CHAR:
      if (!detail && Dlg_CodePage() == kit::kCodePageArabic) return EditCtl_OnCharOwn(d->edit, m);
      return 1;
    case WM_TIMER:
      // Only a text too wide for its box moves; the rest stands still.
      if (detail && d->scrolls) InvalidateRect(d->window, nullptr, FALSE);
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (detail || m->hwnd != d->window) return 1;
      const int32_t hit = DlgForm_ListTap(d->form, d->window, &d->list, m);
      if (hit == 0) return 1;
      Count(d);
      // A double tap counts as OK only when the list reports 3; other hits just repaint.
      if (m->message == WM_LBUTTONDBLCLK && hit == 3) ok();
      else InvalidateRect(d->window, nullptr, FALSE);
      return 0;
    }
  }
  return 1;
}

int32_t OnList(void* o, const MSG* m) { return OnMessageOf(static_cast<DealerDialog*>(o), false, m); }
int32_t OnDetail(void* o, const MSG* m) { return OnMessageOf(static_cast<DealerDialog*>(o), true, m); }
DlgForm* FormOf(void* object) { return static_cast<DealerDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<DealerDialog*>(object)->list; }

}  // namespace

const DlgKindOps kDealerListOps = {CreateList, Destroy, OnList, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kDealerDetailOps = {CreateDetail, Destroy, OnDetail, nullptr, FormOf, nullptr, nullptr};

std::string Dealer_Folder() {
  if (!g_dlg.shared) return {};
  const MapCatalog* catalog = g_dlg.shared->catalog;
  const DrawState* draw = g_dlg.shared->draw;
  // strnlen stops at the end of each array, so a name that fills its field without a zero is still
  // read within bounds. The two parts are joined as they are, with no separator added.
  return std::string(catalog->installDir, strnlen(catalog->installDir, sizeof catalog->installDir)) +
         std::string(draw->skinFolder, strnlen(draw->skinFolder, sizeof draw->skinFolder));
}

void DealerList_Fill(DealerDialog* d, const char* text) {
  ListDialog_ClearRows(d);
  const bool doubleByte = Dlg_PinyinCodePage();
  // A filter goes into the pinyin key only when all its bytes are below 0x80. A double-byte
  // character starts with a higher byte, so the key stays empty and the names are searched for the
  // text itself.
  bool narrow = text && text[0];
  for (const char* c = text; narrow && *c; ++c) narrow = static_cast<uint8_t>(*c) < 0x80;
  // Cleared at each fill, or the key of an earlier filter would still apply.
  g_dlg.search.pinyinKey[0] = '\0';
  if (doubleByte && narrow) Dlg_CopyText(g_dlg.search.pinyinKey, sizeof g_dlg.search.pinyinKey, text, kFilterChars);
  char key[kit::kCodePageKey] = {};
  // Filter and names pass through the same normalisation, so the search below compares like with
  // like.
  if (!doubleByte) Text_Normalize(text, key);
  const int32_t count = d->names ? d->names->count : 0;
  int32_t listed = 0;
  bool blankNames = false, unsoundPositions = false;
  for (int32_t i = 0; i < count && listed < kRowsHeld; ++i) {
    const std::string name = DealerText_Record(*d->names, i);
    // A record without a name is damage (a file zeroed past some point),
    // not a dealer: it would only be a blank row.
    if (name.empty()) {
      blankNames = true;
      continue;
    }
    bool match = g_dlg.search.pinyinKey[0] != '\0';
    if (!match && doubleByte) match = name.find(text ? text : "") != std::string::npos;
    if (!match && !doubleByte) {
      char upper[kit::kCodePageKey] = {};
      Text_Normalize(name.c_str(), upper);
      match = std::strstr(upper, key) != nullptr;
    }
    if (!match) continue;
    // Keeps the record number with the row, since sorting by distance separates the two.
    const int32_t id = static_cast<int32_t>(kDealerIdMark | static_cast<uint32_t>(i));
    float x = 0, y = 0;
    const bool placed = d->positions && DealerPositions_At(*d->positions, i, &x, &y);
    // A place not finite, or one whose distance is no distance on the globe,
    // is shown without one (measuring it would overflow the column).
    const float km = placed && DealerPosition_Finite(x, y) ? ResultRows_DistanceKm(x, y) : NAN;
    // Written as a negation because NAN fails every comparison: km > kShownKmMax would miss it,
    // while this form catches both NAN and a distance too large.
    if (placed && !(km <= kShownKmMax)) unsoundPositions = true;
    if (km <= kShownKmMax) {
      ResultRows_InsertByDistance(nullptr, name.c_str(), &id, x, y, &listed, g_dlg.rows);
    } else {
      // Rows without a place go last: they never move ahead of a distance.
      ResultRows_SetPlain(&g_dlg.rows[listed], name.c_str(), name.size(), id, 0.0f, 0.0f);
      // Larger than any distance shown, so a measured dealer inserted later sorts ahead of this
      // row.
      g_dlg.rows[listed].distance = 1e30f;
    }
    ++listed;
  }
  // Told after the loop, when it is known whether any dealer was listed. A file already reported
  // at loading shares the same bit and is not reported twice.
  if (blankNames)
    TellDamaged(&g_dlg.dealerNamesTold, d->category, "Vek_Nam", ".chr", listed > 0 ? kNamesLeftOut : kNoNames);
  if (unsoundPositions) TellDamaged(&g_dlg.dealerPositionsTold, d->category, "Vek_FP", ".fp", kPositionsLeftOut);
  d->rowCount = listed < kResultRowsKept ? listed : kResultRowsKept;
  for (int32_t i = 0; i < d->rowCount; ++i) {
    // The sorting value becomes the -1 that OnListEvent shows as an empty cell. The threshold 1e29
    // lies far above the longest distance shown and below 1e30, so no exact comparison is needed.
    if (g_dlg.rows[i].distance >= 1e29f) g_dlg.rows[i].distance = -1.0f;
    if (g_dlg.api) g_dlg.api->ListCtl_Add(&d->list.list, g_dlg.rows[i].text);
  }
  ListDialog_SelectFirst(d);
}

// Reads the detail's lines from the layout text, which it cuts up in place. A value missing from a
// line leaves the field's present one unchanged.
void DealerDetail_ParseLayout(char* text, DealerField* fields) {
  for (char* line = text; line && *line;) {
    char* next = std::strpbrk(line, "\r\n");
    if (next) *next++ = '\0';
    while (next && (*next == '\r' || *next == '\n')) ++next;
    int32_t field = -1;
    for (int32_t f = 0; f < kDealerFields && field < 0; ++f) {
      const size_t n = std::strlen(kFieldKeys[f]);
      // The key must be followed by a comma, a space or the end of the line, so a longer word that
      // starts with the same letters is not taken for it.
      if (std::strncmp(line, kFieldKeys[f], n) == 0 && (line[n] == ',' || line[n] == ' ' || line[n] == '\0'))
        field = f;
    }
    if (field >= 0) {
      DealerField& f = fields[field];
      // Reads count numbers after the key, past commas and spaces. On failure out may be partly
      // filled, so it is used only after a true result.
      auto value = [](const char* p, const char* key, int32_t* out, int32_t count) {
        const char* at = std::strstr(p, key);
        if (!at) return false;
        at += std::strlen(key);
        for (int32_t i = 0; i < count; ++i) {
          while (*at == ',' || *at == ' ') ++at;
          char* end = nullptr;
          out[i] = kit::ClampI32(std::strtol(at, &end, 10));
          if (end == at) return false;
          at = end;
        }
        return true;
      };
      int32_t r[4];
      // The file gives left, top, width and height: "ChrRect,10,20,100,16" becomes 10, 20, 110,
      // 36. The sums are made in 64 bits, as two clamped numbers could overflow an int32_t.
      if (value(line, "ChrRect", r, 4)) f.rect = TField_Rect(r[0], r[1], int64_t{r[0]} + r[2], int64_t{r[1]} + r[3]);
      int32_t c[3];
      // Each part keeps its low byte, so 300 becomes 44.
      if (value(line, "ChrTxtColor", c, 3)) f.colour = RGB(c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF);
      int32_t h;
      if (value(line, "ChrTxtIH", &h, 1)) f.height = h;
      int32_t format;
      if (value(line, "ChrTxtFmt", &format, 1)) f.format = static_cast<UINT>(format);
    }
    line = next;
  }
}

int32_t DealerField_NextScroll(int32_t offset, int32_t textWidth, int32_t boxWidth) {
  // Starts over once the offset passes the text's width less half the box. For a text of 300 in a
  // box of 200 it climbs from 0 in steps of 2 to 202, then jumps to -200, which puts the start of
  // the text at the right edge, from where it moves in again.
  if (textWidth + boxWidth / 2 < boxWidth + offset) return -boxWidth;
  return offset + kScrollStep;
}
