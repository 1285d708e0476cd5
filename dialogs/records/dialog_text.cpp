/*
 * Moves text between 8-bit fields and UTF-16, keeping results terminated and inside their buffers.
 * Copies and appends share one cut that steps by whole characters, so the code page in use decides
 * where a text may end. The conversions go through the core's converter when it is bound and
 * through the kit's GBK functions otherwise, and then trim the result to the caller's capacity.
 */
#include "dialogs/records/dialog_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/records/dlg_records.h"
#include "kit/code_page.h"

int32_t Dlg_CodePage() {
  const DrawState* draw = g_dlg.shared ? g_dlg.shared->draw : nullptr;
  return draw ? draw->codePage : kit::kCodePageGbk;
}

bool Dlg_IsLeadByte(int32_t codePage, uint8_t byte) {
  return codePage == kit::kCodePageGbk && byte >= 0x81 && byte <= 0xFE;
}

// Walks from the start because a GBK trail byte can have the same value as a lead byte, so a cut
// cannot be judged from the bytes beside it. Three double-byte characters with room for 5 bytes
// give 4. A lead byte whose partner lies past the end of the text is dropped as well.
size_t Dlg_CutLength(const char* text, size_t textMax, size_t bytes, int32_t codePage) {
  if (!text) return 0;
  const size_t end = strnlen(text, textMax);
  size_t n = 0;
  while (n < end) {
    const size_t width = Dlg_IsLeadByte(codePage, static_cast<uint8_t>(text[n])) ? 2 : 1;
    if (n + width > bytes || n + width > end) break;
    n += width;
  }
  return n;
}

size_t Dlg_CopyText(char* dest, size_t destSize, const char* text, size_t textMax) {
  if (!dest || destSize == 0) return 0;
  const size_t n = Dlg_CutLength(text, textMax, destSize - 1, Dlg_CodePage());
  // The source may overlap the destination, hence memmove; n is at most destSize - 1, which leaves
  // room for the zero.
  if (n) std::memmove(dest, text, n);
  dest[n] = '\0';
  return n;
}

size_t Dlg_AppendText(char* dest, size_t destSize, const char* text, size_t textMax) {
  if (!dest || destSize == 0) return 0;
  // Searching destSize - 1 bytes at most leaves the copy at least one byte, so the field ends up
  // terminated even if it had no zero.
  const size_t have = strnlen(dest, destSize - 1);
  return Dlg_CopyText(dest + have, destSize - have, text, textMax);
}

std::string_view Dlg_Field(const char* field, size_t size) {
  return field ? std::string_view(field, strnlen(field, size)) : std::string_view();
}

void Dlg_ToWide(const char* text, int32_t count, WCHAR* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  dest[0] = 0;
  if (!text) return;
  if (!g_dlg.api || !g_dlg.core) {  // not bound: GBK
    WCHAR all[kit::kCodePageText] = {};
    const size_t n = count < 0 ? strnlen(text, kit::kCodePageText - 1)
                               : std::min<size_t>(static_cast<size_t>(count), kit::kCodePageText - 1);
    char cut[kit::kCodePageText] = {};
    std::memcpy(cut, text, n);
    kit::CodePage_GbkToWide(cut, static_cast<int32_t>(n), all);
    size_t k = 0;
    while (k + 1 < capacity && all[k]) dest[k] = all[k], ++k;
    dest[k] = 0;
    return;
  }
  const WCHAR* wide = g_dlg.api->CodePage_AnsiToWideBuf(g_dlg.core->engine->codePage, text, count);
  if (!wide) return;
  size_t n = 0;
  while (n + 1 < capacity && wide[n]) {
    dest[n] = wide[n];
    ++n;
  }
  dest[n] = 0;
}

void Dlg_ToAnsi(const WCHAR* text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  dest[0] = '\0';
  if (!text) return;
  if (!g_dlg.api || !g_dlg.core) {  // not bound: GBK
    // Two bytes for each UTF-16 unit, the widest a GBK character gets; Dlg_CopyText then trims to
    // whole characters.
    char all[2 * kit::kCodePageText] = {};
    WCHAR cut[kit::kCodePageText] = {};
    size_t n = 0;
    while (n + 1 < kit::kCodePageText && text[n]) cut[n] = text[n], ++n;
    kit::CodePage_WideToGbk(all, cut);
    Dlg_CopyText(dest, capacity, all, sizeof all);
    return;
  }
  const char* ansi = g_dlg.api->CodePage_WideToAnsiBuf(g_dlg.core->engine->codePage, text);
  if (ansi) Dlg_CopyText(dest, capacity, ansi, kit::kCodePageText);
}

void Dlg_SkinTextToAnsi(const WCHAR* text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  dest[0] = '\0';
  if (!text) return;
  if (!g_dlg.api || !g_dlg.core) {  // not bound: GBK, which leaves out what it lacks
    Dlg_ToAnsi(text, dest, capacity);
    return;
  }
  kit::CodePageTable* table = g_dlg.core->engine->codePage;
  // Each character is converted alone, and a null or empty result counts as one the code page
  // lacks.
  auto known = [table](WCHAR c) {
    const WCHAR one[2] = {c, 0};
    const char* ansi = g_dlg.api->CodePage_WideToAnsiBuf(table, one);
    return ansi && ansi[0];
  };
  // A run of characters left out goes with the spaces around it (and the
  // spaces within it); one space stays where it stood between two spaced
  // words.
  std::u16string kept;
  size_t n = 0;
  while (n < kit::kCodePageText - 1 && text[n]) ++n;
  for (size_t i = 0; i < n;) {
    if (known(text[i])) {
      kept.push_back(text[i++]);
      continue;
    }
    bool spaceBefore = false;
    while (!kept.empty() && kept.back() == u' ') kept.pop_back(), spaceBefore = true;
    // Ends up telling whether the last unit skipped was a space. With a Western code page "A 油 B"
    // has a space on both sides and becomes "A B", while a run at the start or end of the text
    // leaves no space.
    bool spaceAfter = false;
    while (i < n && (text[i] == u' ' || !known(text[i]))) spaceAfter = text[i++] == u' ';
    if (spaceBefore && spaceAfter && !kept.empty() && i < n) kept.push_back(u' ');
  }
  Dlg_ToAnsi(kept.c_str(), dest, capacity);
}
