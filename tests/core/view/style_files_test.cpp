// Map styles: the style block read through its accessors as the builder
// wrote it, the ".shw" layer list, and a view's style set loaded from a skin
// folder and from the map package, with the refusals of damaged style data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "core/view/style_load.h"
#include "core/view/style_shw.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "tests/core/map/map_test_support.h"
#include "tests/core/view/style_test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/style_writer.h"

namespace {

using tools::Rgb;

// Bytes past the end of a short string stay zero and a longer string is cut to the block, so a
// length mismatch never shows here. A test that cares about the length has to compare bytes.size()
// itself.
StyleBlock BlockOf(const std::string& bytes) {
  StyleBlock s{};
  std::memcpy(s.bytes, bytes.data(), std::min(bytes.size(), sizeof s.bytes));
  return s;
}

tools::ShwLayer L(int code) {
  tools::ShwLayer l;
  l.code = code;
  return l;
}

// The text is taken by value so that each call hands the parser its own writable, zero-terminated
// copy, and the caller's string stays as it was. The list starts all zero, so whatever a test
// reads back was put there by the parser.
LayerStyleList Parse(std::string text) {
  LayerStyleList list{};
  Style_ParseShwText(text.data(), &list);
  return list;
}

// Each table entry: what the builder writes for a layer and what the reader
// must give back.
struct TableCase {
  const char* name;
  std::function<void(tools::StyleBlockBuilder&, int)> write;
  // Gets the finished block and the same layer number that write was given, so both sides can work
  // out the expected value from it.
  std::function<bool(const StyleBlock*, int)> check;
};

TEST(StyleBlock, AccessorsReadEveryTableAsWritten) {
  // Nearly every value depends on the layer number, so a reader that lands on a neighbouring layer
  // gets a wrong answer instead of a lucky match. For area fill on layer 23 the builder writes
  // colour 0x102030 + 23 = 0x102047 and tile 30, and the check works out the same two numbers.
  const std::vector<TableCase> cases = {
      {"area fill", [](auto& b, int i) { b.AreaFill(i, 3, 0x102030u + i, 7 + i); },
       [](auto* s, int i) {
         AreaFill f = Style_AreaFill(s, i);
         return f.kind == 3 && f.colour == 0x102030u + i && f.tile == 7 + i;
       }},
      {"area outline", [](auto& b, int i) { b.AreaOutline(i, 0xABCDu + i); },
       [](auto* s, int i) { return Style_AreaOutline(s, i) == 0xABCDu + i; }},
      {"area mode", [](auto& b, int i) { b.AreaMode(i, 12 + i); },
       [](auto* s, int i) { return Style_AreaMode(s, i) == 12 + i; }},
      {"area scale", [](auto& b, int i) { b.AreaScale(i, 1.5f * i); },
       [](auto* s, int i) { return Style_AreaScale(s, i) == 1.5f * i; }},
      {"road colour", [](auto& b, int i) { b.RoadColour(i, 0x77u + i); },
       [](auto* s, int i) { return Style_RoadColour(s, i) == 0x77u + i; }},
      {"road line", [](auto& b, int i) { b.RoadLine(i, -3 + i, 0x5566u + i); },
       [](auto* s, int i) {
         // The width starts below zero on purpose: layer 0 holds -3 and layer 23 holds 20, so a
         // reader that dropped the sign would fail on the first layer.
         RoadLine l = Style_RoadLine(s, i);
         return l.widthMetres == -3 + i && l.colour == 0x5566u + i;
       }},
      {"road mode", [](auto& b, int i) { b.RoadMode(i, 2 + i); },
       [](auto* s, int i) { return Style_RoadMode(s, i) == 2 + i; }},
      {"road scale", [](auto& b, int i) { b.RoadScale(i, 0.25f + i); },
       [](auto* s, int i) { return Style_RoadScale(s, i) == 0.25f + i; }},
      {"road label", [](auto& b, int i) { b.RoadLabel(i, static_cast<int16_t>(-1200 - i)); },
       [](auto* s, int i) { return Style_RoadLabel(s, i) == -1200 - i; }},
      {"point text colour", [](auto& b, int i) { b.PointTextColour(i, 0x99u + i); },
       [](auto* s, int i) { return Style_PointTextColour(s, i) == 0x99u + i; }},
      {"point mode", [](auto& b, int i) { b.PointMode(i, 1 + i); },
       [](auto* s, int i) { return Style_PointMode(s, i) == 1 + i; }},
      {"point scale", [](auto& b, int i) { b.PointScale(i, 3.0f + i); },
       [](auto* s, int i) { return Style_PointScale(s, i) == 3.0f + i; }},
      {"point size", [](auto& b, int i) { b.PointTextSize(i, static_cast<int16_t>(10 + i)); },
       [](auto* s, int i) { return Style_PointTextSize(s, i) == std::min(10 + i, kStyleTextMax); }},
      {"point icon", [](auto& b, int i) { b.PointIcon(i, std::to_string(10 + i)); },
       [](auto* s, int i) { return Style_PointIcon(s, i) == std::to_string(10 + i); }},
      {"area class", [](auto& b, int i) { b.AreaClass(i, "area" + std::to_string(i)); },
       [](auto* s, int i) { return Style_ClassLabel(s, 100 + i) == "area" + std::to_string(i); }},
      {"road class", [](auto& b, int i) { b.RoadClass(i, "road" + std::to_string(i)); },
       [](auto* s, int i) { return Style_ClassLabel(s, 200 + i) == "road" + std::to_string(i); }},
      {"point class", [](auto& b, int i) { b.PointClass(i, "poi" + std::to_string(i)); },
       [](auto* s, int i) { return Style_ClassLabel(s, 300 + i) == "poi" + std::to_string(i); }},
  };
  // One builder takes the writes of every case before anything is checked. If two tables
  // overlapped, or one used a wrong entry size, a later write would spoil an earlier table and its
  // check would fail. Layers 0, 23 and 49 are the first, a middle and the last of the 50.
  tools::StyleBlockBuilder all;
  for (const TableCase& c : cases)
    for (int i : {0, 23, 49}) c.write(all, i);
  all.MaskFill(3, 0x00FF00, 2).ClearSwitch(5);
  // Has to come before BlockOf, which would hide a builder of the wrong size by cutting or
  // zero-filling it.
  ASSERT_EQ(all.bytes().size(), sizeof(StyleBlock));
  const StyleBlock s = BlockOf(all.bytes());
  for (const TableCase& c : cases)
    for (int i : {0, 23, 49}) EXPECT_TRUE(c.check(&s, i)) << c.name << " layer " << i;
  EXPECT_EQ(Style_MaskFill(&s).kind, 3);
  // The background has no setter of its own here: it reads back the colour given to MaskFill.
  EXPECT_EQ(Style_Background(&s), 0x00FF00u);
  EXPECT_EQ(Style_MaskFill(&s).tile, 2);
  EXPECT_EQ(Style_ClearSwitch(&s), 5);
}

TEST(StyleBlock, IndexesAndClassCodesOutsideTheTablesGiveNothing) {
  tools::StyleBlockBuilder b;
  // Each layer gets a non-zero value, so a zero read below comes from the range check and not from
  // an empty table.
  for (int i = 0; i < 50; ++i) b.AreaMode(i, 1).RoadMode(i, 1).PointMode(i, 1).AreaScale(i, 9.0f);
  const StyleBlock s = BlockOf(b.bytes());
  // 50 is the first index past the end. The large negative one would overflow a 32-bit int if it
  // were multiplied by an entry size before being checked.
  for (int layer : {-1, 50, 1000, -2147483647}) {
    EXPECT_EQ(Style_AreaMode(&s, layer), 0) << layer;
    EXPECT_EQ(Style_RoadMode(&s, layer), 0) << layer;
    EXPECT_EQ(Style_PointMode(&s, layer), 0) << layer;
    EXPECT_EQ(Style_AreaScale(&s, layer), 0.0f) << layer;
    EXPECT_TRUE(Style_PointIcon(&s, layer).empty()) << layer;
  }
  // The hundreds of a class code choose the table (1 area, 2 road, 3 point) and the remainder is
  // the layer, so 349 is point layer 49. A remainder of 50 or more, as in 150 or 299, belongs to
  // no table and gives null.
  for (int code : {100, 149, 200, 249, 300, 349}) EXPECT_NE(Style_ClassEntry(&s, code), nullptr) << code;
  for (int code : {0, 99, 150, 199, 250, 299, 350, 400, -100, -1})
    EXPECT_EQ(Style_ClassEntry(&s, code), nullptr) << code;
  EXPECT_TRUE(Style_ClassLabel(&s, 150).empty());
}

TEST(StyleBlock, TextsWithoutTheirZeroAreReadWithinTheirFields) {
  tools::StyleBlockBuilder b;
  // Class entries are 12 bytes wide and these 12 letters fill one completely. The entry starts at
  // 8282 + 588 = 8870 and ends just before 8882, where the icon codes begin, so a reader that
  // looks for a zero would run on into the next table.
  b.PointClass(49, "").Patch(8282 + 12 * 49, "ABCDEFGHIJKL");  // the last class entry, no zero
  b.Patch(8882 + 3 * 49, "123");                                // the last icon code, no zero
  b.Patch(8882 + 3 * 50, "XYZ");                                // what follows it
  // Road entry 7 is full and entry 8 directly follows it with text of its own. Reading without the
  // 12-byte limit would give "abcdefghijklnext".
  b.RoadClass(7, "").Patch(5982 + 12 * 7, "abcdefghijkl").RoadClass(8, "next");
  const StyleBlock s = BlockOf(b.bytes());
  EXPECT_EQ(Style_ClassLabel(&s, 349), "ABCDEFGHIJKL");
  EXPECT_EQ(Style_PointIcon(&s, 49), "123");
  EXPECT_EQ(Style_ClassLabel(&s, 207), "abcdefghijkl");
}

TEST(StyleBlock, PointTextSizesAreClamped) {
  // Each pair is the stored 16-bit value and what the accessor returns: negatives become 0,
  // anything above kStyleTextMax becomes kStyleTextMax, and both limits themselves pass unchanged.
  const std::vector<std::pair<int16_t, int32_t>> cases = {
      {-5, 0}, {0, 0}, {12, 12}, {kStyleTextMax, kStyleTextMax}, {30000, kStyleTextMax}};
  for (auto [stored, read] : cases) {
    tools::StyleBlockBuilder b;
    b.PointTextSize(4, stored);
    const StyleBlock s = BlockOf(b.bytes());
    EXPECT_EQ(Style_PointTextSize(&s, 4), read) << stored;
  }
}

TEST(StyleBlock, SettersWriteOnlyLayersOfTheirTables) {
  StyleBlock s{};
  Style_SetAreaMode(&s, 50, 7);
  Style_SetRoadMode(&s, -1, 7);
  Style_SetAreaFill(&s, 50, {3, 0xFFFFFF, 9});
  // Looks at the raw bytes because the accessors answer 0 for layers outside their tables and so
  // could not reveal a stray write.
  for (uint8_t byte : s.bytes) ASSERT_EQ(byte, 0);
  // Layer 49 is the last valid one. It shows that the setter does write, so the zeros above come
  // from the range check.
  Style_SetAreaMode(&s, 49, 7);
  EXPECT_EQ(Style_AreaMode(&s, 49), 7);
}

TEST(Shw, WrittenListsParseBack) {
  tools::ShwWriter w;
  tools::ShwLayer road;
  road.code = 203;
  road.arrowStyle = 4;
  road.arrowFill = Rgb(1, 2, 3);
  road.arrowOutline = Rgb(4, 5, 6);
  road.textBackOutline = Rgb(7, 8, 9);
  road.textBackFill = Rgb(10, 11, 12);
  road.textColour = Rgb(13, 14, 15);
  road.textBorder = Rgb(16, 17, 18);
  road.textWeight = 700;
  tools::ShwLayer area;
  area.code = 105;
  tools::ShwLayer point;
  point.code = 349;
  point.textColour = Rgb(200, 100, 50);
  tools::ShwRouteLine route;
  route.arrowStyle = 3;
  route.fill = Rgb(1, 1, 1);
  route.fillPassed = Rgb(2, 2, 2);
  route.outline = Rgb(3, 3, 3);
  route.arrowFill = Rgb(9, 9, 9);
  tools::ShwRouteLine trace;
  trace.fill = Rgb(5, 5, 5);
  // The order of these calls is the order of the entries: area 0, road 1, stop 2, point 3. The
  // stop takes up an entry of its own, while the route and trace lines go to their own fields and
  // are not counted, hence the count of 4.
  w.Layer(area).Layer(road).Stop().Layer(point).RouteLine(route).TraceLine(trace);

  const LayerStyleList list = Parse(w.text());
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(list.entries[0].code, 105);
  EXPECT_EQ(list.entries[2].code, kStyleGroupStop);
  EXPECT_EQ(list.entries[3].code, 349);
  const LayerStyle& r = list.entries[1];
  EXPECT_EQ(r.code, 203);
  EXPECT_EQ(r.arrowStyle, 4);
  EXPECT_EQ(r.arrowFill, Rgb(1, 2, 3));
  EXPECT_EQ(r.arrowOutline, Rgb(4, 5, 6));
  EXPECT_EQ(r.textBackOutline, Rgb(7, 8, 9));
  EXPECT_EQ(r.textBackFill, Rgb(10, 11, 12));
  EXPECT_EQ(r.textColour, Rgb(13, 14, 15));
  EXPECT_EQ(r.textBorder, Rgb(16, 17, 18));
  EXPECT_EQ(r.textWeight, 700);
  const LayerStyle& a = list.entries[0];  // every default
  EXPECT_EQ(a.arrowStyle, 0);
  EXPECT_EQ(a.arrowFill, 0x800000u);
  EXPECT_EQ(a.arrowOutline, 0xFF8080u);
  EXPECT_EQ(a.textBackOutline, 0x4040FFu);
  EXPECT_EQ(a.textBackFill, 0xFFFFFFu);
  EXPECT_EQ(a.textColour, 0x808080u);
  EXPECT_EQ(a.textBorder, 0xFFFFFFu);
  EXPECT_EQ(a.textWeight, 400);
  EXPECT_EQ(list.entries[3].textBorder, 0xFFFFFFu);
  EXPECT_EQ(list.entries[3].textColour, Rgb(200, 100, 50));
  EXPECT_EQ(list.routeLine.arrowStyle, 3);
  EXPECT_EQ(list.routeLine.fill, Rgb(1, 1, 1));
  EXPECT_EQ(list.routeLine.fillPassed, Rgb(2, 2, 2));
  EXPECT_EQ(list.routeLine.outline, Rgb(3, 3, 3));
  EXPECT_EQ(list.routeLine.arrowFill, Rgb(9, 9, 9));
  EXPECT_EQ(list.traceLine.fill, Rgb(5, 5, 5));
  EXPECT_EQ(list.traceLine.fillPassed, 0xFFA0FFu);  // defaults in the fields left 0
  EXPECT_EQ(list.traceLine.outline, 0xFF80FFu);
}

TEST(Shw, LinesOfOtherCodesAreIgnoredAndRoadsGetTheirBorder) {
  // A code of -2 means that the line must produce no entry, and -1 is the code expected for a
  // stop. The stop word is matched by case, and a number needs its comma: "201" alone gives
  // nothing.
  const std::vector<std::pair<std::string, int>> cases = {
      {"149,\n", 149}, {"150,\n", -2}, {"0,\n", -2}, {"99,\n", -2}, {"200,\n", 200},
      {"249,\n", 249}, {"250,\n", -2}, {"300,\n", 300}, {"350,\n", -2}, {"Stop2,\n", -1},
      {"stop2,\n", -2}, {"ROUTELINE,\n", -2}, {"\n", -2}, {"201", -2}};
  for (const auto& [text, code] : cases) {
    const LayerStyleList list = Parse(text);
    if (code == -2) {
      EXPECT_EQ(list.count, 0) << text;
      continue;
    }
    ASSERT_EQ(list.count, 1) << text;
    EXPECT_EQ(list.entries[0].code, code) << text;
    // The default border depends on the table the code belongs to. 249 / 100 is 2, a road, and
    // gets 0xFFFFA0; 149 / 100 is 1 and the stop's -1 / 100 is 0, so both get white.
    EXPECT_EQ(list.entries[0].textBorder, code / 100 == 2 ? 0xFFFFA0u : 0xFFFFFFu) << text;
  }
}

TEST(Shw, AnUnknownKeyIsSkippedAsOneField) {
  // After an unknown key the very next field is tried as a key again. In the first line that keeps
  // ShwTextColor, which would be lost if Foo took a value with it. In the second line Foo and then
  // 7 are each passed over as unknown, and ShwTextWeight is still found.
  LayerStyleList list = Parse("201,Foo,ShwTextColor,1,2,3,\r\n202,Foo,7,ShwTextWeight,700,\r\n"
                              "203,ShwTextWeight,5000,ShwTextColor,1,2,\r\n");
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.entries[0].textColour, Rgb(1, 2, 3));
  EXPECT_EQ(list.entries[1].textWeight, 700);
  EXPECT_EQ(list.entries[2].textWeight, 1000);  // weights are kept within 0-1000
  // Only two of the three parts are present. The result is 0xFFFFFFFF, not the default text
  // colour, so callers can meet this value in a parsed list.
  EXPECT_EQ(list.entries[2].textColour, 0xFFFFFFFFu);  // a colour missing a part
}

