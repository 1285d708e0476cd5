/*
 * Sets up the folder, engine objects and map files that the query tests search. QueryFolder owns
 * the catalog, draw state and code page table, hands the engine plain pointers to them and binds
 * that engine for the whole process, so the folder built last is the one in use. Collect copies
 * what a search reports into a Reported.
 */
#include "tests/shell/query/query_fixture.h"

#include <cstring>
#include <filesystem>

#include "kit/code_page_file.h"
#include "tools/lib/pkg_writer.h"

namespace test {

std::string GisBaseRecordOf(const std::string& province, const std::string& region,
                            const std::string& name) {
  // Each replace swaps equal lengths, so the record stays 216 bytes and later fields do not shift.
  // Long texts are cut, and the zero at byte 83 still ends a 20-byte region.
  std::string r(216, '\0');
  r.replace(21, std::min<size_t>(province.size(), 20), province.substr(0, 20));
  r.replace(63, std::min<size_t>(region.size(), 20), region.substr(0, 20));
  r.replace(84, std::min<size_t>(name.size(), 11), name.substr(0, 11));
  return r;
}

QueryFolder::QueryFolder()
    : engine_(std::make_unique<MapEngine>()),
      catalog_(std::make_unique<MapCatalog>()),
      draw_(std::make_unique<DrawState>()) {
  std::filesystem::create_directories(root_.Host("maps"));
  std::strcpy(catalog_->mapDir, "\\maps\\");
  catalog_->currentIndex = -1;
  draw_->codePage = 936;
  engine_->catalog = catalog_.get();
  engine_->draw = draw_.get();
  QueryEngine_Bind(engine_.get());
}

QueryFolder::~QueryFolder() {
  // Unbinding comes first, so the engine no longer refers to the table and members freed after it.
  QueryEngine_Bind(nullptr);
  if (table_) kit::CodePageTable_Destroy(table_);
}

void QueryFolder::WriteMapList(const std::string& bytes) { WriteHostFile(MapListHost(), bytes); }

void QueryFolder::RemoveMapList() { std::filesystem::remove(MapListHost()); }

void QueryFolder::WriteGisBase(const std::vector<std::string>& records) {
  tools::PkgWriter pkg;
  pkg.SetHeaderText("test maps");
  std::string all;
  for (const auto& r : records) all += r;
  pkg.Add("GisBase", all);
  pkg.Save(root_.Host("maps/ROAVEL_MAP_A_2.PKG"));
}

void QueryFolder::SetCodePage(int32_t codePage, const std::string& codePageFile) {
  draw_->codePage = codePage;
  if (table_) kit::CodePageTable_Destroy(table_);
  table_ = nullptr;
  // Cleared before the early return, so an empty text leaves the engine without a table instead of
  // pointing at the destroyed one.
  engine_->codePage = nullptr;
  if (codePageFile.empty()) return;
  WriteHostFile(root_.Host("maps/MapCodePage.T"), codePageFile);
  table_ = kit::CodePageTable_Create();
  kit::CodePage_LoadTables(table_, "\\maps\\MapCodePage.T", codePage, 0);
  engine_->codePage = table_;
}

int32_t Collect(QueryCursor* cursor, void* user) {
  auto* r = static_cast<Reported*>(user);
  r->names.emplace_back(cursor->placeName, strnlen(cursor->placeName, sizeof cursor->placeName));
  r->indexes.push_back(cursor->key.index);
  r->maps.push_back(cursor->key.mapId);
  // The record is stored before the limit is tested: with stopAfter 3 the third record is kept and
  // ends the search. A negative value sets no limit.
  if (r->stopAfter >= 0 && static_cast<int32_t>(r->names.size()) >= r->stopAfter) return -1;
  return 1;
}

}  // namespace test
