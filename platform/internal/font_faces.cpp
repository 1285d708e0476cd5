/*
 * Keeps one process-wide registry of font files opened with FreeType and answers from it which
 * faces a logical font draws with and which faces exist. The registry is built on first use, from
 * the system fonts that open; files registered later are searched before them. Nothing here takes
 * g_lock by itself: callers hold Lock() across the call and for as long as they use a returned
 * FT_Face, because removing a file closes its faces. Adding or removing a file also drops the kept
 * characters or glyphs that depended on the old set.
 */
#include "platform/internal/font_faces.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/internal/kept_glyphs.h"

namespace platform::text {
namespace {

// The order matters: the first file that opens supplies the default family, and the rest follow in
// this order as fallbacks. Files that are not installed are skipped.
const char* const kSystemFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};

struct Face {
  FT_Face face = nullptr;
  std::u16string family;  // ASCII letters lower-cased
  bool bold = false;
};

// Owns its open faces and closes them when destroyed. It is held by unique_ptr and not copied,
// since a copy would close the same faces twice.
struct FontFile {
  std::string path;
  int registrations = 0;  // 0 for a system font
  uint64_t serial = 0;    // of the latest registration
  std::vector<Face> faces;
  ~FontFile() {
    for (Face& f : faces) FreeType()->Done_Face(f.face);
  }
};

struct Registry {
  FT_Library library = nullptr;
  uint64_t serial = 0;  // registrations so far
  std::vector<std::unique_ptr<FontFile>> registered;  // in registration order
  std::vector<std::unique_ptr<FontFile>> system;      // default face first
};

std::mutex g_lock;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Each byte becomes one code unit without decoding; a null name gives an empty key.
std::u16string FamilyKey(const char* name) {
  std::u16string key;
  for (const char* p = name ? name : ""; *p; ++p) key.push_back(Lower(static_cast<unsigned char>(*p)));
  return key;
}

std::u16string FamilyKey(const WCHAR* name, size_t capacity) {
  std::u16string key;
  // A face name may fill its whole array without a terminator, so the capacity ends the loop as
  // well.
  for (size_t i = 0; i < capacity && name[i]; ++i) key.push_back(Lower(name[i]));
  return key;
}

// Every face of a file; null when none opens.
std::unique_ptr<FontFile> OpenFile(FT_Library library, const std::string& path) {
  auto file = std::make_unique<FontFile>();
  file->path = path;
  // The real number of faces is known only once the first one is open; a collection (.ttc) then
  // raises count.
  FT_Long count = 1;
  for (FT_Long i = 0; i < count; ++i) {
    FT_Face face;
    if (FreeType()->New_Face(library, path.c_str(), i, &face) != 0) break;
    count = face->num_faces;
    file->faces.push_back({face, FamilyKey(face->family_name), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0});
  }
  return file->faces.empty() ? nullptr : std::move(file);
}

Registry& TheRegistry() {
  static Registry r = [] {
    Registry reg;
    const PlatformFreeType* ft = FreeType();
    // Without a library the registry stays empty: no face is found and AddFontFile returns 0.
    if (!ft || ft->Init_FreeType(&reg.library) != 0) reg.library = nullptr;
    for (const char* path : kSystemFonts) {
      if (!reg.library) break;
      if (auto file = OpenFile(reg.library, path)) reg.system.push_back(std::move(file));
    }
    return reg;
  }();
  return r;
}

// Visits registered files before system ones; this order decides both family matches and
// fallbacks.
template <class Fn>
void EachFace(Registry& r, Fn fn) {
  for (auto* list : {&r.registered, &r.system}) {
    for (auto& file : *list) {
      for (Face& f : file->faces) fn(f);
    }
  }
}

// The face of a family with the wanted weight, else any of the family.
const Face* FindFamily(Registry& r, const std::u16string& family, bool bold) {
  const Face* any = nullptr;
  const Face* exact = nullptr;
  EachFace(r, [&](const Face& f) {
    if (f.family != family) return;
    if (!any) any = &f;
    if (!exact && f.bold == bold) exact = &f;
  });
  return exact ? exact : any;
}

// System fonts come first here, the reverse of EachFace, so registering a file does not change the
// default family while a system font is open. The search by family then finds the wanted weight,
// and cannot fail because the front face itself matches.
const Face* DefaultFace(Registry& r, bool bold) {
  for (auto* list : {&r.system, &r.registered}) {
    if (!list->empty()) return FindFamily(r, list->front()->faces.front().family, bold);
  }
  return nullptr;
}

int32_t PixelsOf(LONG height, FT_Face face) {
  int64_t h = height;
  int64_t pixels = kDefaultPixels;
  // A negative height is the em size itself. It is negated in 64 bits, where even the lowest LONG
  // has a positive counterpart.
  if (h < 0) {
    pixels = -h;
  } else if (h > 0) {
    // A positive height is the whole cell, ascender to descender, the latter negative below the
    // baseline. For height 20, an em of 1000, ascender 900 and descender -300, the cell is 1200
    // and (20000 + 600) / 1200 gives 17 pixels; half a cell is added to round to nearest.
    int64_t cell = face && FT_IS_SCALABLE(face) ? int64_t{face->ascender} - face->descender : 0;
    pixels = cell > 0 ? (h * face->units_per_EM + cell / 2) / cell : h;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(pixels, kMinPixels, kMaxPixels));
}

}  // namespace

const PlatformFreeType* FreeType() { return Platform_FreeType(nullptr); }

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(g_lock); }