TEST(Shw, AtMost200EntriesAreKeptAndTheLinesAfterThemStillCount) {
  std::string text;
  // The codes run from 100 to 149 and then repeat, and repeated codes are kept as separate
  // entries. Of the 260 lines the last 60 find no room. The arrow style 77 is a marker that would
  // show up in the line styles if an entry were written past the end.
  for (int i = 0; i < 260; ++i)
    text += std::to_string(100 + i % 50) + ",ShwTextColor,9,9,9,ShwArrowStyle,77,\n";
  // The stop would need an entry too, so it is dropped with the list full, but the two line styles
  // have their own place and must still be read.
  text += "Stop2,\nRouteLine,ShwFillColor,1,2,3,\nTraceLine,ShwOutLineColor,4,5,6,\n";
  const LayerStyleList list = Parse(text);
  EXPECT_EQ(list.count, kMaxLayerStyles);
  EXPECT_EQ(list.routeLine.fill, Rgb(1, 2, 3));
  EXPECT_EQ(list.routeLine.arrowStyle, 0);  // no layer entry spilled into the line styles
  EXPECT_EQ(list.routeLine.word0, 0);
  EXPECT_EQ(list.traceLine.outline, Rgb(4, 5, 6));
}

TEST(Shw, LineStyleDefaultsFillOnlyZeroFields) {
  LayerStyleList list{};
  // Zero stands for "not set" in the line styles, so only this one field is protected from the
  // defaults. The route and trace lines have different default colours.
  list.routeLine.fill = 0x123456;
  Style_RouteLineDefaults(&list);
  EXPECT_EQ(list.routeLine.fill, 0x123456u);
  EXPECT_EQ(list.routeLine.fillPassed, 0xFFA0FFu);
  EXPECT_EQ(list.routeLine.outline, 0xFF00FFu);
  EXPECT_EQ(list.traceLine.fill, 0xFF80FFu);
}

