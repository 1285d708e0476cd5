// The platform's wiring: what the lower layers call of the layers above
// them, installed when the library loads. The session (internal/session.h)
// carries out its peers' requests on the windows and serves this process's
// sent messages while a peer answers; the window table starts with the
// system's own classes (the edit control, win_edit.h).
//
// Threads: the thread that loads the library, before any other call of the
// platform; the constructor's priority puts it ahead of every other
// initializer of the program it is linked into (the platform may be
// linked into a program whole).
#include "platform/internal/message_queue.h"
#include "platform/internal/session.h"
#include "platform/win_edit.h"
#include "platform/win_message.h"
#include "platform/win_window.h"

namespace {

[[gnu::constructor(101)]] void WirePlatform() {
  platform::session::Services session{};
  session.serve = platform::session::ServeRequest;
  session.serveSentToThisThread = platform::win::ServeSentToThisThread;
  session.postAfterAnswer = PostMessageW;
  platform::session::InstallServices(session);

  WNDCLASSW edit{};
  edit.style = CS_DBLCLKS;
  edit.lpfnWndProc = Platform_EditProc;
  edit.lpszClassName = u"Edit";
  RegisterClassW(&edit);
}

}  // namespace
