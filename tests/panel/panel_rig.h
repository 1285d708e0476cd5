// A panel loaded over core records of its own: the records the core shares
// (zero-filled, with a current map), a base API table whose slots record
// what the panel asks, and a skin package written by the skin writers into
// a scratch device root ("\Skin\ROAVEL_OPRT_A.PKG", user folder "\User\").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "panel/oprt_api.h"
#include "tests/support/test_support.h"
#include "tools/lib/pkg_writer.h"

namespace paneltest {

struct ViewCall {
  int32_t command, a, b, c;
};

struct TextCall {
  std::string text;
  RECT rect;
  UINT format;
  int32_t size;
  COLORREF colour;
};

// What the fake slots saw.
struct Recorded {
  std::vector<ViewCall> viewCalls;
  std::map<int32_t, int32_t> layers;  // engine control code 4
  std::vector<std::string> texts;     // slot 11
  std::vector<TextCall> textCalls;    // slot 11, with where and how
  std::vector<std::pair<float, float>> destinations;
  int32_t destinationAnswer = 1;
  int32_t styleLoads = 0;
  int32_t announcements = 0;
  std::vector<std::string> spoken;    // OprtShared::speak
  std::vector<std::pair<int32_t, intptr_t>> events;
  intptr_t eventAnswer[10] = {};      // by event code
};
Recorded& Seen();

class PanelRig {
 public:
  PanelRig();
  ~PanelRig();
  PanelRig(const PanelRig&) = delete;
  PanelRig& operator=(const PanelRig&) = delete;

  // Entries of the skin package (replaced wholesale by WriteSkin).
  tools::PkgWriter skin;
  // Writes the package to "\Skin\ROAVEL_OPRT_A.PKG".
  void WriteSkin();
  // The demo skin of the skin maker as "\Skin\ROAVEL_OPRT_A.PKG".
  void UseDemoSkin();
  // Loads the panel (Oprt_Load); `init` runs Oprt_Init as the shell would.
  OprtHandle* Load(bool init = true);
  void Unload();

  OprtShared* shared() const { return handle_ ? handle_->shared : nullptr; }
  OprtOps* ops() const { return handle_ ? handle_->ops : nullptr; }
  SharedBlocks* core() { return &blocks_; }
  MapEngine* engine() { return &engine_; }
  BaseApiTable* api() { return &api_; }
  std::string Host(const std::string& name) const { return root_.Host(name); }
  // The current map's "GisBase" record (at most 216 bytes; the rest zero).
  void SetBaseRecord(const std::string& record);
  // Hooks the shell would write: the event hook recording into Seen().
  void HookEvents();
  void HookSpeech();

 private:
  test::DeviceRoot root_;
  std::unique_ptr<RouteRecord> route_;
  std::unique_ptr<MapCatalog> catalog_;
  DisplayBlock display_{};
  NavViewState view_{};
  ManeuverEntry maneuvers_[4]{};
  NavSettings settings_{};
  DrawState draw_{};
  GpsRecord gps_{};
  GuidePanelState guide_{};
  TrackState track_{};
  int32_t engineMode_ = 0;
  MapEngine engine_{};
  NavContext nav_{};
  MapContext* mapSlot_ = nullptr;
  SharedBlocks blocks_{};
  BaseApiTable api_{};
  BaseApiRecord base_{};
  OprtHandle* handle_ = nullptr;
  int32_t perspective_ = 0;
};

}  // namespace paneltest
