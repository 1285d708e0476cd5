/*
 * Reads favourites out of their raw record bytes and builds the texts and codes the lists need.
 * The field readers and the list line rely on the bounded copy and append of the dialog text
 * helpers, so a long name shortens or drops the telephone instead of overrunning the line.
 */
#include "dialogs/records/list_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogs/records/dialog_text.h"

namespace {

constexpr char kPhoneSeparator[] = " -- ";
constexpr int32_t kHundredths = 100;

}  // namespace

void Fav_Name(const kit::PointRecord& r, char* out, size_t size) {
  Dlg_CopyText(out, size, reinterpret_cast<const char*>(r.data + kFavNameAt), kFavNameSize);
}

void Fav_Telephone(const kit::PointRecord& r, char* out, size_t size) {
  Dlg_CopyText(out, size, reinterpret_cast<const char*>(r.data + kFavTelAt), kFavTelSize);
}

bool Fav_Listed(const kit::PointRecord& r, int32_t code) {
  // Both sides must agree: kind 0xFE with code 294, or neither.
  return (r.data[kFavKindAt] == kFavKindSecond) == (code == kFavSecondQuery);
}

void Fav_Line(const kit::PointRecord& r, char* out, size_t size) {
  Fav_Name(r, out, size);
  // One byte more than the field, so a telephone filling all 20 bytes is kept whole.
  char phone[kFavTelSize + 1];
  Fav_Telephone(r, phone, sizeof phone);
  const uint8_t kind = r.data[kFavKindAt];
  if ((kind == 0 || kind == 1) && phone[0] && std::strcmp(phone, " ") != 0) {
    Dlg_AppendText(out, size, kPhoneSeparator, sizeof kPhoneSeparator - 1);
    Dlg_AppendText(out, size, phone, sizeof phone);
  }
}

void Track_TripPath(const char* folder, const char* file, char* out) {
  out[0] = '\0';
  if (!folder || !file || !file[0]) return;
  // The bounded lengths also refuse a text without a zero: it counts as 64, and the sum must stay
  // below 64 to leave room for the terminator. No separator is added, so the folder must bring its
  // own.
  const size_t a = strnlen(folder, kTripPathSize), b = strnlen(file, kTripPathSize);
  if (a + b >= static_cast<size_t>(kTripPathSize)) return;
  std::memcpy(out, folder, a);
  std::memcpy(out + a, file, b);
  out[a + b] = '\0';
}

void Nearby_DistanceText(float km, char* out, size_t size) {
  // Hundredths rounded, so that 1.05 km (1.0499... as a float) shows 1.05.
  const int32_t total = static_cast<int32_t>(std::lround(km * kHundredths));
  // 1.05 km gives a total of 105, so whole is 1 and m is 5, and the second format supplies the
  // missing zero.
  const int32_t whole = total / kHundredths, m = total % kHundredths;
  if (m > 9) std::snprintf(out, size, "%d.%d km  ", whole, m);
  else std::snprintf(out, size, "%d.0%d km  ", whole, m);
}

// Row 0 gives 7 and row 128 gives 135, the last code.
int32_t NearIndex_CodeOf(int32_t row) {
  const int32_t code = kNearFirstCode + row;
  return row >= 0 && code <= kNearLastCode ? code : -1;
}
