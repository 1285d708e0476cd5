/*
 * Runs text searches over the region maps of a package and turns the engine's callback hits into
 * Match rows. Each search converts its UTF-8 text to the form the engine call takes, then
 * ForEachMap opens and activates one map after another and hands it to a lambda that queries the
 * engine. Hits are filtered, converted by MatchOf and checked against the sets in Impl, which drop
 * features already listed from an earlier map. Those sets last for one search, so BeginSearch has
 * to run before the first map. The result limit counts across maps, not per map.
 */
#include "tools/search/place_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "core/base_api.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/search/feature_lookup.h"
#include "core/search/pinyin_table.h"
#include "kit/code_page.h"
#include "kit/search_key.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/name_keys.h"
#include "tools/lib/text_codes.h"
#include "tools/render/map_session.h"

namespace placesearch {

namespace {

using tools::Utf16Of;
using tools::Utf8Of;

// A code outside the layer plan still gets a readable label: 1234 without a class becomes "layer
// 1234".
std::string CategoryOf(int32_t layerCode) {
  const tools::LayerClass* c = tools::FindLayerClass(layerCode);
  return c ? c->key : "layer " + std::to_string(layerCode);
}

// The way back from CategoryOf for keys of the plan. An unknown key throws instead of returning 0,
// because Keyword passes 0 when no category was asked for.
int32_t LayerOfCategory(const std::string& key) {
  for (const tools::LayerClass& c : tools::LayerClasses())
    if (key == c.key) return tools::LayerCode(c.kind, c.layer);
  throw std::runtime_error("no category " + key + " (--categories lists them)");
}

// compare looks at no more than prefix.size() bytes of s, so an s shorter than the prefix is
// unequal. An empty prefix matches everything, which is why ByName returns early on an empty key.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

struct PlaceSearch::Impl {
  // Declared first because members are initialised in declaration order and the engine pointer and
  // the name keys are taken from the session. It is also destroyed last.
  render::MapSession session;
  const BaseApiTable* api;
  MapEngine* engine;
  tools::NameKeys keys;

  // What a search listed so far: a region map drawing its neighbours'
  // features near its border (a margin) holds exact copies of them, found
  // again in each map that holds one; a feature is listed once.
  std::set<std::tuple<std::string, int32_t, long, long>> listed;
  // Asking also records, so call it after the filters that may reject a match. Coordinates are
  // rounded to whole map units: copies at x 999.8 and 1000.4 both count as 1000 and give one row,
  // while the same name at another place gives its own.
  bool FirstListing(const Match& m) {
    return listed.insert({m.name, m.layerCode, std::lround(m.x), std::lround(m.y)}).second;
  }
  // The roads a search listed: a street is one row, as in one map, though
  // region borders cut it into a piece in each map it runs through. The
  // keyword search lists a road once per name and class, the name index
  // once per name.
  std::set<std::pair<std::string, int32_t>> roads;
  // Layer codes 200 to 299 are roads, as 203 / 100 is 2; other features pass without being
  // recorded. With byClass false the class is stored as 0, so a street whose pieces have classes
  // 201 and 203 gives one row instead of two.
  bool FirstRoad(const Match& m, bool byClass) {
    return m.layerCode / 100 != 2 || roads.insert({m.name, byClass ? m.layerCode : 0}).second;
  }
  // Without this, a second search on the same object would leave out whatever the first one had
  // listed.
  void BeginSearch() {
    listed.clear();
    roads.clear();
  }

  explicit Impl(const render::SessionOptions& options)
      : session(options),
        api(BaseApi_Record()->api),
        engine(session.Engine()),
        keys(session.CodePage(), PinyinBytes(session.Engine()->pinyin)) {}

  // The engine's pinyin table in its file form.
  static std::string PinyinBytes(const PinyinTable* table) {
    // Four bytes an entry: the character code with its low byte first, then the two letters. Code
    // 0xB0A1 gives A1 B0 and its letters. A null table gives an empty string.
    std::string bytes;
    for (int32_t i = 0; table && i < table->count; ++i) {
      bytes += static_cast<char>(table->entries[i].code & 0xFF);
      bytes += static_cast<char>(table->entries[i].code >> 8);
      bytes += table->entries[i].letters[0];
      bytes += table->entries[i].letters[1];
    }
    return bytes;
  }

