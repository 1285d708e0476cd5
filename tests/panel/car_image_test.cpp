// The car's picture: the image of the car type and the view loaded at the
// panel's start and again when the car type or 2D/3D changes, the plain
// image when the skin has no such picture, and the core handed the GPS
// record without the old picture before the new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "panel/base/car_image.h"
#include "panel/base/panel.h"
#include "panel/commands/dispatcher.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/bmp_writer.h"

namespace {

using paneltest::PanelRig;

// What the core was handed: the picture's width, 0 for none.
std::vector<int32_t> g_handed;
int32_t RecordHandOver(MapEngine*, const GpsRecord* gps) {
  g_handed.push_back(gps->carImage ? kit::Bitmap_Width(static_cast<const kit::DibHeader*>(gps->carImage)) : 0);
  return 1;
}

struct Rig {
  PanelRig rig;
  Rig() {
    g_handed.clear();
    // The pictures tell themselves apart by their width.
    rig.skin.Add("Roavel_CAR_A.B", tools::Bmp_WriteSolid8(16, 16, 0x000000FF));
    rig.skin.Add("Roavel_CAR_A2.B", tools::Bmp_WriteSolid8(20, 20, 0x0000FF00));
    rig.skin.Add("Roavel_CAR_A2_3D.B", tools::Bmp_WriteSolid8(24, 24, 0x00FF0000));
    rig.WriteSkin();
    rig.api()->MovingObject_Set = RecordHandOver;
    rig.Load();
  }
  int32_t Width() const {
    const GpsRecord* gps = const_cast<PanelRig&>(rig).core()->gps;
    return gps->carImage ? kit::Bitmap_Width(static_cast<const kit::DibHeader*>(gps->carImage)) : 0;
  }
};

struct NameCase {
  int32_t type;
  bool threeD;
  const char* name;
};

TEST(PanelCarImage, TheNameCarriesTheTypeAndTheView) {
  const NameCase cases[] = {
      {0, false, "Roavel_CAR_A"}, {0, true, "Roavel_CAR_A_3D"}, {2, false, "Roavel_CAR_A2"}, {12, true, "Roavel_CAR_A12_3D"}};
  for (const NameCase& k : cases) {
    char name[32];
    ASSERT_TRUE(Oprt_CarImageName(k.type, k.threeD, name, sizeof name));
    EXPECT_STREQ(name, k.name);
  }
  char tiny[8];
  EXPECT_FALSE(Oprt_CarImageName(2, true, tiny, sizeof tiny));
}

struct ReloadCase {
  const char* name;
  const char* command;  // run by name; "" runs nothing
  int32_t width;        // of the picture shown afterwards
};

TEST(PanelCarImage, TheCarTypeAndTheViewChooseThePictureAndTheCoreGetsEachChange) {
  Rig r;
  EXPECT_EQ(r.Width(), 16) << "the start loads the plain car";
  EXPECT_EQ(g_handed.back(), 16);
  const ReloadCase cases[] = {
      {"car type 2 in 2D", "RoavelCarType_2", 20},
      {"2D to 3D with type 2", "2D Map", 24},
      {"a type without a picture falls back to the plain car", "RoavelCarType_3", 16},
      {"type 0 in 3D has no 3D picture either", "RoavelCarType_0", 16},
      {"3D back to 2D", "3D Map", 16},
      {"type 2 again", "RoavelCarType_2", 20},
  };
  for (const ReloadCase& k : cases) {
    SCOPED_TRACE(k.name);
    g_handed.clear();
    EXPECT_EQ(Oprt_Dispatch(k.command, nullptr), 1);
    EXPECT_EQ(r.Width(), k.width);
    // The old picture is taken back from the core before the new one goes.
    EXPECT_EQ(g_handed, (std::vector<int32_t>{0, k.width}));
  }
  // The same type again changes nothing.
  g_handed.clear();
  EXPECT_EQ(Oprt_Dispatch("RoavelCarType_2", nullptr), 1);
  EXPECT_TRUE(g_handed.empty());
  // The panel's exit takes the picture back from the core.
  r.rig.Unload();
  EXPECT_EQ(r.rig.core()->gps->carImage, nullptr);
  EXPECT_EQ(g_handed, std::vector<int32_t>{0});
}

TEST(PanelCarImage, ASkinWithoutCarPicturesLeavesTheCoreItsOwnCar) {
  PanelRig rig;
  g_handed.clear();
  rig.WriteSkin();
  rig.api()->MovingObject_Set = RecordHandOver;
  rig.Load();
  EXPECT_EQ(rig.core()->gps->carImage, nullptr);
  EXPECT_EQ(rig.core()->gps->carBitmap, nullptr);
  EXPECT_EQ(g_handed.back(), 0);
}

}  // namespace
