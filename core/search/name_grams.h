// The byte-pair index of a map's feature names: for every kind of layer
// table, the search key of every named feature (in the order a walk of the
// layers meets them: layer, tile, run) and, for every pair of adjacent key
// bytes, the features whose keys hold it. A keyword search reads only the
// features that hold the rarest pair of its parts instead of every feature
// of the map, and matches them with the keys kept here, so a query grows
// with the features that could match rather than with the map.
//
// Built from the loaded tables at a map's first keyword search, and again
// for a kind whose table has changed (its sizes or tile count) or when the
// code page the keys follow has. It keeps no pointer into the tables: a
// search finds each feature again by tile, run index and name offset
// (layer_cursor.h), so tables released and read back stay usable.
//
// Threads: built and read by the keyword search while it holds the map's
// search busy flag (keyword_search.h); freed with the map's context.
#pragma once

#include <cstdint>

#include "core/map/layer_table.h"

struct MapContext;

inline constexpr int32_t kNameGramPairs = 256 * 256;

// Where a feature lies and where its key is.
struct NameGramEntry {
  int32_t tile;
  int32_t index;        // in its run
  uint32_t nameOffset;  // from the run's first name
  uint32_t key;         // offset of its zero-terminated key in the kind's keys
};

// The features of one layer whose keys hold one pair: indexes into the
// kind's entries, ascending (the walk's order).
struct NameGramSpan {
  const uint32_t* first;
  const uint32_t* last;
};

struct NameGrams;

// The search key of a text (`length` bytes, -1 up to its zero) under the
// map's code page (kit/search_key.h: spaces dropped, case folded), in the
// caller's buffer of kit::kCodePageKey bytes. 936 without a map.
void NameKey_Of(const MapContext* map, const char* text, int32_t length, char* key);

// The map's index brought up to date with its loaded tables; null when
// memory ran out (the search then walks the tables). Kinds whose table is
// not loaded keep what they held.
NameGrams* NameGrams_Ensure(MapContext* map);

// The features of the layer whose keys hold the rarest pair among the
// parts' adjacent bytes. False when no part has two bytes or the kind was
// never built: the caller walks the layer instead.
bool NameGrams_Candidates(const NameGrams* grams, int32_t layerCode, int32_t partCount,
                          const char* const* parts, NameGramSpan* span);
// The same in two steps, for a search of every layer of a kind: the
// features of the whole kind that hold the rarest pair (chosen once), then
// those of one layer among them.
bool NameGrams_KindCandidates(const NameGrams* grams, LayerKind kind, int32_t partCount,
                              const char* const* parts, NameGramSpan* span);
NameGramSpan NameGrams_InLayer(const NameGrams* grams, int32_t layerCode, const NameGramSpan& kindSpan);

// Entry `at` of a layer code's kind and its key.
const NameGramEntry& NameGrams_Entry(const NameGrams* grams, int32_t layerCode, uint32_t at);
const char* NameGrams_Key(const NameGrams* grams, int32_t layerCode, const NameGramEntry& entry);

// Entries of a kind (0 when not built); bytes the index holds.
uint32_t NameGrams_Count(const NameGrams* grams, LayerKind kind);
uint64_t NameGrams_Bytes(const NameGrams* grams);
