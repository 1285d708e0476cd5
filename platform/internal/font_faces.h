// The font files text is drawn from, opened with FreeType: the system's
// fonts (Debian's DejaVu Sans and WenQuanYi Micro Hei or Zen Hei, those that
// are installed) and the files AddFontResourceW registers; and the faces a
// logical font draws with. Everything here runs under the text lock.
// Internal to the platform library.
//
// Threads: any; the face table is guarded by Lock().
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/freetype_calls.h"
#include "platform/win_types.h"

namespace platform::text {

constexpr int32_t kMinPixels = 1;
constexpr int32_t kMaxPixels = 1024;
constexpr int32_t kDefaultPixels = 16;  // a logical font of height 0
constexpr LONG kBoldWeight = 600;       // from this weight on, text is bold

// FreeType's calls, bound when the first font is needed; never null once a
// face is open (null only when FreeType cannot be loaded: then no face opens).
const PlatformFreeType* FreeType();

// Held by every text call: FreeType's faces are not shared across threads.
std::unique_lock<std::mutex> Lock();

// The faces of a logical font at its size. The primary face is the one the
// face name asks for (registered files first, then the system's, matched
// without case), else the default face (DejaVu Sans); characters it lacks
// come from the first of the fallbacks that has them.
struct FaceChoice {
  FT_Face primary = nullptr;  // null when no font file is there at all
  std::vector<FT_Face> fallbacks;
  int32_t pixels = kDefaultPixels;  // em size, 1..1024
  bool embolden = false;            // bold asked for, and the face is not bold
  double angle = 0;                 // radians, counter-clockwise
};
FaceChoice ChooseFaces(const LOGFONTW& log);

// Registers the faces of a font file (host path); returns how many, 0 when
// it does not open. A file registered again counts once more.
int AddFontFile(const std::string& hostPath);
// Takes one registration back; false when the file is not registered.
// The kept glyphs (kept_glyphs.h) are dropped before its faces close.
bool RemoveFontFile(const std::string& hostPath);

// The host path of the file a face of the table was opened from; empty for
// a face the table does not hold.
std::string PathOfFace(FT_Face face);

// A face as a font enumeration reports it.
struct FaceInfo {
  std::u16string family;  // as the file names it
  bool bold = false;
  bool italic = false;
  bool scalable = false;
  bool fixedPitch = false;
  bool chinese = false;    // holds the common Chinese characters
  int32_t ascent = 0;      // pixels above the baseline at kDefaultPixels
  int32_t descent = 0;     // pixels below it
  int32_t averageWidth = 0;
  int32_t maxWidth = 0;
};
// Without a family, the first face of every family; with one, the faces of
// that family (matched without case). The registered files come first,
// the latest registered first, then the system's.
std::vector<FaceInfo> ListFaces(const WCHAR* family, size_t capacity);

}  // namespace platform::text
