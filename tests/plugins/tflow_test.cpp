// The traffic overlay plug-in against a service function of the test's own:
// a current map whose name the test sets, a converter of ten thousand units
// a degree, and a polyline drawer that records what it is asked to draw.
// The link index and traffic states come from our writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base_api.h"
#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/draw_style.h"
#include "kit/draw_surface.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "plugins/tflow/download_queue.h"
#include "plugins/tflow/tflow.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/traffic_writer.h"

namespace {

namespace fs = std::filesystem;

// What one call of the drawer was given. Only the first point's x is kept, which is enough to tell
// the links apart.
struct Drawn {
  int32_t count;
  COLORREF colour;
  int32_t width;
  float halfWidth;
  float firstX;
};

// Guards g_drawn, because one test draws from a second thread. Draw reads and clears the vector
// without this lock, so it may run only while no painter thread is alive.
std::mutex g_lock;
std::vector<Drawn> g_drawn;
GisBase g_base{};
bool g_haveMap = true;
int g_converted = 0;
std::atomic<int> g_redraws{0};
// The service hands out the address of this cell and not the map itself, so the plug-in reads the
// current map through one more pointer.
MapContext* g_mapCell = reinterpret_cast<MapContext*>(&g_base);
int g_viewCell = 0;
char g_userFolder[] = "\\User\\";

GisBase* CurrentBase() { return g_haveMap ? &g_base : nullptr; }
// Longitude 1.50 becomes 15000. The calls are counted so that a test can tell a fresh conversion
// from an index read back already converted.
int32_t Convert(float* x, float* y, float lon, float lat) {
  ++g_converted;
  *x = lon * 10000;
  *y = lat * 10000;
  return 1;
}
int32_t Drawer(const kit::DrawStyle* style, MapView*, int32_t count, const MapPointF* points, const char*,
               intptr_t, float a2, COLORREF colour, intptr_t, const void*) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Reads the first point without looking at count, so a link must never be passed on with no
  // points.
  g_drawn.push_back({count, colour, style->width, a2, points[0].x});
  return 1;
}

// Functions and data addresses both travel as an integer; a code the test does not serve gives 0.
intptr_t Service(int32_t code, intptr_t) {
  switch (code) {
    case SVC_USER_FOLDER: return reinterpret_cast<intptr_t>(g_userFolder);
    case SVC_GET_CURRENT_MAP_BASE: return reinterpret_cast<intptr_t>(&CurrentBase);
    case SVC_GET_GXY_FROM_JWXY: return reinterpret_cast<intptr_t>(&Convert);
    case SVC_POLYLINE_DRAWER: return reinterpret_cast<intptr_t>(&Drawer);
    case SVC_MAP_VIEW: return reinterpret_cast<intptr_t>(&g_viewCell);
    case SVC_CURRENT_MAP_HANDLE: return reinterpret_cast<intptr_t>(&g_mapCell);
    case SVC_REDRAW_MAP: g_redraws.fetch_add(1); return 0;
    default: return 0;
  }
}

// Eight points in all, 2 + 3 + 1 + 2, which is the number of conversions a full load must make.
// Link 2 has a single point and so cannot give a line.
std::vector<tools::TrafficLink> Links() {
  return {{0, {{1.50f, 42.50f}, {1.51f, 42.51f}}},
          {1, {{1.52f, 42.50f}, {1.53f, 42.52f}, {1.54f, 42.53f}}},
          {2, {{1.55f, 42.50f}}},
          {3, {{1.56f, 42.50f}, {1.57f, 42.51f}}}};
}

