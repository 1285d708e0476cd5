// MyRoavelIM: the input-method program (ime_app.h).
#include "programs/ime/ime_app.h"

int main() { return ime::ImeApp_Main(GetModuleHandleW(nullptr)); }
