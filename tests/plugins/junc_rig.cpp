/*
 * Stands in for the panel and the core around the plug-in: the constructor links the records to
 * one another and binds the service function, through which the plug-in fetches them by code. The
 * callbacks are plain static functions with no object to work on, so they reach the rig through
 * one global pointer. Hence one rig can live at a time, from its constructor to its destructor.
 */
#include "tests/plugins/junc_rig.h"

#include <cstring>

namespace junctest {
namespace {
JuncRig* g_rig = nullptr;
}

JuncRig::JuncRig(ControlFn control)
    : panel_(std::make_unique<OprtShared>()),
      pages_(std::make_unique<OprtPage[]>(kOprtPages)),
      route_(std::make_unique<RouteRecord>()),
      catalog_(std::make_unique<MapCatalog>()),
      engine_(std::make_unique<MapEngine>()),
      draw_(std::make_unique<DrawState>()) {
  // Set before the bind and Junc_Init below, since Service answers 0 to every code while there is
  // no rig.
  g_rig = this;
  panel_->showZoomZw = 1;
  panel_->currentPage = -1;
  // -1 marks an entry as holding no maneuver until a test fills it in.
  for (ManeuverEntry& m : maneuvers_) m.valid = -1;
  api_.BaseApi_Control = control;
  api_.TextOut_DrawAnsi = &DrawText;
  api_.Api_GetNamePair = &NamePair;
  shared_.route = route_.get();
  shared_.maneuvers = maneuvers_;
  shared_.view = &view_;
  shared_.gps = &gps_;
  shared_.catalog = catalog_.get();
  engine_->draw = draw_.get();
  draw_->dotFonts = &dotFonts_;
  base_.engine = engine_.get();
  base_.api = &api_;
  base_.shared = &shared_;
  Junc_CallBusFunc(kBusPluginBind, &Service);
  Junc_Init();
}

// The plug-in is closed while the service and the records still exist; the members are freed after
// this body.
JuncRig::~JuncRig() {
  Junc_Close();
  Junc_CallBusFunc(kBusPluginBind, nullptr);
  g_rig = nullptr;
}

std::vector<Press> JuncRig::Presses() const { return presses_; }

void JuncRig::AddButton(int32_t page, int32_t button, const char* command) {
  OprtButton& b = pages_[page].buttons[button];
  std::strncpy(b.command, command, sizeof b.command - 1);
  b.type = 1;
  b.enabled = 1;
}

int32_t JuncRig::RunButton(int32_t page, int32_t button, const char*) {
  if (g_rig) g_rig->presses_.push_back({page, button});
  return 1;
}

int32_t JuncRig::DrawImage(HDC, const RECT* rect, int32_t, int32_t, const kit::DibHeader*, HBITMAP, int32_t) {
  if (g_rig && rect) g_rig->images.push_back(*rect);
  return 1;
}

int32_t JuncRig::DrawText(MapEngine*, HDC, const char* text, int32_t byteCount, RECT*, UINT, int32_t pixelSize,
                          COLORREF colour, intptr_t) {
  if (!g_rig || !text) return 0;
  // Takes exactly byteCount bytes, so the text need not end there.
  g_rig->texts.emplace_back(text, byteCount);
  g_rig->textColours.push_back(colour);
  g_rig->textHeights.push_back(pixelSize);
  return 1;
}

void JuncRig::NamePair(MapEngine*, char* current, char* next) {
  current[0] = 0;
  if (g_rig) std::strcpy(next, g_rig->nextRoad.c_str());
}

intptr_t JuncRig::Service(int32_t code, intptr_t argument) {
  if (!g_rig) return 0;
  switch (code) {
    case SVC_PANEL_RECORD: return reinterpret_cast<intptr_t>(g_rig->panel_.get());
    case SVC_BASE_RECORD: return reinterpret_cast<intptr_t>(&g_rig->base_);
    case SVC_PANEL_RUN_BUTTON: return reinterpret_cast<intptr_t>(&RunButton);
    case SVC_PANEL_BUTTON_TEXT: return reinterpret_cast<intptr_t>(&DrawImage);
    case SVC_PAGE_RECORD: {
      // The argument is the address of a page number, not the number itself; null or a number
      // outside 0 to kOprtPages - 1 gives 0.
      const auto* page = reinterpret_cast<const int32_t*>(argument);
      if (!page || *page < 0 || *page >= kOprtPages) return 0;
      return reinterpret_cast<intptr_t>(&g_rig->pages_[*page]);
    }
    default: return 0;
  }
}

}  // namespace junctest
