// The style writers against their format: the style block's offsets, the
// ".shw" text, icon strips as the bitmap loader reads them, and the default
// day style as a view would load it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/view/map_style.h"
#include "core/view/style_shw.h"
#include "kit/bitmap_file.h"
#include "tools/lib/default_day_style.h"
#include "tools/lib/icon_painter.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/style_writer.h"
#include "tools/mapmake/default_style.h"

namespace {

using tools::Rgb;

// Puts a little-endian number together byte by byte, so neither the host's byte order nor the
// offset's alignment matters. The inner cast to uint8_t keeps a byte of 0x80 or more from being
// sign-extended over the higher bits.
int32_t I32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

TEST(StyleBlockBuilder, WritesAtTheFormatsOffsets) {
  // The setters return the builder, so they chain. The indexes are mostly not 0, which lets the
  // checks below prove the record size as well as the table's start.
  tools::StyleBlockBuilder b;
  b.MaskFill(3, 0x112233, 4).ClearSwitch(1).AreaFill(2, 3, 0x445566, 7).AreaOutline(2, 0x01);
  b.AreaMode(49, 12).RoadLine(10, 6, 0xABCDEF).RoadColour(10, 0x02).RoadMode(0, 1);
  b.RoadLabel(3, -2).PointTextColour(5, 0x03).PointMode(5, 2).PointIcon(5, "07x");
  b.PointTextSize(49, 300).AreaClass(0, "0123456789ABCDEF");
  const std::string& s = b.bytes();
  ASSERT_EQ(s.size(), 9332u);
  EXPECT_EQ(I32At(s, 0), 3);
  EXPECT_EQ(I32At(s, 4), 0x112233);
  EXPECT_EQ(I32At(s, 8), 4);
  EXPECT_EQ(I32At(s, 28), 1);
  EXPECT_EQ(I32At(s, 32 + 24), 3);
  EXPECT_EQ(I32At(s, 32 + 28), 0x445566);
  EXPECT_EQ(I32At(s, 32 + 32), 7);
  EXPECT_EQ(I32At(s, 644 + 32), 1);
  EXPECT_EQ(I32At(s, 1432 + 196), 12);
  EXPECT_EQ(I32At(s, 4136 + 160), 6);
  EXPECT_EQ(I32At(s, 4136 + 168), 0xABCDEF);
  EXPECT_EQ(I32At(s, 3536 + 120), 2);
  EXPECT_EQ(I32At(s, 4932), 1);
  // Road labels are 16-bit: number 3 lies 6 bytes in, and -2 is stored as FE FF.
  EXPECT_EQ(static_cast<uint8_t>(s[6932 + 6]), 0xFE);
  EXPECT_EQ(static_cast<uint8_t>(s[6932 + 7]), 0xFF);
  EXPECT_EQ(I32At(s, 7032 + 20), 3);
  EXPECT_EQ(I32At(s, 7232 + 20), 2);
  EXPECT_EQ(s.substr(8882 + 15, 3), std::string("07\0", 3));  // two characters and a zero
  // 300 is 0x12C, so the low byte is 0x2C. Entry 49 is the last one: 9232 + 98 + 2 is 9332, the
  // end of the block.
  EXPECT_EQ(static_cast<uint8_t>(s[9232 + 98]), 300 & 0xFF);
  EXPECT_EQ(s.substr(2482, 12), "0123456789AB");  // cut to the field
  // Index 49 was accepted above, so 50 is the first beyond the table. The patch fails by a single
  // byte: 9330 + 3 is 9333, and the block has 9332.
  EXPECT_THROW(b.AreaMode(50, 1), std::out_of_range);
  EXPECT_THROW(b.RoadLine(-1, 1, 1), std::out_of_range);
  EXPECT_THROW(b.Patch(9330, "abc"), std::out_of_range);
}

// Only the fields that were set appear. A colour is written as red, green and blue in decimal, the
// last field has its comma too, and each line ends in CR LF.
TEST(ShwWriter, WritesKeyValueLinesWithCommaTerminatedFields) {
  tools::ShwLayer l;
  l.code = 203;
  l.arrowStyle = 4;
  l.textColour = Rgb(1, 2, 3);
  tools::ShwRouteLine r;
  r.fill = Rgb(255, 0, 128);
  const std::string text = tools::ShwWriter().Layer(l).Stop().RouteLine(r).text();
  EXPECT_EQ(text, "203,ShwArrowStyle,4,ShwTextColor,1,2,3,\r\nStop2,\r\nRouteLine,ShwFillColor,255,0,128,\r\n");
}

TEST(IconStrip, CellsSideBySideKeyedOn808000) {
  std::vector<tools::IconCell> cells;
  // Shapes are placed in half pixels: on a canvas of 10 pixels the square from 0 to 20 fills the
  // cell, and the disc at 10, 10 with radius 6 is centred on pixel 5, 5 and reaches three pixels
  // out, leaving the corners empty.
  cells.push_back(tools::IconCanvas(10).Disc(10, 10, 6, Rgb(255, 0, 0)).cell());
  cells.push_back(tools::IconCanvas(10).Rect(0, 0, 20, 20, Rgb(0, 0, 255)).cell());
  const std::string bmp = tools::IconStripBmp(cells);
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  ASSERT_EQ(kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                                static_cast<int32_t>(bmp.size()), nullptr, &header, &bitmap, &width,
                                &height),
            1);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(header->info.biBitCount, 8);
  // Palette entry 0 is the key colour, so a pixel of value 0 is an empty one. RGB() puts red in
  // the lowest byte: 0x808000 is blue 0x80, green 0x80 and red 0.
  const RGBQUAD& key = kit::Dib_Palette(header)[0];
  EXPECT_EQ(RGB(key.rgbRed, key.rgbGreen, key.rgbBlue), 0x808000u);
  DIBSECTION ds{};
  // The DIBSECTION gives the address of the pixels and the true length of a row. Both belong to
  // the bitmap, so they are read before Bitmap_Free.
  GetObjectW(bitmap, sizeof ds, &ds);
  const auto* rows = static_cast<const uint8_t*>(ds.dsBm.bmBits);  // bottom-up
  const int stride = ds.dsBm.bmWidthBytes;
  EXPECT_EQ(rows[0], 0);                           // a corner of the disc's cell: empty
  const RGBQUAD& centre = kit::Dib_Palette(header)[rows[5 * stride + 5]];
  EXPECT_EQ(centre.rgbRed, 255);
  // Column 15 lies in the second cell, which covers columns 10 to 19.
  const RGBQUAD& square = kit::Dib_Palette(header)[rows[0 * stride + 15]];
  EXPECT_EQ(square.rgbBlue, 255);
  kit::Bitmap_Free(&header, &bitmap);

