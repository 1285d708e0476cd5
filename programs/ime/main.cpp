// MyRoavelIM: the input-method program (ime_app.h). The navigator's dialogs
// start it from the install folder, inside the navigator's session, and it
// runs until the navigator ends it; it takes no arguments.
#include <cstdio>
#include <cstring>

#include "programs/ime/ime_app.h"

namespace {

constexpr char kHelp[] =
    "usage: MyRoavelIM\n"
    "\n"
    "The navigator's input method: the soft keyboards and the handwriting pad of\n"
    "its text fields. roavel_nav's dialogs start it from the install folder (as\n"
    "MyRoavelIM.exe, with its keyboards in ROAVEL_LOAD_A.PKG and its handwriting\n"
    "dictionary RoavelHwr.dic beside it) and it shows in the navigator's screen;\n"
    "started by hand, outside a navigator, it has no screen to show in and ends\n"
    "at once with exit code 2. One input method runs in each navigator.\n";

constexpr int kOutsideSession = 2;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    std::fprintf(stderr, "MyRoavelIM: takes no arguments (%s); see MyRoavelIM --help\n", argv[i]);
    return 1;
  }
  if (!Platform_InSession()) {
    std::fprintf(stderr,
                 "MyRoavelIM: not started by a navigator (no session to join): roavel_nav starts it "
                 "when a text field opens\n");
    return kOutsideSession;
  }
  return ime::ImeApp_Main(GetModuleHandleW(nullptr));
}
