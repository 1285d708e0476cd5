/*
 * Builds the record through which callers reach the navigator, the map engine and a table of
 * function pointers, and takes it apart again. BaseApi_Load allocates the parts, checks them
 * together, points the shared blocks at state held by the navigator and engine, fills the tables
 * and installs default services; only then does it publish the record in g_record. BaseApi_Exit
 * frees the published record and clears g_record. The display block and the point list are freed
 * apart from the rest, before the shared block that leads to them.
 */
#include "core/base_api.h"

#include <cstdlib>

#include "core/api/control_requests.h"
#include "core/api/drive_slots.h"
#include "core/api/engine_setup.h"
#include "core/api/engine_slots.h"
#include "core/api/engine_text.h"
#include "core/api/geometry_slots.h"
#include "core/api/guide_slots.h"
#include "core/api/search_slots.h"
#include "core/api/nav_engine.h"
#include "core/api/nav_slots.h"
#include "core/api/route_slots.h"
#include "core/draw/text_out.h"
#include "core/gps/nmea_input.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/nav_thread.h"
#include "core/nav/follow.h"
#include "core/nav/gps_fix.h"
#include "core/nav/guide_panel.h"
#include "core/nav/route_calc.h"
#include "core/nav/nav_overlay.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_draw.h"
#include "core/nav/route_guidance.h"
#include "core/nav/settings_file.h"
#include "core/nav/start_marker.h"
#include "core/nav/track_log.h"
#include "core/nav/view_rotation.h"
#include "core/route/route_along.h"
#include "core/search/feature_pick.h"
#include "core/view/map_view.h"
#include "core/view/style_load.h"
#include "core/view/view_frame.h"
#include "kit/arabic.h"
#include "kit/bitmap_file.h"
#include "kit/code_page.h"
#include "kit/list_ctl.h"
#include "kit/point_list.h"
#include "kit/search_key.h"
#include "kit/system_text.h"
#include "kit/text_draw.h"
#include "kit/window_patblt.h"
#include "kit/zeroed.h"

