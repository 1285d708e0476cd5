// The place query over names of a real extract (../shared/data): every
// named place, street and point of Andorra in code page 1252, made into
// 200,000 place records (each real name, then pairs of real names), searched
// by prefix against a sorted brute-force list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell/query/query_engine.h"
#include "tests/shell/query/query_fixture.h"
#include "tools/lib/code_page_writer.h"
#include "tools/lib/maplist_writer.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/osm_reader.h"

namespace {

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
constexpr int kRecords = 200000;

// The compare table of a "MapCodePage.T" text: byte j -> its CMPER line.
std::vector<uint8_t> CompareTable(const std::string& text) {
  // The table starts as the identity, so a text without the marker, or a line without a comma,
  // leaves bytes comparing as themselves.
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  const size_t at = text.find("CMPER");
  if (at == std::string::npos) return table;
  size_t line = text.find('\n', at);
  // A line's position gives the byte, not the text before its comma: if the first line after the
  // marker has 32 behind the comma, table[0] becomes 32. On a last line without a newline, `next`
  // is npos, so substr runs to the end of the text and the loop stops.
  for (int j = 0; j < 256 && line != std::string::npos; ++j) {
    const size_t next = text.find('\n', line + 1);
    const std::string l = text.substr(line + 1, next - line - 1);
    const size_t comma = l.find(',');
    if (comma != std::string::npos) table[j] = static_cast<uint8_t>(std::stoi(l.substr(comma + 1)));
    line = next;
  }
  return table;
}

int32_t CollectNames(QueryCursor* c, void* user) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(
      c->placeName, strnlen(c->placeName, sizeof c->placeName));
  return 1;
}

TEST(PlaceQueryOnARealExtract, EveryPrefixSearchOf200000NamesEqualsASortedBruteForceList) {
  if (!std::filesystem::exists(kExtract)) GTEST_SKIP() << kExtract << " is absent";
  mapmake::NameEncoder encoder(1252, false);
  std::set<std::string> unique;
  mapmake::OsmCounts counts;
  // The set drops repeated names and sorts the rest by bytes, so the records built from them do
  // not depend on the order in which the extract is read.
  mapmake::ReadOsm(kExtract, {}, [&](mapmake::OsmFeature&& f) {
    if (!f.name.empty()) unique.insert(encoder.Encode(f.name, tools::kMapListNameBytes));
  }, &counts);
  std::vector<std::string> names(unique.begin(), unique.end());
  ASSERT_GT(names.size(), 500u);

  tools::MapListKeyRules rules;
  rules.codePage = 1252;
  const std::string codePageFile = encoder.CodePageMember();
  rules.compare = CompareTable(codePageFile);
  tools::MapListModel m;
  m.tree.push_back({"Andorra", {{"Andorra la Vella", {{"00000002", 1}}}}});
  for (int i = 0; i < kRecords; ++i) {
    tools::MapListPlace p;
    const size_t n = names.size();
    // The first n records are the real names. Both products repeat after n records, so i / n
    // shifts the second name by one in each round to form new pairs. The largest product, 199,999
    // * 7919, still fits in 32 bits.
    p.name = i < static_cast<int>(n)
                 ? names[i]
                 : names[(i * 7919u) % n] + " " + names[(i / n + i * 31u) % n];
    // Two joined names can exceed the stored length, so the pair is cut before it enters the
    // model; keys and expected names then match what the file holds.
    p.name = tools::MapList_Cut(p.name, tools::kMapListNameBytes, 1252);
    p.mapId = 1;
    p.order = static_cast<uint16_t>(i);
    m.places.push_back(std::move(p));
  }
  test::QueryFolder folder;
  // The engine gets the same code page text that rules.compare was read from. With different
  // tables, the typed prefix and the sorted index would follow different orders.
  folder.SetCodePage(1252, codePageFile);
  folder.WriteMapList(tools::MapList_Build(m, rules));
  test::HeldCursor held;
  ASSERT_EQ(Query_Mode(held.cursor), 1);

  std::vector<std::pair<std::string, std::string>> keyed;  // key, name: the brute force
  keyed.reserve(m.places.size());
  for (const auto& p : m.places) keyed.push_back({tools::MapList_KeyOf(rules, p.name), p.name});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Prefixes: the first 1 to 6 characters of 60 real names, as typed
  // (any case, spaces and all).
  std::set<std::string> prefixes;
  // At least one, or the loop below would not advance. With 501 names the step is 8, which samples
  // 63 of them.
  const size_t step = std::max<size_t>(names.size() / 60, 1);
  for (size_t i = 0; i < names.size(); i += step)
    for (size_t len : {1, 2, 3, 6}) prefixes.insert(names[i].substr(0, len));
  prefixes.insert("zzzz");
  int searched = 0;
  QueryKey key{};
  QueryKey_Reset(&key);
  for (const std::string& prefix : prefixes) {
    const std::string want = tools::MapList_KeyOf(rules, prefix);
    std::vector<std::string> expected;
    // Keys sharing a prefix stand together in sorted order, so the walk starts at the first key
    // not below the wanted one and ends at the first that lacks the prefix.
    for (auto it = std::lower_bound(keyed.begin(), keyed.end(), want,
                                    [](const auto& e, const std::string& w) { return e.first < w; });
         it != keyed.end() && it->first.compare(0, want.size(), want) == 0; ++it)
      expected.push_back(it->second);
    std::vector<std::string> got;
    ASSERT_EQ(Query_Run(&key, held.cursor, prefix.c_str(), CollectNames, &got), 1);
    ASSERT_EQ(got, expected) << "prefix \"" << prefix << "\"";
    ++searched;
  }
  EXPECT_GT(searched, 40);
}

}  // namespace