class Tflow : public testing::Test {
 protected:
  // The files, the map name and the service binding all come before the start, so the plug-in
  // finds a complete setting from its first tick. The tests that restart it repeat only the
  // closing, the start and the fetching of the state.
  void SetUp() override {
    fs::create_directories(root_.Host("User/Tflow"));
    test::WriteHostFile(root_.Host("User/Tflow/andorra.bin"), tools::LinkIndexBytes(Links()));
    // Link 0 red, 1 yellow, 3 a code of 5 and more; a fourth triplet is one
    // too many for an index of four links.
    test::WriteHostFile(root_.Host("User/Tflow/andorra.com"),
                        tools::TrafficStateBytes({{0, 1, 0}, {1, 2, 1}, {3, 6, 0}, {2, 3, 0}}));
    SetMap("andorra");
    g_haveMap = true;
    g_converted = 0;
    g_drawn.clear();
    Tflow_CallBusFunc(kBusPluginBind, &Service);
    ASSERT_EQ(Tflow_Init(), 1);
    s_ = Tflow_State();
    ASSERT_TRUE(s_);
  }
  void TearDown() override { Tflow_Close(); }
  static void SetMap(const char* name) { std::snprintf(g_base.name, sizeof g_base.name, "%s", name); }
  // Ticks of one second; the number taken before the links were loaded.
  int TicksUntilLoaded(int limit = 10) {
    // Returns the number of the tick, from 1, at which tables first appeared, or -1 if the limit
    // passed without them. A test that expects no load needs a limit above the six ticks a load
    // takes.
    for (int i = 1; i <= limit; ++i) {
      Tflow_OnRoavelThread(1000);
      if (s_->tables.load()) return i;
    }
    return -1;
  }
  // Forgets earlier drawing first, so the result holds one pass only.
  std::vector<Drawn> Draw(double scale) {
    g_drawn.clear();
    Tflow_OnDrawLayer(4, 0, 0, nullptr, scale);
    return g_drawn;
  }
  test::DeviceRoot root_;
  // Belongs to the present start of the plug-in; it has to be fetched again after each close and
  // start.
  TflowState* s_ = nullptr;
};

TEST_F(Tflow, ACityIsTakenAfterFourStableSecondsAndItsLinksAreDrawnInTheirColours) {
  EXPECT_EQ(TicksUntilLoaded(), 6) << "one tick sees the name, five more pass 4 s";
  EXPECT_STREQ(s_->city, "andorra");
  // One conversion for each point, including that of the link that is not drawn.
  EXPECT_EQ(g_converted, 8);
  // The converted index is kept beside its source, for the next start to read.
  EXPECT_TRUE(fs::exists(root_.Host("User/Tflow/andorra.bi1")));
  // Three triplets of the four: n - 1 for n links.
  EXPECT_EQ(s_->tripletsApplied.load(), 3);
  const std::vector<Drawn> drawn = Draw(3.0);
  ASSERT_EQ(drawn.size(), 3u) << "the one-point link is skipped";
  // A COLORREF holds blue in the high byte and red in the low one, so 0x4040FF is red, 0x40FFFF
  // yellow and 0xFFC0C0 a light blue.
  EXPECT_EQ(drawn[0].colour, 0x4040FFu);  // status 1
  EXPECT_EQ(drawn[1].colour, 0x40FFFFu);  // status 2
  EXPECT_EQ(drawn[2].colour, 0xFFC0C0u);  // a code of 6 reads as status 0
  EXPECT_EQ(drawn[1].count, 3);
  EXPECT_FLOAT_EQ(drawn[0].firstX, 15000.0f);
  EXPECT_EQ(drawn[0].width, 8) << "30 / 3 is 10, at most 8";
  EXPECT_FLOAT_EQ(drawn[0].halfWidth, 4.0f);
  // 30 / 20 is 1.5, and the line still comes out 2 wide.
  EXPECT_EQ(Draw(20.0)[0].width, 2);
  EXPECT_TRUE(Draw(3.0).size() == 3u);
  // These two calls go past Draw, which would clear the record. The three lines of the pass above
  // are still there, and the count must not grow.
  Tflow_OnDrawLayer(3, 0, 0, nullptr, 3.0);
  Tflow_OnDrawLayer(4, 0, 1, nullptr, 3.0);
  EXPECT_EQ(g_drawn.size(), 3u) << "only kind 4, phase 0 draws";
}

TEST_F(Tflow, ANameThatChangesAndChangesBackWithinFourSecondsLoadsNothing) {
  Tflow_OnRoavelThread(1000);
  Tflow_OnRoavelThread(1000);
  SetMap("other");
  Tflow_OnRoavelThread(1000);
  SetMap("andorra");
  // The change back starts the wait anew: four ticks here are too few, and the two below make up
  // the six that a first load takes as well.
  for (int i = 0; i < 4; ++i) Tflow_OnRoavelThread(1000);
  EXPECT_FALSE(s_->tables.load());
  EXPECT_EQ(TicksUntilLoaded(), 2);
}

