// How every dialog paints: into the memory DC with the core's back buffer
// selected, layer by layer (background, page buttons, list, cells) with the
// shell's draw hook around each, and one copy to the window at the end; and
// what the dialogs add to the core's list control: its paint hook, its hit
// test, the row text that scrolls when it is too long, the press of cells
// and page buttons (their wave prompt, then a repaint or a flash), and the
// area names of a map point.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// Begins a paint of the form's window: validates the window, takes the DC
// (the one given or the window's), draws the layers; returns the memory DC
// to draw more into, or null when there is nothing to draw into.
HDC Dlg_BeginPaint(HDC dc, DlgForm* form, HWND window, DlgLayout* layout, PageButton* prev,
                   PageButton* next, DlgList* list);
// Copies the client area to the window and releases what the begin took;
// 1, or 0 when no paint was begun.
int32_t Dlg_EndPaint(DlgForm* form, HWND window, DlgLayout* layout);
// The form's cells, with the draw hook around each.
void DlgList_DrawCells(DlgForm* form, HDC dc);
// The shell's draw hook, when it has one.
void Dlg_DrawHook(int32_t event, HDC dc, void* object);

// The list control's paint hook of every dialog list: forwarded to the draw
// hook as event 9 with the five values.
int32_t DlgHook_ListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero);
// 1 next page button, 2 previous page button, 3 a row with data, 4 a row of
// the page without data, 0 nothing.
int32_t ListCtl_HitTest(const kit::ListCtl* list, int32_t x, int32_t y);
// The list's text drawer: with a scroll offset a text wider than its
// rectangle is shown from that offset, which grows by 2 pixels a paint and
// starts over once the whole width has passed.
int32_t List_DrawTextClipped(kit::CodePageTable* table, HDC dc, uint16_t* scroll, const char* text,
                             int32_t length, RECT* rect, UINT format, int32_t height,
                             COLORREF colour);

// The area names at a map point ("  [a b c]", or "  " without any).
const char* Dlg_AreaNameAt(float x, float y, const uint8_t* areaCode, QueryCursor** cursor);
// The rows of the list's visible page that still wait for their area names
// get them appended to their list lines, once.
void Dlg_CompleteVisibleAreas(kit::ListCtl* list, ResultRow* rows, int32_t count, QueryCursor** cursor);

void DlgCell_Press(DlgCell* cell, DlgForm* form);
void PageButton_Press(PageButton* button, DlgForm* form);
