// The select-map dialog's rows from place query entries whose text fields
// fill their whole fields (no zero in them): every text is read within its
// field and the row's text within its own.
#include "dialogs/kinds/map_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/records/result_rows.h"
#include "tools/lib/text_codes.h"

namespace {

QueryCursor FullEntry(char fill, const char* code8) {
  QueryCursor c;
  std::memset(&c, fill, sizeof c);
  QueryKey_Reset(&c.key);
  c.key.kind = kQueryKindName;
  c.key.index = 42;
  c.key.mapId = 1;
  std::memcpy(c.code, code8, 8);
  c.lon = 112.3f;
  c.lat = 30.0f;
  c.state = nullptr;
  return c;
}

TEST(MapRows, EntriesWhoseFieldsLackTheirZeroMakeRowsWithinTheirFields) {
  ResultRow rows[kResultRowsRoom];
  int32_t count = 0;
  ResultRows_Reset(rows, &count);
  DlgList list{};
  QueryCursor* none = nullptr;
  MapRowsSearch s{};
  s.count = &count;
  s.rows = rows;
  s.list = &list;
  s.cursor = &none;
  const QueryCursor place = FullEntry('A', "43400012");
  MapRows_AddPlace(&s, &place);
  ASSERT_EQ(count, 1);
  // Name, second name and level-2 name (24 bytes each), code (8): the row
  // keeps the first 30 bytes, terminated.
  EXPECT_EQ(std::string(rows[0].text), std::string(24, 'A') + " " + std::string(5, 'A'));
  EXPECT_EQ(rows[0].extra, 42);
  EXPECT_FLOAT_EQ(rows[0].x, 112.3f);

  // A code search's entry: "code____index".
  QueryCursor byCode = FullEntry('B', "ABCDEFGH");
  byCode.key.kind = kQueryKindCode;
  byCode.key.mapId = kQueryAnyMap;
  s.postMap = true;
  MapRows_AddEntry(&s, &byCode);
  ASSERT_EQ(count, 2);
  bool found = false;
  for (int i = 0; i < count; ++i) found |= std::string(rows[i].text) == "ABCDEFGH____42";
  EXPECT_TRUE(found);

  // No position: a longitude past 180 and a latitude past 90 give none.
  QueryCursor far = FullEntry('C', "00000000");
  far.lon = 500;
  far.lat = 500;
  s.postMap = false;
  MapRows_AddPlace(&s, &far);
  for (int i = 0; i < count; ++i)
    if (rows[i].text[0] == 'C') { EXPECT_EQ(rows[i].x, kQueryNoPosition); }
}

}  // namespace