TEST_F(Tflow, ACityCodeThatLeavesItsFolderReadsAndWritesNothing) {
  // A sound index is placed exactly where the name would lead, so a load that followed the path
  // would succeed and be noticed.
  test::WriteHostFile(root_.Host("User/x.bin"), tools::LinkIndexBytes(Links()));
  SetMap("../x");
  EXPECT_EQ(TicksUntilLoaded(8), -1);
  EXPECT_EQ(g_converted, 0);
  EXPECT_FALSE(fs::exists(root_.Host("User/x.bi1")));
  EXPECT_TRUE(Draw(3.0).empty());
}

// The links are made for a map whose box holds them; another map of the
// same name (a compiled extract in the demo city's folder) leaves them out
// rather than draw a grid of coloured lines where it has no roads.
TEST_F(Tflow, LinksThatDoNotFitTheCurrentMapsBoxAreLeftOut) {
  // Converted, the links reach from 15000 to 15700 in x and from 425000 to 425300 in y. The second
  // box is 690 by 290, so a twentieth is 34.5 and 14.5, and the points 10 outside it still pass.
  // The fourth is 300 wide, a margin of 15, while the links run 400 beyond its edge.
  const struct {
    const char* what;
    float box[4];
    bool loaded;
  } cases[] = {
      {"the box holds every point", {14900.0f, 424900.0f, 15800.0f, 425400.0f}, true},
      {"points within a twentieth of the box beyond its edge", {15010.0f, 425010.0f, 15700.0f, 425300.0f}, true},
      {"a map elsewhere", {0.0f, 0.0f, 9000.0f, 8000.0f}, false},
      {"a smaller map over part of the links", {15000.0f, 425000.0f, 15300.0f, 425200.0f}, false},
      {"a box not set takes the links", {0.0f, 0.0f, 0.0f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tflow_Close();
    // Changed while the plug-in is closed, so that each start sees a single box from beginning to
    // end.
    std::copy(std::begin(c.box), std::end(c.box), g_base.box);
    ASSERT_EQ(Tflow_Init(), 1);
    s_ = Tflow_State();
    EXPECT_EQ(TicksUntilLoaded(8) > 0, c.loaded);
    // A refusal is counted, which tells links left out for their place from links never read.
    EXPECT_EQ(s_->misfits.load() > 0, !c.loaded);
    EXPECT_EQ(Draw(3.0).size(), c.loaded ? 3u : 0u);
  }
  // The map is shared by all tests of the program, so the box goes back to unset, or later tests
  // would have their links judged by it.
  std::fill(std::begin(g_base.box), std::end(g_base.box), 0.0f);
}

TEST_F(Tflow, TheConvertedIndexIsReadAsItStandsAtTheNextStart) {
  ASSERT_GT(TicksUntilLoaded(), 0);
  Tflow_Close();
  // Set to zero between the two starts, so the count covers the second one only.
  g_converted = 0;
  ASSERT_EQ(Tflow_Init(), 1);
  s_ = Tflow_State();
  ASSERT_GT(TicksUntilLoaded(), 0);
  EXPECT_EQ(g_converted, 0);
  EXPECT_EQ(Draw(3.0).size(), 3u);
}

// An index file that is there but gives no index leaves its city without
// traffic: told once a run in a message window naming the file, however
// often the city is taken again. A damaged ".bi1" beside a sound ".bin" is
// made again from it and nothing is told.
TEST_F(Tflow, ADamagedIndexIsToldOnceNamingItAndASoundBinMendsADamagedBi1) {
  // Ten bytes cut off the front of a sound index: the file is there but cannot give its links.
  const std::string damaged = tools::LinkIndexBytes(Links()).substr(0, 10);
  enum Bin { kNone, kDamaged, kSound };
  const struct {
    const char* what;
    bool bi1;  // a damaged ".bi1" written
    Bin bin;
    const char16_t* told;
  } cases[] = {
      {"a damaged .bin alone", false, kDamaged, u"\\User\\Tflow\\andorra.bin is damaged: no traffic is shown for its city"},
      {"a damaged .bi1 alone", true, kNone, u"\\User\\Tflow\\andorra.bi1 is damaged: no traffic is shown for its city"},
      {"a damaged .bi1 and .bin", true, kDamaged, u"\\User\\Tflow\\andorra.bin is damaged: no traffic is shown for its city"},
      {"a damaged .bi1 beside a sound .bin", true, kSound, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed before the files are changed, since the setup has already started the plug-in on a
    // sound index.
    Tflow_Close();
    // Both files go, whatever the case before has left or written; removing one that is absent is
    // no error.
    fs::remove(root_.Host("User/Tflow/andorra.bi1"));
    fs::remove(root_.Host("User/Tflow/andorra.bin"));
    if (c.bin != kNone)
      test::WriteHostFile(root_.Host("User/Tflow/andorra.bin"), c.bin == kSound ? tools::LinkIndexBytes(Links()) : damaged);
    if (c.bi1) test::WriteHostFile(root_.Host("User/Tflow/andorra.bi1"), damaged);
    // A new start is a new run, so the message may come once more in each case.
    ASSERT_EQ(Tflow_Init(), 1);
    s_ = Tflow_State();
    Platform_ClearMessageBoxes();
    EXPECT_EQ(TicksUntilLoaded(8) > 0, c.bin == kSound);
    // The city left and taken again: read again, not told again.
    SetMap("other");
    // Six ticks are enough for the other name to be taken, which lets go of andorra. With fewer,
    // the return would not count as taking the city again.
    for (int i = 0; i < 6; ++i) Tflow_OnRoavelThread(1000);
    SetMap("andorra");
    for (int i = 0; i < 6; ++i) Tflow_OnRoavelThread(1000);
    // The index has been tried twice by now, and still there is one message at most.
    ASSERT_EQ(Platform_MessageBoxCount(), c.told ? 1 : 0);
    if (c.told) {
      WCHAR text[160];
      ASSERT_TRUE(Platform_GetMessageBox(0, text, 160, nullptr, 0, nullptr));
      EXPECT_EQ(std::u16string(text), c.told);
    }
    EXPECT_EQ(Draw(3.0).size(), c.bin == kSound ? 3u : 0u);
    Platform_ClearMessageBoxes();
  }
}

TEST_F(Tflow, OnlyItsOwnButtonsAreTakenAndTheirStatesFollowTheSettings) {
  struct Case {
    const char* name;
    int32_t result;
  };
  const Case presses[] = {
      {"ZoomIn", -1},        {"VBusTF_HideA", -1}, {"BusTF_Unknown", -1}, {"BusTF_HideA", 0},
      {"BusTF_DL_Time_60_", 0}, {"BusTF_ShowA_100_128_10_20_30_", 0}, {"BusTF_DL_Process", 0},
  };
  // The presses run in this order and the settings checked below are what they leave: the hiding
  // comes before the showing, so the overlay ends up shown. A result of -1 leaves the button to
  // others.
  for (const Case& k : presses) EXPECT_EQ(Tflow_OnButtonStart(0, 0, k.name, nullptr), k.result) << k.name;
  // The number in the button's name is in seconds, the period in milliseconds.
  EXPECT_EQ(s_->download.periodMs, 60000);
  EXPECT_EQ(s_->lineTrans.load(), 100);
  EXPECT_EQ(s_->veilTrans.load(), 128);
  // The last three numbers of the name are red, green and blue: 10, 20 and 30 are 0A, 14 and 1E in
  // hex, stored with blue highest.
  EXPECT_EQ(s_->veilColour.load(), 0x1E140Au);
  EXPECT_EQ(s_->shown.load(), 1);
  OprtButton button{};
  struct State {
    const char* name;
    int32_t checked;
  };
  const State states[] = {{"BusTF_DL_Time_60_", 1},
                          {"BusTF_DL_Time_300_", -1},
                          {"BusTF_ShowA_100_128_10_20_30_", 1},
                          {"BusTF_ShowA_100_128_10_20_31_", -1},
                          {"BusTF_ShowA_100_128_10_20_", -1},
                          {"BusTF_HideA", 1}};
  // A showing button matches only if all its numbers agree with the settings; one different last
  // number, or one number missing, gives -1. The field is cleared before each call so that no
  // earlier answer is read.
  for (const State& k : states) {
    button.checked = 0;
    Tflow_OnDrawButton(&button, k.name);
    EXPECT_EQ(button.checked, k.checked) << k.name;
  }
  button.type = 0;
  Tflow_OnDrawButton(&button, "BusTF_DL_Process");
  EXPECT_EQ(button.type, -1) << "no job pending";
  EXPECT_EQ(Tflow_OnButtonStart(0, 0, "BusTF_HideA", nullptr), 0);
  EXPECT_TRUE(Draw(3.0).empty()) << "hidden";
}

// The progress bar of a download: the panel draws the button's "_U" face,
// then the overlay lays the left part of its "_D" face over it (the top
// part of a bar higher than wide), as much as the bytes received so far.
TEST_F(Tflow, TheDownloadBarFillsWithItsPressedFaceAsTheBytesArrive) {
  // The process id makes the shared names unique, so test programs running side by side do not
  // meet in one download block.
  const std::string space = "tfbar" + std::to_string(::getpid()) + "_";
  Platform_SetObjectNamespace(space.c_str());
  // The test plays the downloader's side and makes the block first, since the queue opened below
  // attaches to it by name.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDownloadBlockBytes,
                                      kDownloadBlockName);
  auto* block = static_cast<DownloadBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(block, nullptr);
  block->slotCount = 2;
  ASSERT_EQ(DownloadQueue_Open(&s_->download.queue), 1);
  const int32_t slot = DownloadQueue_PostPending(&s_->download.queue, "http://traffic/andorra", "\\User\\a.com");
  ASSERT_GE(slot, 0);
  const std::string up = tools::Bmp_WriteSolid8(100, 40, 0x00808080), down = tools::Bmp_WriteSolid8(100, 40, 0x0000C000);
  const std::string tallUp = tools::Bmp_WriteSolid8(20, 100, 0x00808080),
                    tallDown = tools::Bmp_WriteSolid8(20, 100, 0x0000C000);
  struct Case {
    int32_t received, total;
    bool tall;
    int32_t filled;  // pixels of the green face from the left (from the top when tall)
  };
  // A total of 0 gives no share to work out, and more bytes received than the total makes no sense
  // as a share; both leave the bar unfilled.
  const Case cases[] = {{25, 100, false, 25}, {100, 100, false, 100}, {0, 100, false, 0},
                        {150, 100, false, 0}, {30, 0, false, 0},      {40, 100, true, 60}};
  void* bits = nullptr;
  HBITMAP target = kit::Gfx_CreateDib565(200, 200, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, target);
  // A row of 200 pixels of two bytes is 400 bytes, a multiple of four, so the bitmap has no
  // padding and a pixel is found at y * 200 + x.
  const auto* pixels = static_cast<const uint16_t*>(bits);
  for (const Case& c : cases) {
    OprtButton b{};
    const std::string& u = c.tall ? tallUp : up;
    const std::string& d = c.tall ? tallDown : down;
    kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(u.data()), static_cast<int32_t>(u.size()), nullptr,
                        &b.normalImage, &b.normalBitmap, nullptr, nullptr);
    kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(d.data()), static_cast<int32_t>(d.size()), nullptr,
                        &b.pressedImage, &b.pressedBitmap, nullptr, nullptr);
    const int32_t w = c.tall ? 20 : 100, h = c.tall ? 100 : 40;
    b.rect = RECT{10, 20, 10 + w, 20 + h};
    // Written straight into the shared block, as the downloader would report its progress.
    block->jobs[slot].total = c.total;
    block->jobs[slot].received = c.received;
    // Stands in for the panel, which draws the normal face first. The plug-in lays only the filled
    // part over it, so without this the rest of the bar would show whatever the last case left.
    kit::Gfx_BlitToDC(dc, 10, 20, w, h, b.normalImage, b.normalBitmap, 0, 0, SRCCOPY, 1, 0x00FFFFFF);
    char name[] = "BusTF_DL_Process";
    EXPECT_EQ(Tflow_OnDrawButtonHdc(dc, -1, &b, name), 1);
    std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
    Platform_SavePng(target, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/traffic_bar_" + std::to_string(c.received) +
                              "_of_" + std::to_string(c.total) + (c.tall ? "_tall" : "") + ".png")
                                 .c_str());
    // The two faces in 5-6-5 bits: green C0 is 192, of which six bits leave 48, and 48 shifted by
    // 5 is 0x0600. Grey 80 gives 16, 32 and 16, together 0x8410.
    const uint16_t green = 0x0600, grey = 0x8410;
    // Walks one line of pixels along the bar's longer side, which finds the exact pixel where the
    // fill ends.
    for (int32_t k = 0; k < (c.tall ? h : w); ++k) {
      const int32_t x = c.tall ? 15 : 10 + k, y = c.tall ? 20 + k : 40;
      ASSERT_EQ(pixels[y * 200 + x], k < c.filled ? green : grey)
          << c.received << " of " << c.total << (c.tall ? ", tall" : "") << ", at " << k;
    }
    kit::Bitmap_Free(&b.normalImage, &b.normalBitmap);
    kit::Bitmap_Free(&b.pressedImage, &b.pressedBitmap);
  }
  // The context goes first, because a bitmap cannot be deleted while it is selected into one.
  DeleteDC(dc);
  DeleteObject(target);
  // The queue is cancelled and closed while the block is still mapped, as both calls work on that
  // memory.
  DownloadQueue_Cancel(&s_->download.queue);
  DownloadQueue_Close(&s_->download.queue);
  UnmapViewOfFile(block);
  CloseHandle(mapping);
}

