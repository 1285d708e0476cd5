// The handwriting recognizer: the strokes of one character in, up to ten
// candidate characters out, best first. A template matcher over a
// dictionary held in memory: the strokes are cleaned and normalised into a
// 64 x 64 grid of direction-coded cells, turned into 1,024 directional
// counts, projected to 128 values and quantised to a 64-byte code; coarse
// classes pick the candidate characters, which are scored in stages with
// pruning. Integer arithmetic only.
//
// Threads: any; a call uses only the caller's work area and reads the
// dictionary, so one recognition runs at a time per work area. It
// allocates nothing and keeps nothing between calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hwr {

inline constexpr size_t kWorkAreaSize = 14336;
inline constexpr int kMaxCandidates = 10;
inline constexpr int kMaxStrokeEntries = 2047;  // cleaned entries kept
inline constexpr int kMaxStrokes = 64;
inline constexpr int kMaxCoordinate = 2047;     // pad coordinates are clamped to 0..2,047

// The dictionary file: its parts' offsets and sizes.
inline constexpr size_t kDicProjection = 0;          // 1,024 rows of 128 coefficient codes
inline constexpr size_t kDicProducts = 130560;       // 17 x 256 int16
inline constexpr size_t kDicQuantisers = 139264;     // 64 x 256 bytes
inline constexpr size_t kDicDistances = 155648;      // 256 int16
inline constexpr size_t kDicNibbleDecoders = 156160; // 64 x 32 bytes
inline constexpr size_t kDicClassFlags = 158208;     // 320 bytes
inline constexpr size_t kDicClassSizes = 158528;     // 320 bytes
inline constexpr size_t kDicClassFirst = 158848;     // 320 int16
inline constexpr size_t kDicPrototypes = 159488;     // 320 x 16 bytes
inline constexpr size_t kDicCodes = 164608;          // 64 tables of kDicCharacters bytes
inline constexpr size_t kDicCharacterTable = 809152; // kDicCharacters UTF-16 units
inline constexpr size_t kDicMinSize = 829294;
inline constexpr size_t kDicMaxSize = 4u << 20;      // a larger file is no dictionary
inline constexpr int kDicCharacters = 10071;
inline constexpr int kClasses = 320;
inline constexpr int kProjectionRows = 1024;
inline constexpr int kProjectionOutputs = 128;
inline constexpr int kCodeBytes = 64;
inline constexpr int kMaxCountValue = 16;  // directional counts beyond count as 16
inline constexpr int kPrototypeBytes = 16;

// Class flags.
inline constexpr int32_t kFlagUpperCase = 0x40000000;
inline constexpr int32_t kFlagLowerCase = 0x20000000;
inline constexpr int32_t kFlagFullWidth = static_cast<int32_t>(0x80000000u);

struct Request {
  int32_t wanted;              // candidates wanted (the program asks for 10)
  int32_t flags;               // class flags (the layout's "Pen_Charset_ALC")
  uint8_t* work;               // kWorkAreaSize bytes
  const uint8_t* dictionary;   // a dictionary that passed Hwr_CheckDictionary
  size_t dictionarySize;
};

// Whether a dictionary image may be used: at least kDicMinSize and at most
// kDicMaxSize bytes, and every coarse class's characters inside the
// character table. Checked once when the dictionary is loaded; a failing
// one counts as missing.
bool Hwr_CheckDictionary(const uint8_t* bytes, size_t size);

// Recognises the character in `points` (`count` int16 values, x and y in
// turn; (-1, 0) ends a stroke, (-1, -1) ends the character; other
// coordinates are clamped to 0..2,047). Writes up to request->wanted
// distinct characters to `out` (room for that many plus one), followed by
// 0 when fewer; returns the number written. 0 when nothing was recognised,
// an argument or the dictionary is missing or unusable, or fewer than 1
// character is wanted.
int Hwr_Recognize(const int16_t* points, int count, const Request* request, uint16_t* out);

}  // namespace hwr
