/*
 * Maps pairs of adjacent key bytes to the named features whose keys hold them, in an index hung on
 * the map's searchIndex. NameGrams_Ensure has to run before the queries: it empties all kinds when
 * the code page settings differ, then rebuilds outdated ones through CollectNames, which fills
 * entries and keys, and PlacePairs, which derives the postings. Queries take the shortest postings
 * list of a kind and cut it to one layer, relying on entries and postings both following walk
 * order. A candidate merely shares one pair with the parts, so its key must still be matched.
 * Spans and entry references are valid until the kind is rebuilt.
 */
#include "core/search/name_grams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/map/draw_state.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/search/feature_name.h"
#include "core/search/keyword_search.h"
#include "core/search/search_run.h"
#include "kit/code_page.h"
#include "kit/search_key.h"

namespace {

constexpr int32_t kLayerHundreds[kLayerKinds] = {100, 200, 300};  // areas, roads, points

// One kind's part of the index, with the table sizes it was built from.
struct GramKind {
  bool built = false;
  uint32_t geometrySize = 0, namesSize = 0;
  int32_t tiles = -1, named = 0;
  uint32_t layerFirst[kLayersPerKind + 1] = {};  // entries of layer l: [layerFirst[l], layerFirst[l + 1])
  std::vector<NameGramEntry> entries;
  std::vector<char> keys;
  std::vector<uint32_t> pairs;      // the pairs the keys hold, ascending
  std::vector<uint32_t> pairStart;  // pair i's postings: [pairStart[i], pairStart[i + 1])
  // Entry numbers, ascending within each pair; the binary searches in NameGrams_InLayer depend on
  // that order.
  std::vector<uint32_t> postings;
};

}  // namespace

// The keys hold for one combination of code page, variant and fold table, the last told apart by
// its address. NameGrams_Ensure compares all three with the map's.
struct NameGrams {
  int32_t codePage = -1, variant = 0;
  const kit::CodePageTable* fold = nullptr;
  GramKind kinds[kLayerKinds];
};

namespace {

// Falls back to GBK when the map, its engine or the draw state is absent, so keys can be made
// without any of them.
int32_t CodePageOf(const MapContext* map) {
  const DrawState* draw = map && map->engine ? map->engine->draw : nullptr;
  return draw ? draw->codePage : kit::kCodePageGbk;
}

int32_t VariantOf(const MapContext* map) {
  const DrawState* draw = map && map->engine ? map->engine->draw : nullptr;
  return draw ? draw->codePageVariant : 0;
}

const kit::CodePageTable* FoldOf(const MapContext* map) {
  return map && map->engine ? map->engine->codePage : nullptr;
}

// The first byte goes to the high half: "AB" gives 0x4142. Going through unsigned char keeps bytes
// from 0x80 up from being sign-extended, so the result stays below kNameGramPairs.
uint32_t PairOf(const char* at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(at[0])) << 8 | static_cast<unsigned char>(at[1]);
}

// Adds one feature's name: its key kept when not empty.
void AddName(const MapContext* map, GramKind* k, int32_t tile, int32_t index, uint32_t nameOffset,
             const char* bytes, int32_t length) {
  char name[kKeywordNameBytes];
  char key[kit::kCodePageKey];
  Name_Copy(name, sizeof name, bytes, static_cast<size_t>(length));
  NameKey_Of(map, name, -1, key);
  if (!key[0]) return;  // matches no part of a byte or more
  // Taken before the insert, this is where the new key begins. An offset, unlike a pointer,
  // survives the vector growing.
  const uint32_t at = static_cast<uint32_t>(k->keys.size());
  k->keys.insert(k->keys.end(), key, key + std::strlen(key) + 1);
  k->entries.push_back({tile, index, nameOffset, at});
}

// The features of every layer of a kind, in walk order.
void CollectNames(const MapContext* map, LayerKind kind, const LayerTable* table, GramKind* k) {
  const int32_t hundreds = kLayerHundreds[kind];
  for (int32_t l = 0; l < kLayersPerKind; ++l) {
    // Noted before the layer is walked, so a layer without entries gets two equal bounds and an
    // empty range.
    k->layerFirst[l] = static_cast<uint32_t>(k->entries.size());
    for (int32_t tile = 0; tile <= table->tiles; ++tile) {
      if (kind == kLayerPoint) {
        PointCursor c;
        const char* first = nullptr;
        for (auto* f = PointLayer_First(map, tile, hundreds + l, &c); f; f = PointLayer_Next(map, &c)) {
          if (!first) first = f->name;
          Search_CountFeature();
          AddName(map, k, tile, c.index, static_cast<uint32_t>(f->name - first), f->name, *f->nameLength);
        }
      } else {
        LayerCursor c;
        const char* first = nullptr;
        for (auto* f = Layer_First(map, tile, hundreds + l, &c); f; f = Layer_Next(map, &c)) {
          // Set before the length test below: offsets count from the run's first name even when
          // that name is too long to be indexed.
          if (!first) first = f->name;
          Search_CountFeature();
          if (*f->nameLength > kKeywordRoadNameMax) continue;  // never a hit of an area or road
          AddName(map, k, tile, c.index, static_cast<uint32_t>(f->name - first), f->name, *f->nameLength);
        }
      }
    }
  }
  // Closes the last layer, so layerFirst[layer + 1] can be read for every layer of the kind.
  k->layerFirst[kLayersPerKind] = static_cast<uint32_t>(k->entries.size());
}

