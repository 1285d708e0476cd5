// Junc's slot words: the address of each handler, or 0 for the slots it
// leaves to the others (the bus manager reads a 0 as a missing slot).
#include "plugins/junc/junc.h"

namespace {

int32_t ReturnZero() { return 0; }
int32_t OnBusThread(uint32_t) { return 0; }
int32_t OnButton(int32_t, intptr_t, const char*, OprtButton*) { return -1; }
int32_t OnGps(GpsRecord*, void*) { return 0; }
int32_t OnGpsMapConvert(int32_t, float*, float*, float*) { return 1; }
int32_t OnNaviEvent(int32_t, intptr_t, intptr_t) { return 0; }
int32_t OnOperatorEvent(int32_t, intptr_t, intptr_t) { return 1; }
int32_t OnTestButton(OprtButton*) { return 0; }
// Keeps only the low 32 bits of its argument, so in a 64-bit build the upper half is lost.
int32_t OnPaintEnd(intptr_t a) { return static_cast<int32_t>(a); }

}  // namespace

BUS_PLUGIN_SLOT(SmartRoavel_Call_Bus_Func, &Junc_CallBusFunc);
BUS_PLUGIN_SLOT(Init_Bus, &Junc_Init);
BUS_PLUGIN_SLOT(Close_Bus, &Junc_Close);
BUS_PLUGIN_SLOT(OnBus_Thread, &OnBusThread);
BUS_PLUGIN_SLOT(OnRoavel_Timer, &ReturnZero);
BUS_PLUGIN_SLOT(OnBus_OprtBtn_Start, &OnButton);
// Start and end share one handler, so a change to its -1 result reaches both slots.
BUS_PLUGIN_SLOT(OnBus_OprtBtn_End, &OnButton);
BUS_PLUGIN_SLOT(OnBus_DrawOprtBtn_HDC, &Junc_OnDrawButtonHdc);
BUS_PLUGIN_SLOT(OnBus_GPS, &OnGps);
BUS_PLUGIN_SLOT(OnBus_GPS_MAP_Convert, &OnGpsMapConvert);
// The before and main slots ignore the event; Junc_OnNaviEventAfter does the work for a new
// maneuver.
BUS_PLUGIN_SLOT(OnBus_NaviEvent_Before, &OnNaviEvent);
BUS_PLUGIN_SLOT(OnBus_NaviEvent, &OnNaviEvent);
BUS_PLUGIN_SLOT(OnBus_NaviEvent_After, &Junc_OnNaviEventAfter);
BUS_PLUGIN_SLOT(OnBus_RoavelOprtAEvent, &OnOperatorEvent);
BUS_PLUGIN_SLOT(OnBus_TestJ_Btn_I, &OnTestButton);
// The show/hide steps need this slot and the button-drawing slot by turns: a drawing takes 0 to
// 10, the next paint 10 to 20, the next drawing 20 to 30.
BUS_PLUGIN_SLOT(OnBus_Event_OnPaint_Before, &Junc_OnPaintBefore);
BUS_PLUGIN_SLOT(OnBus_Event_OnPaint_End, &OnPaintEnd);
