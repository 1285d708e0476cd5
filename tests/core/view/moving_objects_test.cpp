// Moving objects: what an update takes and refuses, trails against
// GeographicLib's distances, pictures kept per object, sprite frames and
// the marker size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "core/view/moving_objects.h"
#include "kit/bitmap_file.h"
#include "platform/platform.h"
#include "tests/core/view/view_test_support.h"
#include "tests/kit/geodesy_support.h"
#include "tools/lib/bmp_writer.h"
#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif

namespace {

// Puts the same two numbers into the degrees and the map position, so a test can read them as
// either. The trail tests pass degrees, the drawing tests map units.
GpsRecord Record(int32_t id, float lon, float lat, char status = 'A') {
  GpsRecord r{};
  r.objectId = id;
  r.carLon = r.lon = lon;
  r.carLat = r.lat = lat;
  r.carX = lon;
  r.carY = lat;
  r.status = status;
  r.panelWord = 1;
  return r;
}

// A strip of `frames` square frames of `size` pixels in one palette colour,
// white around a vertical bar in each frame (so turns show).
struct Picture {
  // Owned by the picture and freed through their addresses. A test may free them earlier to show
  // that the engine no longer needs them; the destructor then makes the same call on the same two
  // fields.
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  Picture(int32_t width, int32_t height, uint32_t colour) {
    tools::BmpPicture p;
    p.width = width;
    p.height = height;
    p.palette = {0xFFFFFF, colour};
    p.indexes.assign(static_cast<size_t>(width) * height, 0);
    // For a height of 20 the bar covers columns 8 to 12 of each frame and rows 0 to 14. It reaches
    // further above the centre than below it, so a quarter turn can be told from its opposite.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (height > 0 && std::abs(x % height - height / 2) <= 2 && y < height * 3 / 4)
          p.indexes[static_cast<size_t>(y) * width + x] = 1;
    const std::string bmp = tools::Bmp_Write8(p);
    kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                        static_cast<int32_t>(bmp.size()), nullptr, &header, &bitmap, nullptr,
                        nullptr);
  }
  ~Picture() { kit::Bitmap_Free(&header, &bitmap); }
};

class MovingObjects : public ::testing::Test {
 protected:
  // Centres the view on (5000, 5000) at window point (200, 150) with one map unit per pixel, so a
  // record at x 4900 is expected 100 pixels to the left, at 100.
  void SetUp() override { ASSERT_TRUE(world.Frame(5000, 5000, 1.0, 0.0, 200, 150)); }
  MovingObjectList* list() { return world.engine()->movingObjects; }
  viewtest::World world{400, 300};
};

TEST_F(MovingObjects, RecordsOfAnotherSizeAreIgnoredAndInvalidOnesKeepTheLastPosition) {
  GpsRecord r = Record(7, 100, 200);
  r.course = 1.0f;
  // A byte count other than the record's size must not even create the object, which the failed
  // lookup after it shows.
  MovingObject_Update(list(), 747, &r);
  EXPECT_EQ(MovingObject_Find(list(), 7), nullptr);
  MovingObject_Update(list(), kMovingObjectBytes, &r);
  ASSERT_NE(MovingObject_Find(list(), 7), nullptr);
  // The 'V' record asks for another position, course, speed and label at once. The checks below
  // expect the first two to stay at 100 and 1.0, and the last two to be taken over.
  GpsRecord v = Record(7, 900, 900, 'V');
  v.course = 2.0f;
  v.speed = 33;
  std::memcpy(v.label, "truck", 6);
  MovingObject_Update(list(), kMovingObjectBytes, &v);
  const GpsRecord& e = MovingObject_Find(list(), 7)->record;
  EXPECT_EQ(e.carX, 100.0f);
  EXPECT_EQ(e.course, 1.0f);
  EXPECT_EQ(e.speed, 33);
  EXPECT_STREQ(e.label, "truck");
}

