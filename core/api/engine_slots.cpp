#include "core/api/engine_slots.h"

#include <cstdio>
#include <cstring>

#include "core/map/draw_state.h"
#include "core/map/map_context.h"
#include "core/view/map_view.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/path_pair.h"
#include "kit/pkg.h"

namespace {

constexpr char kCodePageFile[] = "MapCodePage.T";

// Loads the code-page table from a path field that may lack its zero.
int32_t LoadCodePage(MapEngine* engine, const char* field, size_t size) {
  char path[kit::kPkgPathMax];
  std::string_view text = FieldText(field, size);
  if (text.size() >= sizeof path) return -1;
  std::memcpy(path, text.data(), text.size());
  path[text.size()] = '\0';
  DrawState* draw = engine->draw;
  return kit::CodePage_LoadTables(engine->codePage, path, draw->codePage, draw->codePageVariant);
}

}  // namespace

int32_t Api_SetCodePage(MapEngine* engine, int32_t codePage, int32_t variant) {
  DrawState* draw = engine->draw;
  draw->codePage = codePage;
  draw->codePageVariant = variant;
  if (!draw->mapEventFn) return draw->codePage;
  MapEvent_Notify(engine, MAPEV_CODE_PAGE, codePage, 0);
  // The data directory's own table, else the one the map package carries
  // (a map compiled for a single-byte code page holds it as an entry), else
  // the skin folder's.
  char path[sizeof engine->dataDir + sizeof kit::kMapPackageName + sizeof kCodePageFile];
  std::string_view dir = FieldText(engine->dataDir, sizeof engine->dataDir);
  std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(dir.size()), dir.data(),
                kCodePageFile);
  char entry[sizeof path];
  std::snprintf(entry, sizeof entry, "%.*s%s,%s", static_cast<int>(dir.size()), dir.data(),
                kit::kMapPackageName, kCodePageFile);
  if (LoadCodePage(engine, path, sizeof path) < 0 && LoadCodePage(engine, entry, sizeof entry) < 0)
    LoadCodePage(engine, draw->codePagePath2, sizeof draw->codePagePath2);
  MapEvent_Notify(engine, MAPEV_CODE_PAGE, codePage, 1);
  return draw->codePage;
}

void Api_SetNamePair(MapEngine* engine, const char* current, const char* next) {
  if (engine) kit::PathPair_Set(engine->namePair, current, next);
}

void Api_GetNamePair(MapEngine* engine, char* current, char* next) {
  if (engine) kit::PathPair_Get(engine->namePair, current, next);
}

StyleBlock* Api_ViewStyleBlock(MapView* view) {
  return view && view->mapCell && *view->mapCell ? view->styleBlock : nullptr;
}
