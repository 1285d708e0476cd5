/*
 * Runs a paged list with fixed item slots, two page buttons and hooks around its painting.
 * Messages become a new selection or page, which moves `selected` and `anchor` together and
 * invalidates the window; a later paint derives the shown page from `anchor`. Counts and page
 * sizes are read through clamping helpers, so they stay within the arrays whatever the fields
 * hold. Adding, inserting and clearing change the data without asking for a repaint, so the caller
 * does that. One painting flag is shared by all lists, so a paint started inside another is
 * refused.
 */
#include "kit/list_ctl.h"

#include <algorithm>
#include <cstring>

#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/system_text.h"
#include "kit/text_draw.h"

namespace kit {
namespace {

// One for every list of the deliverable.
int32_t g_painting = 0;

// Slots of a button's bitmaps for states 1, 2 and 0.
constexpr int kNormalSlot = 0;
constexpr int kPressedSlot = 1;

int SlotOf(int32_t state) {
  switch (state) {
    case 2: return kPressedSlot;
    case 0: return 2;
    default: return kNormalSlot;  // 1, and states the button has no bitmap for
  }
}

// The rows a page shows: at most the 64 slots; 0 when not laid out.
int32_t RowsOf(const ListCtl* list) { return std::clamp(list->rowsPerPage, 0, kListRows); }

// Clamped so that a count outside the array cannot lead to an index past the items; callers that
// index use this, not the field.
int32_t CountOf(const ListCtl* list) { return std::clamp(list->count, 0, kListItems); }

// The first item of the shown page.
int32_t FirstRow(const ListCtl* list, int32_t rows) {
  // Rounds the anchor down to the start of its page: anchor 7 with 5 rows gives 5. The division
  // needs `rows` to be at least 1, which callers check first.
  return std::max(list->anchor, 0) / rows * rows;
}

void Invalidate(const ListCtl* list) {
  // The window test matters because InvalidateRect with a null window invalidates every window on
  // the desktop, not none.
  if (list->window) InvalidateRect(list->window, nullptr, FALSE);
}

void ClearStates(ListCtl* list) { std::memset(list->rowStates, 0, sizeof list->rowStates); }

// Clears the whole slot and copies at most one byte less than its size, so an item always ends in
// a zero and longer text is cut. Null text gives an empty item.
void PutText(char* item, const char* text) {
  std::memset(item, 0, kListItemSize);
  if (text) std::memcpy(item, text, strnlen(text, kListItemSize - 1));
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObjectW(bitmap, sizeof b, &b)) return SIZE{0, 0};
  return SIZE{b.bmWidth, b.bmHeight};
}

// The bitmap a button shows for its state (state 1's when that state has none).
int BitmapSlot(const ListCtlButton* button) {
  int slot = SlotOf(button->state);
  return button->bitmaps[slot] ? slot : kNormalSlot;
}

void Hook(ListCtl* list, int32_t event, HDC dc, int32_t row) {
  if (list->paintHook) list->paintHook(event, list, dc, row, 0);
}

// Right and bottom edges are outside, so a point on the border of two adjoining rows hits one of
// them, and an all-zero rectangle hits nothing.
bool Inside(const RECT& r, LONG x, LONG y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Pages down or up for a tap or key on a button.
bool TapButtons(ListCtl* list, LONG x, LONG y) {
  // A hit counts as handled even when there is no further page to turn to, since the result of the
  // page call is dropped.
  if (Inside(list->pageDown.rect, x, y)) {
    ListCtl_PageDown(list);
    return true;
  }
  if (Inside(list->pageUp.rect, x, y)) {
    ListCtl_PageUp(list);
    return true;
  }
  return false;
}

// The item of the page's row slot at the point: the item index, -1 for no
// slot, or the count (or more) for a slot past the last item.
int32_t RowAt(const ListCtl* list, LONG x, LONG y) {
  const int32_t rows = RowsOf(list);
  if (rows < 1) return -1;
  const int32_t first = FirstRow(list, rows);
  for (int32_t k = 0; k < rows; ++k)
    if (Inside(list->rows[k].rect, x, y)) return first + k;
  return -1;
}

}  // namespace

// Drops the bitmap and header pointers without freeing anything, and leaves the rectangle and
// click sound as they were. Key -1 means no key, as ListCtl_OnMessage turns that value away.
void ListBtn_Reset(ListCtlButton* button) {
  button->window = nullptr;
  std::memset(button->headers, 0, sizeof button->headers);
  std::memset(button->bitmaps, 0, sizeof button->bitmaps);
  button->state = 1;
  button->key = -1;
}

int32_t ListBtn_Draw(ListCtlButton* button, HDC dc) {
  if (button->state < 0) return button->state;
  HBITMAP bitmap = button->bitmaps[BitmapSlot(button)];
  SIZE size = BitmapSize(bitmap);
  if (size.cx > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (old) {
      TransparentBlt(dc, button->rect.left, button->rect.top, size.cx, size.cy, memory, 0, 0,
                     size.cx, size.cy, kListKeyColour);
      // The bitmap has to leave the memory DC before the DC is deleted, because a bitmap can be
      // selected into one DC at a time.
      SelectObject(memory, old);
    }
    DeleteDC(memory);
  }
  return button->state;
}

int32_t ListBtn_Blit(ListCtlButton* button, HDC dc, int32_t mode) {
  if (button->state < 0) return button->state;
  const int slot = BitmapSlot(button);
  HBITMAP bitmap = button->bitmaps[slot];
  if (!bitmap) return -1;
  SIZE size = BitmapSize(bitmap);
  Gfx_BlitToDC(dc, button->rect.left, button->rect.top, size.cx, size.cy, button->headers[slot],
               bitmap, 0, 0, SRCCOPY, mode, kListKeyColour);
  return button->state;
}

void ListCtl_Init(ListCtl* list) {
  list->window = nullptr;
  list->keySpare[0] = list->keySpare[1] = -1;
  list->keyLineUp = list->keyLineDown = -1;
  ListBtn_Reset(&list->pageUp);
  ListBtn_Reset(&list->pageDown);
  list->headerNormal = nullptr;
  list->bitmapNormal = nullptr;
  list->font = nullptr;
  list->initWord = 1;
  list->selected = list->anchor = list->count = 0;
  list->rowsPerPage = 0;
  std::memset(list->rows, 0, sizeof list->rows);
  ClearStates(list);
  list->drawFlags = kListDrawFlags;
}

// Returns the new count, not the index; the new item is at the result minus 1. A full list returns
// -1 and stays unchanged.
int32_t ListCtl_Add(ListCtl* list, const char* text) {
  const int32_t count = CountOf(list);
  if (count >= kListItems) return -1;
  PutText(list->items[count], text);
  list->count = count + 1;
  return list->count;
}

int32_t ListCtl_Insert(ListCtl* list, int32_t index, const char* text) {
  if (index > kListItems - 1) return -1;
  index = std::max(index, 0);
  // Capping the count at one below capacity keeps the move inside the array and lets a full list
  // lose its last item. With 3 items and index 1, items 1 and 2 move to 2 and 3 and the count
  // becomes 4. An index past the end appends.
  int32_t count = std::min(CountOf(list), kListItems - 1);  // a full list drops its last item
  if (index < count) {
    std::memmove(list->items[index + 1], list->items[index],
                 static_cast<size_t>(count - index) * kListItemSize);
  } else {
    index = count;
  }
  PutText(list->items[index], text);
  list->count = count + 1;
  return list->count;
}

int32_t ListCtl_GetSel(ListCtl* list) { return list->count > 0 ? list->selected : -1; }

char* ListCtl_GetItem(ListCtl* list, int32_t index) {
  return index >= 0 && index < CountOf(list) ? list->items[index] : nullptr;
}

int32_t ListCtl_SetSel(ListCtl* list, int32_t index) {
  ClearStates(list);
  const int32_t count = CountOf(list);
  if (index > count - 1) index = count - 1;
  else if (index < 0) index = 0;
  // The anchor follows the selection, so the next paint shows the page holding the chosen item.
  list->selected = list->anchor = index;
  Invalidate(list);
  return index;
}

// Leaves the old text in the slots; a count of 0 is what hides it from ListCtl_GetItem and the
// painting.
void ListCtl_Clear(ListCtl* list) {
  list->count = list->selected = list->anchor = 0;
  ClearStates(list);
}

int32_t ListCtl_GetCount(ListCtl* list) { return list->count; }

void ListCtl_GotoPage(ListCtl* list, int32_t page) {
  const int64_t first = static_cast<int64_t>(page) * RowsOf(list);
  // A page past the end lands on the last item: page 2 of 5 rows with 8 items gives min(10, 7) =
  // 7, which FirstRow shows as the page from item 5. An empty list gives -1, which FirstRow treats
  // as 0.
  const int32_t at = static_cast<int32_t>(std::min<int64_t>(first, CountOf(list) - 1));
  list->selected = list->anchor = at;
  Invalidate(list);
}

void ListCtl_PlayClick(ListCtl* list, const char* name) {
  if (!name || !name[0] || !list->soundDir[0] || !list->soundSwitch || *list->soundSwitch < 0)
    return;
  // The directory and the name, each converted whole.
  WCHAR path[kListSoundDirSize + kListClickSize + 1];
  int32_t n = SystemText_ToWide(list->soundDir, static_cast<int32_t>(strnlen(list->soundDir, kListSoundDirSize)),
                                path, kListSoundDirSize + 1);
  // The name goes in directly at path + n with nothing put between, so `soundDir` has to bring its
  // own separator.
  SystemText_ToWide(name, static_cast<int32_t>(strnlen(name, kListClickSize)), path + n,
                    kListClickSize + 1);
  PlaySoundW(path, nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
  // The sound plays asynchronously, but this pause still holds up the calling thread.
  Sleep(kListFeedbackMs);
}

// Paints the pressed look straight to the window without changing the button's state, so the next
// paint removes it; ListCtl_OnMessage invalidates the window for that. Without a bitmap the
// rectangle is inverted and there is no pause.
void ListCtl_FlashButton(ListCtl* list, ListCtlButton* button) {
  HDC dc = list->window ? GetDC(list->window) : nullptr;  // no window: nothing to flash on
  if (!dc) return;
  const RECT& r = button->rect;
  HBITMAP bitmap = button->bitmaps[kPressedSlot] ? button->bitmaps[kPressedSlot]
                                                 : button->bitmaps[kNormalSlot];
  bool wait = false;
  if (bitmap) {
    SIZE size = BitmapSize(bitmap);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (old) {
      TransparentBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, size.cx,
                     size.cy, kListKeyColour);
      SelectObject(memory, old);
    }
    DeleteDC(memory);
    wait = true;
  } else {
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
  }
  ReleaseDC(list->window, dc);
  if (wait) Sleep(kListFeedbackMs);
}

namespace {

// Click and flash of a button, then one page on (+1) or back (-1).
int32_t Page(ListCtl* list, ListCtlButton* button, int32_t step) {
  ClearStates(list);
  ListCtl_PlayClick(list, button->clickSound);
  ListCtl_FlashButton(list, button);
  const int32_t rows = RowsOf(list);
  if (rows < 1) return 0;
  const int32_t page = std::max(list->anchor, 0) / rows;
  // Count minus 1, so a full last page is not followed by an empty one: 10 items in rows of 5 give
  // last page 1, and 11 give 2. Click and flash have already happened when there is no page to
  // turn to.
  const int32_t last = std::max(CountOf(list) - 1, 0) / rows;
  if (step > 0 ? last <= page : page <= 0) return 0;
  ListCtl_GotoPage(list, page + step);
  return 1;
}

}  // namespace

int32_t ListCtl_PageDown(ListCtl* list) { return Page(list, &list->pageDown, 1); }

int32_t ListCtl_PageUp(ListCtl* list) { return Page(list, &list->pageUp, -1); }

void ListCtl_PaintRows(CodePageTable* table, ListCtl* list, HDC dc) {
  const COLORREF oldColour = SetTextColor(dc, list->textNormal);
  HGDIOBJ oldFont = list->font ? SelectObject(dc, list->font) : nullptr;
  const int32_t rows = RowsOf(list);
  const int32_t first = rows > 0 ? FirstRow(list, rows) : 0;
  const int32_t count = CountOf(list);
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t i = first + k;
    ListCtlRow& row = list->rows[k];
    const bool selected = i == list->selected;
    DibHeader* header = nullptr;
    HBITMAP bitmap = nullptr;
    // Header and bitmap are always taken as a pair, from the most specific source to the least:
    // the row's selected look, the list's selected look, the row's normal one, the list's normal
    // one, and last the normal one of the row above. Slots past the last item get a background
    // too, but no text.
    if (selected && row.bitmapSelected) {
      header = row.headerSelected;
      bitmap = row.bitmapSelected;
    } else if (selected && list->bitmapSelected) {
      header = list->headerSelected;
      bitmap = list->bitmapSelected;
    } else if (row.bitmapNormal) {
      header = row.headerNormal;
      bitmap = row.bitmapNormal;
    } else if (list->bitmapNormal) {
      header = list->headerNormal;
      bitmap = list->bitmapNormal;
    } else if (k > 0) {
      header = list->rows[k - 1].headerNormal;
      bitmap = list->rows[k - 1].bitmapNormal;
    }
    Hook(list, kListBeforeRow, dc, i);
    if (bitmap) {
      SIZE size = BitmapSize(bitmap);
      Gfx_BlitToDC(dc, row.rect.left, row.rect.top, size.cx, size.cy, header, bitmap, 0, 0,
                   SRCCOPY, list->rowBlitMode, kListKeyColour);
    }
    if (i >= 0 && i < count) {
      const COLORREF colour = selected ? list->textSelected : list->textNormal;
      SetTextColor(dc, colour);
      RECT text{row.rect.left + list->textX0, row.rect.top + list->textY0,
                row.rect.left + list->textX1, row.rect.top + list->textY1};
      const char* item = list->items[i];
      if (list->textHook) {
        const bool gets = list->ownerDrawMode == kListStateEveryRow ||
                          (list->ownerDrawMode == kListStateSelectedRow && selected);
        // A row that gets no state this time has it reset, so when it is next handed to the hook
        // it starts from 0.
        if (!gets) list->rowStates[k] = 0;
        list->textHook(table, dc, gets ? &list->rowStates[k] : nullptr, item,
                       static_cast<int32_t>(strnlen(item, kListItemSize)), &text, list->drawFlags,
                       list->ownerValue, colour);
      } else {
        // Length -1 relies on the closing zero that PutText leaves in every slot.
        Text_DrawAnsi(table, dc, item, -1, &text, list->drawFlags);
      }
    }
    Hook(list, kListAfterRow, dc, i);
  }
  if (oldFont) SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
}

