// RoavelWakeUp (wakeup.h).
#include "programs/wakeup/wakeup.h"

int main() { return wakeup::WakeUp_Main(); }
