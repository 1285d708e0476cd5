// The camera library bound by file name at the end of the first run: its
// five calls in order, its callbacks answering with the car's fix, the
// datum conversion and the map centre, and the frames of the draw and paint
// callbacks; without the library nothing is called.
#include <gtest/gtest.h>

#include <string>

#include "outside/camera/camera_api.h"
#include "shell/context/nav_core.h"
#include "shell/gps/camera_link.h"
#include "shell/worker/service_query.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

typedef int (*CameraLogFn)(char* out, int capacity);

float g_centre[2] = {};
int32_t CentreForTest(float lon, float lat) {
  g_centre[0] = lon;
  g_centre[1] = lat;
  return 1;
}

class CameraLink : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(CameraLink, TheLibraryGetsItsCallbacksAtTheFirstRunAndTheyAnswerWithTheCar) {
  Device d({kCore, kPanel, "RoavelCamer_A_Dll"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  HMODULE camera = GetModuleHandleW(u"RoavelCamer_A_Dll");
  ASSERT_NE(camera, nullptr) << "bound by the first run";
  char log[1024] = "";
  reinterpret_cast<CameraLogFn>(GetProcAddress(camera, "RoavelCamer_Log"))(log, sizeof log);
  EXPECT_EQ(std::string(log), "1 0\n2 function\n3 function\n4 function\n5 function\n");

  GpsRecord* gps = s.shared()->gps;
  gps->carLon = 112.3f;
  gps->carLat = 30.01f;
  gps->altitude = 41.0f;
  gps->status = 'A';
  auto getFix = reinterpret_cast<CameraGetFixFn>(GetProcAddress(camera, "RoavelCamer_GetFix"));
  float lon = 0, lat = 0, alt = 0;
  uint8_t valid = 0;
  EXPECT_EQ(getFix(&lon, &lat, &alt, &valid), 1);
  EXPECT_EQ(lon, 112.3f);
  EXPECT_EQ(lat, 30.01f);
  EXPECT_EQ(alt, 41.0f);
  EXPECT_EQ(valid, 1);
  gps->status = 'V';
  getFix(&lon, &lat, &alt, &valid);
  EXPECT_EQ(valid, 0);
  // Without a datum function the conversion hands the point back.
  auto convert = reinterpret_cast<CameraConvertFixFn>(GetProcAddress(camera, "RoavelCamer_ConvertFix"));
  float x = 0, y = 0;
  EXPECT_EQ(convert(112.31f, 30.02f, &x, &y), 1);
  EXPECT_EQ(x, 112.31f);
  EXPECT_EQ(y, 30.02f);
  // The centre goes through the host export the library installs.
  ShellExportTable exports{};
  exports.setCenter = reinterpret_cast<void*>(&CentreForTest);
  NavCore_SetExportTable(&exports);
  EXPECT_EQ(Camera_SetCenter(112.28f, 29.99f), 1);
  NavCore_SetExportTable(nullptr);
  EXPECT_EQ(g_centre[0], 112.28f);
  EXPECT_EQ(g_centre[1], 29.99f);
  EXPECT_EQ(Camera_Call(s.c, kCameraStart, reinterpret_cast<intptr_t>("Camera_Rear")), 1);
  reinterpret_cast<CameraLogFn>(GetProcAddress(camera, "RoavelCamer_Log"))(log, sizeof log);
  EXPECT_NE(std::string(log).find("\n1 Camera_Rear\n"), std::string::npos) << log;
}

TEST_F(CameraLink, WithoutTheLibraryNothingIsCalled) {
  if (GetModuleHandleW(u"RoavelCamer_A_Dll")) GTEST_SKIP() << "an earlier test of this process holds the library";
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  EXPECT_EQ(GetModuleHandleW(u"RoavelCamer_A_Dll"), nullptr);
  EXPECT_EQ(Camera_Call(s.c, kCameraStart, 0), 0);
  Camera_Frame(s.c, kCameraPaint, 0, 1.0);
}

}  // namespace
