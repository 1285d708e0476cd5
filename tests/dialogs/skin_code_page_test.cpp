// The dialog skin's UTF-16 texts under a Western map code page: the demo
// skin names its categories in Chinese and English, and a navigator set to
// code page 1252 must still list them and filter the map's classes by them.
// The core is loaded by file name with Windows-1252 (from glibc's iconv) as
// its map code page; the library's parts are linked and bound to it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base_api.h"
#include "dialogs/kinds/road_kind.h"
#include "dialogs/msgdlg_module.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/skin/skin_files.h"
#include "kit/code_page_file.h"
#include "platform/platform.h"
#include "tests/dialogs/skin_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"

namespace {

constexpr int32_t kWestern = 1252;

// The core with code page 1252 loaded, its install folder holding the demo
// dialog skin when asked for, and the library's module bound to it.
class WesternCore {
 public:
  explicit WesternCore(bool demoSkin = false) {
    tools::CodePageFileWriter w;
    if (!tools::SingleByteCodePageFromIconv("CP1252", &w)) return;
    test::SkinOptions skin;
    skin.fromMaker = demoSkin;
    test::WriteSkin(root_.Host("Storage/Skin1"), skin);
    test::WriteHostFile(root_.Host("Storage/MapCodePage.T"), w.Build());
    module_ = LoadLibraryW(u"RoavelBaseDll.dll");
    auto load = module_ ? reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module_, "Load_RoavelBase")) : nullptr;
    core_ = load ? load() : nullptr;
    if (!core_) return;
    core_->module = core_->shared->module = module_;
    std::strcpy(core_->shared->catalog->installDir, "\\Storage\\");
    std::strcpy(core_->shared->draw->skinFolder, "Skin1\\");
    core_->shared->draw->codePage = kWestern;
    if (kit::CodePage_LoadTables(core_->engine->codePage, "\\Storage\\MapCodePage.T", kWestern, 0) != kWestern) return;
    handle_ = MsgDlg_Load(core_, nullptr);
    if (handle_) Skin_BuildPrefix();
  }
  ~WesternCore() {
    if (handle_) MsgDlg_Exit(handle_);
    if (core_) reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module_, "Exit_RoavelBase"))();
    if (module_) FreeLibrary(module_);
  }
  bool ok() const { return handle_ != nullptr; }

 private:
  test::DeviceRoot root_;
  HMODULE module_ = nullptr;
  BaseApiRecord* core_ = nullptr;
  MsgDlgHandle* handle_ = nullptr;
};

std::string SkinText(const std::u16string& text) {
  char ansi[2 * kit::kCodePageText];
  Dlg_SkinTextToAnsi(text.c_str(), ansi, sizeof ansi);
  return ansi;
}

TEST(SkinCodePage, AWesternCodePageLeavesOutTheCharactersItLacksAndKeepsTheRestOfTheText) {
  WesternCore core;
  ASSERT_TRUE(core.ok());
  struct Case {
    const char* what;
    std::u16string text;
    std::string want;
  } const cases[] = {
      {"a Chinese label before its English one", u"加油站 Fuel", "Fuel"},
      {"a quoted table row", u"\"餐饮 Food\",\"餐饮,food,can yin,\"", "\"Food\",\",food,can yin,\""},
      {"one space stays between spaced words", u"Food 餐饮 Hotels", "Food Hotels"},
      {"runs with spaces within them go whole", u"请稍候  请 Please wait", "Please wait"},
      {"no space is made where none stood", u"A餐B", "AB"},
      {"what the code page holds stays", u"Café Pyrénées 咖啡", "Caf\xE9 Pyr\xE9n\xE9""es"},
      {"nothing the code page holds", u"加油站", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SkinText(c.text), c.want) << c.what;
  // The plain conversion of text the user typed still ends at what the
  // code page lacks.
  char plain[64];
  Dlg_ToAnsi(u"Fuel 加油站 bp", plain, sizeof plain);
  EXPECT_STREQ(plain, "Fuel ");
}

TEST(SkinCodePage, TheDemoSkinsCategoriesAreListedAndFilterTheClassesOfAMapOfWesternNames) {
  WesternCore core(true);
  ASSERT_TRUE(core.ok());
  TextTable table{};
  ASSERT_EQ(TextTable_Load("TxNearIndex", kTextTableRows, &table), 8);
  // A map of Western names labels its classes in Latin letters, 11 bytes
  // of them in its style.
  struct Case {
    int32_t row;
    const char* name;
    const char* takes;
    const char* leaves;
  } const cases[] = {
      {0, "Food", "can yin", "jia you zha"},
      {4, "Fuel", "jia you zha", "can yin"},
      {5, "Hospitals", "yi yuan", "xue xiao"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(table.rows[c.row].name, c.name);
    EXPECT_TRUE(RoadQuery_FilterTakes(table.rows[c.row].value, c.takes, false)) << c.name;
    EXPECT_FALSE(RoadQuery_FilterTakes(table.rows[c.row].value, c.leaves, false)) << c.name;
  }
}

TEST(SkinCodePage, FixedPlacesNamedOnlyInCharactersTheCodePageLacksAreLeftOut) {
  WesternCore core;
  ASSERT_TRUE(core.ok());
  const std::u16string text =
      u"3,\r\nPOI,清河广场,112.30,30.00,\r\nPOI,Estació 车站,1.52,42.51,\r\n00000002,西城区,\r\n";
  MapListTable table{};
  ASSERT_EQ(MapListTable_Parse(text.data(), text.size(), &table), 1);
  EXPECT_STREQ(table.rows[0].caption, "Estaci\xF3");
  EXPECT_FLOAT_EQ(table.rows[0].lat, 42.51f);
  MapListTable_Free(&table);
}

}  // namespace
