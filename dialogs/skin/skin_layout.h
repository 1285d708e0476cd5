// Dialog layouts: "<name>Btn.T" places the edit fields and the page buttons
// and carries colours, the font and key lines (the dialog's own first,
// through its key callback, then the common ones: "AllRect", the edit
// colours and keyboards, the tabs and labels shown); "<name>Lst.T" lays out
// a list (colours, font, rectangles, the rows of a page, keys and wave
// names) over a copy of the common list template. A layout starts from the
// common layout's records and frees only what differs from them.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// A dialog's key line: (form, layout name, previous and next buttons, key,
// cursor after the key) -> 1 when it took the line.
typedef int32_t (*LayoutKeyFn)(DlgForm* form, const char* layout, PageButton* prev,
                               PageButton* next, const char* key, char** cursor);

// Loads "<name>Btn.T" into the records given (each may be null); they first
// take the common layout's values. 1 when the file or an image was found.
int32_t Layout_LoadBtnT(const char* name, DlgLayout* layout, HFONT* font, int32_t editCount,
                        EditDesc* edits, PageButton* prev, PageButton* next, DlgForm* form,
                        LayoutKeyFn key);
// Frees what the records hold that the common layout does not.
void Layout_FreeBtnT(DlgLayout* layout, HFONT* font, int32_t editCount, EditDesc* edits,
                     PageButton* prev, PageButton* next);
// The per-dialog keys: cells "wbtn_n" and "cbtn_n" (n 0 to 7), the keyboard
// start mode and the page buttons' wave names.
int32_t Layout_OnDialogKey(DlgForm* form, const char* layout, PageButton* prev, PageButton* next,
                           const char* key, char** cursor);

// Loads "<name>Lst.T" over a copy of the template; 1 when the file or an
// image was found.
int32_t Layout_LoadLstT(DlgList* list, const char* name);
// Frees the font and images that differ from the template's.
void Layout_FreeLstT(DlgList* list);
// The layout text parsed (for tests of damaged files): the same steps
// without the images.
void Layout_ParseLstT(DlgList* list, char* text);
void Layout_ParseBtnT(char* text, DlgLayout* layout, HFONT* font, int32_t editCount,
                      EditDesc* edits, PageButton* prev, PageButton* next, DlgForm* form,
                      const char* name, LayoutKeyFn key);
