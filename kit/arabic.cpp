/*
 * Turns Arabic letters into the glyph forms their neighbours call for, and separately puts text
 * into display order. Shaping walks the text once and asks for the form of one character at a
 * time, judging joins by the unshaped letters on both sides. Reordering is independent of shaping:
 * it reverses the whole text, then turns the left-to-right runs back.
 */
#include "kit/arabic.h"

#include <algorithm>

namespace kit {

namespace {

constexpr int kTextMax = 511;

constexpr WCHAR kAlef = 0x0627;
constexpr WCHAR kLam = 0x0644;

struct Forms {
  WCHAR letter, isolated, initial, final, medial;
};

// Searched in this order; the first row of a letter holds.
constexpr Forms kForms[] = {
    {0x0622, 0xFE81, 0xFE81, 0xFE8E, 0xFE8E}, {0x0628, 0xFE8F, 0xFE91, 0xFE90, 0xFE92},
    {0x067E, 0xFB56, 0xFB58, 0xFB57, 0xFB59}, {0x062A, 0xFE95, 0xFE97, 0xFE96, 0xFE98},
    {0x062B, 0xFE99, 0xFE9B, 0xFE9A, 0xFE9C}, {0x062C, 0xFE9D, 0xFE9F, 0xFE9E, 0xFEA0},
    {0x0686, 0xFB7A, 0xFB7C, 0xFB7B, 0xFB7D}, {0x062D, 0xFEA1, 0xFEA3, 0xFEA2, 0xFEA4},
    {0x062E, 0xFEA5, 0xFEA7, 0xFEA6, 0xFEA8}, {0x062F, 0xFEA9, 0xFEA9, 0xFEAA, 0xFEAA},
    {0x0630, 0xFEAB, 0xFEAB, 0xFEAC, 0xFEAC}, {0x0631, 0xFEAD, 0xFEAD, 0xFEAE, 0xFEAE},
    {0x0632, 0xFEAF, 0xFEAF, 0xFEB0, 0xFEB0}, {0x0698, 0xFB8A, 0xFB8A, 0xFB8B, 0xFB8B},
    {0x0633, 0xFEB1, 0xFEB3, 0xFEB2, 0xFEB4}, {0x0634, 0xFEB5, 0xFEB7, 0xFEB6, 0xFEB8},
    {0x0635, 0xFEB9, 0xFEBB, 0xFEBA, 0xFEBC}, {0x0636, 0xFEBD, 0xFEBF, 0xFEBE, 0xFEC0},
    {0x0637, 0xFEC1, 0xFEC3, 0xFEC2, 0xFEC4}, {0x0638, 0xFEC5, 0xFEC7, 0xFEC6, 0xFEC8},
    {0x0639, 0xFEC9, 0xFECB, 0xFECA, 0xFECC}, {0x063A, 0xFECD, 0xFECF, 0xFECE, 0xFED0},
    {0x0641, 0xFED1, 0xFED3, 0xFED2, 0xFED4}, {0x0642, 0xFED5, 0xFED7, 0xFED6, 0xFED8},
    {0x0643, 0xFED9, 0xFEDB, 0xFEDA, 0xFEDC}, {0x06AF, 0xFB92, 0xFB94, 0xFB93, 0xFB95},
    {0x0645, 0xFEE1, 0xFEE3, 0xFEE2, 0xFEE4}, {0x0646, 0xFEE5, 0xFEE7, 0xFEE6, 0xFEE8},
    {0x0648, 0xFEED, 0xFEED, 0xFEEE, 0xFEEE}, {0x0647, 0xFEE9, 0xFEEB, 0xFEEA, 0xFEEC},
    {0x0649, 0xFEF1, 0xFEF3, 0xFEF2, 0xFEF4}, {0x0626, 0xFEF1, 0xFE8B, 0xFEF2, 0xFE8C},
    {0xFEFB, 0xFEFB, 0x0020, 0xFEFC, 0x0020},
};

bool InRange(WCHAR c, WCHAR first, WCHAR last) { return c >= first && c <= last; }

// A previous character that does not join to the next letter.
bool BreaksBefore(WCHAR c) {
  // The list differs from BreaksAfter's because joining is one-sided for some letters: 0x062F to
  // 0x0632 join to the letter before them but not to the one after.
  switch (c) {
    case u' ': case u'%': case u'(': case u')': case u'+': case u'-': case u'[': case u']':
    case 0x061F: case 0x0621: case 0x0622: case 0x0627: case 0x0648: case 0x0698:
      return true;
    default:
      return InRange(c, 0x062F, 0x0632) || InRange(c, 0x0660, 0x066C);
  }
}

// A next character that does not join to the previous letter.
bool BreaksAfter(WCHAR c) {
  return c < 128 || InRange(c, 0x0660, 0x066C) || c == 0x061F || c == 0x0621;
}

// Characters that keep their left-to-right order in reversed text.
bool StaysLeftToRight(WCHAR c) {
  // The range from "," to ":" also takes in "-", ".", "/" and the digits 0 to 9, so "12:30" is one
  // run.
  return c == u' ' || c == u'%' || InRange(c, u',', u':') || InRange(c, u'A', u'Z') ||
         InRange(c, u'a', u'z') || InRange(c, 0x0660, 0x0669);
}

}  // namespace

WCHAR Arabic_FormOf(WCHAR previous, WCHAR current, WCHAR next) {
  bool before = BreaksBefore(previous);
  bool after = BreaksAfter(next);
  if (current == kAlef) {
    if (before) return 0xFE8D;
    // LAM is not in BreaksBefore, so an ALEF after it gets here; the LAM's own call has already
    // given the ligature.
    return previous == kLam ? 0 : 0xFE8E;
  }
  if (current == kLam) {
    if (after) return before ? 0xFEDD : 0xFEDE;
    // Only 0x0627 makes the ligature; 0x0622 after a LAM is shaped as a letter of its own.
    if (next == kAlef) return before ? 0xFEFB : 0xFEFC;
    return before ? 0xFEDF : 0xFEE0;
  }
  for (const Forms& f : kForms) {
    if (f.letter != current) continue;
    if (before) return after ? f.isolated : f.initial;
    return after ? f.final : f.medial;
  }
  // Characters without a row, such as digits and Latin letters, pass unchanged.
  return current;
}

int32_t Arabic_Shape(const WCHAR* text, WCHAR* dest) {
  if (!text || !dest || !text[0]) return 0;
  int32_t n = 0;
  for (size_t i = 0; text[i] && n < kTextMax; ++i) {
    // The ends of the text count as spaces, which break the join on both sides. Neighbours are
    // read from the source, so dest must be a separate buffer: in place, text[i - 1] would already
    // be a shaped form.
    WCHAR previous = i > 0 ? text[i - 1] : u' ';
    WCHAR next = text[i + 1] ? text[i + 1] : u' ';
    WCHAR form = Arabic_FormOf(previous, text[i], next);
    // LAM, ALEF alone gives 0xFEFB and then 0, so one character is written for two.
    if (form) dest[n++] = form;
  }
  dest[n] = 0;
  return n;
}

WCHAR* CodePage_ReorderRtl(WCHAR* text) {
  if (!text) return text;
  int n = 0;
  while (n < kTextMax && text[n]) ++n;
  text[n] = 0;
  // With R and S as right-to-left letters, "RS12" becomes "21SR" here, and the loop below turns
  // the run back to give "12SR".
  std::reverse(text, text + n);
  for (int i = 0; i < n;) {
    if (!StaysLeftToRight(text[i])) {
      ++i;
      continue;
    }
    int end = i;
    while (end < n && StaysLeftToRight(text[end])) ++end;
    std::reverse(text + i, text + end);
    i = end;
  }
  return text;
}

}  // namespace kit
