// A stand-in of the outside traffic-message library "Roavel_Tmc" for the
// panel's tests: it only has the function the panel looks up.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Get_Off_Line_Now() { return 0; }