TEST(Shw, RouteLineTextTouchesOnlyTheLineStyles) {
  LayerStyleList list{};
  list.count = 3;
  std::string text = "201,ShwTextColor,1,2,3,\nTraceLine,ShwArrowStyle,5,ShwFillColor_Passed,7,8,9,\n";
  Style_ParseRouteLineText(text.data(), &list);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.traceLine.arrowStyle, 5);
  EXPECT_EQ(list.traceLine.fillPassed, Rgb(7, 8, 9));
  // This parser does not fill in the line defaults, unlike Style_ParseShwText, so a route line
  // that the text does not mention stays zero.
  EXPECT_EQ(list.routeLine.fill, 0u);
}

TEST(StyleNames, NamesThatCouldLeaveTheFolderAreRefused) {
  // Two dots in a row are refused anywhere in the name, while a single dot is allowed. Both
  // slashes, the colon and the comma are refused as well, and an empty name passes.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"DAY", true}, {"", true}, {"Style.v2", true}, {"..", false}, {"a..b", false},
      {"\\x", false}, {"a/b", false}, {"C:x", false}, {"a,b", false}};
  for (const auto& [name, safe] : cases) {
    // The function gets a fixed field and its size, as names sit in map data. The names here must
    // stay shorter than 16 characters for the zero padding to end them.
    char field[16] = {};
    std::memcpy(field, name.data(), name.size());
    EXPECT_EQ(Style_NameIsSafe(field, sizeof field), safe) << name;
  }
}

