/*
 * Turns a key index into its effect, and pen taps and arrow keys into a key index. Both ways in
 * end in ImeKeys_Press, which may replace the whole layout when the key is a switch key. The focus
 * is kept in the context and copied into the shared block whenever it changes here, and a repaint
 * then shows it.
 */
#include "programs/ime/ime_keys.h"

#include <algorithm>
#include <string>

#include "programs/ime/ime_api.h"
#include "programs/ime/ime_block.h"
#include "programs/ime/ime_keyboard.h"
#include "programs/ime/ime_layout.h"
#include "programs/ime/ime_pictures.h"
#include "programs/ime/ime_target.h"

namespace ime {
namespace {

constexpr char kSwitchPrefix[] = "RoavelKB";

}  // namespace

void ImeKeys_Press(ImeContext* c, int index) {
  if (index < 0 || index >= static_cast<int>(c->layout.keys.size())) return;
  // A copy, because loading another layout clears the vector the key lives in.
  const ImeKey key = c->layout.keys[static_cast<size_t>(index)];
  if (key.commandIndex >= 0) {
    const ImeCommand& command = c->layout.commands[static_cast<size_t>(key.commandIndex)];
    SendMessageW(c->window, kMessageCommandKey, static_cast<WPARAM>(command.first), command.second);
  } else if (key.switchIndex >= 0) {
    ImeKeyboard_LoadOrDefault(c, kSwitchPrefix + c->layout.switches[static_cast<size_t>(key.switchIndex)].suffix);
    InvalidateRect(c->window, nullptr, FALSE);
  } else {
    ImeTarget_Send(c, key.code);
  }
}

void ImeKeys_Tap(ImeContext* c, int index) {
  {
    std::lock_guard<std::mutex> g(c->penLock);
    c->pointCount = 0;
    ImeBlock_PublishPen(c);
  }
  c->focus = index;
  ImeBlock_Put32(c, BlockAt::kFocus, index);
  // Shown before the press, since a switch key replaces the keys and this rectangle with them.
  ImePictures_ShowPressed(c, c->layout.keys[static_cast<size_t>(index)].rect);
  ImeKeys_Press(c, index);
  Sleep(kPressShownMs);
  InvalidateRect(c->window, nullptr, FALSE);
}

void ImeKeys_OnKey(ImeContext* c, WPARAM key) {
  const int count = static_cast<int>(c->layout.keys.size());
  if (count == 0) return;
  int focus = c->focus;
  if (key == VK_RETURN) {
    ImeKeys_Press(c, focus);
  } else if (key == VK_LEFT) {
    --focus;
  } else if (key == VK_RIGHT) {
    ++focus;
  } else if (key == VK_UP || key == VK_DOWN) {
    const RECT r = c->layout.keys[static_cast<size_t>(std::clamp(focus, 0, count - 1))].rect;
    // Aims 20 pixels beyond the key at its middle: from a key at 40, 60, 70, 90 up gives 55, 40
    // and down gives 55, 110.
    POINT p{(r.left + r.right) / 2, key == VK_UP ? r.top - 20 : r.bottom + 20};
    const RECT& first = c->layout.keys.front().rect;
    const RECT& last = c->layout.keys.back().rect;
    // The first and last keys stand for the top and bottom rows; 10 pixels inside the opposite row
    // continues the move there.
    if (p.y < first.top) p.y = last.top + 10;
    else if (p.y > last.bottom) p.y = first.top + 10;
    focus = Ime_KeyAt(c->layout, p);
  } else {
    return;
  }
  // An index outside the keys becomes the last key: left from key 0, right from the last one, or
  // an aim point that hits no key (-1).
  if (focus < 0 || focus >= count) focus = count - 1;
  c->focus = focus;
  ImeBlock_Put32(c, BlockAt::kFocus, focus);
  InvalidateRect(c->window, nullptr, FALSE);
}

}  // namespace ime
