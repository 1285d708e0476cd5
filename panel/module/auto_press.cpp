/*
 * Presses a page's chosen button by itself once the page's tick counter reaches a multiple of its
 * period. Each tick advances only the counter of the page shown.
 */
#include "panel/module/auto_press.h"

#include "panel/base/panel.h"
#include "panel/module/press.h"
#include "panel/pages/page_change.h"

namespace {

constexpr int32_t kCounterWrap = 1000000;

}  // namespace

void Oprt_ResetAutoPress() {
  PanelState* p = Panel();
  if (!p || !p->pages) return;
  for (OprtPage& page : p->pages->area.pages) page.autoCounter = 0;
}

void Oprt_AutoPress() {
  PanelState* p = Panel();
  if (!p) return;
  OprtShared* s = p->shared;
  if (++s->timerTicks > kCounterWrap) s->timerTicks = 0;
  const int32_t shown = Oprt_ShownPage();
  OprtPage* page = Panel_Page(shown);
  if (!page || page->autoPeriod < 0) return;
  // Period 0 fires on each tick and a negative one never gets here. Period 5 fires at counts 5, 10
  // and so on; count 0 is excluded because 0 % 5 is also 0.
  const bool fires = page->autoPeriod == 0 ||
                     (page->autoCounter > 0 && page->autoCounter % page->autoPeriod == 0);
  if (fires) {
    const OprtButton* b = Panel_Button(shown, page->autoButton);
    if (b && Button_Live(b)) {
      if (shown == kOprtMapPage) {
        Oprt_Press(kOprtMapPage, page->autoButton, 0);
      } else {
        const int32_t target = page->autoPage;
        const int32_t button = page->autoButton;
        Oprt_GoToPage(target, button);
        Oprt_Press(target, button, 0);
      }
    }
  }
  if (++page->autoCounter > kCounterWrap) page->autoCounter = 0;
}
