/*
 * Applies a text of signed numbers to button and bar switches, walking it backwards so that a
 * number is complete when its sign is reached.
 */
#include "panel/pages/enable_list.h"

#include <cstring>

#include "panel/base/panel.h"
#include "panel/base/panel_main.h"

namespace {

constexpr int32_t kFirstBarCode = 600;
constexpr int32_t kLastBarCode = 631;
constexpr int32_t kMaxDigits = 9;
constexpr int64_t kNumberCap = 1000000000;  // a longer number names nothing

}  // namespace

void Oprt_ApplyEnableList(const char* list, int32_t page, intptr_t) {
  if (!list || !list[0]) return;
  if (page < 1 || page >= kOprtPages) page = kOprtMapPage;
  int64_t number = 0;
  int64_t place = 1;
  int32_t digits = 0;
  for (int64_t i = static_cast<int64_t>(std::strlen(list)) - 1; i >= 0; --i) {
    const char c = list[i];
    if (c >= '0' && c <= '9') {
      if (digits++ < kMaxDigits) {
        // For "+12" the 2 adds 2 * 1, the 1 adds 1 * 10, and the plus sign then applies 12.
        number += (c - '0') * place;
        place *= 10;
      } else {
        // A tenth digit lifts the number above both ranges, so "+0000000005" changes nothing
        // instead of switching button 5.
        number = kNumberCap;
      }
      continue;
    }
    if (c == '+' || c == '-') {
      const int32_t value = c == '+' ? 1 : -1;
      if (number < kOprtButtons) {
        if (OprtButton* b = Panel_Button(page, static_cast<int32_t>(number))) b->enabled = value;
      } else if (number >= kFirstBarCode && number <= kLastBarCode) {
        Bars_SetFlag(static_cast<int32_t>(number - kFirstBarCode), value);
      }
    }
    number = 0;
    place = 1;
    digits = 0;
  }
  if (PanelState* p = Panel()) p->shared->blendFloor = 0;
}