TEST_F(MovingObjects, ANameWithoutTerminatorEndsWithinItsSixteenBytesAndTrailsAreClamped) {
  GpsRecord r = Record(1, 0, 0);
  std::memset(r.label, 'x', sizeof r.label);
  struct Case {
    int32_t asked;
    int32_t kept;
  };
  // The same object is updated three times, so each clamped capacity has to replace the one
  // before: 5000 becomes the maximum, -3 becomes 0 and 12 stays.
  for (const Case& c : {Case{5000, kMovingTrailMax}, Case{-3, 0}, Case{12, 12}}) {
    r.trailCapacity = c.asked;
    MovingObject_Update(list(), kMovingObjectBytes, &r);
    const GpsRecord& e = MovingObject_Find(list(), 1)->record;
    EXPECT_EQ(e.trailCapacity, c.kept) << c.asked;
    EXPECT_EQ(std::strlen(e.label), sizeof e.label - 1);
  }
}

// A name that fills its sixteen bytes keeps fifteen and its zero, cut after
// its last whole character in the engine's code page (the system's while no
// map code page is loaded): never half a character, which would draw as a
// broken glyph.
TEST_F(MovingObjects, ANameIsCutAfterItsLastWholeCharacterWithinItsField) {
  const std::string zhong = "\xD6\xD0", wen = "\xCE\xC4";  // 中 文 in GBK
  const std::string bei = "\xE5\x8C\x97";                 // 北 in UTF-8
  // Eight characters of two bytes fill the field and leave no place for the zero. Fifteen bytes
  // would end inside the eighth character, so fourteen are kept.
  const std::string eight = zhong + wen + zhong + wen + zhong + wen + zhong + wen;
  struct Case {
    const char* what;
    UINT system;
    std::string field;  // the caller's sixteen bytes, zero-padded
    std::string kept;
  } const cases[] = {
      {"eight GBK characters keep seven", 936, eight, eight.substr(0, 14)},
      {"one ASCII byte first keeps it and seven characters", 936, "a" + eight, "a" + eight.substr(0, 14)},
      {"a GBK name its writer cut inside a character", 936, zhong + wen + "\xD6", zhong + wen},
      {"a short GBK name stays whole", 936, zhong + wen, zhong + wen},
      {"six UTF-8 characters keep five", 65001, bei + bei + bei + bei + bei + bei, bei + bei + bei + bei + bei},
      {"UTF-8 after an ASCII byte keeps four of five", 65001, "x" + bei + bei + bei + bei + bei,
       "x" + bei + bei + bei + bei},
      {"sixteen ASCII bytes keep fifteen", 936, std::string(16, 'x'), std::string(15, 'x')},
  };
  for (const Case& c : cases) {
    // The code page decides where a character ends: the same fifteen bytes hold seven GBK
    // characters and a half, but five whole UTF-8 characters of three bytes.
    Platform_SetAnsiCodePage(c.system);
    GpsRecord r = Record(3, 0, 0);
    // Fields longer than sixteen bytes are cut here as a caller's fixed field would be: six UTF-8
    // characters are eighteen bytes, so one stray lead byte of the sixth remains for the update to
    // drop.
    std::memcpy(r.label, c.field.data(), std::min(c.field.size(), sizeof r.label));
    MovingObject_Update(list(), kMovingObjectBytes, &r);
    const GpsRecord& e = MovingObject_Find(list(), 3)->record;
    EXPECT_EQ(std::string(e.label), c.kept) << c.what;
    EXPECT_EQ(e.label[sizeof e.label - 1], '\0') << c.what;
  }
  // The code page belongs to the whole process and not to the fixture, so it is put back for the
  // tests that follow.
  Platform_SetAnsiCodePage(936);
}

