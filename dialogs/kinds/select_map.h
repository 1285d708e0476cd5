// The select-map dialog (codes 137, 279-281, 284, 10136, 10137, 10278,
// 10279; the speech codes 10138, 10280 and 10283 with a voice step while the
// shell has a recogniser bound, select_map_voice.h) and the post-map dialog
// (2706): the places of the shell's place query and the skin's fixed places,
// listed as the user types part of a name or its pinyin initials; the chosen
// place becomes the current place (its region map activated when it lies in
// another one) and the map moves to it. The search runs from the timer step
// on the window thread.
//
// Threads: the window thread. Busy word: the dialog's `busy` (1 while a
// search runs); the voice step has its picker's.
#pragma once

#include <cstdint>

#include "dialogs/kinds/map_rows.h"
#include "dialogs/lists/voice_picker.h"
#include "dialogs/records/dlg_records.h"

struct SelectMapDialog {
  DlgForm* form;
  int32_t code;
  int32_t rowAtOpen;  // the current place's row when the dialog opened
  HWND window;
  QueryCursor* cursor;
  DlgLayout layout;
  HFONT font;
  PageButton cancel;  // the layout's previous and next buttons
  PageButton ok;
  int32_t request;  // 0 none, 1 search, 3 the voice step
  int32_t busy;
  int32_t rowCount;
  DlgList list;
  int32_t returnValue;  // -1 none
  EditCtl* edit;
  int32_t restarting;
  int32_t stopping;
  MapRowsSearch search;
  VoicePicker* voice;     // speech codes with a bound recogniser, else null
  intptr_t voiceGrammar;  // the grammar handed to the recogniser, 0 none
  int32_t* placeRows;     // the place row of each grammar line
  int32_t placeCount;
  int32_t placeCapacity;
};

extern const DlgKindOps kSelectMapOps;

// The parts, for tests.
int32_t SelectMap_Search(SelectMapDialog* dialog);
int32_t SelectMap_Choose(SelectMapDialog* dialog, int32_t row);
void SelectMap_Ok(SelectMapDialog* dialog);
void SelectMap_Cancel(SelectMapDialog* dialog);
int32_t SelectMap_Repaint(int32_t target);