// Calls `each` once for every distinct pair of adjacent bytes of each
// entry's key, entry by entry; `seen` marks the pairs met in the entry.
template <class Each>
void ForEachPair(const GramKind& k, std::vector<uint32_t>* seen, Each each) {
  // Marks left by an earlier pass would hide pairs from this one, so they are cleared on each
  // call.
  seen->assign(kNameGramPairs, 0);
  for (uint32_t i = 0; i < k.entries.size(); ++i)
    for (const char* p = k.keys.data() + k.entries[i].key; p[0] && p[1]; ++p) {
      // Marks hold the entry number plus 1, leaving 0 for a pair not met yet, and need no clearing
      // between entries. The key "ABAB" yields AB and BA once each.
      const uint32_t pair = PairOf(p);
      if ((*seen)[pair] == i + 1) continue;
      (*seen)[pair] = i + 1;
      each(pair, i);
    }
}

// Counts, then places, the entries of every pair; only the pairs the keys
// hold keep a start (a small map's index stays small).
void PlacePairs(GramKind* k) {
  // A counting sort: counts are stored one slot up, so that the running sum turns start[p] into
  // the place where pair p's postings begin.
  std::vector<uint32_t> start(kNameGramPairs + 1, 0);
  std::vector<uint32_t> seen;
  ForEachPair(*k, &seen, [&](uint32_t pair, uint32_t) { ++start[pair + 1]; });
  for (int32_t p = 0; p < kNameGramPairs; ++p) {
    // start[p + 1] is still a bare count here; after the sum below it would be positive for every
    // pair past the first one held. With 2 entries for one pair and 3 for a later one, pairStart
    // becomes 0, 2, 5.
    if (start[p + 1] > 0) k->pairs.push_back(static_cast<uint32_t>(p));
    start[p + 1] += start[p];
  }
  k->postings.resize(start[kNameGramPairs]);
  for (uint32_t p : k->pairs) k->pairStart.push_back(start[p]);
  k->pairStart.push_back(start[kNameGramPairs]);
  // One write position per pair, moved on as entries are placed. The second pass meets entries in
  // the same ascending order, which leaves each pair's postings sorted.
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  ForEachPair(*k, &seen, [&](uint32_t pair, uint32_t entry) { k->postings[next[pair]++] = entry; });
}

// The postings of a pair (none when no key holds it).
NameGramSpan PostingsOf(const GramKind& k, uint32_t pair) {
  const auto at = std::lower_bound(k.pairs.begin(), k.pairs.end(), pair);
  if (at == k.pairs.end() || *at != pair) return {nullptr, nullptr};
  const size_t i = static_cast<size_t>(at - k.pairs.begin());
  return {k.postings.data() + k.pairStart[i], k.postings.data() + k.pairStart[i + 1]};
}

void Build(const MapContext* map, LayerKind kind, const LayerTable* table, GramKind* k) {
  *k = GramKind{};
  // Room for one entry per feature, and below for the name bytes plus a closing zero each, to
  // spare regrowth during the walk.
  k->entries.reserve(static_cast<size_t>(LayerTable_FeatureCount(table)));
  k->keys.reserve(table->namesSize + LayerTable_FeatureCount(table));
  CollectNames(map, kind, table, k);
  PlacePairs(k);
  k->entries.shrink_to_fit();
  k->keys.shrink_to_fit();
  k->pairs.shrink_to_fit();
  k->pairStart.shrink_to_fit();
  k->geometrySize = table->geometrySize;
  k->namesSize = table->namesSize;
  k->tiles = table->tiles;
  k->named = table->named;
  // Set last, so a build broken off by an exception never passes for a finished one.
  k->built = true;
}

bool Current(const GramKind& k, const LayerTable* table) {
  return k.built && k.geometrySize == table->geometrySize && k.namesSize == table->namesSize &&
         k.tiles == table->tiles && k.named == table->named;
}

// The map holds the index as an untyped pointer, so the cast back is needed for the vectors to be
// destroyed.
void FreeGrams(void* index) { delete static_cast<NameGrams*>(index); }

// The last two digits of the code are the layer within its kind: 207 is layer 7. `layer` is left
// alone when null is returned.
const GramKind* KindOf(const NameGrams* grams, int32_t layerCode, int32_t* layer) {
  LayerKind kind;
  if (!grams || !Layer_KindOf(layerCode, &kind)) return nullptr;
  *layer = layerCode % 100;
  return &grams->kinds[kind];
}

}  // namespace