TEST_F(Tflow, ReloadingWhileTheMapDrawsFreesNoTableUnderTheDrawing) {
  ASSERT_GT(TicksUntilLoaded(), 0);
  std::atomic<bool> stop{false};
  // Draws without pause, so that the reloads below fall into the middle of a drawing again and
  // again.
  std::thread painter([&] {
    while (!stop.load()) Tflow_OnDrawLayer(4, 0, 0, nullptr, 3.0);
  });
  for (int i = 0; i < 60; ++i) {
    // There are no files for none, so the passes alternate between dropping the tables and
    // building them anew, which is when old ones are released.
    TrafficLinks_Load(s_, i % 2 ? "andorra" : "none");
    TrafficStatus_Apply(s_);
  }
  stop.store(true);
  // The painter must have ended before Draw is called, which clears the record without the lock.
  painter.join();
  TrafficLinks_Load(s_, "andorra");
  EXPECT_EQ(Draw(3.0).size(), 3u);
}

}  // namespace

TEST_F(Tflow, TheFirstFailedDownloadOfARunIsToldAndTheRetriesAfterItAreNot) {
  const std::string space = "tffail" + std::to_string(::getpid()) + "_";
  Platform_SetObjectNamespace(space.c_str());
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDownloadBlockBytes,
                                      kDownloadBlockName);
  auto* block = static_cast<DownloadBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(block, nullptr);
  block->slotCount = 8;
  // A city with no link index here; its name has to appear in the message checked at the end.
  SetMap("310000");
  Platform_ClearMessageBoxes();
  // The downloader's answers to the jobs in turn, and the boxes shown after each.
  const int32_t answers[] = {kJobFailed, kJobFailed, kJobDone, kJobFailed, kJobFailed};
  const int boxesAfter[] = {1, 1, 1, 2, 2};
  size_t answered = 0;
  // The limit only ends the loop if jobs stop being posted; the check of answered below then
  // reports it.
  for (int tick = 0; tick < 3000 && answered < std::size(answers); ++tick) {
    // The tick comes before the check, because the plug-in learns of an answer only at the tick
    // after it was given.
    Tflow_OnRoavelThread(1000);
    if (answered > 0) {
      ASSERT_EQ(Platform_MessageBoxCount(), boxesAfter[answered - 1]) << "after answer " << answered;
    }
    for (DownloadJob& job : block->jobs)
      if (std::atomic_ref<int32_t>(job.state).load() == kJobPosted)
        std::atomic_ref<int32_t>(job.state).store(answers[answered++]);
  }
  // One more tick lets the plug-in see the last answer, which the loop gave just before it ended.
  Tflow_OnRoavelThread(1000);
  ASSERT_EQ(answered, std::size(answers));
  EXPECT_EQ(Platform_MessageBoxCount(), 2);
  WCHAR text[128], caption[16];
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 128, caption, 16, nullptr));
  EXPECT_EQ(std::u16string(text), u"The traffic download for 310000 failed: the traffic shown is kept");
  EXPECT_EQ(std::u16string(caption), u"Roavel");
  Platform_ClearMessageBoxes();
  // Lets go of the plug-in's hold on the block before the test unmaps its own; the fixture's close
  // still follows.
  TrafficDownload_Close(&s_->download);
  UnmapViewOfFile(block);
  CloseHandle(mapping);
}