  // A cell of 12 pixels after cells of 10 is refused, as is a strip of no cells.
  cells.push_back(tools::IconCanvas(12).cell());
  EXPECT_THROW(tools::IconStripBmp(cells), std::invalid_argument);
  EXPECT_THROW(tools::IconStripBmp({}), std::invalid_argument);
  // A 16 by 16 cell with a different colour in each of its 256 pixels. With the key's own entry
  // that makes 257, one more than an 8-bit palette can hold.
  tools::IconCell many{16, std::vector<uint32_t>(256)};
  for (uint32_t i = 0; i < 256; ++i) many.pixels[i] = i * 3;
  EXPECT_THROW(tools::IconStripBmp({many}), std::invalid_argument);
}

TEST(DefaultDayStyle, EveryPlannedLayerIsStyledAndEveryStripLoads) {
  const tools::MapStyleSet day = tools::DefaultDayStyle();
  // The size is checked first because the memcpy below reads a whole StyleBlock from the string.
  ASSERT_EQ(day.styleBlock.size(), sizeof(StyleBlock));
  StyleBlock block;
  std::memcpy(block.bytes, day.styleBlock.data(), sizeof block.bytes);
  // The parser is given a copy, since the style set is const and its string offers only a
  // read-only pointer.
  std::string text = day.shw;
  LayerStyleList list{};
  Style_ParseShwText(text.data(), &list);
  std::set<int> listed;
  for (int i = 0; i < list.count; ++i) listed.insert(list.entries[i].code);

  // Filled in by the loader below and used again for the point layers, to tell whether an icon's
  // cell lies within its strip.
  int32_t strip[4][3] = {};  // width, height per set
  for (int i = 0; i < 4; ++i) {
    kit::DibHeader* header = nullptr;
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(day.icons[i].data()),
                                  static_cast<int32_t>(day.icons[i].size()), nullptr, &header,
                                  &bitmap, &strip[i][0], &strip[i][1]),
              1)
        << tools::kStyleIconSets[i];
    // Cells are square, so the height is also a cell's width and the strip must be a whole number
    // of them wide.
    EXPECT_EQ(strip[i][0] % strip[i][1], 0);
    kit::Bitmap_Free(&header, &bitmap);
  }

  for (const tools::LayerClass& c : tools::LayerClasses()) {
    const int code = tools::LayerCode(c.kind, c.layer);
    EXPECT_TRUE(listed.count(code)) << c.key;
    EXPECT_FALSE(Style_ClassLabel(&block, code).empty()) << c.key;
    switch (c.kind) {
      case tools::FeatureKind::kArea:
        // Only the last decimal digit of the mode is checked, so 2 and 12 would both pass.
        EXPECT_EQ(Style_AreaMode(&block, c.layer) % 10, 2) << c.key;
        EXPECT_GT(Style_AreaScale(&block, c.layer), 0.0f) << c.key;
        break;
      case tools::FeatureKind::kRoad:
        EXPECT_GT(Style_RoadMode(&block, c.layer), 0) << c.key;
        EXPECT_GT(Style_RoadLine(&block, c.layer).widthMetres, 0) << c.key;
        break;
      case tools::FeatureKind::kPoint: {
        EXPECT_GT(Style_PointMode(&block, c.layer), 0) << c.key;
        EXPECT_GE(Style_PointTextSize(&block, c.layer), 12) << c.key;
        const std::string_view icon = Style_PointIcon(&block, c.layer);
        ASSERT_EQ(icon.size(), 2u) << c.key;
        // An icon is two characters. "I" and a digit name a cell of the last strip, two digits a
        // cell of the third: "I3" is cell 3 of strip 3, "07" cell 7 of strip 2.
        const bool place = icon[0] == 'I';
        const int k = place ? icon[1] - '0' : (icon[0] - '0') * 10 + (icon[1] - '0');
        const int32_t* s = strip[place ? 3 : 2];
        // The cell's left edge must lie within the strip. With cells of 16 pixels, cell 7 starts
        // at 112 and needs a width of 128; as the width is a multiple of the height, the rest of
        // the cell is there too.
        EXPECT_LT(k * s[1], s[0]) << c.key;  // the cell exists
        break;
      }
    }
  }
  // Major roads are wider and drawn later than minor ones.
  EXPECT_GT(Style_RoadLine(&block, tools::road_layer::kMotorway).widthMetres,
            Style_RoadLine(&block, tools::road_layer::kResidential).widthMetres);
  EXPECT_GT(Style_RoadScale(&block, tools::road_layer::kMotorway),
            Style_RoadScale(&block, tools::road_layer::kService));
  EXPECT_EQ(Style_ClearSwitch(&block), 1);
  EXPECT_EQ(Style_AreaFill(&block, tools::area_layer::kForest).kind, kFillPattern);
}