FaceChoice ChooseFaces(const LOGFONTW& log) {
  Registry& r = TheRegistry();
  bool bold = log.lfWeight >= kBoldWeight;
  const Face* chosen = FindFamily(r, FamilyKey(log.lfFaceName, LF_FACESIZE), bold);
  if (!chosen) chosen = DefaultFace(r, bold);
  FaceChoice c;
  // lfEscapement counts tenths of a degree: 900 gives a quarter turn.
  c.angle = log.lfEscapement * M_PI / 1800.0;
  if (!chosen) return c;
  c.primary = chosen->face;
  c.pixels = PixelsOf(log.lfHeight, chosen->face);
  // Bold is synthesised only when the family offered no bold face.
  c.embolden = bold && !chosen->bold;
  EachFace(r, [&](const Face& f) {
    // Bold faces are left out of the fallbacks, whatever weight was asked for.
    if (f.face != c.primary && !f.bold) c.fallbacks.push_back(f.face);
  });
  return c;
}

std::string PathOfFace(FT_Face face) {
  Registry& r = TheRegistry();
  for (auto* list : {&r.registered, &r.system}) {
    for (auto& file : *list) {
      for (const Face& f : file->faces)
        if (f.face == face) return file->path;
    }
  }
  return {};
}

int AddFontFile(const std::string& hostPath) {
  Registry& r = TheRegistry();
  for (auto& file : r.registered) {
    if (file->path == hostPath) {
      // Only the count and the serial change. The file keeps its place in the list, so the
      // fallback order and the kept characters stay valid.
      ++file->registrations;
      file->serial = ++r.serial;
      return static_cast<int>(file->faces.size());
    }
  }
  auto file = r.library ? OpenFile(r.library, hostPath) : nullptr;
  if (!file) return 0;
  file->registrations = 1;
  file->serial = ++r.serial;
  // Counted before the move below, which leaves file null.
  int count = static_cast<int>(file->faces.size());
  r.registered.push_back(std::move(file));
  // Its faces come before the system's as fallbacks of every primary face.
  ForgetCharacters();
  return count;
}

bool RemoveFontFile(const std::string& hostPath) {
  Registry& r = TheRegistry();
  auto it = std::find_if(r.registered.begin(), r.registered.end(),
                         [&](const auto& f) { return f->path == hostPath; });
  if (it == r.registered.end()) return false;
  if (--(*it)->registrations == 0) {
    // The glyphs must go first: erasing the entry destroys the FontFile, which closes the faces
    // they came from.
    ForgetGlyphs();
    r.registered.erase(it);
  }
  return true;
}

namespace {

// Pixels of a length in font units at the default em size, rounded up.
int32_t DefaultPixels(FT_Long units, FT_UShort unitsPerEm) {
  // Guards the division. Otherwise 1901 units at an em of 2048 are 14.85 pixels and give 15.
  if (unitsPerEm == 0) return 0;
  const int64_t scaled = int64_t{units} * kDefaultPixels;
  return static_cast<int32_t>((scaled + unitsPerEm - 1) / unitsPerEm);
}

constexpr char16_t kChineseProbe = u'\u4E2D';  // 中

FaceInfo InfoOf(FT_Face face) {
  FaceInfo info;
  for (const char* p = face->family_name ? face->family_name : ""; *p; ++p)
    info.family.push_back(static_cast<unsigned char>(*p));
  info.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  info.scalable = FT_IS_SCALABLE(face);
  info.fixedPitch = FT_IS_FIXED_WIDTH(face);
  // Glyph index 0 means that the face lacks the character; this one character stands for the whole
  // set.
  info.chinese = FreeType()->Get_Char_Index(face, kChineseProbe) != 0;
  if (info.scalable) {
    info.ascent = DefaultPixels(face->ascender, face->units_per_EM);
    info.descent = DefaultPixels(-face->descender, face->units_per_EM);
    info.maxWidth = DefaultPixels(face->max_advance_width, face->units_per_EM);
    // Half the em, 8 pixels, rather than a measured average.
    info.averageWidth = (kDefaultPixels + 1) / 2;
  } else {
    // Fonts without outlines get nominal values, and descent stays 0.
    info.ascent = kDefaultPixels;
    info.maxWidth = info.averageWidth = kDefaultPixels;
  }
  return info;
}

}  // namespace

std::vector<FaceInfo> ListFaces(const WCHAR* family, size_t capacity) {
  Registry& r = TheRegistry();
  const std::u16string wanted = family ? FamilyKey(family, capacity) : std::u16string();
  std::vector<const FontFile*> files;
  for (auto& f : r.registered) files.push_back(f.get());
  // The latest registration leads here, whereas drawing searches in order of first registration.
  // System files are appended after the sort and keep their own order.
  std::stable_sort(files.begin(), files.end(),
                   [](const FontFile* a, const FontFile* b) { return a->serial > b->serial; });
  for (auto& f : r.system) files.push_back(f.get());
  std::vector<FaceInfo> out;
  std::vector<std::u16string> seen;
  for (const FontFile* file : files) {
    for (const Face& face : file->faces) {
      if (family) {
        // With a family given, every matching face is listed, even when several files hold the
        // same one; without one, the first face seen stands for its family.
        if (face.family == wanted) out.push_back(InfoOf(face.face));
      } else if (std::find(seen.begin(), seen.end(), face.family) == seen.end()) {
        seen.push_back(face.family);
        out.push_back(InfoOf(face.face));
      }
    }
  }
  return out;
}

}  // namespace platform::text
