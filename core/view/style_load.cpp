#include "core/view/style_load.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/map/map_context.h"
#include "core/view/map_view.h"
#include "core/view/render_passes.h"
#include "core/view/style_shw.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"

static_assert(sizeof(StyleBlock) == kStyleBlockBytes);
static_assert(sizeof(LayerStyleList) == kLayerStyleListBytes);

namespace {

// The names a lookup forms from the view's map and the caller's folder.
struct StyleNames {
  std::string_view style;    // the map's style name
  std::string_view package;  // the map package path with its comma
  bool usable = false;       // a map whose style name is safe
};

StyleNames NamesOf(const MapView* view) {
  StyleNames n;
  if (!view->mapCell || !*view->mapCell) return n;
  const MapContext* map = *view->mapCell;
  if (!Style_NameIsSafe(map->base.styleName, sizeof map->base.styleName)) return n;
  n.style = FieldText(map->base.styleName, sizeof map->base.styleName);
  n.package = FieldText(map->memberPrefix, sizeof map->memberPrefix);
  n.usable = true;
  return n;
}

bool HasFolder(const char* dir) { return dir && dir[0]; }

// A path from a format; false when it does not fit the package reader.
bool Format(char (&path)[kit::kPkgPathMax], const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(path, sizeof path, format, args);
  va_end(args);
  return n > 0 && n < static_cast<int>(sizeof path);
}

// Selects the entry a path names in the package handle; true when found.
bool Select(kit::PkgArchive** pkg, const char* path) {
  *pkg = kit::Pkg_Open(*pkg, path, "rb");
  return *pkg && (*pkg)->current >= 0;
}

// The selected entry's first `max` bytes (all of it when shorter).
std::vector<uint8_t> ReadSelected(kit::PkgArchive* pkg, uint32_t max) {
  uint32_t size = pkg->entries[pkg->current].size;
  std::vector<uint8_t> bytes(size < max ? size : max);
  kit::Pkg_Seek(pkg, nullptr, -1, 0, 0);
  int32_t got = kit::Pkg_Read(pkg, nullptr, -1, bytes.data(), static_cast<int32_t>(bytes.size()));
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

// The first of the candidate paths that names an entry of at least
// `minSize` bytes; a shorter entry counts as missing.
bool SelectFirst(kit::PkgArchive** pkg, const std::vector<std::string>& paths,
                 uint32_t minSize = 0) {
  for (const std::string& p : paths)
    if (Select(pkg, p.c_str()) && (*pkg)->entries[(*pkg)->current].size >= minSize) return true;
  return false;
}

std::string Str(std::string_view v) { return std::string(v); }

// The skin folder's candidates "RoavelOprt_<style><number>.<ext>" and then
// "RoavelOprt_<style>.<ext>", when there is a folder.
std::vector<std::string> FolderPaths(const char* dir, const std::string& style, int32_t number,
                                     const char* ext) {
  std::vector<std::string> paths;
  char path[kit::kPkgPathMax];
  if (HasFolder(dir)) {
    if (Format(path, "%sRoavelOprt_%s%d.%s", dir, style.c_str(), number, ext)) paths.push_back(path);
    if (Format(path, "%sRoavelOprt_%s.%s", dir, style.c_str(), ext)) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> ShwPaths(const StyleNames& n, int32_t number, const char* dir) {
  std::string style = Str(n.style), package = Str(n.package);
  std::vector<std::string> paths = FolderPaths(dir, style, number, "shw");
  char path[kit::kPkgPathMax];
  if (Format(path, "%s%s.shw", package.c_str(), style.c_str())) paths.push_back(path);
  return paths;
}

std::vector<std::string> TxPaths(const StyleNames& n, int32_t number, const char* dir) {
  std::string style = Str(n.style), package = Str(n.package);
  std::vector<std::string> paths = FolderPaths(dir, style, number, "tx");
  char path[kit::kPkgPathMax];
  if (Format(path, "%s%s%d", package.c_str(), style.c_str(), number)) paths.push_back(path);
  if (Format(path, "%s%s", package.c_str(), style.c_str())) paths.push_back(path);
  return paths;
}

std::vector<std::string> IconPaths(const StyleNames& n, const char* set, const char* dir) {
  std::vector<std::string> paths;
  char path[kit::kPkgPathMax];
  char prefix[kit::kPkgPathMax];
  std::string style = Str(n.style), package = Str(n.package);
  bool prefixFits = HasFolder(dir) ? Format(prefix, "%s%s", dir, "RoavelOprt_")
                                   : Format(prefix, "%s", package.c_str());
  if (prefixFits) {
    if (Format(path, "%s%s%s.b", prefix, style.c_str(), set)) paths.push_back(path);
    if (Format(path, "%s%s.b", prefix, set)) paths.push_back(path);
  }
  if (Format(path, "%s%s%s.bmp", package.c_str(), style.c_str(), set)) paths.push_back(path);
  if (Format(path, "%s%s.bmp", package.c_str(), set)) paths.push_back(path);
  return paths;
}

// The selected entry as NUL-terminated text of at most kShwMaxBytes.
std::vector<char> SelectedText(kit::PkgArchive* pkg) {
  std::vector<uint8_t> bytes = ReadSelected(pkg, kShwMaxBytes);
  std::vector<char> text(bytes.begin(), bytes.end());
  text.push_back('\0');
  return text;
}

}  // namespace

bool Style_NameIsSafe(const char* name, size_t size) {
  std::string_view s = FieldText(name, size);
  if (s.find("..") != std::string_view::npos) return false;
  return s.find_first_of("\\/:,") == std::string_view::npos;
}

int32_t Style_LoadShw(MapView* view, kit::PkgArchive** pkg, int32_t styleNumber,
                      const char* styleDir) {
  view->styles->count = 0;
  StyleNames names = NamesOf(view);
  if (!names.usable || !SelectFirst(pkg, ShwPaths(names, styleNumber, styleDir))) return 0;
  std::vector<char> text = SelectedText(*pkg);
  Style_ParseShwText(text.data(), view->styles);
  return 1;
}

int32_t Style_LoadRouteLine(MapView* view, int32_t styleNumber, const char* styleDir) {
  char path[kit::kPkgPathMax];
  if (!view || !HasFolder(styleDir) ||
      !Format(path, "%sRoavelOprt_RouteLine%d.shw", styleDir, styleNumber))
    return 0;
  kit::PkgArchive* pkg = nullptr;
  int32_t loaded = 0;
  if (Select(&pkg, path)) {
    std::vector<char> text = SelectedText(pkg);
    Style_ParseRouteLineText(text.data(), view->styles);
    loaded = 1;
  }
  kit::Pkg_Close(pkg);
  return loaded;
}

int32_t MapView_LoadStyle(MapView* view, kit::PkgArchive** pkg, int32_t styleNumber,
                          const char* styleDir) {
  StyleNames names = NamesOf(view);
  if (!names.usable) return 0;
  const std::vector<std::string> paths = TxPaths(names, styleNumber, styleDir);
  // A block shorter than its size counts as missing, so a load replaces the
  // whole block or leaves it as it was, never keeping the tail of the last.
  // Nor is a block that cannot be a style (another member in its place)
  // taken. A style found only in such a form is refused: the view's frames
  // are not drawn until a style is read.
  std::vector<uint8_t> bytes;
  StyleBlock block;
  if (SelectFirst(pkg, paths, kStyleBlockSize)) {
    bytes = ReadSelected(*pkg, kStyleBlockSize);
    if (bytes.size() == kStyleBlockSize) std::memcpy(block.bytes, bytes.data(), bytes.size());
  }
  if (bytes.size() != kStyleBlockSize || !Style_Plausible(&block)) {
    if (!bytes.empty() || SelectFirst(pkg, paths)) view->styleRefused = 1;
    return 0;
  }
  std::memcpy(view->styleBlock->bytes, bytes.data(), bytes.size());
  view->styleRefused = 0;
  return 1;
}

int32_t MapView_LoadIcon(MapView* view, kit::PkgArchive** pkg, const char* setName, IconSet* set,
                         const char* styleDir) {
  IconSet_Free(set);
  StyleNames names = NamesOf(view);
  if (!names.usable) return 0;
  for (const std::string& path : IconPaths(names, setName, styleDir)) {
    int32_t width = 0, height = 0;
    if (kit::Bitmap_LoadFile(pkg, path.c_str(), view->backDC, &set->header, &set->bitmap, &width,
                             &height)) {
      set->width = width;
      set->height = height;
      set->cellSize = height;
      return 1;
    }
  }
  return 0;
}

int32_t MapView_LoadStyles(MapView* view, int32_t styleNumber, const char* styleDir) {
  if (!view || !view->mapCell || !*view->mapCell) return 0;
  // A view reads its skin's pinyin file once, into the engine's table.
  if (!view->pinyinLoaded) {
    view->pinyinLoaded = 1;
    const auto load = RenderPasses_Get()->loadPinyin;
    if (load && HasFolder(styleDir)) load(view->engine, styleDir, kSkinPinyinFile);
  }
  kit::PkgArchive* pkg = nullptr;
  Style_LoadShw(view, &pkg, styleNumber, styleDir);
  view->styleNumber = styleNumber;
  MapView_LoadStyle(view, &pkg, styleNumber, styleDir);
  if (ViewIcons* icons = view->iconSets)
    for (int i = 0; i < kIconSets; ++i)
      MapView_LoadIcon(view, &pkg, kIconSetNames[i], &icons->sets[i], styleDir);
  kit::Pkg_Close(pkg);
  return 1;
}

int32_t MapView_SetStyleValue(MapView* view, int32_t code, int32_t value) {
  if (!view) return 0;
  int32_t table = code / 100, index = code % 100;
  StyleBlock* s = view->styleBlock;
  switch (table) {
    case 0:
      Style_SetClearSwitch(s, value);
      [[fallthrough]];
    case 1:
      Style_SetAreaMode(s, index, value);
      [[fallthrough]];
    case 2:
    case 3:
      Style_SetRoadMode(s, index, value);
      break;
    default:
      break;
  }
  return 1;
}
