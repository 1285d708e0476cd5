/*
 * Reads dealer texts and positions out of file bytes already in memory. The parse functions take
 * over the bytes and cut the count stated in the header down to the records that really fit; the
 * accessors then check an index against that count alone. The Short functions compare the two
 * counts, which tells a caller that a file was cut off or states a negative count.
 */
#include "dialogs/records/dealer_files.h"

#include <cmath>
#include <cstring>

#include "kit/le_bytes.h"

namespace {

constexpr int32_t kRecordSizeAt = 64;
constexpr int32_t kTextCountAt = 68;
constexpr int32_t kPosCountAt = 32;
constexpr int32_t kLetters = 26;

}  // namespace

// False means only that the bytes are shorter than the header; a short body still gives true, with
// a smaller count. lengths points into out->bytes, so that string must stay unchanged while the
// result is in use.
bool DealerText_Parse(std::string bytes, DealerText* out) {
  *out = DealerText{};
  if (bytes.size() < static_cast<size_t>(kDealerTextHeader)) return false;
  out->bytes = std::move(bytes);
  const auto* b = reinterpret_cast<const uint8_t*>(out->bytes.data());
  out->recordSize = kit::LoadLeI32(b + kRecordSizeAt);
  out->headerCount = kit::LoadLeI32(b + kTextCountAt);
  const int64_t body = static_cast<int64_t>(out->bytes.size()) - kDealerTextHeader;
  const int64_t count = out->headerCount;
  if (count <= 0) return true;
  if (out->recordSize > 0) {
    // The whole records the body holds.
    const int64_t whole = body / out->recordSize;
    // With records of 40 bytes, a header count of 10 and a body of 130 bytes, count becomes 3.
    out->count = static_cast<int32_t>(count < whole ? count : whole);
    return true;
  }
  // Length bytes, then the texts: the count must fit the body with them.
  if (count > body) return true;
  out->lengths = b + kDealerTextHeader;
  // The length bytes take their share first: for lengths 2, 4, 3 and a body of 10, used runs 3, 5,
  // 9, 12, so two texts fit.
  int64_t used = count;
  int32_t fit = 0;
  for (int64_t i = 0; i < count; ++i) {
    used += out->lengths[i];
    if (used > body) break;
    ++fit;
  }
  out->count = fit;
  return true;
}

bool DealerText_Short(const DealerText& t) { return t.headerCount < 0 || t.count < t.headerCount; }

std::string DealerText_Record(const DealerText& t, int32_t index) {
  if (index < 0 || index >= t.count) return {};
  const char* b = t.bytes.data();
  if (t.recordSize > 0) {
    const int64_t at = kDealerTextHeader + static_cast<int64_t>(index) * t.recordSize;
    const char* record = b + at;
    // A text ends at its first zero byte, or at the full record size when it has none.
    return std::string(record, strnlen(record, static_cast<size_t>(t.recordSize)));
  }
  // The length table spans headerCount bytes even when fewer texts fit, so the texts start after
  // headerCount, not count.
  int64_t at = kDealerTextHeader + static_cast<int64_t>(t.headerCount);
  for (int32_t i = 0; i < index; ++i) at += t.lengths[i];
  const char* record = b + at;
  return std::string(record, strnlen(record, t.lengths[index]));
}

bool DealerPositions_Parse(std::string bytes, DealerPositions* out) {
  *out = DealerPositions{};
  if (bytes.size() < static_cast<size_t>(kDealerPosHeader)) return false;
  out->bytes = std::move(bytes);
  out->headerCount = kit::LoadLeI32(reinterpret_cast<const uint8_t*>(out->bytes.data()) + kPosCountAt);
  const int64_t whole = (static_cast<int64_t>(out->bytes.size()) - kDealerPosHeader) / kDealerPosRecord;
  const int64_t count = out->headerCount;
  out->count = count <= 0 ? 0 : static_cast<int32_t>(count < whole ? count : whole);
  return true;
}

bool DealerPositions_Short(const DealerPositions& p) { return p.headerCount < 0 || p.count < p.headerCount; }

bool DealerPositions_At(const DealerPositions& p, int32_t index, float* x, float* y) {
  if (index < 0 || index >= p.count) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(p.bytes.data()) + kDealerPosHeader +
                  static_cast<int64_t>(index) * kDealerPosRecord;
  *x = kit::LoadLeF32(b);
  *y = kit::LoadLeF32(b + 4);
  return true;
}

bool DealerPosition_Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

std::string Dealer_CategorySuffix(int32_t k) {
  if (k < 0 || k >= kDealerCategories) return {};
  // Letters come first, then digits: 0 gives _A, 25 gives _Z, 26 gives _0.
  const char c = k < kLetters ? static_cast<char>('A' + k) : static_cast<char>('0' + k - kLetters);
  return std::string("_") + c;
}
