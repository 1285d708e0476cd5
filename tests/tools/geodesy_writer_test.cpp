/*
 * Compares the written tables with literal bytes, which pins their size, element order and
 * endianness, and holds the computed meridian arcs against reference values.
 */
#include "tools/lib/geodesy_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GisJwWriter, WritesNinetyLittleEndianFloats) {
  tools::GisJwTable arcs{};
  arcs[0] = 1.0f;  // 0x3F800000
  arcs[89] = -2.0f;  // 0xC0000000
  std::string bytes = tools::GisJwBytes(arcs);
  ASSERT_EQ(bytes.size(), 360u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\x3F", 4));
  EXPECT_EQ(bytes.substr(356, 4), std::string("\x00\x00\x00\xC0", 4));
}

TEST(GisJwWriter, KrassovskyArcsAreTheEllipsoidsMeridianArcs) {
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  EXPECT_EQ(arcs[0], 0.0f);
  // Helmert's series for the ellipsoid (flattening 1 / 298.3).
  EXPECT_NEAR(arcs[1], 110576.37, 0.05);
  EXPECT_NEAR(arcs[45], 4985032.29, 0.5);
  EXPECT_NEAR(arcs[89], 9890441.80, 1.0);
  // A degree of meridian grows from about 110.58 km at the equator to about 111.69 km near the
  // pole, so a skipped or repeated degree falls outside these bounds.
  for (size_t i = 1; i < arcs.size(); ++i) {
    float step = arcs[i] - arcs[i - 1];
    EXPECT_GT(step, 110500.0f) << i;
    EXPECT_LT(step, 111700.0f) << i;
  }
}

TEST(GisJcWriter, WritesSevenLittleEndianDoublesPerMap) {
  std::string bytes = tools::GisJcBytes({{1.0, 0, 0, 0, 0, 0, -2.0}, {0, 0, 0, 0, 0, 0, 0}});
  ASSERT_EQ(bytes.size(), 112u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
  // The seventh double of the first map starts at 6 * 8 = 48, and the second map at 56.
  EXPECT_EQ(bytes.substr(48, 8), std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8));
  EXPECT_EQ(bytes.substr(56), std::string(56, '\0'));
}

}  // namespace
