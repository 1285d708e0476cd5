/*
 * Ties page changes and button states to the state of the drive. One condition test, on the route
 * and the simulation, decides both which page a jump list leads to and whether a state button is
 * live.
 */
#include "panel/commands/command_lists.h"

#include <cstdlib>
#include <cstring>

#include "kit/text_table.h"
#include "panel/base/panel.h"
#include "panel/pages/page_change.h"

namespace {

constexpr int32_t kPendingNone = 100000;
constexpr char kStateBtn[] = "StateBtn_";

int32_t Condition(int32_t code) {
  switch (code) {
    case 0:
      return !Panel_RouteExists();
    case 1:
      return Panel_RouteExists();
    case 2:
      return Panel_Simulation() != 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t Oprt_JumpByCondition(char* list) {
  if (!list || !list[0]) return 0;
  int32_t pending = kPendingNone;
  // Going backwards meets a page before its condition, and the last pair is tried first. In
  // "#0|5#1|33" an existing route leads to page 33; without one, page 5 is chosen. The terminators
  // use the text up, so a later call needs a fresh copy.
  for (int64_t i = static_cast<int64_t>(std::strlen(list)) - 1; i >= 0; --i) {
    if (list[i] == '|') {
      pending = kit::Tok_Int(list + i + 1);
      list[i] = '\0';
    } else if (list[i] == '#') {
      const int32_t code = kit::Tok_Int(list + i + 1);
      list[i] = '\0';
      if (Condition(code)) {
        Oprt_GoToPage(pending, 0);
        return 1;
      }
      pending = kPendingNone;
    }
  }
  return 0;
}

int32_t Oprt_StateBtnState(const char* name, int32_t* type) {
  if (std::strncmp(name, kStateBtn, sizeof kStateBtn - 1) != 0) return 0;
  const char digit = name[sizeof kStateBtn - 1];
  bool live = false;
  // Any other character, including the end of the name, leaves the button not live.
  if (digit >= '0' && digit <= '2') live = Condition(digit - '0');
  *type = live ? 1 : -1;
  return 1;
}

int32_t Oprt_StateBtnRun(const char* name, const OprtButton* button) {
  if (std::strncmp(name, kStateBtn, sizeof kStateBtn - 1) != 0) return 0;
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
  return 1;
}
