#include "core/search/keyword_search.h"

#include <cstring>

#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/search/feature_name.h"
#include "core/search/name_grams.h"
#include "core/search/search_run.h"
#include "kit/busy.h"
#include "kit/code_page.h"
#include "kit/search_key.h"

namespace {

constexpr int32_t kAreaFirst = 100, kRoadFirst = 200, kPointFirst = 300;

// Where `part` occurs in `text` from `from` on: the byte after it, or
// null. Keys are a name's few bytes: a plain scan, whose set-up is nothing,
// finds a part sooner than the library's wide search, whose set-up is most
// of a key's scan. A byte of the text is read only while the bytes before
// it matched the part's, so the scan never passes the text's end.
const char* FindPartEnd(const char* from, const char* part, bool gbk) {
  if (!part[0]) return from;
  // One GBK character: matched at character starts only.
  if (!(gbk && part[1] && !part[2] && static_cast<unsigned char>(part[0]) >= 0x80)) {
    for (const char* p = from; *p; ++p) {
      if (*p != part[0]) continue;
      size_t i = 1;
      while (part[i] && p[i] == part[i]) ++i;
      if (!part[i]) return p + i;
    }
    return nullptr;
  }
  for (const char* p = from; *p;) {
    if (p[0] == part[0] && p[1] == part[1]) return p + 2;
    p += static_cast<unsigned char>(*p) >= 0x80 && p[1] ? 2 : 1;
  }
  return nullptr;
}

int32_t MatchKey(const MapContext* map, int32_t partCount, const char* const* parts,
                 const char* key) {
  const MapEngine* engine = map ? map->engine : nullptr;
  const bool gbk = !engine || !engine->draw || engine->draw->codePage == kit::kCodePageGbk;
  const char* at = key;
  for (int32_t i = 0; i < partCount && at; ++i) at = FindPartEnd(at, parts[i] ? parts[i] : "", gbk);
  return at ? 1 : -1;
}

// The features of one run with their attribute bytes, through the cursor
// of their kind.
struct LineWalk {
  using Cursor = LayerCursor;
  static const FeatureView* First(const MapContext* m, int32_t t, int32_t code, Cursor* c) {
    return Layer_First(m, t, code, c);
  }
  static const FeatureView* Next(const MapContext* m, Cursor* c) { return Layer_Next(m, c); }
  static int32_t Position(const MapContext* m, const FeatureView* f, kit::PointF* p) {
    return Feature_Position(m, f, p);
  }
  static const FeatureView* At(const MapContext* m, const Cursor& first, const NameGramEntry& e, Cursor* c) {
    return Layer_AtFrom(m, first, e.index, e.nameOffset, c);
  }
  static constexpr bool kShortNamesOnly = true;
};

struct PointWalk {
  using Cursor = PointCursor;
  static const PointFeatureView* First(const MapContext* m, int32_t t, int32_t code, Cursor* c) {
    return PointLayer_First(m, t, code, c);
  }
  static const PointFeatureView* Next(const MapContext* m, Cursor* c) {
    return PointLayer_Next(m, c);
  }
  static int32_t Position(const MapContext* m, const PointFeatureView* f, kit::PointF* p) {
    return PointFeature_Position(m, f, p);
  }
  static const PointFeatureView* At(const MapContext* m, const Cursor& first, const NameGramEntry& e,
                                    Cursor* c) {
    return PointLayer_AtFrom(m, first, e.index, e.nameOffset, c);
  }
  static constexpr bool kShortNamesOnly = false;
};

// A hit counted and handed on; false when the callback ends the layer.
template <class Walk, class View>
bool Report(const MapContext* map, const View* f, const uint8_t* own, const char* name, KeywordHitFn callback,
            void* user, int32_t* more, int32_t* hits) {
  kit::PointF at{};
  Walk::Position(map, f, &at);
  ++*hits;
  if (callback && callback(user, own, f->id, name, at.x, at.y) == 0) {
    if (more) *more = 0;
    return false;
  }
  return true;
}

// The features of the layer the name index offers, in the walk's order,
// matched with their kept keys.
template <class Walk>
int32_t SearchCandidates(const MapContext* map, const NameGrams* grams, const NameGramSpan& span,
                         int32_t partCount, const char* const* parts, int32_t layerCode,
                         const uint8_t* category, KeywordHitFn callback, void* user, int32_t* more) {
  int32_t hits = 0;
  char name[kKeywordNameBytes];
  int32_t tile = -1;
  const uint8_t* attributes = nullptr;
  typename Walk::Cursor run;  // the tile's run, at its first feature
  bool inRun = false;
  for (const uint32_t* p = span.first; p != span.last && Search_Running(); ++p) {
    const NameGramEntry& e = NameGrams_Entry(grams, layerCode, *p);
    if (e.tile != tile) {
      tile = e.tile;
      attributes = Attr_Locate(map, tile, layerCode);
      inRun = Walk::First(map, tile, layerCode, &run) != nullptr;
    }
    // Not in the table loaded now: passed.
    if (!inRun || e.index < 0 || e.index >= run.count) continue;
    const uint8_t* own = attributes ? attributes + kAttrBytes * static_cast<size_t>(e.index) : nullptr;
    Search_CountFeature();
    if (!Category_Accepts(category, own)) continue;
    // The kept key first: only a feature that matches is looked up in its run.
    if (MatchKey(map, partCount, parts, NameGrams_Key(grams, layerCode, e)) != 1) continue;
    typename Walk::Cursor cursor;
    const auto* f = Walk::At(map, run, e, &cursor);
    if (!f) continue;
    Name_Copy(name, sizeof name, f->name, static_cast<size_t>(*f->nameLength));
    if (!Report<Walk>(map, f, own, name, callback, user, more, &hits)) return hits;
  }
  return hits;
}

// One layer: through the name index when it offers the layer's candidates,
// else every feature of every tile.
template <class Walk>
int32_t SearchLayer(const MapContext* map, const NameGrams* grams, int32_t partCount,
                    const char* const* parts, int32_t layerCode, const uint8_t* category,
                    KeywordHitFn callback, void* user, int32_t* more) {
  int32_t hits = 0;
  if (more) *more = 1;
  LayerKind kind;
  if (!map || !Layer_KindOf(layerCode, &kind)) return 0;
  NameGramSpan span{};
  if (NameGrams_Candidates(grams, layerCode, partCount, parts, &span))
    return SearchCandidates<Walk>(map, grams, span, partCount, parts, layerCode, category, callback, user, more);
  const LayerTable* table = LayerTable_Walkable(map, kind);
  const int32_t tiles = table ? table->tiles : -1;
  char key[kit::kCodePageKey];
  char name[kKeywordNameBytes];
  for (int32_t tile = 0; tile <= tiles && Search_Running(); ++tile) {
    const uint8_t* attributes = Attr_Locate(map, tile, layerCode);
    typename Walk::Cursor cursor;
    for (auto* f = Walk::First(map, tile, layerCode, &cursor); f && Search_Running();
         f = Walk::Next(map, &cursor)) {
      const uint8_t* own = attributes ? attributes + kAttrBytes * cursor.index : nullptr;
      Search_CountFeature();
      if (!Category_Accepts(category, own)) continue;
      const int32_t length = *f->nameLength;
      if (Walk::kShortNamesOnly && length > kKeywordRoadNameMax) continue;
      Name_Copy(name, sizeof name, f->name, static_cast<size_t>(length));
      NameKey_Of(map, name, -1, key);
      if (MatchKey(map, partCount, parts, key) != 1) continue;
      if (!Report<Walk>(map, f, own, name, callback, user, more, &hits)) return hits;
    }
  }
  return hits;
}

// The layers of one kind in order while the search runs and no callback
// of the kind returned 0.
int32_t SearchKind(MapContext* map, const NameGrams* grams, int32_t first, int32_t partCount,
                   const char* const* parts, const uint8_t* category, KeywordHitFn callback, void* user) {
  int32_t hits = 0, more = 1;
  // The index's candidates of the kind, chosen once for its 50 layers and
  // taken layer by layer in their order (the layers without any are passed).
  LayerKind kind = kLayerArea;
  Layer_KindOf(first, &kind);
  NameGramSpan rest{};
  if (map && NameGrams_KindCandidates(grams, kind, partCount, parts, &rest)) {
    for (int32_t l = 0; l < kLayersPerKind && rest.first != rest.last && more && Search_Running(); ++l) {
      const int32_t code = first + l;
      const NameGramSpan span = NameGrams_InLayer(grams, code, rest);
      rest.first = span.last;
      if (span.first == span.last) continue;
      hits += first == kPointFirst
                  ? SearchCandidates<PointWalk>(map, grams, span, partCount, parts, code, category, callback, user, &more)
                  : SearchCandidates<LineWalk>(map, grams, span, partCount, parts, code, category, callback, user, &more);
    }
    return hits;
  }
  for (int32_t l = 0; l < kLayersPerKind && more && Search_Running(); ++l) {
    const int32_t code = first + l;
    hits += first == kPointFirst
                ? SearchLayer<PointWalk>(map, grams, partCount, parts, code, category, callback, user, &more)
                : SearchLayer<LineWalk>(map, grams, partCount, parts, code, category, callback, user, &more);
  }
  return hits;
}

}  // namespace

