// The dealer directory dialogs of the 36 categories: the list (306 + 10k)
// shows the category's dealers nearest first from the view's reference
// point, filtered by a typed name part (on OK in the edit); the detail
// (308 + 10k) shows the chosen dealer's six texts, scrolling those too wide
// for their box, and OK moves the map to the dealer. The files lie in the
// install folder's skin folder, as the dialog skin's loose files do.
//
// Threads: the window thread; the files are read when a dialog opens.
#pragma once

#include <cstdint>

#include "dialogs/records/dealer_files.h"
#include "dialogs/records/dlg_records.h"

inline constexpr int32_t kDealerFields = 6;
inline constexpr uint32_t kDealerIdMark = 0xFE000000u;  // a dealer row's id: the record with this top byte

struct DealerField {
  char text[kDealerDetailBytes + 1];
  RECT rect;
  COLORREF colour;
  int32_t height;
  UINT format;
  int32_t scroll;  // pixels
};

struct DealerDialog {
  DlgForm* form;
  int32_t code;
  int32_t category;
  int32_t returnValue;
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  HWND window;
  DlgList list;
  int32_t rowCount;
  EditCtl* edit;
  SkinButton distColumn;  // "RoavelMsgDlgLst_Dist"
  SkinButton telColumn;   // "RoavelQueryVekLst_Tel": the skin's telephone column, kept for the list's life and never drawn
  DealerText* names;
  DealerPositions* positions;
  DealerField fields[kDealerFields];
  int32_t record;  // the detail's dealer
  bool scrolls;    // a detail text was too wide at the last paint: the timer moves it
};

extern const DlgKindOps kDealerListOps;
extern const DlgKindOps kDealerDetailOps;

// The folder of the dealer files ("<install folder><skin folder>").
std::string Dealer_Folder();
// Lists the dealers whose name holds the text (every one for an empty
// text), nearest first; those without a position at the end.
void DealerList_Fill(DealerDialog* dialog, const char* text);
// The detail layout's field lines ("showVekName ChrRect x,y,w,h,
// ChrTxtColor r,g,b, ChrTxtIH h, ChrTxtFmt f,") read into the fields.
void DealerDetail_ParseLayout(char* text, DealerField* fields);
// A scrolled field's next offset: -(box width) once the text has left the
// box (text width + half the box width < box width + offset), else 2
// pixels on.
int32_t DealerField_NextScroll(int32_t offset, int32_t textWidth, int32_t boxWidth);
