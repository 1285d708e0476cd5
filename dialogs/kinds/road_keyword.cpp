/*
 * Turns the typed text into a search pattern and several keys in one pass. The text is cleaned,
 * cut at the first "+", normalised into the dialog's key, and then made into a pattern according
 * to the code page and the width of its characters. The pinyin keys go to the shared g_dlg.search,
 * the others to the dialog.
 */
#include "dialogs/kinds/road_keyword.h"

#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "kit/code_page.h"

namespace {

constexpr int32_t kCodePagePinyin = 952;
constexpr WCHAR kWideLimit = 0x100;

}  // namespace

bool RoadQuery_DoubleByte() {
  const int32_t cp = Dlg_CodePage();
  return cp == kit::kCodePageGbk || cp == kCodePagePinyin;
}

void RoadQuery_PrepareKeyword(RoadQueryDialog* d, const WCHAR* typed, WCHAR* pattern, size_t patternSize) {
  // Cleared first because the branches below set only some of these, and a key of the previous
  // search would otherwise still filter the rows.
  g_dlg.search.pinyinKey[0] = '\0';
  g_dlg.search.crossPinyinKey[0] = '\0';
  d->exact = 0;
  d->crossText[0] = '\0';
  size_t typedLength = 0;
  while (typed[typedLength]) ++typedLength;
  // Noted before the spaces are dropped, since the cleaned text no longer shows it.
  const bool trailingSpace = typedLength > 0 && typed[typedLength - 1] == u' ';
  WCHAR text[kRoadEditChars + 1] = {};
  size_t n = 0;
  for (size_t i = 0; typed[i] && n < kRoadEditChars; ++i)
    if (typed[i] != u' ') text[n++] = typed[i];
  CharUpperW(text);
  // "A+B": the road A and its crossings B.
  WCHAR cross[kRoadEditChars + 1] = {};
  // "AB+CD" leaves "AB" in text, "CD" in cross and n at 2. Only the first "+" cuts, so a later one
  // stays in the crossing part.
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != u'+') continue;
    size_t k = 0;
    for (size_t j = i + 1; j < n; ++j) cross[k++] = text[j];
    text[i] = 0;
    n = i;
    d->crossing = 1;
    break;
  }
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(text, ansi, sizeof ansi);
  Text_Normalize(ansi, d->key);
  if (d->crossing || RoadQuery_IsCross2(d->code)) {
    char crossAnsi[kit::kCodePageKey] = {};
    Dlg_ToAnsi(RoadQuery_IsCross2(d->code) ? text : cross, crossAnsi, sizeof crossAnsi);
    char key[kit::kCodePageKey] = {};
    Text_Normalize(crossAnsi, key);
    Dlg_CopyText(d->crossText, sizeof d->crossText, key, sizeof key);
    // The crossing gets a pinyin key only when it is not empty and has no character from 0x100 up.
    bool narrow = key[0] != '\0';
    for (const WCHAR* c = RoadQuery_IsCross2(d->code) ? text : cross; *c; ++c) narrow = narrow && *c < kWideLimit;
    if (RoadQuery_DoubleByte() && narrow) Dlg_CopyText(g_dlg.search.crossPinyinKey, sizeof g_dlg.search.crossPinyinKey, key, sizeof key);
  }
  const WCHAR* source = text;
  WCHAR saved[kRoadEditChars + 1] = {};
  if (RoadQuery_IsCross2(d->code)) {
    // The road of the first step is searched; the typed text is the crossing.
    Dlg_ToWide(g_dlg.search.savedRoad, -1, saved, kRoadEditChars + 1);
    size_t k = 0;
    for (size_t i = 0; saved[i]; ++i)
      if (saved[i] != u' ') saved[k++] = saved[i];
    saved[k] = 0;
    source = saved;
    // The key made from the typed text is replaced by the saved road's, so the rows are ordered by
    // the road searched for.
    char ansiRoad[kit::kCodePageKey] = {};
    Dlg_ToAnsi(saved, ansiRoad, sizeof ansiRoad);
    Text_Normalize(ansiRoad, d->key);
    d->crossing = 1;
  }
  size_t out = 0;
  // Characters beyond the room are dropped, keeping one place for the terminator. The fallback at
  // the end writes two characters, so patternSize must be at least 2.
  auto put = [&](WCHAR c) {
    if (out + 1 < patternSize) pattern[out++] = c;
  };
  bool narrow = true;
  for (const WCHAR* c = source; *c; ++c) narrow = narrow && *c < kWideLimit;
  // On other code pages the text is the pattern unchanged. On the pinyin ones "ZSL" gives the
  // pattern "%" and leaves the choice to the pinyin key, while "中山" gives "中%山%".
  if (!RoadQuery_DoubleByte()) {
    for (const WCHAR* c = source; *c; ++c) put(*c);
    if (trailingSpace) d->exact = 1;
  } else if (narrow && source[0]) {
    Dlg_CopyText(g_dlg.search.pinyinKey, sizeof g_dlg.search.pinyinKey, d->key, sizeof d->key);
    put(u'%');
    if (trailingSpace) d->exact = 1;
  } else {
    for (const WCHAR* c = source; *c; ++c) {
      put(*c);
      if (*c > kWideLimit) put(u'%');
    }
  }
  pattern[out] = 0;
  if (out == 0) {
    pattern[0] = u'%';
    pattern[1] = 0;
  }
}