  // Map code page bytes of UTF-8 text, and back.
  std::string ToMap(const std::string& utf8) {
    // The text takes a detour through UTF-16 because the kit converts between wide text and code
    // page bytes.
    const std::u16string wide = Utf16Of(utf8);
    char out[kit::kCodePageText];
    kit::CodePage_WideToAnsi(engine->codePage, wide.c_str(), out);
    return out;
  }
  std::string FromMap(const char* text) {
    WCHAR wide[kit::kCodePageText];
    kit::CodePage_AnsiToWideNoShape(engine->codePage, text, -1, wide);
    return Utf8Of(wide);
  }
  // The search key of map text: spaces dropped, case folded.
  std::string KeyOf(const std::string& text) {
    // Both sides of a comparison must come through here, or names differing in spaces or case
    // would not meet. Folding works in place on the key that normalizing has just written, so the
    // two calls keep this order.
    char key[kit::kCodePageKey];
    kit::CodePage_NormalizeKeyInto(engine->draw->codePage, engine->draw->codePageVariant,
                                   text.c_str(), -1, key);
    kit::CodePage_FoldCase(engine->codePage, key);
    return key;
  }

  // The maps to search, each opened and activated in turn.
  template <class Fn>
  void ForEachMap(const Query& query, Fn fn) {
    // Remembers whether a map was taken at all. With no map named, overview maps are skipped; with
    // a name, the one equal to it is taken, overview or not.
    bool named = false;
    for (const render::RegionInfo& r : session.Regions()) {
      if (query.map.empty() ? r.overview : r.name != query.map) continue;
      named = true;
      MapHandle handle = session.OpenMap(r.name);
      // The map is opened and made active before fn queries it. When fn returns false, the
      // remaining maps are not opened.
      MapEngine_ActivateMap(engine, handle);
      if (!fn(r.name, handle)) break;
    }
    // Only a requested name that matched nothing is an error; a package without region maps simply
    // yields no matches.
    if (!named && !query.map.empty()) throw std::runtime_error("no map " + query.map + " in the package");
  }

  Match MatchOf(const std::string& map, MapHandle handle, const kit::ObjId& id, const char* name,
                float x, float y) {
    // Map units and degrees are both kept: FirstListing compares x and y, while callers print lon
    // and lat. The handle must belong to the map the hit came from, since the conversion to
    // degrees goes through it.
    Match m;
    m.name = FromMap(name);
    m.layerCode = kit::ObjId_Class(&id);
    m.category = CategoryOf(m.layerCode);
    m.id = id;
    m.map = map;
    m.x = x;
    m.y = y;
    float lon = 0, lat = 0;
    api->Map_MapToLonLat(handle, x, y, &lon, &lat);  // slot 39
    m.lon = lon;
    m.lat = lat;
    return m;
  }

  // A keyword search of one map; `keep` decides on each hit.
  struct KeywordRun {
    // The pointers refer to locals of Keyword and its map loop, so a run must not outlive the
    // engine call it is passed to.
    Impl* impl;
    const std::string* map;
    MapHandle handle;
    std::function<bool(const Match&)> keep;
    std::vector<Match>* out;
    size_t limit;
    static int32_t On(void* user, const uint8_t* attributes, const kit::ObjId* id, const char* name, float x,
                      float y) {
      auto* run = static_cast<KeywordRun*>(user);
      // A road a neighbour's margin copied here (drawn only) is listed from
      // its own map.
      if (kit::ObjId_Class(id) / 100 == 2 && attributes &&
          (attributes[kRoadFlagsByte] & kRoadFlagDrawnOnly) != 0)
        return 1;
      Match m = run->impl->MatchOf(*run->map, run->handle, *id, name, x, y);
      // The order matters: keep comes first, so a rejected hit enters neither set and cannot hide
      // a later one. A further piece of a listed street passes FirstListing by its different place
      // and is stopped by FirstRoad.
      if (!run->keep(m) || !run->impl->FirstListing(m) || !run->impl->FirstRoad(m, true)) return 1;
      run->out->push_back(std::move(m));
      // With a limit of 50 this call is made from inside the callback once the fiftieth match is
      // stored. The callback returns 1 in every case, so its return value does not tell that the
      // limit was reached.
      if (run->limit && run->out->size() >= run->limit)
        run->impl->api->Api_KeywordSearch(nullptr, nullptr, nullptr, nullptr, nullptr, -1);
      return 1;
    }
  };

