// The two exports of RoavelBaseDll.
#include "core/base_api.h"

#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

ROAVEL_EXPORT BaseApiRecord* Load_RoavelBase() { return BaseApi_Load(); }
ROAVEL_EXPORT int32_t Exit_RoavelBase() { return BaseApi_Exit(); }