// The encoder given here ignores the words and fills the limit it is handed. Eleven letters read
// back show both that the label went through it and that the longest label it may return is kept
// whole.
TEST(DefaultDayStyle, ClassLabelsGoThroughTheEncoder) {
  const tools::MapStyleSet day = tools::DefaultDayStyle(
      [](std::string_view, size_t limit) { return std::string(limit, 'x'); });
  StyleBlock block;
  std::memcpy(block.bytes, day.styleBlock.data(), sizeof block.bytes);
  EXPECT_EQ(Style_ClassLabel(&block, 203), std::string(11, 'x'));
}

TEST(StyleFiles, MembersAndSkinFilesAreNamedAfterTheStyle) {
  const tools::MapStyleSet day = tools::DefaultDayStyle();
  // The order counts as well as the names: the text comes first and the M3I strip last. The skin
  // files have a prefix and shorter endings, ".b" where the package has ".bmp".
  const auto members = tools::StyleMembers("DAY", day);
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0].first, "DAY.shw");
  EXPECT_EQ(members[4].first, "DAYM3I.bmp");
  const auto files = tools::StyleSkinFiles("DAY", day);
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[1].first, "RoavelOprt_DAY.tx");
  EXPECT_EQ(files[5].first, "RoavelOprt_DAYM3I.b");
}

// The bank's pictogram follows the map's names: the yuan sign where they
// are Chinese (GBK), a banknote on a map of Western or Cyrillic names, in
// both strips of the package's style.
TEST(DefaultDayStyle, TheBankIsTheYuanSignOnAMapOfChineseNamesOnlyAndABanknoteElsewhere) {
  const int bank = tools::PoiBankCell();
  // Asserted before the index is used on the two lists of cells below.
  ASSERT_GE(bank, 0);
  const auto yuan = tools::PoiIconCells(16, tools::BankIcon::kYuan);
  const auto note = tools::PoiIconCells(16, tools::BankIcon::kBanknote);
  EXPECT_NE(yuan[bank].pixels, note[bank].pixels);
  // The choice of bank may change that one cell and no other, or icons would differ between maps
  // for no reason.
  for (size_t k = 0; k < yuan.size(); ++k) {
    if (static_cast<int>(k) != bank) {
      EXPECT_EQ(yuan[k].pixels, note[k].pixels) << "cell " << k << " is no bank";
    }
  }
  struct Case {
    int32_t codePage;
    tools::BankIcon bank;
  } const cases[] = {{936, tools::BankIcon::kYuan}, {1252, tools::BankIcon::kBanknote}, {1251, tools::BankIcon::kBanknote}};
  for (const Case& c : cases) {
    tools::MapPackage package;
    mapmake::AddDefaultStyle(&package, "DAY", c.codePage);
    // Copied into a map to look members up by name; at() throws when one is absent, which fails
    // the test.
    std::map<std::string, std::string> members(package.members.begin(), package.members.end());
    // Whole strips are compared byte for byte, so the order of the cells and their size, 16 pixels
    // in M3 and 24 in M2, are checked along with the bank.
    EXPECT_EQ(members.at("DAYM3.bmp"), tools::IconStripBmp(tools::PoiIconCells(16, c.bank))) << c.codePage;
    EXPECT_EQ(members.at("DAYM2.bmp"), tools::IconStripBmp(tools::PoiIconCells(24, c.bank))) << c.codePage;
  }
}

}  // namespace
