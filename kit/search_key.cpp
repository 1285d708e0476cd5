/*
 * Turns names into forms that can be compared. Case folding rewrites the text in place; the key
 * routines write a filtered copy instead and leave case as it is. Both key routines run the same
 * loop, which asks KeyBytes what each input byte becomes; the table version only lends the table's
 * buffer, so its next call overwrites the key returned before.
 */
#include "kit/search_key.h"

namespace kit {

namespace {

constexpr int kKeyMax = kCodePageKey - 1;  // bytes read, and bytes written before the zero

// The bytes one text byte becomes in a key (none, one or two).
int KeyBytes(int32_t codePage, bool arabicKeys, unsigned char b, unsigned char out[2]) {
  if (b == ' ') return 0;
  out[0] = b;
  if (codePage == kCodePageGbk) return 1;
  if (!arabicKeys) return b == '\'' ? 0 : 1;
  // Each test reads b, not out[0], so a byte already replaced is not mapped a second time.
  if (b >= 1 && b <= 9) out[0] = static_cast<unsigned char>('0' + b);
  if (b == 10) out[0] = '0';
  if (b == 0xC6) out[0] = 0xEC;
  if (b != 0xC2) return 1;
  out[0] = out[1] = 0xC7;
  return 2;
}

}  // namespace

void CodePage_FoldCase(const CodePageTable* table, char* text) {
  if (!text) return;
  const CodePageMap* map = table && table->mapCount > 0 ? table->map : nullptr;
  bool compare = map && map->cmperCount > 0 && table->codePage != kCodePageGbk;
  for (char* p = text; *p; ++p) {
    auto b = static_cast<unsigned char>(*p);
    if (compare) {
      *p = static_cast<char>(map->compare[b]);
    } else if (b >= 'a' && b <= 'z') {
      *p = static_cast<char>(b - 'a' + 'A');
    }
  }
}

char* CodePage_NormalizeKey(CodePageTable* table, int32_t codePage, int32_t variant,
                            const char* text, int32_t length) {
  if (!table) return nullptr;
  return CodePage_NormalizeKeyInto(codePage, variant, text, length, table->keyBuf);
}

char* CodePage_NormalizeKeyInto(int32_t codePage, int32_t variant, const char* text,
                                int32_t length, char* key) {
  bool arabicKeys = codePage == kCodePageArabic && variant == kCodePageArabicKeys;
  // The limit counts bytes read, dropped ones included: a length of 3 turns "a bc" into "ab".
  int32_t limit = length < 0 || length > kKeyMax ? kKeyMax : length;
  int n = 0;
  for (int32_t i = 0; text && i < limit && text[i]; ++i) {
    unsigned char bytes[2];
    int k = KeyBytes(codePage, arabicKeys, static_cast<unsigned char>(text[i]), bytes);
    // Tested before either byte is stored, so a 0xC7 pair is never split.
    if (n + k > kKeyMax) break;
    for (int j = 0; j < k; ++j) key[n++] = static_cast<char>(bytes[j]);
  }
  key[n] = '\0';
  return key;
}

}  // namespace kit