int32_t ListCtl_Paint(CodePageTable* table, ListCtl* list, HDC dc) {
  // The rows are tested before the flag is taken, so that refusal leaves nothing to release. From
  // here to Busy_Leave there must be no early return, or every later paint of any list would get
  // -1.
  if (RowsOf(list) < 1 || !Busy_TryEnter(&g_painting)) return -1;
  Hook(list, kListBeforeRows, dc, 0);
  ListCtl_PaintRows(table, list, dc);
  Hook(list, kListAfterRows, dc, 0);
  Hook(list, kListAfterRows2, dc, 0);
  ListBtn_Blit(&list->pageUp, dc, list->buttonBlitMode);
  ListBtn_Blit(&list->pageDown, dc, list->buttonBlitMode);
  Hook(list, kListAfterButtons, dc, 0);
  Busy_Leave(&g_painting);
  return 0;
}

int32_t ListCtl_OnMessage(ListCtl* list, const MsgRecord* message) {
  if (!message) return 0;
  const auto x = static_cast<LONG>(LOWORD(message->lParam));
  const auto y = static_cast<LONG>(HIWORD(message->lParam));
  switch (message->message) {
    case WM_KEYDOWN: {
      const auto key = static_cast<int32_t>(message->wParam);
      // Unassigned keys are stored as -1, so without this test such a message would match the
      // first of them.
      if (key == -1) return 0;
      if (key == list->keyLineUp) ListCtl_SetSel(list, list->selected - 1);
      else if (key == list->keyLineDown) ListCtl_SetSel(list, list->selected + 1);
      else if (key == list->pageUp.key) ListCtl_PageUp(list);
      else if (key == list->pageDown.key) ListCtl_PageDown(list);
      else return 0;
      Invalidate(list);
      return 1;
    }
    case WM_LBUTTONDOWN: {
      bool handled = TapButtons(list, x, y);
      if (!handled) {
        const int32_t item = RowAt(list, x, y);
        if (item >= 0 && item < CountOf(list)) ListCtl_SetSel(list, item);
        // A press on an empty slot, or inside the list beside its rows, counts as handled but
        // keeps the selection. A double click is stricter: there a slot must hold an item.
        handled = item >= 0 || Inside(list->listRect, x, y);
      }
      Invalidate(list);
      return handled ? 1 : 0;
    }
    case WM_LBUTTONDBLCLK: {
      bool handled = TapButtons(list, x, y);
      if (!handled) {
        const int32_t item = RowAt(list, x, y);
        handled = item >= 0 && item < CountOf(list);
        if (handled) ListCtl_SetSel(list, item);
      }
      Invalidate(list);
      return handled ? 1 : 0;
    }
  }
  return 0;
}

// Hands the window to both buttons as well, so the three copies agree; setting the list's field
// alone would leave theirs behind.
ListCtl* ListCtl_SetWindow(ListCtl* list, HWND window) {
  list->window = window;
  list->pageUp.window = window;
  list->pageDown.window = window;
  return list;
}

}  // namespace kit
