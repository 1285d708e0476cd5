/*
 * Maps a dialog code to a dialog kind, a layout name and a tab to mark, by a chain of tests in
 * which the first match wins. Ranges of codes build the layout name from a fixed stem and the
 * code's offset, while single codes carry theirs whole. Dealer codes go through the dealer
 * category helpers, and the plug-in search alone takes its name from the caller. A code that no
 * test takes yields kKindNone, an empty layout and no tab.
 */
#include "dialogs/switch/dialog_codes.h"

#include <cstdio>

#include "dialogs/records/dealer_files.h"

namespace {

// The width is a minimum: 5 gives "05", while 128 gives "128", so offsets above 99 keep their
// digits.
std::string TwoDigits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

bool OneOf(int32_t code, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

std::string DlgCode_DealerSuffix(int32_t category) { return Dealer_CategorySuffix(category); }

DlgCodeEntry DlgCode_Entry(int32_t code, std::string_view plugLayout) {
  if (code == MSGDLG_ADDRESS_INDEX) return {kKindAddressIndex, "RoavelAddr_Index", kTabSelectPoi};
  if (code == MSGDLG_NEARBY_INDEX) return {kKindNearbyIndex, "RoavelNear_Index", kTabNone};
  if (code >= MSGDLG_NEARBY_FIRST && code <= MSGDLG_NEARBY_LAST)
    return {kKindNearbyPoi, "RoavelQueryNear" + TwoDigits(code - MSGDLG_NEARBY_FIRST), kTabNone};
  if (code >= MSGDLG_NAME_FIRST && code <= MSGDLG_NAME_LAST)
    return {kKindRoadName, "RoavelQueryName" + TwoDigits(code - MSGDLG_NAME_FIRST), kTabSelectPoi};
  // The offsets run from 0 to 128: 10145 gives "RoavelQueryEsrName00" and 10273 gives
  // "RoavelQueryEsrName128".
  if (code >= 10145 && code <= 10273)
    return {kKindRoadName, "RoavelQueryEsrName" + TwoDigits(code - 10145), kTabSelectPoi};
  if (OneOf(code, {275, 285})) return {kKindRoadName, "RoavelQueryRoad", kTabRds};
  if (OneOf(code, {10274, 10284})) return {kKindRoadName, "RoavelQueryEsrRoad", kTabRds};
  if (OneOf(code, {289, 10288})) return {kKindRoadName, "RoavelQueryRoadC1", kTabRds};
  if (OneOf(code, {290, 10289})) return {kKindRoadName, "RoavelQueryRoadC2", kTabRds};
  if (code == MSGDLG_HOUSE_NUMBER) return {kKindHouseNumber, "RoavelQueryHosn", kTabNone};
  if (code == MSGDLG_POST_MAP) return {kKindSelectMap, "RoavelQueryPostMap", kTabNone};
  if (OneOf(code, {5, 138})) return {kKindFavQuery, "RoavelQueryFav", kTabSelectFav};
  if (code == 298) return {kKindFavQuery, "RoavelFav_Q_Del", kTabSelectFav};
  if (code == 302) return {kKindFavQuery, "RoavelFav_Q_Edit", kTabSelectFav};
  if (code == 294) return {kKindFavQuery, "RoavelFav_Q_JSDSD", kTabNone};
  if (const int32_t cat = MsgDlg_DealerCategory(code); cat >= 0) {
    // A detail code lies a whole number of steps above the first detail code. The second test is
    // needed because a code below the first can also leave remainder 0.
    const bool detail = (code - MSGDLG_DEALER_DETAIL_FIRST) % kMsgDlgDealerStep == 0 &&
                        code >= MSGDLG_DEALER_DETAIL_FIRST;
    return {detail ? kKindDealerDetail : kKindDealerList,
            "RoavelQueryVek" + DlgCode_DealerSuffix(cat) + (detail ? "_S" : ""), kTabNone};
  }
  if (OneOf(code, {137, 279, 280, 281, 284, 10136, 10137, 10138, 10278, 10279, 10280, 10283}))
    return {kKindSelectMap, "RoavelSelect_MapA", kTabSelectMap};
  if (code == MSGDLG_FAVOURITE_MENU) return {kKindFavMenu, "RoavelFav_Menu", kTabNone};
  if (OneOf(code, {299, 300})) return {kKindFavDelete, "RoavelFav_Del", kTabNone};
  if (OneOf(code, {291, 297})) return {kKindFavEdit, "RoavelFav_Add", kTabNone};
  if (code == 295) return {kKindFavEdit, "RoavelFav_E_JSDSD", kTabNone};
  if (code == 303) return {kKindFavEdit, "RoavelFav_Edit", kTabNone};
  if (code == MSGDLG_RECENT) return {kKindRecent, "RoavelQueryRnt", kTabSelectRnt};
  if (code == MSGDLG_TRACKS) return {kKindTracks, "RoavelQuery_Track", kTabNone};
  // An empty name from the caller falls back to the default layout.
  if (code == MSGDLG_PLUGIN_SEARCH)
    return {kKindPlugSearch, plugLayout.empty() ? std::string(kMsgDlgPlugLayoutDefault) : std::string(plugLayout), kTabNone};
  return {kKindNone, "", kTabNone};
}