TEST_F(MovingObjects, TheListTakesAtMostTwoHundredFiftySixObjects) {
  for (int32_t id = 0; id < 300; ++id) {
    GpsRecord r = Record(id, 0, 0);
    MovingObject_Update(list(), kMovingObjectBytes, &r);
  }
  // Ids were added in rising order from 0, so the last one accepted is the maximum minus one; the
  // ids after it find the list full and are dropped without pushing out an older object.
  EXPECT_NE(MovingObject_Find(list(), kMovingObjectMax - 1), nullptr);
  EXPECT_EQ(MovingObject_Find(list(), kMovingObjectMax), nullptr);
}

TEST_F(MovingObjects, PicturesTooLowOrNarrowerThanHighAreRefused) {
  // Frames are squares as high as the picture, so a width of 10 at a height of 20 does not hold
  // even one frame.
  Picture narrow(10, 20, 0x0000FF);
  GpsRecord r = Record(3, 0, 0);
  r.carBitmap = narrow.bitmap;
  r.carImage = narrow.header;
  MovingObject_Update(list(), kMovingObjectBytes, &r);
  EXPECT_EQ(MovingObject_Find(list(), 3)->picture.bitmap, nullptr) << "drawn as a marker";
}

TEST_F(MovingObjects, SpriteFramesTurnClockwiseWithTheHeadingByDegreesOfARadian) {
  // 36 frames of 10 degrees; the device's factor of -52.69435 picked frame
  // 8 for a quarter turn.
  struct Case {
    float heading;
    int32_t frame;
  };
  const float q = static_cast<float>(std::numbers::pi / 2);
  // A quarter turn is 90 degrees and gives frame 9; a quarter turn to the left is 270 degrees and
  // gives 27. The last heading is about 359.4 degrees, which rounds to 36 and has to wrap to frame
  // 0.
  for (const Case& c : {Case{0.0f, 0}, Case{q, 9}, Case{2 * q, 18}, Case{-q, 27},
                        Case{4 * q - 0.01f, 0}})
    EXPECT_EQ(MovingObject_SpriteFrame(c.heading, 36), c.frame) << c.heading;
}

// Full red and blue as RGB565 keeps them.
const COLORREF kRed = RGB(248, 0, 0);
const COLORREF kBlue = RGB(0, 0, 248);

// The colour drawn at a window point of the view's screen surface.
COLORREF At(MapView* view, int32_t x, int32_t y) { return GetPixel(view->screenDC, x, y); }

TEST_F(MovingObjects, EachObjectIsDrawnWithItsOwnPictureAndTurn) {
  // The strips hold two frames of 20 pixels and three frames of 30, so a mix-up of the pictures
  // would show in size as well as in colour.
  Picture red(40, 20, 0x0000FF), blue(90, 30, 0xFF0000);
  GpsRecord a = Record(1, 4900, 5000);  // window (100, 150)
  a.carBitmap = red.bitmap;
  a.carImage = red.header;
  a.trailCapacity = 1;
  GpsRecord b = Record(2, 5100, 5000);  // window (300, 150)
  b.carBitmap = blue.bitmap;
  b.carImage = blue.header;
  b.trailCapacity = 1;
  b.course = static_cast<float>(std::numbers::pi / 2);
  MovingObject_Update(list(), kMovingObjectBytes, &a);
  MovingObject_Update(list(), kMovingObjectBytes, &b);
  // The owners free their pictures: the engine draws its own copies.
  kit::Bitmap_Free(&red.header, &red.bitmap);
  kit::Bitmap_Free(&blue.header, &blue.bitmap);
  MovingObject_DrawAll(list(), world.view(), world.view()->screenDC);
  int32_t x1, y1, x2, y2;
  ASSERT_TRUE(MapView_MapToScreen(world.view(), &x1, &y1, 4900, 5000));
  ASSERT_TRUE(MapView_MapToScreen(world.view(), &x2, &y2, 5100, 5000));
  // The red bar stands up (frame 1, no turn); the blue one lies to the right.
  EXPECT_EQ(At(world.view(), x1, y1 - 5), kRed);
  EXPECT_NE(At(world.view(), x1 + 6, y1), kRed);
  // Upright, this bar would reach about 15 pixels above the centre. After a quarter turn clockwise
  // it points to the right, so the point 8 to the right is blue and the one 10 above is not.
  EXPECT_EQ(At(world.view(), x2 + 8, y2), kBlue);
  EXPECT_NE(At(world.view(), x2, y2 - 10), kBlue);
  const MovingObject* oa = MovingObject_Find(list(), 1);
  const MovingObject* ob = MovingObject_Find(list(), 2);
  EXPECT_NE(oa->rotated.bitmap, ob->rotated.bitmap) << "one turned picture per object";
  EXPECT_EQ(ob->rotated.width, 90);
}