namespace {

using kit::Zeroed;

// The loaded record, null before the first successful BaseApi_Load and after BaseApi_Exit. A load
// overwrites it without looking, so each load needs its exit before the next one.
BaseApiRecord* g_record = nullptr;

// These answer without touching the record or the engine, so their slots work in any state.
intptr_t Api_Echo4(intptr_t value) { return value; }
intptr_t Api_Echo6(intptr_t value) { return value; }
int32_t Api_ReturnOne47() { return 1; }
int32_t Api_ReturnMinusOne108() { return -1; }
int32_t Api_ReturnOne113() { return 1; }
int32_t Api_ReturnOne135() { return 1; }

// Slots 10 and 11: a null engine stands for the loaded core's.
int32_t Slot_TextOutMeasureAnsi(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                                SIZE* size, int32_t pixelSize) {
  // The current engine is looked up at each call, not when the table is filled, so the slot
  // follows whatever NavEngine_Current returns then.
  return TextOut_MeasureAnsi(engine ? engine : NavEngine_Current(), dc, text, byteCount, size,
                             pixelSize);
}

int32_t Slot_TextOutDrawAnsi(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                             RECT* rect, UINT flags, int32_t pixelSize, COLORREF colour,
                             intptr_t extra) {
  return TextOut_DrawAnsi(engine ? engine : NavEngine_Current(), dc, text, byteCount, rect, flags,
                          pixelSize, colour, extra);
}

// The record with its tables and the engine and navigator in it (any of
// them may be missing).
void FreeRecord(BaseApiRecord* record) {
  // The display block and point list are not freed here; both callers free them first, while their
  // addresses can still be reached. record->engine is a copy of nav->engine and is left to
  // NavEngine_Destroy.
  std::free(record->shared);
  std::free(record->api);
  std::free(record->ext);
  NavEngine_Destroy(record->nav);
  std::free(record);
}

// Copies addresses and takes over no ownership: they hold only as long as nav and engine live, and
// a block that nav replaced later would leave the old address here. BaseApi_Load sets display and
// pointList itself.
void FillSharedBlocks(SharedBlocks* s, NavContext* nav, MapEngine* engine) {
  s->route = nav->route;
  s->view = nav->view;
  s->maneuvers = nav->maneuvers;
  s->settings = nav->settings;
  s->draw = engine->draw;
  // The address of the navigator's own field rather than a copy, so a change to the match shows
  // through at once; engineMode below works the same way.
  s->heldMatch = &nav->heldMatch;
  s->gps = nav->gps;
  s->catalog = engine->catalog;
  s->guidePanel = nav->guidePanel;
  s->track = nav->track;
  s->engineMode = &engine->mode;
}

// Slots are filled by the modules that own them as they are built; a slot
// whose module is not here yet stays null.
void FillTable(BaseApiTable* t) {
  // The table comes zero-filled from BaseApi_Load, so a slot that neither this function nor
  // DriveSlots_Fill sets reads as null, and a caller has to test it before the call.
  t->Arabic_Shape = kit::Arabic_Shape;
  t->TextOut_Stub = TextOut_Stub;
  t->TextOut_MeasureAnsi = Slot_TextOutMeasureAnsi;
  t->TextOut_DrawAnsi = Slot_TextOutDrawAnsi;
  t->Text_DrawAnsi = kit::Text_DrawAnsi;
  t->Text_DrawWide = kit::Text_DrawWide;
  t->Sys_ModulePathAnsi = kit::Sys_ModulePathAnsi;
  t->CodePage_NormalizeKey = kit::CodePage_NormalizeKey;
  t->WinText_SetAnsi = WinText_SetAnsi;
  t->WinText_GetAnsi = WinText_GetAnsi;
  t->WinText_SetWide = WinText_SetWide;
  t->WinText_GetWide = WinText_GetWide;
  t->CodePage_AnsiToWideBuf = kit::CodePage_AnsiToWideBuf;
  t->CodePage_WideToAnsiBuf = kit::CodePage_WideToAnsiBuf;
  t->CodePage_AnsiToWideNoShape = kit::CodePage_AnsiToWideNoShape;
  t->Win_PatBlt = kit::Win_PatBlt;
  t->Bitmap_LoadFile = kit::Bitmap_LoadFile;
  t->Bitmap_Free = kit::Bitmap_Free;
  t->Bitmap_Width = kit::Bitmap_Width;
  t->Bitmap_Height = kit::Bitmap_Height;
  t->Api_SetNamePair = Api_SetNamePair;
  t->Api_ViewStyleBlock = Api_ViewStyleBlock;
  // Slot and function names differ here, as in several lines below; look for callers by the slot
  // and for the behaviour by the function.
  t->Api_LoadViewStyles = MapView_LoadStyles;
  t->Api_GetNamePair = Api_GetNamePair;
  t->MapEngine_ReleaseMap = MapEngine_ReleaseMap;
  t->MapEngine_Close = MapEngine_Close;
  t->MapEngine_SetDataDir = MapEngine_SetDataDir;
  t->MapEngine_Start = Slot_MapEngineStart;
  t->Api_SetCodePage = Api_SetCodePage;
  t->Api_Echo4 = Api_Echo4;
  t->Api_Echo6 = Api_Echo6;
  t->Api_ReturnOne47 = Api_ReturnOne47;
  t->Api_ReturnMinusOne108 = Api_ReturnMinusOne108;
  t->Api_ReturnOne113 = Api_ReturnOne113;
  t->Api_ReturnOne135 = Api_ReturnOne135;
  t->Geom_CalloutOutline = Geom_CalloutOutline;
  t->Geo_MetresToMapUnits = Geo_MetresToMapUnits;
  t->Geo_MapUnitsToMetres = Geo_MapUnitsToMetres;
  t->Geo_ArrowHeadCorners = Geo_ArrowHeadCorners;
  t->MapView_Destroy = MapView_Destroy;
  t->MapView_SetTargetDC = MapView_SetTargetDC;
  t->MapView_GetStyleList = MapView_GetStyleList;
  t->Map_GetBaseRecord = Map_GetBaseRecord;
  t->Map_GetProjection = Map_GetProjection;
  t->MapView_ScreenToMapPt = MapView_ScreenToMapPt;
  t->MapView_MapToScreenPt = MapView_MapToScreenPt;
  t->MapView_ScreenToLonLat = MapView_ScreenToLonLat;
  t->MapView_LonLatToScreen = MapView_LonLatToScreen;
  t->Map_MapToLonLat = Map_MapToLonLat;
  t->Map_LonLatToMap = Map_LonLatToMap;
  t->MapView_LonLatToScreen2 = MapView_LonLatToScreen2;
  t->Map_LonLatToMapProjected = Map_LonLatToMapProjected;
  t->ListBtn_Reset = kit::ListBtn_Reset;
  t->ListBtn_Draw = kit::ListBtn_Draw;
  t->ListCtl_Init = kit::ListCtl_Init;
  t->ListCtl_Add = kit::ListCtl_Add;
  t->ListCtl_Insert = kit::ListCtl_Insert;
  t->ListCtl_GetSel = kit::ListCtl_GetSel;
  t->ListCtl_GetItem = kit::ListCtl_GetItem;
  t->ListCtl_SetSel = kit::ListCtl_SetSel;
  t->ListCtl_Clear = kit::ListCtl_Clear;
  t->ListCtl_GetCount = kit::ListCtl_GetCount;
  t->ListCtl_Paint = kit::ListCtl_Paint;
  t->ListCtl_PageDown = kit::ListCtl_PageDown;
  t->ListCtl_PageUp = kit::ListCtl_PageUp;
  t->ListCtl_OnMessage = kit::ListCtl_OnMessage;
  t->ListCtl_SetWindow = kit::ListCtl_SetWindow;
  t->PointList_Init = kit::PointList_Init;
  t->PointList_Reset = kit::PointList_Reset;
  t->PointList_Save = kit::PointList_Save;
  t->PointList_Load = kit::PointList_Load;
  t->PointList_Append = kit::PointList_Append;
  t->PointList_Insert = kit::PointList_Insert;
  t->PointList_Delete = kit::PointList_Delete;
  t->PointList_Replace = kit::PointList_Replace;
  t->Route_AlwaysTrue = Route_AlwaysTrue;
  t->Api_RoadTypeOf = Api_RoadTypeOf;
  t->Route_LinkClassFactor = Route_LinkClassFactor;
  t->Route_DefaultFactor = Route_DefaultFactor;
  t->Route_FactorZeroA = Route_FactorZeroA;
  t->Route_SetRoadFactor = Route_SetRoadFactor;
  t->RouteNet_Refresh = RouteNet_Refresh;
  // The navigator.
  t->Nav_DrawRouteOverlay = Nav_DrawRouteOverlay;
  t->Api_RotateMainView = Nav_RotateMainView;
  t->NavEngine_Start = NavEngine_Start;
  t->Api_ViewCommand = Api_ViewCommand;
  t->Api_ShowGuidePanel = GuidePanel_Show;
  t->Track_Load = Track_Load;
  t->Settings_Save = Settings_Save;
  t->Api_SelectLeg = Nav_SelectLeg;
  t->Nav_SetHeadingUp = Nav_SetHeadingUp;
  t->Track_Record = Track_Record;
  t->Api_GetVolume = Api_GetVolume;
  t->Api_SetVolume = Api_SetVolume;
  // Guidance.
  t->Voice_Play = Guide_VoicePlay;
  t->Guide_GetManeuver = Guide_GetManeuverSlot;
  t->Guide_FormatDistance = Guide_FormatDistanceSlot;
  t->Voice_SpokenDistance = Guide_SpokenDistanceSlot;
  t->Voice_AnnounceNow = Guidance_AnnounceNow;
  t->Api_ClearHeldMatch = Api_ClearHeldMatch;
  t->Api_RotateSecondView = Nav_RotateSecondView;
  // Route points, the planning driver, following and matching.
  t->Api_PlanLeg = Api_PlanLeg;
  t->Follow_UpdateCarPosition = Follow_UpdateCarPosition;
  t->Nav_FollowGps = Nav_FollowGps;
  t->Api_MapIndexAt = Region_FindByPoint;
  t->Api_UpdateRouteBounds = Api_UpdateRouteBounds;
  t->Api_ReplanAll = Api_ReplanAll;
  t->Api_MatchPoint = Api_MatchPoint;
  t->Api_MatchGps = Api_MatchGps;
  t->Api_HoldMatch = Api_HoldMatch;
  t->Api_ReplanFromHere = Api_ReplanFromHere;
  t->Api_MatchDetails = Api_MatchDetails;
  t->Api_SetDestination = Api_SetDestination;
  t->Api_SetStart = Api_SetStart;
  t->Api_SetWaypoint = Api_SetWaypoint;
  t->Api_SetRoutePoint = Api_SetRoutePoint;
  t->Api_OptimiseWaypoints = Api_OptimiseWaypoints;
  t->Api_FitRoute = Api_FitRoute;
  t->Api_ClearRoute = Api_ClearRoute;
  t->Api_Simulate = Api_Simulate;
  // NMEA input.
  t->Nmea_InputRmcVtg = Nmea_InputRmcVtg;
  t->Nmea_InputGga = Nmea_InputGga;
  t->Nmea_InputGsv = Nmea_InputGsv;
  t->BaseApi_Control = BaseApi_Control;
  t->Api_FindFeatureByName = Api_FindFeatureByName;
  t->Api_PinyinMatch = Api_PinyinMatch;
  t->Api_AreasAtPoint = Api_AreasAtPoint;
  t->Api_ClassStyle = Api_ClassStyle;
  t->Api_KeywordSearch = Api_KeywordSearch;
  t->Api_MatchKeywords = Api_MatchKeywords;
  t->Api_QueryMessage = Api_QueryMessage;
  t->Api_EnumIndexRecords = Api_EnumIndexRecords;
  t->MapView_PickPois = MapView_PickPois;
  t->MapView_PickAreas = MapView_PickAreas;
  t->MapView_PickRoad = MapView_PickRoad;
  // Gets the whole table and runs last, so an entry it writes replaces one set above.
  DriveSlots_Fill(t);
}

}  // namespace