const StyleBlock kZeroBlock{};

// A package whose map "R2" uses style `styleName`, with the default day
// style's members, and a skin folder "\skin\".
class StyleLoad : public ::testing::Test {
 protected:
  // DAY is complete, with its list and icons. DAY3 has only a block, told apart by its clear
  // switch of 3, and serves as the numbered form of DAY. CUT and HALF hold an empty block and one
  // of half the size. A style name not listed here gives a map whose style is missing.
  static tools::MapPackage Package(const std::string& styleName) {
    tools::MapPackage p;
    p.maps = {maptest::RegionB()};
    p.maps[0].styleName = styleName;
    const tools::MapStyleSet day = styletest::TestStyle();
    p.styles.emplace_back("DAY", day.styleBlock);
    tools::StyleBlockBuilder three;
    three.ClearSwitch(3);
    p.styles.emplace_back("DAY3", three.bytes());
    p.styles.emplace_back("CUT", std::string());
    p.styles.emplace_back("HALF", three.bytes().substr(0, kStyleBlockSize / 2));
    for (auto& m : tools::StyleMembers("DAY", day)) p.members.push_back(m);
    return p;
  }

  // The view is tied to the map by hand through mapCell, which is how the loaders get to the map's
  // style name. Opening again replaces the fixture and its engine, so a view from an earlier call
  // has to be freed first. The skin folder is made here too, so Skin works only after Open.
  void Open(const std::string& styleName) {
    fixture_ = std::make_unique<maptest::MapEngineFixture>(Package(styleName));
    map_ = fixture_->Open("R2");
    ASSERT_NE(map_, nullptr);
    view_ = MapView_Create(fixture_->engine(), 64, 48, 0, 0);
    ASSERT_NE(view_, nullptr);
    view_->mapCell = map_;
    ::mkdir(fixture_->HostPath("skin").c_str(), 0755);
  }
  // Runs before the fixture's members are destroyed, so the view is freed while the engine it was
  // created with still exists.
  void TearDown() override {
    if (view_) MapView_Free(view_);
  }
  // The host folder "skin" is what the loaders see as "\skin\". Writing the same name again
  // replaces the file.
  void Skin(const std::string& name, const std::string& bytes) {
    test::WriteHostFile(fixture_->HostPath("skin/" + name), bytes);
  }

