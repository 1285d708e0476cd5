// Tflow's slot words: the address of each handler, or 0 for the slots it
// leaves to the others (the bus manager reads a 0 as a missing slot).
#include "plugins/tflow/tflow.h"

namespace {

int32_t ReturnZero() { return 0; }
int32_t OnBusThread(uint32_t) { return 0; }
int32_t OnButtonEnd(int32_t, intptr_t, const char*, OprtButton*) { return -1; }
int32_t OnDrawSelf1(intptr_t, double) { return 1; }
int32_t OnDrawSelf2(HDC, double) { return 1; }
int32_t OnGps(GpsRecord*, void*) { return 0; }
int32_t OnClickMap(int32_t, int32_t, int32_t) { return 1; }

}  // namespace

BUS_PLUGIN_SLOT(SmartRoavel_Call_Bus_Func, &Tflow_CallBusFunc);
BUS_PLUGIN_SLOT(Init_Bus, &Tflow_Init);
BUS_PLUGIN_SLOT(Close_Bus, &Tflow_Close);
BUS_PLUGIN_SLOT(OnBus_Thread, &OnBusThread);
BUS_PLUGIN_SLOT(OnRoavel_Thread, &Tflow_OnRoavelThread);
BUS_PLUGIN_SLOT(OnRoavel_Timer, &ReturnZero);
BUS_PLUGIN_SLOT(OnBus_OprtBtn_Start, &Tflow_OnButtonStart);
BUS_PLUGIN_SLOT(OnBus_OprtBtn_End, &OnButtonEnd);
BUS_PLUGIN_SLOT(OnBus_DrawLayerEvent, &Tflow_OnDrawLayer);
BUS_PLUGIN_SLOT(OnBus_DrawSelf1, &OnDrawSelf1);
BUS_PLUGIN_SLOT(OnBus_DrawSelf2, &OnDrawSelf2);
BUS_PLUGIN_SLOT(OnBus_DrawOprtBtn, &Tflow_OnDrawButton);
BUS_PLUGIN_SLOT(OnBus_DrawOprtBtn_HDC, &Tflow_OnDrawButtonHdc);
BUS_PLUGIN_SLOT(OnBus_GPS, &OnGps);
BUS_PLUGIN_SLOT(OnBus_ClickMap, &OnClickMap);
