// A shell of the tests' own for Waypath, linked in: the service function
// with the records it hands out (the panel's shared record and page table,
// the core's base record, route, GPS and display records, a map window),
// a base table that records the route calls, the prompt tables behind the
// core's control codes, and a paint that counts frames. Waypath is bound
// and initialised by the rig and closed with it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "plugins/waypath/waypath.h"
#include "tests/support/test_support.h"

namespace waypathtest {

// One call of a route slot of the base table: its slot number and point.
struct RouteCall {
  int32_t slot;
  float lon, lat;
  bool operator==(const RouteCall&) const = default;
};

// One row a plug-in search added to the dialog.
struct DialogRow {
  int32_t id;
  std::string text;
  float x, y;
};

// The plug-in search dialog as a user answers it: the text typed (handed to
// the search function as the dialog normalises it) and the row chosen with
// OK, or -1 for Cancel.
struct DialogAnswer {
  std::string key;
  int32_t choose = 0;
};

struct DrawnText {
  std::string text;
  RECT rect;
  UINT format;
};

class Rig {
 public:
  explicit Rig(int32_t windowWidth = 800, int32_t windowHeight = 480);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Closes Waypath and opens it again (a restart; its settings are read).
  void Restart();

  OprtShared* panel() { return panel_.get(); }
  OprtPageArea* pages() { return pages_.get(); }
  RoutePointRecord* routeStops() { return pages_->tail.routePoints; }
  RouteRecord* route() { return route_.get(); }
  GpsRecord* gps() { return gps_.get(); }
  DisplayBlock* display() { return display_.get(); }
  WaypathState* state() { return Waypath_State(); }
  BaseApiRecord& base() { return base_; }
  HWND window() const { return window_.get(); }
  char* skinFolder() { return skinFolder_; }
  const std::string& root() const { return root_.dir(); }
  std::string ConfigFile() const { return root_.Host("User/Waypath/Waypath.cfg"); }

  // A button of the current page (page 5) with a command text.
  OprtButton* Button(int32_t index, const std::string& command, RECT rect = RECT{0, 0, 100, 60});
  int32_t ButtonId(int32_t index) const { return (kPage << 16) | index; }
  static constexpr int32_t kPage = 5;

  // The core's prompt tables: [miles, metres][row][4].
  float tables[2][7][4] = {};
  float defaults[2][7][4] = {};
  std::vector<RouteCall> routeCalls;
  std::vector<DrawnText> texts;
  int paints = 0;
  // Called from each paint of the window (the frame's content), when set.
  std::function<void()> onPaint;
  // Whether the place-name service and the draw-text service are offered.
  bool withPlaceNames = true;
  // The plug-in search dialog: how it is answered, and what it saw.
  DialogAnswer answer;
  std::string dialogLayout;
  intptr_t dialogValue = 0;
  std::vector<DialogRow> dialogRows;
  MsgDlgHostContext* dialogHost() { return dialogHost_.get(); }

 private:
  test::DeviceRoot root_;
  test::Window window_;
  std::unique_ptr<OprtShared> panel_;
  std::unique_ptr<OprtPageArea> pages_;
  std::unique_ptr<RouteRecord> route_;
  std::unique_ptr<GpsRecord> gps_;
  std::unique_ptr<DisplayBlock> display_;
  std::unique_ptr<NavViewState> view_;
  std::unique_ptr<MapCatalog> catalog_;
  std::unique_ptr<SharedBlocks> shared_;
  std::unique_ptr<BaseApiTable> api_;
  std::unique_ptr<MsgDlgHostContext> dialogHost_;
  BaseApiRecord base_{};
  char skinFolder_[16] = "Day\\";
};

// The rig of the running test (one at a time).
Rig* Current();

// A press of a button by its name, as the panel reports one.
void Press(const char* name);
// A route-stop record of the panel: a place name and a position, no map yet.
void SetStop(RoutePointRecord* r, const char* name, float lon, float lat);

}  // namespace waypathtest
