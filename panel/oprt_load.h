// The panel's composition root: making and freeing the panel, the work of
// the library's two exports. It makes the module objects, fills the 34
// operations from every layer and installs the services through which the
// lower layers call the higher ones (base/panel_services.h). One panel is
// loaded at a time; its OprtShared and OprtOps are the library's own
// records.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), from Load_RoavelOprtA and Exit_RoavelOprtA only.
#pragma once

#include "panel/oprt_api.h"

// Allocates the handle and the module objects (unwinding on failure),
// zero-fills OprtShared with its defaults and fills the 34 operations.
// Reads no file. Null when memory runs out or a panel is loaded already.
// A null record gives a panel without core (for tests of its own records).
OprtHandle* Oprt_Load(BaseApiRecord* base, HINSTANCE hostInstance);
// Frees the module objects (releasing every image), closes the skin
// package and frees the handle. Returns 1.
int32_t Oprt_Exit(OprtHandle* handle);