  std::vector<Match> Keyword(const std::u16string& text, const Query& query,
                             std::function<bool(const Match&)> keep) {
    std::vector<Match> out;
    BeginSearch();
    // Looked up before the first map is opened, so an unknown category throws at once.
    const int32_t layer = query.category.empty() ? 0 : LayerOfCategory(query.category);
    ForEachMap(query, [&](const std::string& map, MapHandle handle) {
      // A fresh run for each map, but out is shared: with a limit of 50 and 30 matches from the
      // first map, the second may add 20.
      KeywordRun run{this, &map, handle, keep, &out, query.limit};
      api->Api_KeywordSearch(handle, nullptr, KeywordRun::On, &run, text.c_str(), layer);  // slot 73
      return !(query.limit && out.size() >= query.limit);
    });
    return out;
  }
};

PlaceSearch::PlaceSearch(const std::string& dataFolder, int32_t codePage) {
  render::SessionOptions options;
  options.dataFolder = dataFolder;
  options.codePage = codePage;
  // The search draws no map, so the session is started without fonts.
  options.fonts = false;
  impl_ = std::make_unique<Impl>(options);
}

// Defined here because unique_ptr can delete Impl only where its full definition is known; the
// header just declares it.
PlaceSearch::~PlaceSearch() = default;

int32_t PlaceSearch::CodePage() const { return impl_->session.CodePage(); }

std::vector<std::pair<std::string, int32_t>> PlaceSearch::Categories() {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const tools::LayerClass& c : tools::LayerClasses())
    out.push_back({c.key, tools::LayerCode(c.kind, c.layer)});
  return out;
}

std::vector<Match> PlaceSearch::ByName(const std::string& text, const Query& query) {
  Impl& d = *impl_;
  // The keyword search supplies candidates and this key decides. Typed text and found name are
  // both brought to map bytes and then to a key, so "main st" accepts "Main Street".
  const std::string prefix = d.KeyOf(d.ToMap(text));
  // Empty text, or text of spaces alone, would otherwise be a prefix of every name.
  if (prefix.empty()) return {};
  std::vector<Match> out = d.Keyword(Utf16Of(text), query, [&](const Match& m) {
    return StartsWith(d.KeyOf(d.ToMap(m.name)), prefix);
  });
  return out;
}

std::vector<Match> PlaceSearch::ByKeywords(const std::string& text, const Query& query) {
  std::string joined;
  // Each space becomes the % that separates words in the keyword search: "Avinguda Meritxell"
  // turns into "Avinguda%Meritxell". Going byte by byte works because UTF-8 gives a character
  // outside ASCII no byte below 0x80.
  for (char c : text) joined += c == ' ' ? '%' : c;
  return impl_->Keyword(Utf16Of(joined), query, [](const Match&) { return true; });
}

namespace {

// The engine hands back no context but the record itself, whose user field leads to this run.
// Records are copied out and judged after the query has returned; those of other queries are
// ignored.
struct NameRun {
  PlaceSearch* owner;
  std::vector<NameHit> hits;
  static int32_t On(int32_t query, void* record) {
    if (query == kQueryNameIndex) static_cast<NameRun*>(static_cast<NameHit*>(record)->user)->hits.push_back(*static_cast<NameHit*>(record));
    return 0;
  }
};

// Collects crossroad records as NameRun does name records, with its own record type and query
// number.
struct CrossRun {
  std::vector<CrossroadHit> hits;
  static int32_t On(int32_t query, void* record) {
    if (query == kQueryCrossroads)
      static_cast<CrossRun*>(static_cast<CrossroadHit*>(record)->user)->hits.push_back(*static_cast<CrossroadHit*>(record));
    return 0;
  }
};

}  // namespace

std::vector<Match> PlaceSearch::ByInitials(const std::string& letters, const Query& query) {
  Impl& d = *impl_;
  std::string typed = d.ToMap(letters);
  // Typed letters are raised to capitals before the key and the initials are built, so zsl and ZSL
  // search alike.
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Two forms of the typed text: key asks the name index for candidates, and initials is compared
  // with each candidate in a map that is not GBK.
  const std::string key = d.keys.KeyOf(typed);
  const std::string initials = d.keys.Initials(typed);
  if (key.empty()) return {};
  const bool pinyin = d.session.CodePage() == kit::kCodePageGbk;
  std::vector<Match> out;
  d.BeginSearch();
  d.ForEachMap(query, [&](const std::string& map, MapHandle handle) {
    NameRun run{this, {}};
    SearchRequest r;
    // Clears the fields not set below and also ends the key: strncpy copies at most one byte less
    // than the field holds, so the last byte stays zero even when the key is cut.
    std::memset(&r, 0, sizeof r);
    r.callback = NameRun::On;
    r.map = handle;
    r.user = &run;
    std::strncpy(r.key, key.c_str(), sizeof r.key - 1);
    d.api->Api_QueryMessage(kQueryNameIndex, &r);  // slot 75
    for (const NameHit& h : run.hits) {
      // An index hit is only a candidate. In a GBK map the engine compares the letters with the
      // name's pinyin and returns 0 for a match; otherwise the name's own first letters must begin
      // with the typed ones.
      const bool match = pinyin ? d.api->Api_PinyinMatch(d.engine, typed.c_str(), h.name, nullptr) == 0
                                : StartsWith(d.keys.Initials(h.name), initials);  // slot 50
      if (!match) continue;
      Match m = d.MatchOf(map, handle, h.id, h.name, h.x, h.y);
      // The category test stands before the two set checks, so a match of another category is not
      // recorded as listed.
      if ((!query.category.empty() && m.category != query.category) || !d.FirstListing(m) ||
          !d.FirstRoad(m, false))
        continue;
      out.push_back(std::move(m));
      if (query.limit && out.size() >= query.limit) return false;
    }
    return true;
  });
  return out;
}

std::vector<Match> PlaceSearch::Crossroads(const std::string& street, const Query& query) {
  Impl& d = *impl_;
  const std::string name = d.ToMap(street);
  std::vector<Match> out;
  d.BeginSearch();
  d.ForEachMap(query, [&](const std::string& map, MapHandle handle) {
    CrossRun run;
    SearchRequest r;
    std::memset(&r, 0, sizeof r);
    r.callback = CrossRun::On;
    r.map = handle;
    r.user = &run;
    // Set after the clearing above, so that roads of any category are asked for; query.category is
    // applied to the hits further down.
    std::memset(r.crossing.category, kCategoryAny, kCategoryBytes);
    std::strncpy(r.crossing.roadName, name.c_str(), sizeof r.crossing.roadName - 1);
    d.api->Api_QueryMessage(kQueryCrossroads, &r);  // slot 75
    for (const CrossroadHit& h : run.hits) {
      FoundFeature crossing;
      // The hit gives the id and the place of the crossing road but its name is read from the
      // map's tiles. A road not found there is left out, as it would have no name to print.
      if (!Feature_FindInTiles(*handle, &h.crossing, nullptr, 0, &crossing, nullptr, nullptr)) continue;
      Match m = d.MatchOf(map, handle, h.crossing, crossing.name, h.x, h.y);
      // FirstRoad is not asked here: a road that meets the street at two places gives two rows,
      // one for each crossing.
      if ((!query.category.empty() && m.category != query.category) || !d.FirstListing(m)) continue;
      out.push_back(std::move(m));
      if (query.limit && out.size() >= query.limit) return false;
    }
    return true;
  });
  return out;
}

namespace {

struct NumberRun {
  std::vector<std::pair<int32_t, kit::PointF>> numbers;
  static int32_t On(void* user, const kit::ObjId*, const void* entry, float x, float y) {
    int32_t value;
    // The entry arrives as an untyped pointer; its first four bytes are copied out as the number,
    // which works at any alignment.
    std::memcpy(&value, entry, sizeof value);
    static_cast<NumberRun*>(user)->numbers.push_back({value, {x, y}});
    return 1;
  }
};

}  // namespace

std::vector<Match> PlaceSearch::HouseNumbers(const std::string& street, const Query& query) {
  Impl& d = *impl_;
  const std::string name = d.ToMap(street);
  std::vector<Match> out;
  // The limit is left out of the collecting and applied at the end, because numbers arrive
  // unsorted and stopping early would keep arbitrary ones.
  Query pieces = query;
  pieces.category.clear();
  pieces.limit = 0;
  d.BeginSearch();
  d.ForEachMap(pieces, [&](const std::string& map, MapHandle handle) {
    // The pieces of the street: its keyword hits of that very name.
    std::vector<kit::ObjId> ids;
    struct Pieces {
      const std::string* name;
      std::vector<kit::ObjId>* ids;
      static int32_t On(void* user, const uint8_t*, const kit::ObjId* id, const char* text, float,
                        float) {
        auto* p = static_cast<Pieces*>(user);
        // Keeps roads whose name equals the street byte for byte, so longer names that merely
        // contain it add no numbers. Comparing a std::string with the char pointer compares
        // contents, not addresses.
        if (kit::ObjId_Class(id) / 100 == 2 && *p->name == text) p->ids->push_back(*id);
        return 1;
      }
    } collect{&name, &ids};
    d.api->Api_KeywordSearch(handle, nullptr, Pieces::On, &collect, Utf16Of(street).c_str(), 0);
    NumberRun run;
    // The numbers of all pieces in this map go into one run, so they are sorted together rather
    // than piece by piece.
    for (const kit::ObjId& id : ids) d.api->Api_EnumIndexRecords(handle, &id, NumberRun::On, &run);  // slot 76
    std::stable_sort(run.numbers.begin(), run.numbers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, at] : run.numbers) {
      // front() is valid here because numbers is filled only from ids, so one number means at
      // least one piece. Every row carries the id of the first piece, whichever piece its number
      // came from.
      Match m = d.MatchOf(map, handle, ids.front(), name.c_str(), at.x, at.y);
      m.category = "house number";
      m.number = number;
      // The number joins the name before FirstListing, so 12 and 14 at the same point stay two
      // rows, while 12 found again at that point, from another piece or map, is dropped.
      m.name += " " + std::to_string(number);
      if (d.FirstListing(m)) out.push_back(std::move(m));
    }
    return true;
  });
  if (query.limit && out.size() > query.limit) out.resize(query.limit);
  return out;
}

}  // namespace placesearch