BaseApiRecord* BaseApi_Load() {
  auto* record = Zeroed<BaseApiRecord>();
  if (!record) return nullptr;
  // Runs before the allocations are checked, so a load that fails there has reset the countdown
  // too.
  StartMarker_ResetCountdown();
  record->nav = NavEngine_Create();
  record->shared = Zeroed<SharedBlocks>();
  record->api = Zeroed<BaseApiTable>();
  record->ext = Zeroed<BaseApiExtTable>();
  auto* display = Zeroed<DisplayBlock>();
  auto* pointList = Zeroed<kit::PointList>();
  // One check covers all the allocations above, which leaves a single failure path to keep right
  // when a part is added.
  if (!record->nav || !record->shared || !record->api || !record->ext || !display || !pointList) {
    // These two are not yet attached to record->shared, which may itself be null, so they are
    // freed through their local pointers; free accepts null. FreeRecord then takes the rest.
    std::free(pointList);
    std::free(display);
    FreeRecord(record);
    return nullptr;
  }
  record->engine = record->nav->engine;
  record->shared->display = display;
  record->shared->pointList = pointList;
  kit::PointList_Init(pointList);
  // Hands out an address inside the display block, which is why BaseApi_Exit sets the cursor to
  // null when that block goes.
  RouteDraw_SetCursor(&display->cursorScreen);
  // Must follow the null check and the line that sets record->engine, since it reads through the
  // navigator and the engine without a test.
  FillSharedBlocks(record->shared, record->nav, record->engine);
  FillTable(record->api);
  record->ext->Route_AlongPoints = Route_AlongPoints;
  record->ext->NavEngine_StopWorker = NavThread_Stop;
  NavSlots_InstallFollowing();
  // The output volume is the wave-output device's (a table installed
  // before keeps its own entries).
  NavServices services = *NavServices_Get();
  // Filled in entry by entry on a copy: with volumeGet installed earlier and volumeSet missing,
  // the first stays and only the second becomes Guide_VolumeSet. cameraCheck follows the same
  // rule.
  if (!services.volumeGet) services.volumeGet = Guide_VolumeGet;
  if (!services.volumeSet) services.volumeSet = Guide_VolumeSet;
  if (!services.cameraCheck) services.cameraCheck = Guide_CameraCheck;
  NavServices_Install(&services);
  // Published last, so the steps above cannot reach a half-filled record through BaseApi_Record,
  // and a failed load leaves g_record as it was.
  g_record = record;
  return record;
}

// Without a loaded record it returns 1 as well, so a second call in a row does nothing. Pointers
// taken from the record are dead afterwards.
int32_t BaseApi_Exit() {
  BaseApiRecord* record = g_record;
  if (!record) return 1;
  std::free(record->shared->display);
  RouteDraw_SetCursor(nullptr);
  // The list is reset while its memory still exists, and both blocks go before FreeRecord, which
  // frees the shared block holding their addresses.
  kit::PointList_Reset(record->shared->pointList);
  std::free(record->shared->pointList);
  FreeRecord(record);
  g_record = nullptr;
  return 1;
}

// Gives the live record, not a copy: null when nothing is loaded, still owned here, and not to be
// kept past BaseApi_Exit.
BaseApiRecord* BaseApi_Record() { return g_record; }