int32_t Search_MatchKeywords(const MapContext* map, int32_t partCount, const char* const* parts,
                             const char* name, int32_t nameLength) {
  if (!name || (partCount > 0 && !parts)) return -1;
  char key[kit::kCodePageKey];
  NameKey_Of(map, name, nameLength, key);
  return MatchKey(map, partCount, parts, key);
}

int32_t Search_KeywordInLayers(const MapContext* map, int32_t partCount, const char* const* parts,
                               int32_t layerCode, const uint8_t* category, KeywordHitFn callback,
                               void* user, int32_t* more) {
  if (layerCode >= kPointFirst) {
    if (more) *more = 1;
    return 0;
  }
  return SearchLayer<LineWalk>(map, nullptr, partCount, parts, layerCode, category, callback, user, more);
}

int32_t Search_KeywordInPoints(const MapContext* map, int32_t partCount, const char* const* parts,
                               int32_t layerCode, const uint8_t* category, KeywordHitFn callback,
                               void* user, int32_t* more) {
  if (layerCode < kPointFirst) {
    if (more) *more = 1;
    return 0;
  }
  return SearchLayer<PointWalk>(map, nullptr, partCount, parts, layerCode, category, callback, user, more);
}

int32_t Search_Keyword(MapContext* map, const uint8_t* category, KeywordHitFn callback, void* user,
                       const char* text, int32_t layerCode) {
  if (!map || !text || layerCode < 0 || !kit::Busy_TryEnter(&map->searchBusy)) return 0;
  Attr_EnsureLoaded(map);
  char key[kit::kCodePageKey];
  NameKey_Of(map, text, kKeywordTextMax, key);
  const char* parts[kKeywordPartsMax];
  int32_t count = 0;
  for (char* p = key; count < kKeywordPartsMax;) {
    parts[count++] = p;
    char* separator = std::strchr(p, '%');
    if (!separator) break;
    *separator = '\0';
    p = separator + 1;
  }
  const NameGrams* grams = NameGrams_Ensure(map);
  int32_t hits = 0;
  const int32_t hundreds = layerCode / 100;
  if (layerCode == 0) {
    hits += SearchKind(map, grams, kPointFirst, count, parts, category, callback, user);
    hits += SearchKind(map, grams, kRoadFirst, count, parts, category, callback, user);
    hits += SearchKind(map, grams, kAreaFirst, count, parts, category, callback, user);
  } else if (hundreds == 1 || hundreds == 2) {
    hits = SearchLayer<LineWalk>(map, grams, count, parts, layerCode, category, callback, user, nullptr);
  } else if (hundreds == 3) {
    hits = SearchLayer<PointWalk>(map, grams, count, parts, layerCode, category, callback, user, nullptr);
  }
  kit::Busy_Leave(&map->searchBusy);
  return hits;
}
