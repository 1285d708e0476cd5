#include "dialogs/kinds/road_keyword.h"

#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "kit/code_page.h"

namespace {

constexpr WCHAR kWideLimit = 0x100;

using Text = WCHAR[kRoadEditChars + 1];

// The typed text without its spaces, upper-cased; its length.
size_t Compact(const WCHAR* typed, WCHAR* text) {
  size_t n = 0;
  for (size_t i = 0; typed[i] && n < kRoadEditChars; ++i)
    if (typed[i] != u' ') text[n++] = typed[i];
  text[n] = 0;
  CharUpperW(text);
  return n;
}

bool Narrow(const WCHAR* text) {
  for (const WCHAR* c = text; *c; ++c)
    if (*c >= kWideLimit) return false;
  return true;
}

// "A+B": the text is cut at the "+" (the road A) and B goes to `cross`;
// the dialog's crossing flag is set. False without a "+".
bool SplitCrossing(RoadQueryDialog* d, WCHAR* text, WCHAR* cross) {
  for (size_t i = 0; text[i]; ++i) {
    if (text[i] != u'+') continue;
    size_t k = 0;
    for (size_t j = i + 1; text[j]; ++j) cross[k++] = text[j];
    cross[k] = 0;
    text[i] = 0;
    d->crossing = 1;
    return true;
  }
  return false;
}

// The crossing's keys: its normalised text, and at the pinyin code pages
// its pinyin key when it is made of narrow characters only.
void CrossingKeys(RoadQueryDialog* d, const WCHAR* cross) {
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(cross, ansi, sizeof ansi);
  char key[kit::kCodePageKey] = {};
  Text_Normalize(ansi, key);
  Dlg_CopyText(d->crossText, sizeof d->crossText, key, sizeof key);
  if (Dlg_PinyinCodePage() && key[0] && Narrow(cross))
    Dlg_CopyText(g_dlg.search.crossPinyinKey, sizeof g_dlg.search.crossPinyinKey, key, sizeof key);
}

// The crossing query's second step searches the road of the first: its
// text without spaces into `saved`, its key the dialog's.
void SavedRoad(RoadQueryDialog* d, WCHAR* saved) {
  Dlg_ToWide(g_dlg.search.savedRoad, -1, saved, kRoadEditChars + 1);
  size_t k = 0;
  for (size_t i = 0; saved[i]; ++i)
    if (saved[i] != u' ') saved[k++] = saved[i];
  saved[k] = 0;
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(saved, ansi, sizeof ansi);
  Text_Normalize(ansi, d->key);
  d->crossing = 1;
}

// The pattern the core matches: the text itself (single-byte code pages),
// "%" for pinyin initials, or the text with "%" after every wide character
// (any characters may follow each); "%" for an empty text.
void BuildPattern(RoadQueryDialog* d, const WCHAR* source, bool trailingSpace, WCHAR* pattern, size_t size) {
  size_t out = 0;
  auto put = [&](WCHAR c) {
    if (out + 1 < size) pattern[out++] = c;
  };
  if (!Dlg_PinyinCodePage()) {
    for (const WCHAR* c = source; *c; ++c) put(*c);
    if (trailingSpace) d->exact = 1;
  } else if (Narrow(source) && source[0]) {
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
  if (out == 0 && size >= 2) {
    pattern[0] = u'%';
    pattern[1] = 0;
  }
}

}  // namespace

void RoadQuery_PrepareKeyword(RoadQueryDialog* d, const WCHAR* typed, WCHAR* pattern, size_t patternSize) {
  g_dlg.search.pinyinKey[0] = '\0';
  g_dlg.search.crossPinyinKey[0] = '\0';
  d->exact = 0;
  d->crossText[0] = '\0';
  size_t typedLength = 0;
  while (typed[typedLength]) ++typedLength;
  const bool trailingSpace = typedLength > 0 && typed[typedLength - 1] == u' ';
  Text text = {};
  Compact(typed, text);
  Text cross = {};
  SplitCrossing(d, text, cross);
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(text, ansi, sizeof ansi);
  Text_Normalize(ansi, d->key);
  const bool secondStep = RoadQuery_IsCross2(d->code);
  if (d->crossing || secondStep) CrossingKeys(d, secondStep ? text : cross);
  Text saved = {};
  if (secondStep) SavedRoad(d, saved);
  BuildPattern(d, secondStep ? saved : text, trailingSpace, pattern, patternSize);
}
