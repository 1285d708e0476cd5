// The dealer directory's files beside the map, read whole and checked:
// text files ".chr" (a 72-byte header: two 32-byte texts not used, the
// record size, the record count; then fixed records of that size, or with a
// size of 0 or less, one length byte a record and the texts one after
// another) and the position file ".fp" (32 bytes not used, the count, then
// two float32 map coordinates a record). Each reader checks its own body:
// records are cut to the whole ones the body holds, offsets are worked out
// in 64 bits, a text is read up to its zero or its record's end, and a
// negative count, or length bytes the body cannot hold, give no records.
//
// Threads: the window thread; a directory belongs to its dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kDealerTextHeader = 72;
inline constexpr int32_t kDealerPosHeader = 36;
inline constexpr int32_t kDealerPosRecord = 8;
inline constexpr int32_t kDealerDetailBytes = 256;  // a detail field's text
inline constexpr int32_t kDealerCategories = 36;

struct DealerText {
  std::string bytes;     // the whole file
  int32_t recordSize = 0;
  int32_t count = 0;     // records the body holds (0 when damaged)
  int32_t headerCount = 0;
  // Length-prefixed files: each record's text offset in `bytes`.
  const uint8_t* lengths = nullptr;
};

struct DealerPositions {
  std::string bytes;
  int32_t count = 0;
  int32_t headerCount = 0;
};

// Parses a text file's bytes; false when the header is short.
bool DealerText_Parse(std::string bytes, DealerText* out);
// Whether a parsed file promised more than it holds: a count below 0, or
// records (or their texts) beyond the end of its body.
bool DealerText_Short(const DealerText& text);
// Record i's text (up to its zero and within the record), empty outside.
std::string DealerText_Record(const DealerText& text, int32_t index);
bool DealerPositions_Parse(std::string bytes, DealerPositions* out);
bool DealerPositions_Short(const DealerPositions& positions);
// Record i's position; false outside.
bool DealerPositions_At(const DealerPositions& positions, int32_t index, float* x, float* y);
// Whether a position can be measured from: both coordinates finite.
bool DealerPosition_Finite(float x, float y);

// The category suffix "_A" to "_Z" (0-25) and "_0" to "_9" (26-35); empty
// outside.
std::string Dealer_CategorySuffix(int32_t category);
