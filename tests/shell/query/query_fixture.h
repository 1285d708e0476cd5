// A map folder for the place query tests: "MapList.Dat" from our writer and
// a map package holding only its region list ("GisBase"), under a scratch
// device root, with a map engine record that names the folder, the current
// map and the code page.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "kit/code_page.h"
#include "shell/query/query_engine.h"
#include "tests/support/test_support.h"
#include "tools/lib/maplist_writer.h"

namespace test {

// A GisBase record with its three texts (province at 21, region at 63, map
// name at 84).
std::string GisBaseRecordOf(const std::string& province, const std::string& region,
                            const std::string& name);

class QueryFolder {
 public:
  QueryFolder();
  ~QueryFolder();

  // Writes "MapList.Dat" (bytes as given) and the map package with these
  // GisBase records; an empty list writes no package.
  void WriteMapList(const std::string& bytes);
  void RemoveMapList();
  void WriteGisBase(const std::vector<std::string>& records);
  std::string MapListHost() const { return root_.Host("maps/MapList.Dat"); }

  void SetCurrentMap(int32_t index) { catalog_->currentIndex = index; }
  // The key rules of the bound engine: a single-byte code page with its
  // "MapCodePage.T" (empty: none) or 936.
  void SetCodePage(int32_t codePage, const std::string& codePageFile = {});
  MapEngine* engine() { return engine_.get(); }

 private:
  DeviceRoot root_;
  std::unique_ptr<MapEngine> engine_;
  std::unique_ptr<MapCatalog> catalog_;
  std::unique_ptr<DrawState> draw_;
  kit::CodePageTable* table_ = nullptr;
};

// An open cursor, closed at the end.
struct HeldCursor {
  QueryCursor* cursor = nullptr;
  int32_t count = -2;
  int32_t opened = 0;
  HeldCursor() { opened = Query_Open(&count, &cursor); }
  ~HeldCursor() { Query_Close(&cursor); }
};

// What a search reported: the place names (or codes) in order.
struct Reported {
  std::vector<std::string> names;
  std::vector<int32_t> indexes;
  std::vector<uint16_t> maps;
  int32_t stopAfter = -1;  // answers -1 after this many
};
int32_t Collect(QueryCursor* cursor, void* user);

}  // namespace test