  std::unique_ptr<maptest::MapEngineFixture> fixture_;
  MapHandle map_ = nullptr;
  MapView* view_ = nullptr;
};

TEST_F(StyleLoad, PackageMembersLoadAsWritten) {
  Open("DAY");
  const tools::MapStyleSet day = styletest::TestStyle();
  ASSERT_EQ(MapView_LoadStyles(view_, 0, nullptr), 1);
  EXPECT_EQ(std::memcmp(view_->styleBlock->bytes, day.styleBlock.data(), kStyleBlockSize), 0);
  // The loaded list must be the same length as the member's text parsed directly, which ties the
  // package route to the parser tested above.
  EXPECT_EQ(view_->styles->count, Parse(day.shw).count);
  EXPECT_EQ(view_->styles->count, 4);
  for (int i = 0; i < kIconSets; ++i) {
    const IconSet& set = view_->iconSets->sets[i];
    // Stops the test for a set that was not loaded, before width % height is worked out from it.
    ASSERT_NE(set.bitmap, nullptr) << kIconSetNames[i];
    EXPECT_EQ(set.cellSize, set.height);
    // Icons lie side by side in square cells as high as the bitmap: a strip 16 high and 64 wide
    // would hold four.
    EXPECT_EQ(set.width % set.height, 0) << kIconSetNames[i];
  }
  EXPECT_EQ(view_->iconSets->sets[kIconsM3].height, 16);
  // The numbered block member wins over the plain one.
  ASSERT_EQ(MapView_LoadStyles(view_, 3, nullptr), 1);
  EXPECT_EQ(Style_ClearSwitch(view_->styleBlock), 3);
  EXPECT_EQ(view_->styleNumber, 3);
}

