// A shell of the junction-view tests' own for the plug-in "Junc": the
// service function with the panel's record and pages (show and hide page
// buttons whose presses are recorded), the core's records (route, the four
// maneuvers, the view, the catalogue) and a core table whose control
// request hands out engine functions the test sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "kit/dot_font.h"
#include "panel/oprt_api.h"
#include "plugins/junc/junc.h"

namespace junctest {

using ControlFn = int32_t (*)(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);

struct Press {
  int32_t page;
  int32_t button;
};

class JuncRig {
 public:
  // `control`: the core's control request the plug-in binds its engine
  // functions through.
  explicit JuncRig(ControlFn control);
  ~JuncRig();
  JuncRig(const JuncRig&) = delete;
  JuncRig& operator=(const JuncRig&) = delete;

  OprtShared& panel() { return *panel_; }
  OprtPage& page(int32_t n) { return pages_[n]; }
  RouteRecord& route() { return *route_; }
  ManeuverEntry* maneuvers() { return maneuvers_; }
  NavViewState& view() { return view_; }
  GpsRecord& gps() { return gps_; }
  BaseApiTable& api() { return api_; }
  MapCatalog& catalog() { return *catalog_; }
  BaseApiRecord& base() { return base_; }
  // The presses of the show and hide buttons, in order.
  std::vector<Press> Presses() const;
  // What the plug-in drew: the rectangles of the button images (through
  // the panel's image drawer) and the texts (through the core's text slot).
  std::vector<RECT> images;
  std::vector<std::string> texts;
  std::vector<COLORREF> textColours;
  std::vector<int32_t> textHeights;
  // The road names the core's name pair gives.
  std::string nextRoad;
  // The engine's drawing state: its dot-matrix fonts are present unless a
  // test takes them away.
  DrawState& draw() { return *draw_; }
  kit::DotFontSet* dotFonts() { return &dotFonts_; }
  // A page button named `command` at index `button` of page `page`.
  void AddButton(int32_t page, int32_t button, const char* command);

 private:
  static intptr_t Service(int32_t code, intptr_t argument);
  static int32_t RunButton(int32_t page, int32_t button, const char* text);
  static int32_t DrawImage(HDC dc, const RECT* rect, int32_t mode, int32_t speed, const kit::DibHeader* image,
                           HBITMAP bitmap, int32_t blend);
  static int32_t DrawText(MapEngine* engine, HDC dc, const char* text, int32_t byteCount, RECT* rect, UINT flags,
                          int32_t pixelSize, COLORREF colour, intptr_t extra);
  static void NamePair(MapEngine* engine, char* current, char* next);
  std::unique_ptr<OprtShared> panel_;
  std::unique_ptr<OprtPage[]> pages_;
  std::unique_ptr<RouteRecord> route_;
  std::unique_ptr<MapCatalog> catalog_;
  std::unique_ptr<MapEngine> engine_;
  std::unique_ptr<DrawState> draw_;
  kit::DotFontSet dotFonts_{};
  ManeuverEntry maneuvers_[4]{};
  NavViewState view_{};
  GpsRecord gps_{};
  BaseApiTable api_{};
  SharedBlocks shared_{};
  BaseApiRecord base_{};
  std::vector<Press> presses_;
};

}  // namespace junctest