void NameKey_Of(const MapContext* map, const char* text, int32_t length, char* key) {
  kit::CodePage_NormalizeKeyInto(CodePageOf(map), VariantOf(map), text, length, key);
  kit::CodePage_FoldCase(FoldOf(map), key);
}

NameGrams* NameGrams_Ensure(MapContext* map) {
  if (!map) return nullptr;
  auto* grams = static_cast<NameGrams*>(map->searchIndex);
  try {
    if (!grams) {
      grams = new NameGrams;
      // Attached before anything is built, so the map owns the index even if a build runs out of
      // memory.
      map->searchIndex = grams;
      map->freeSearchIndex = FreeGrams;
    }
    if (grams->codePage != CodePageOf(map) || grams->variant != VariantOf(map) || grams->fold != FoldOf(map)) {
      // Keys made under other settings cannot be compared with new parts, so every kind is
      // dropped, including those whose table is not loaded now.
      for (GramKind& k : grams->kinds) k = GramKind{};
      grams->codePage = CodePageOf(map);
      grams->variant = VariantOf(map);
      grams->fold = FoldOf(map);
    }
    for (int32_t kind = 0; kind < kLayerKinds; ++kind) {
      const LayerTable* table = LayerTable_Walkable(map, static_cast<LayerKind>(kind));
      if (table && !Current(grams->kinds[kind], table))
        Build(map, static_cast<LayerKind>(kind), table, &grams->kinds[kind]);
    }
  } catch (const std::bad_alloc&) {
    // The emptied index stays attached to the map, and the next call tries the builds again.
    if (grams)
      for (GramKind& k : grams->kinds) k = GramKind{};
    return nullptr;
  }
  return grams;
}

bool NameGrams_KindCandidates(const NameGrams* grams, LayerKind kind, int32_t partCount,
                              const char* const* parts, NameGramSpan* span) {
  if (!grams || kind < 0 || kind >= kLayerKinds || !parts) return false;
  const GramKind& k = grams->kinds[kind];
  if (!k.built) return false;
  bool found = false;
  NameGramSpan best{nullptr, nullptr};
  // Pairs are taken inside each part and not across two, since other bytes may stand between parts
  // in a name. The parts must already be search keys, as the names were.
  for (int32_t i = 0; i < partCount; ++i)
    for (const char* p = parts[i]; p && p[0] && p[1]; ++p) {
      const NameGramSpan postings = PostingsOf(k, PairOf(p));
      // For lists of 40, 7 and 12 entries the one of 7 is kept. A pair no key holds gives an empty
      // list, which wins: the result is true with no candidates.
      if (!found || postings.last - postings.first < best.last - best.first) {
        found = true;
        best = postings;
      }
    }
  if (found) *span = best;
  return found;
}

NameGramSpan NameGrams_InLayer(const NameGrams* grams, int32_t layerCode, const NameGramSpan& kindSpan) {
  int32_t layer = 0;
  const GramKind* k = KindOf(grams, layerCode, &layer);
  if (!k || kindSpan.first == kindSpan.last) return {kindSpan.first, kindSpan.first};
  // Cuts the list to the layer's entry range. With postings 4, 11, 19, 30 and a layer holding
  // entries 10 to 24, the span covers 11 and 19.
  const uint32_t* first = std::lower_bound(kindSpan.first, kindSpan.last, k->layerFirst[layer]);
  return {first, std::lower_bound(first, kindSpan.last, k->layerFirst[layer + 1])};
}

bool NameGrams_Candidates(const NameGrams* grams, int32_t layerCode, int32_t partCount,
                          const char* const* parts, NameGramSpan* span) {
  LayerKind kind;
  NameGramSpan all{};
  if (!Layer_KindOf(layerCode, &kind) || !NameGrams_KindCandidates(grams, kind, partCount, parts, &all))
    return false;
  *span = NameGrams_InLayer(grams, layerCode, all);
  return true;
}

// Needs an index, a valid layer code and an `at` taken from a span of the same kind; nothing is
// checked here.
const NameGramEntry& NameGrams_Entry(const NameGrams* grams, int32_t layerCode, uint32_t at) {
  int32_t layer = 0;
  return KindOf(grams, layerCode, &layer)->entries[at];
}

const char* NameGrams_Key(const NameGrams* grams, int32_t layerCode, const NameGramEntry& entry) {
  int32_t layer = 0;
  return KindOf(grams, layerCode, &layer)->keys.data() + entry.key;
}

uint32_t NameGrams_Count(const NameGrams* grams, LayerKind kind) {
  return grams ? static_cast<uint32_t>(grams->kinds[kind].entries.size()) : 0;
}

// Counts vector capacity rather than size, and leaves out the NameGrams object itself.
uint64_t NameGrams_Bytes(const NameGrams* grams) {
  uint64_t bytes = 0;
  if (!grams) return 0;
  for (const GramKind& k : grams->kinds)
    bytes += k.entries.capacity() * sizeof(NameGramEntry) + k.keys.capacity() +
             (k.pairs.capacity() + k.pairStart.capacity() + k.postings.capacity()) * sizeof(uint32_t);
  return bytes;
}