TEST_F(StyleLoad, SkinFilesComeFirstAndTheUnnumberedOneServesEveryNumber) {
  Open("DAY");
  tools::ShwWriter one, plain;
  // The two lists differ in length, so the count alone tells which file was read: one entry for
  // the numbered file, two for the plain one.
  one.Layer(L(201));
  plain.Layer(L(101)).Layer(L(102));
  Skin("RoavelOprt_DAY1.shw", one.text());
  Skin("RoavelOprt_DAY.shw", plain.text());
  tools::StyleBlockBuilder skin;
  skin.ClearSwitch(9);
  Skin("RoavelOprt_DAY.tx", skin.bytes());
  ASSERT_EQ(MapView_LoadStyles(view_, 1, "\\skin\\"), 1);
  EXPECT_EQ(view_->styles->count, 1);
  // No numbered block exists in the skin folder for style 1, so the plain skin block serves, ahead
  // of the package's. List and block are therefore looked up separately, one numbered and the
  // other not.
  EXPECT_EQ(Style_ClearSwitch(view_->styleBlock), 9);
  // There is no file numbered 7, so the list falls back to the plain skin file as well.
  ASSERT_EQ(MapView_LoadStyles(view_, 7, "\\skin\\"), 1);
  EXPECT_EQ(view_->styles->count, 2);
}