TEST_F(MovingObjects, NothingIsDrawnWithAMarkerSizeBelowTwo) {
  GpsRecord r = Record(5, 5000, 5000);
  r.trailCapacity = 1;
  r.markerColour[0] = 255;
  MovingObject_Update(list(), kMovingObjectBytes, &r);
  // The undrawn case comes first, while the surface has no marker yet. The second draw uses the
  // same record, which shows that the size alone held the first one back.
  list()->markerSize = 1;
  MovingObject_DrawAll(list(), world.view(), world.view()->screenDC);
  EXPECT_NE(At(world.view(), 200, 150), kRed);
  list()->markerSize = kMovingMarkerSize;
  MovingObject_DrawAll(list(), world.view(), world.view()->screenDC);
  EXPECT_EQ(At(world.view(), 200, 150), kRed) << "a circle at speed 0";
}

#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
TEST_F(MovingObjects, TrailsKeepPointsOneStepApartByGeographicLibsMeasure) {
  geotest::KrassovskyGeodesy k;
  // The engine only borrows the geodesy, which belongs to the local object above.
  world.engine()->geodesy = k.created.geodesy;
  const GeographicLib::Geodesic krassovsky(6378245.0, 1 / 298.3);
  GpsRecord r = Record(9, 116.3f, 39.9f);
  r.trailCapacity = 3;
  r.trailStep = 10.0f;
  // Three metres a fix to the north-east.
  for (int i = 0; i < 60; ++i) {
    r.carLon = 116.3f + 0.00003f * i;
    r.carLat = 39.9f + 0.00002f * i;
    MovingObject_Update(list(), kMovingObjectBytes, &r);
    const GpsRecord& e = MovingObject_Find(list(), 9)->record;
    ASSERT_LE(e.trailCount, 3);
    EXPECT_EQ(e.trail[e.trailCount - 1].x, r.carLon) << "the head follows the object";
    // The last entry is the head, which moves with the object and may lie closer than a step. The
    // first two are settled points, so their distance is the one measured.
    if (e.trailCount == 3 && i > 10) {
      double apart;
      krassovsky.Inverse(e.trail[0].y, e.trail[0].x, e.trail[1].y, e.trail[1].x, apart);
      EXPECT_GT(apart, 10.0 * 0.995) << i;
      // A point is settled at the first fix beyond the step, so the gap may exceed ten metres by
      // the length of a fix; two fixes of at most 3.7 metres are allowed for.
      EXPECT_LT(apart, 10.0 + 2 * 3.7) << i;
    }
  }
  for (int i = 1; i < 20; ++i) {
    const MapPointF a{116.3f, 39.9f}, b{116.3f + 0.0001f * i, 39.9f + 0.00005f * i};
    double s;
    krassovsky.Inverse(a.y, a.x, b.y, b.x, s);
    EXPECT_NEAR(MovingObject_TrailDistance(world.engine(), a, b), s, s * 0.002 + 0.01) << i;
  }
  // Cleared before the local geodesy is destroyed, so that the engine is not left with a dangling
  // pointer.
  world.engine()->geodesy = nullptr;
}
#endif

}  // namespace
