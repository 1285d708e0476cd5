// Keyword search over the names of a map's layer tables (base API slots 73
// and 74): a text of up to 8 parts separated by "%" matches a name in which
// the parts occur in order. Names and parts are compared as search keys of
// the map's code page (kit/search_key.h: spaces dropped, case folded).
//
// Runs on the caller's thread; one keyword search per map at a time (the
// map's search busy flag). Every feature examined goes through the yield
// counter and every search stops when the cancel word (search_run.h) falls
// to 0. Keys are built in buffers of each call, so searches on several
// threads never share one.
#pragma once

#include <cstdint>

#include "core/search_records.h"

struct MapContext;

inline constexpr int kKeywordTextMax = 62;   // bytes of a keyword text that count
inline constexpr int kKeywordPartsMax = 8;
inline constexpr int kKeywordRoadNameMax = 30;  // longer area and road names never match
inline constexpr int kKeywordNameBytes = 256;   // the name handed to the callback, zero included

// 1 when every part occurs in the name (its first `nameLength` bytes, up to
// a zero) in order, each after the previous one, else -1. Parts are taken
// as given; an empty part matches where it stands. With code page 936 a
// part of one double-byte character is only found at a character start.
// The map gives the code page (936 without a map).
int32_t Search_MatchKeywords(const MapContext* map, int32_t partCount, const char* const* parts,
                             const char* name, int32_t nameLength);

// The search: refused (0) while the map's search busy flag is held, for a
// negative layer code or without a text. The text (its first 62 bytes)
// becomes a key and is split at "%" into at most 8 parts. Layer codes 1xx
// and 2xx search one area or road layer, 3xx one point layer, 0 the point,
// road and area layers in that order (a callback returning 0 ends the
// layers of its kind), any other code nothing. The map's attributes are
// loaded first so that the category filter (3 bytes, 0xFF = any) applies.
// Returns the number of hits.
int32_t Search_Keyword(MapContext* map, const uint8_t* category, KeywordHitFn callback, void* user,
                       const char* text, int32_t layerCode);

// One area or road layer, and one point layer: every tile while the cancel
// word is positive. Area and road names of more than 30 bytes are passed
// over. `*more` is set to 1 first and to 0 when the callback returns 0,
// which ends the layer. Returns the hits.
int32_t Search_KeywordInLayers(const MapContext* map, int32_t partCount, const char* const* parts,
                               int32_t layerCode, const uint8_t* category, KeywordHitFn callback,
                               void* user, int32_t* more);
int32_t Search_KeywordInPoints(const MapContext* map, int32_t partCount, const char* const* parts,
                               int32_t layerCode, const uint8_t* category, KeywordHitFn callback,
                               void* user, int32_t* more);