TEST_F(StyleLoad, AShortBlockCountsAsMissingAndTheNextCandidateServes) {
  Open("DAY");
  const tools::MapStyleSet day = styletest::TestStyle();
  tools::StyleBlockBuilder skin;
  skin.ClearSwitch(9);
  // The last length is a single byte short, so nothing but a complete block is accepted.
  for (size_t length : {size_t{0}, size_t{32}, size_t{kStyleBlockSize - 1}}) {
    Skin("RoavelOprt_DAY.tx", skin.bytes().substr(0, length));
    // Overwrites the result of the round before, which held the same package block and would
    // otherwise match even if nothing had been loaded.
    std::memset(view_->styleBlock, 0x5A, sizeof(StyleBlock));
    ASSERT_EQ(MapView_LoadStyles(view_, 0, "\\skin\\"), 1);
    EXPECT_EQ(std::memcmp(view_->styleBlock->bytes, day.styleBlock.data(), kStyleBlockSize), 0)
        << length << " bytes";
  }
}

TEST_F(StyleLoad, AnEmptyOrShortStyleMemberLeavesTheBlockWhole) {
  for (const char* style : {"CUT", "HALF"}) {
    Open(style);
    // The map keeps a default style of its own, filled when it is opened. With a short member it
    // must stay all zero, not half filled.
    EXPECT_EQ(std::memcmp(&(*map_)->defaultStyle, &kZeroBlock, sizeof(StyleBlock)), 0) << style;
    std::memset(view_->styleBlock, 0x5A, sizeof(StyleBlock));
    kit::PkgArchive* pkg = nullptr;
    // The loader may put an archive into pkg, and closing it is left to the caller. The result 0
    // says that no block was found.
    EXPECT_EQ(MapView_LoadStyle(view_, &pkg, 0, nullptr), 0) << style;
    kit::Pkg_Close(pkg);
    // Loading the whole set still gives 1 although the block is missing, so this result does not
    // tell whether a block was read.
    ASSERT_EQ(MapView_LoadStyles(view_, 0, nullptr), 1);
    // Every byte must keep the fill value: for HALF, a loader that copied before checking the
    // length would have changed the first half.
    for (uint8_t b : view_->styleBlock->bytes) ASSERT_EQ(b, 0x5A) << style;
    MapView_Free(view_);
    // Cleared so that TearDown does not free the same view again if the next Open stops before
    // creating one.
    view_ = nullptr;
  }
}

