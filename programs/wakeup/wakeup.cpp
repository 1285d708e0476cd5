/*
 * Waits one second, plays the system's question sound and ends.
 */
#include "programs/wakeup/wakeup.h"

#include "platform/platform.h"

namespace wakeup {

int WakeUp_Main() {
  Sleep(kDelayMs);
  MessageBeep(MB_ICONQUESTION);
  return 0;
}

}  // namespace wakeup
