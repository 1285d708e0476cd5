// The favourites dialogs over the core's shared point list: the menu
// (296), the add and edit forms (291, 295, 303), the delete dialog (299 one
// favourite after a warning and a second OK, 300 all of them) and the
// query lists (5, 138, 294 the second kind, 298 for deleting, 302 for
// editing) with the telephone column and a delete, edit or delete-all
// question through the generic message window.
//
// Threads: the window thread. Every change goes to the point list, which
// writes its file at once.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

struct FavDialog {
  DlgForm* form;
  int32_t code;
  int32_t returnValue;  // -1 none
  int32_t pending;      // the delete dialog's record awaiting its second OK, -1 none
  int32_t hold;
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  HWND window;
  SkinButton phoneColumn;   // "RoavelQueryFavLst_Tel"
  SkinButton deleteButton;  // "RoavelQueryFav_DelBtn"
  DlgList list;
  int32_t rowCount;
  EditCtl* nameEdit;
  EditCtl* phoneEdit;  // null when the skin gives the second edit no place
  int32_t kind;        // menu, add/edit form, delete or query
};

extern const DlgKindOps kFavMenuOps;
extern const DlgKindOps kFavEditOps;
extern const DlgKindOps kFavDeleteOps;
extern const DlgKindOps kFavQueryOps;

// Fills the rows and list lines of the favourites the code lists whose
// name (or telephone, or pinyin initials) holds the text.
void Fav_FillRows(FavDialog* dialog, const char* text);
void FavDelete_Ok(FavDialog* dialog);
void FavDelete_Cancel(FavDialog* dialog);
void FavEdit_Ok(FavDialog* dialog);
void FavQuery_Choose(FavDialog* dialog);