TEST_F(StyleLoad, AMissingListIsEmptyAndKeepsTheLineStyles) {
  Open("NONE");
  // These values are set beforehand to separate what a missing style resets from what it leaves
  // alone: the count drops to 0, while the line colour and the block keep what they had.
  view_->styles->count = 5;
  view_->styles->routeLine.fill = 0x42;
  view_->styleBlock->bytes[100] = 0x55;
  ASSERT_EQ(MapView_LoadStyles(view_, 0, "\\skin\\"), 1);
  EXPECT_EQ(view_->styles->count, 0);
  EXPECT_EQ(view_->styles->routeLine.fill, 0x42u);
  EXPECT_EQ(view_->styleBlock->bytes[100], 0x55);  // a missing block leaves it
  for (const IconSet& set : view_->iconSets->sets) EXPECT_EQ(set.bitmap, nullptr);
}

TEST_F(StyleLoad, AStyleNameFromMapDataNeverLeadsOutOfTheFolder) {
  Open("\\..\\..\\DAY");
  ::mkdir(fixture_->HostPath("skin/RoavelOprt_").c_str(), 0755);
  // With the style name put after "RoavelOprt_", the path would read
  // skin/RoavelOprt_/../../DAY.shw. The folder made above lets that path resolve, and it ends at
  // the files written here beside the skin folder. An empty list and a first byte other than 0x11
  // show that neither was read.
  tools::ShwWriter outside;
  outside.Layer(L(201));
  test::WriteHostFile(fixture_->HostPath("DAY.shw"), outside.text());
  test::WriteHostFile(fixture_->HostPath("DAY.tx"), std::string(kStyleBlockSize, '\x11'));
  ASSERT_EQ(MapView_LoadStyles(view_, 0, "\\skin\\"), 1);
  EXPECT_EQ(view_->styles->count, 0);
  EXPECT_NE(view_->styleBlock->bytes[0], 0x11);
}

TEST_F(StyleLoad, RouteLineFileChangesOnlyTheLineStyles) {
  Open("DAY");
  ASSERT_EQ(MapView_LoadStyles(view_, 0, nullptr), 1);
  const int32_t count = view_->styles->count;
  // The file does not exist yet, and here, unlike with MapView_LoadStyles, a missing file is
  // reported as 0.
  EXPECT_EQ(Style_LoadRouteLine(view_, 2, "\\skin\\"), 0);
  Skin("RoavelOprt_RouteLine2.shw", "201,\nRouteLine,ShwFillColor,1,2,3,\n");
  EXPECT_EQ(Style_LoadRouteLine(view_, 2, "\\skin\\"), 1);
  EXPECT_EQ(view_->styles->routeLine.fill, Rgb(1, 2, 3));
  EXPECT_EQ(view_->styles->count, count);
}

TEST_F(StyleLoad, SetStyleValueWritesItsTableAndTheOnesAfterIt) {
  Open("DAY");
  struct Case {
    int32_t code;
    bool clear, area, road;
  };
  // The value goes to layer code % 100, here 17, and the hundreds say where writing starts. 17
  // reaches the clear switch and both modes, 117 leaves out the clear switch, and 217 and 317 set
  // only the road mode of these three. 417 touches none of them and yet returns 1.
  const std::vector<Case> cases = {{17, true, true, true},    {117, false, true, true},
                                   {217, false, false, true}, {317, false, false, true},
                                   {417, false, false, false}};
  for (const Case& c : cases) {
    // Without this a 6 left by the case before would be taken for a write by this one.
    std::memset(view_->styleBlock, 0, sizeof(StyleBlock));
    EXPECT_EQ(MapView_SetStyleValue(view_, c.code, 6), 1);
    EXPECT_EQ(Style_ClearSwitch(view_->styleBlock) == 6, c.clear) << c.code;
    EXPECT_EQ(Style_AreaMode(view_->styleBlock, 17) == 6, c.area) << c.code;
    EXPECT_EQ(Style_RoadMode(view_->styleBlock, 17) == 6, c.road) << c.code;
  }
  EXPECT_EQ(MapView_SetStyleValue(nullptr, 0, 1), 0);
}

TEST(StyleLoadWithoutMap, NothingIsLoaded) {
  // A null view gives 0, whereas a view whose style is merely missing gives 1.
  EXPECT_EQ(MapView_LoadStyles(nullptr, 0, nullptr), 0);
}

}  // namespace
