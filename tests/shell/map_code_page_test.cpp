// The note the navigator gives at start when the map package and the
// configured code page disagree: a package of single-byte names (its own
// "MapCodePage.T") under the configuration of GBK names, a package of GBK
// names (no table) under a single-byte page, and a package naming another
// single-byte page. Packages are written by our writers into a device root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "shell/display/map_code_page.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

// A map package in the device root's "map" folder: with the code page's
// table when `codePage` is not 0 (a map of single-byte names), else only a
// member of its own (a map of GBK names).
void WritePackage(const test::DeviceRoot& root, int32_t codePage) {
  std::filesystem::create_directories(root.Host("map"));
  tools::PkgWriter package;
  package.SetHeaderText("map");
  package.Add("GisJW", std::string(16, '\0'));
  if (codePage != 0) {
    tools::CodePageFileWriter table;
    ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP" + std::to_string(codePage), &table));
    package.Add("MapCodePage.T", table.Build());
  }
  package.Save(root.Host("map/ROAVEL_MAP_A_2.PKG"));
}

std::string Note(int32_t configured) {
  char text[512];
  MapCodePage_Disagreement("\\map\\", configured, text, sizeof text);
  return text;
}

TEST(MapCodePage, ThePackagesOwnTableIsReadWithTheCodePageItsTitleNames) {
  test::DeviceRoot root;
  WritePackage(root, 1252);
  const MapCodePageTable table = MapCodePage_Read("\\map\\");
  EXPECT_TRUE(table.present);
  EXPECT_EQ(table.codePage, 1252);
  test::DeviceRoot gbk;
  WritePackage(gbk, 0);
  EXPECT_FALSE(MapCodePage_Read("\\map\\").present);
}

TEST(MapCodePage, APackageOfAnotherCodePageIsToldAndOneThatAgreesIsNot) {
  struct Case {
    const char* what;
    int32_t package;     // 0: GBK names, no table
    int32_t configured;
    const char* says;    // a part of the note; null: no note
  } const cases[] = {
      {"Latin-1 names under GBK", 1252, 936, "map package names code page 1252"},
      {"Cyrillic names under GBK", 1251, 936, "install.sh FOLDER EXTRACT 1251"},
      {"GBK names under Latin-1", 0, 1252, "its names are GBK (code page 936)"},
      {"Cyrillic names under Latin-1", 1251, 1252, "names code page 1251: its names are drawn through the package's own table"},
      {"Latin-1 names under Latin-1", 1252, 1252, nullptr},
      {"GBK names under GBK", 0, 936, nullptr},
  };
  for (const Case& c : cases) {
    test::DeviceRoot root;
    WritePackage(root, c.package);
    const std::string note = Note(c.configured);
    if (!c.says) {
      EXPECT_EQ(note, "") << c.what;
      continue;
    }
    EXPECT_NE(note.find("The navigator uses code page " + std::to_string(c.configured)), std::string::npos)
        << c.what << ": " << note;
    EXPECT_NE(note.find(c.says), std::string::npos) << c.what << ": " << note;
  }
}

TEST(MapCodePage, AFolderWithoutAMapPackageSaysNothing) {
  test::DeviceRoot root;
  EXPECT_EQ(Note(936), "");
  EXPECT_EQ(Note(1252), "");
}

TEST(MapCodePage, TheStartSaysTheDisagreementInAMessageBox) {
  test::DeviceRoot root;
  WritePackage(root, 1252);
  Platform_ClearMessageBoxes();
  EXPECT_TRUE(NavCore_SayMapCodePage("\\map\\", 936));
  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  WCHAR text[512], caption[32];
  UINT type = 0;
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 512, caption, 32, &type));
  std::string ascii;
  for (const WCHAR* p = text; *p; ++p) ascii += static_cast<char>(*p);
  EXPECT_NE(ascii.find("code page 936"), std::string::npos) << ascii;
  EXPECT_NE(ascii.find("code page 1252"), std::string::npos) << ascii;
  Platform_ClearMessageBoxes();
  EXPECT_FALSE(NavCore_SayMapCodePage("\\map\\", 1252));
  EXPECT_EQ(Platform_MessageBoxCount(), 0);
}

}  // namespace
