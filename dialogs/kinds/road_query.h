// The road and name query dialogs: the road query (275, 285), the two-step
// crossing query (289 the road, 290 a road crossing it), and the name
// queries of the address index's categories (146 + n); the voice codes
// open the same dialogs with a voice step while the shell has a recogniser
// bound (else with the typed form). The user types a keyword (full
// characters or pinyin initials, "A+B" for the crossings of A with B); the
// timer step runs the core's keyword search over the layer classes of the
// dialog, and up to 256 features are listed by match (or, with the
// distance toggle, points only, nearest first); OK shows the chosen one on
// the map and keeps it as a recent destination.
//
// Threads: the window thread; the search runs from the dialog's timer step
// and the core honours its cancel between features. The busy word (1 while
// a search runs) refuses a second search; the request word carries a
// restart to the next timer step.
//
// This file is the dialog itself (its record, making it, its messages,
// timer and paint); its parts: road_kind.h (the codes), road_keyword.h,
// road_search.h with road_rows.h and road_crossings.h, road_choice.h (OK
// and Cancel) and road_query_voice.h (the speech variants' voice step).
#pragma once

#include <cstdint>

#include "dialogs/kinds/road_kind.h"
#include "dialogs/kinds/place_region.h"
#include "dialogs/lists/voice_picker.h"
#include "dialogs/records/dlg_records.h"

inline constexpr int32_t kRoadCrossingRows = 128;
inline constexpr int32_t kRoadDoneRoads = 32;  // roads expanded into crossings per search
inline constexpr int32_t kRoadEditChars = 63;  // the search reads at most 62 characters
inline constexpr int32_t kRoadRequestSearch = 1, kRoadRequestVoice = 3;

struct RoadQueryDialog {
  DlgForm* form;
  QueryCursor* areaCursor;
  int32_t stopCounter;
  SkinButton distToggle;  // "RoavelMsgDlgChk_Dist", name queries only
  int32_t distanceOn;
  SkinButton distColumn;  // "RoavelMsgDlgLst_Dist"
  DlgLayout layout;
  HFONT font;
  PageButton cancel;
  PageButton ok;
  int32_t request;  // 0 none, 1 search
  HWND window;
  int32_t returnValue;  // -1 none
  int32_t busy;
  int32_t exact;  // names no longer than the pinyin key (a trailing space)
  char crossText[64];  // the crossing part's key
  char key[256];       // the normalised key of the search
  char roadName[64];   // the road being expanded into crossings
  int32_t roadPosition;  // where its name matched the pinyin key, -1 none
  DlgList list;
  int32_t rowCount;
  int32_t seen;
  int32_t crossing;  // 1 while a crossing search runs
  EditCtl* edit;
  int32_t code;
  int32_t category;  // name queries: the TxIndex row
  int32_t restarting;
  PlaceRegion region;  // the chosen place whose results are listed
  int32_t doneCount;
  char done[kRoadDoneRoads][32];  // roads already expanded
  float sameRoadUnits;  // pieces of one name this near are one road (map units)
  VoicePicker* voice;   // speech variants with a bound recogniser, else null
};

extern const DlgKindOps kRoadQueryOps;

// The open road query, or null.
inline RoadQueryDialog* RoadQuery_Self() { return static_cast<RoadQueryDialog*>(g_dlg.objects[kKindRoadName]); }
// True while a restart or a stop is asked for: the running search ends.
inline bool RoadQuery_Stopping(const RoadQueryDialog* d) { return d->request > 0 || d->stopCounter > 0; }

// The distance toggle pressed: rows nearest first (points only) or back.
void RoadQuery_ToggleDistance(RoadQueryDialog* dialog);
// The form's repaint.
int32_t RoadQuery_Paint(int32_t target);
