// Waypath's slot words: the address of each handler, or 0 for the slots it
// leaves to the others (the bus manager reads a 0 as a missing slot).
#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"

namespace {

// These handlers ignore their arguments and return a constant, so their slots hold a real address
// but do no work.
int32_t ReturnZero() { return 0; }
int32_t OnRoavelThread(int32_t) { return 0; }
// The drawing and click stubs answer 1 where the others answer 0; the constant is all the caller
// gets from them, so it is part of each slot's behaviour.
int32_t OnDrawLayer(int32_t, int32_t, int32_t, HDC, double) { return 1; }
int32_t OnDrawSelf1(intptr_t, double) { return 1; }
int32_t OnDrawSelf2(HDC, double) { return 1; }
int32_t OnGps(GpsRecord*, void*) { return 0; }
int32_t OnClickMap(int32_t, int32_t, int32_t) { return 1; }
int32_t OnGisEvent(int32_t, int32_t, intptr_t) { return 0; }
int32_t OnNaviEvent(int32_t, intptr_t, intptr_t) { return 0; }

}  // namespace

BUS_PLUGIN_SLOT(SmartRoavel_Call_Bus_Func, &Waypath_CallBusFunc);
BUS_PLUGIN_SLOT(Init_Bus, &Waypath_Init);
BUS_PLUGIN_SLOT(Close_Bus, &Waypath_Close);
BUS_PLUGIN_SLOT(OnBus_Thread, &Waypath_OnBusThread);
BUS_PLUGIN_SLOT(OnRoavel_Thread, &OnRoavelThread);
BUS_PLUGIN_SLOT(OnRoavel_Timer, &ReturnZero);
// Left 0, so the bus manager finds no handler here, whereas a stub such as ReturnZero would still
// be called.
BUS_PLUGIN_NO_SLOT(OnBus_OprtBtn_Start);
BUS_PLUGIN_NO_SLOT(OnBus_OprtBtn_End);
BUS_PLUGIN_SLOT(OnBus_DrawLayerEvent, &OnDrawLayer);
BUS_PLUGIN_SLOT(OnBus_DrawSelf1, &OnDrawSelf1);
BUS_PLUGIN_SLOT(OnBus_DrawSelf2, &OnDrawSelf2);
BUS_PLUGIN_SLOT(OnBus_DrawOprtBtn, &Waypath_OnDrawButton);
BUS_PLUGIN_SLOT(OnBus_DrawOprtBtn_HDC, &Waypath_OnDrawButtonHdc);
BUS_PLUGIN_SLOT(OnBus_GPS, &OnGps);
BUS_PLUGIN_SLOT(OnBus_ClickMap, &OnClickMap);
BUS_PLUGIN_SLOT(OnBus_MsgDlg_DoModal_OK_Cancel, &Waypath_OnDialogClosed);
// One stub serves both this slot and the next; of the three OtherGisEvent slots, only the After
// one leads to a Waypath handler.
BUS_PLUGIN_SLOT(OnBus_OtherGisEvent_Before, &OnGisEvent);
BUS_PLUGIN_SLOT(OnBus_OtherGisEvent, &OnGisEvent);
BUS_PLUGIN_SLOT(OnBus_OtherGisEvent_After, &Waypath_OnOtherGisEventAfter);
BUS_PLUGIN_SLOT(OnBus_NaviEvent, &OnNaviEvent);
BUS_PLUGIN_SLOT(OnBus_RoavelOprtAEvent, &Waypath_OnOprtEvent);
