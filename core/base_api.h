// The core's chief header: what Load_RoavelBase hands to every other library
// (BaseApiRecord, SharedBlocks, the 146-slot BaseApiTable, BaseApiExtTable)
// and the records and callbacks the shell fills in (nav_records.h,
// map_engine.h), and a view's style block (style_block.h) that the junction
// view restyles in a view it cloned. Slot numbers are a fixed interface
// between the deliverables.
//
// Threads: the records are made by the thread that loads the core
// (Load_RoavelBase) and freed by the one that unloads it, while no other
// thread of the core runs; the table's slots are called from the shell's
// threads, each slot's header says under which word it runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gis_base.h"
#include "core/map/map_engine.h"
#include "core/map/style_block.h"
#include "core/nav_records.h"
#include "core/search_records.h"
#include "kit/list_ctl.h"
#include "kit/obj_id.h"
#include "kit/point_list.h"
#include "platform/win_types.h"

struct MapContext;
namespace kit {
// This header uses these kit types, and the two structs declared after them, only through
// pointers. A declaration is therefore enough, and their layout can change without moving a slot
// of the table.
struct CodePageTable;
struct DibHeader;
struct GisJC;
struct PkgArchive;
}  // namespace kit
struct RoadMatch;
struct LayerStyleList;

// A slot is found by its position, so the number behind each entry is its index and the offset is
// that index times the size of a pointer. Inserting, removing or moving an entry makes libraries
// built earlier call the wrong function, with no error at load time. A changed parameter list has
// the same reach: both sides must be rebuilt together, since nothing compares signatures across
// the library border.
struct BaseApiTable {
  int32_t (*Arabic_Shape)(const WCHAR* text, WCHAR* dest);                          // 0
  int32_t (*Voice_Play)(NavContext* nav, int32_t mode, const char* clips);          // 1
  int32_t (*Guide_GetManeuver)(NavContext* nav, int32_t step, int32_t* nextStep);   // 2
  int32_t (*TextOut_Stub)(MapEngine* engine, intptr_t word);                        // 3
  intptr_t (*Api_Echo4)(intptr_t value);                                            // 4
  void (*Api_SetNamePair)(MapEngine* engine, const char* current, const char* next);  // 5
  intptr_t (*Api_Echo6)(intptr_t value);                                            // 6
  void (*Api_GetNamePair)(MapEngine* engine, char* current, char* next);            // 7
  const char* (*Guide_FormatDistance)(NavContext* nav, float metres);               // 8
  int32_t (*Nav_DrawRouteOverlay)(const CallbackPair* pair, HDC dc, double scale);  // 9
  // This slot and the next take the engine, while slots 12 and 13 take a code page table directly.
  // The narrow text calls count bytes and the wide ones count WCHARs. In a double-byte code page
  // four bytes can be just two characters, so a count must not be carried over from one kind to
  // the other.
  int32_t (*TextOut_MeasureAnsi)(MapEngine* engine, HDC dc, const char* text,
                                 int32_t byteCount, SIZE* size, int32_t pixelSize);  // 10
  int32_t (*TextOut_DrawAnsi)(MapEngine* engine, HDC dc, const char* text, int32_t byteCount,
                              RECT* rect, UINT flags, int32_t pixelSize, COLORREF colour,
                              intptr_t extra);  // 11
  int32_t (*Text_DrawAnsi)(kit::CodePageTable* table, HDC dc, const char* text, int32_t byteCount,
                           RECT* rect, UINT flags);  // 12
  int32_t (*Text_DrawWide)(kit::CodePageTable* table, HDC dc, const WCHAR* text, int32_t count,
                           RECT* rect, UINT flags);                       // 13
  void (*Api_RotateMainView)(NavContext* nav, float delta);               // 14
  DWORD (*Sys_ModulePathAnsi)(HMODULE module, char* dest, int32_t size);  // 15
  int32_t (*MapView_Destroy)(MapView* view);                              // 16
  int32_t (*MapEngine_ReleaseMap)(MapEngine* engine, MapHandle map);      // 17
  // Closing also destroys the route engine that slot 32 made for this engine, so route planning
  // has nothing to work with until the engine is started again.
  int32_t (*MapEngine_Close)(MapEngine* engine);                          // 18
  int32_t (*Api_MapIndexAt)(NavContext* nav, float lon, float lat);       // 19
  void (*Region_Reload)(NavContext* nav);                                 // 20
  int32_t (*MapView_SetTargetDC)(MapView* view, HDC dc);                  // 21
  // One user pointer serves both the frame hook and the paint hook, so a caller that needs
  // separate data for each has to put it behind that single pointer. Slots 30 and 34 take their
  // hooks in the same way.
  int32_t (*NavMap_Draw)(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook,
                         void* hookUser);  // 22
  int32_t (*MapView_DrawStyledPolyline)(MapView* view, int32_t count, const MapPointF* points,
                                        const char* name, intptr_t a1, float width,
                                        COLORREF colour, intptr_t a3, intptr_t a4);  // 23
  LayerStyleList* (*MapView_GetStyleList)(MapView* view);                            // 24
  GisBase* (*Map_GetBaseRecord)(MapHandle map);                                      // 25
  kit::GisJC* (*Map_GetProjection)(MapHandle map);                                   // 26
  int32_t (*MapView_DrawLine)(MapView* view, int32_t count, const MapPointF* points,
                              const char* name, intptr_t a1);  // 27
  int32_t (*MapView_DrawPolygon)(MapView* view, int32_t count, const MapPointF* points,
                                 int32_t mode);  // 28
  int32_t (*MapView_DrawLabel)(MapView* view, intptr_t ignored, float x, float y,
                               const char* iconCode, const char* name, int32_t pixelSize,
                               int32_t kind);  // 29
  int32_t (*Api_PanView)(HDC target, MapView* view, int32_t dx, int32_t dy,
                         FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                         int32_t requestFrames);                                       // 30
  char* (*MapEngine_SetDataDir)(MapEngine* engine, const char* path);                  // 31
  // The entry carries the name of the plain engine start, but the work of this slot is wider: it
  // also loads the pinyin table and makes the route engine. It reports 1 even when one of these
  // cannot be had, so the result does not tell whether pinyin matching or planning will find
  // anything.
  int32_t (*MapEngine_Start)(MapEngine* engine);                                       // 32
  int32_t (*NavEngine_Start)(NavContext* nav);                                         // 33
  int32_t (*Api_ViewCommand)(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                             FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);  // 34
  // In the conversions from here to slot 41 the order of the arguments follows the direction.
  // Slots 35, 37 and 39 take the values to convert first and the result pointers last, while slots
  // 36, 38, 40 and 41 take the result pointers first. Slot 36, for instance, writes through x and
  // y and reads mapX and mapY.
  int32_t (*MapView_ScreenToMapPt)(MapView* view, int32_t x, int32_t y, float* mapX,
                                   float* mapY);  // 35
  int32_t (*MapView_MapToScreenPt)(MapView* view, int32_t* x, int32_t* y, float mapX,
                                   float mapY);  // 36
  int32_t (*MapView_ScreenToLonLat)(MapView* view, int32_t x, int32_t y, float* lon,
                                    float* lat);  // 37
  int32_t (*MapView_LonLatToScreen)(MapView* view, int32_t* x, int32_t* y, float lon,
                                    float lat);                                            // 38
  int32_t (*Map_MapToLonLat)(MapHandle map, float x, float y, float* lon, float* lat);    // 39
  int32_t (*Map_LonLatToMap)(MapHandle map, float* x, float* y, float lon, float lat);    // 40
  int32_t (*MapView_LonLatToScreen2)(MapView* view, int32_t* x, int32_t* y, float lon,
                                     float lat);                                           // 41
  // This conversion returns the point by value instead of through pointers and has no status
  // result. Caller and core must agree on the layout of MapPointF and on how a struct is returned.
  MapPointF (*Map_LonLatToMapProjected)(MapHandle map, float lon, float lat);              // 42
  int32_t (*Geom_CalloutOutline)(MapEngine* engine, int32_t anchorX, int32_t anchorY,
                                 const RECT* rect, int32_t size, POINT** points);  // 43
  float (*Geo_MetresToMapUnits)(MapHandle map, float metres);                      // 44
  float (*Geo_MapUnitsToMetres)(MapHandle map, float units);                       // 45
  int32_t (*Api_ShowGuidePanel)(NavContext* nav, int32_t want);                    // 46
  int32_t (*Api_ReturnOne47)(void);                                                // 47
  int32_t (*Route_AlwaysTrue)(void);                                               // 48
  // The lookup goes by the id, in spite of the name of the slot. It passes no centre on, so every
  // tile of the view's map is searched, and the two trailing words are not read.
  FoundFeature* (*Api_FindFeatureByName)(MapView* view, const kit::ObjId* id, intptr_t zero,
                                         intptr_t zero2);  // 49
  int32_t (*Api_PinyinMatch)(MapEngine* engine, const char* typed, const char* name,
                             char* out);  // 50
  // Each row of names is 31 bytes, so the third name starts at byte 62. The ids and the names are
  // separate arrays, and the caller must size both for maxCount.
  int32_t (*Api_AreasAtPoint)(MapHandle map, float x, float y, int32_t maxCount, kit::ObjId* ids,
                              char (*names)[31]);  // 51
  char* (*CodePage_NormalizeKey)(kit::CodePageTable* table, int32_t codePage, int32_t variant,
                                 const char* text, int32_t length);  // 52
  // A parameter called ignored, here and in other slots, still has to be passed. Dropping it would
  // move the arguments behind it for callers that are already built.
  void (*Win_PatBlt)(HWND window, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     intptr_t ignored, DWORD rop);                                 // 53
  int32_t (*WinText_SetAnsi)(MapEngine* engine, HWND window, const char* text);   // 54
  int32_t (*WinText_GetAnsi)(MapEngine* engine, HWND window, char* dest, intptr_t capacity);  // 55
  int32_t (*WinText_SetWide)(MapEngine* engine, HWND window, const WCHAR* text);  // 56
  int32_t (*WinText_GetWide)(MapEngine* ignored, HWND window, WCHAR* dest);       // 57
  void (*Api_PlanLeg)(NavContext* nav);                                            // 58
  // Header and bitmap are passed by address so that the loader can set the caller's variables.
  // Slot 60 takes the same two addresses to release them, so keep both values together for as long
  // as the picture is in use.
  int32_t (*Bitmap_LoadFile)(kit::PkgArchive** archive, const char* path, HDC dc,
                             kit::DibHeader** header, HBITMAP* bitmap, int32_t* width,
                             int32_t* height);                                     // 59
  void (*Bitmap_Free)(kit::DibHeader** header, HBITMAP* bitmap);                   // 60
  int32_t (*Bitmap_Width)(const kit::DibHeader* header);                           // 61
  int32_t (*Bitmap_Height)(const kit::DibHeader* header);                          // 62
  int32_t (*MovingObject_Set)(MapEngine* engine, const GpsRecord* record);         // 63
  int32_t (*Nmea_InputRmcVtg)(NavContext* nav, const char* sentence, int32_t length,
                              GpsRecord* gps, int32_t clockInterval);  // 64
  int32_t (*Nmea_InputGga)(NavContext* nav, const char* sentence, int32_t length,
                           GpsRecord* gps);  // 65
  int32_t (*Nmea_InputGsv)(NavContext* nav, const char* sentence, int32_t length,
                           GpsRecord* gps);                                        // 66
  void (*Nav_FollowGps)(NavContext* nav);                                          // 67
  int32_t (*Follow_UpdateCarPosition)(NavContext* nav);                            // 68
  int32_t (*Track_Load)(NavContext* nav, const char* path);                        // 69
  StyleBlock* (*Api_ViewStyleBlock)(MapView* view);                                // 70
  // The pointer leads into the view's own style block and is not a copy. It must not be freed or
  // kept longer than that block, and a write through it changes the style of the class in this
  // view.
  char* (*Api_ClassStyle)(MapView* view, int32_t classCode);                       // 71
  int32_t (*Api_RoadTypeOf)(void* ignored, const char* classLabel);                // 72
  // The same slot starts and stops a search. A null hit callback or a negative layer code stops
  // the running one and returns 0. The starting call returns only after the search has ended, so a
  // stop has to come from another thread or from inside the callback.
  int32_t (*Api_KeywordSearch)(MapHandle map, const uint8_t* category, KeywordHitFn hit,
                               void* user, const WCHAR* keyword, int32_t layerCode);  // 73
  int32_t (*Api_MatchKeywords)(MapHandle map, int32_t partCount, const char* const* parts,
                               const char* name, int32_t nameLength);       // 74
  // Just two query codes do anything, 600 and 700, each going to its own search. Any other code
  // returns 0 and leaves the request untouched.
  int32_t (*Api_QueryMessage)(int32_t query, SearchRequest* request);       // 75
  void (*Api_EnumIndexRecords)(MapHandle map, const kit::ObjId* key, IndexRecordFn fn,
                               void* user);                                        // 76
  int32_t (*Api_SetCodePage)(MapEngine* engine, int32_t codePage, int32_t variant);  // 77
  int32_t (*Settings_Save)(NavContext* nav, int32_t folderFlag);                     // 78
  // This entry and the next have no function type and only hold their places. Without them slot 81
  // would slide to 79, and so would every later slot by two.
  void* reserved79;                                                                  // 79
  void* reserved80;                                                                  // 80
  // There is no destination argument here or in slot 82, so the text comes back only through the
  // returned pointer. Slot 83 differs in that the caller also passes a destination.
  WCHAR* (*CodePage_AnsiToWideBuf)(kit::CodePageTable* table, const char* text,
                                   int32_t count);                                   // 81
  char* (*CodePage_WideToAnsiBuf)(kit::CodePageTable* table, const WCHAR* text);     // 82
  WCHAR* (*CodePage_AnsiToWideNoShape)(kit::CodePageTable* table, const char* text, int32_t count,
                                       WCHAR* dest);                                 // 83
  const char* (*Voice_SpokenDistance)(NavContext* nav, int32_t metres);              // 84
  void (*ListBtn_Reset)(kit::ListCtlButton* button);                                 // 85
  int32_t (*ListBtn_Draw)(kit::ListCtlButton* button, HDC dc);                       // 86
  void (*ListCtl_Init)(kit::ListCtl* list);                                          // 87
  int32_t (*ListCtl_Add)(kit::ListCtl* list, const char* text);                      // 88
  int32_t (*ListCtl_Insert)(kit::ListCtl* list, int32_t index, const char* text);    // 89
  int32_t (*ListCtl_GetSel)(kit::ListCtl* list);                                     // 90
  char* (*ListCtl_GetItem)(kit::ListCtl* list, int32_t index);                       // 91
  int32_t (*ListCtl_SetSel)(kit::ListCtl* list, int32_t index);                      // 92
  void (*ListCtl_Clear)(kit::ListCtl* list);                                         // 93
  int32_t (*ListCtl_GetCount)(kit::ListCtl* list);                                   // 94
  // Painting is the one list call that needs the code page table: items are added as narrow text,
  // and the table is what gives their bytes a meaning on screen.
  int32_t (*ListCtl_Paint)(kit::CodePageTable* table, kit::ListCtl* list, HDC dc);   // 95
  int32_t (*ListCtl_PageDown)(kit::ListCtl* list);                                   // 96
  int32_t (*ListCtl_PageUp)(kit::ListCtl* list);                                     // 97
  int32_t (*ListCtl_OnMessage)(kit::ListCtl* list, const kit::MsgRecord* message);   // 98
  kit::ListCtl* (*ListCtl_SetWindow)(kit::ListCtl* list, HWND window);               // 99
  int32_t (*PointList_Init)(kit::PointList* list);                                   // 100
  int32_t (*PointList_Reset)(kit::PointList* list);                                  // 101
  void (*PointList_Save)(kit::PointList* list);                                      // 102
  void (*PointList_Load)(kit::PointList* list);                                      // 103
  void (*PointList_Append)(kit::PointList* list, float x, float y, intptr_t spare);  // 104
  void (*PointList_Insert)(kit::PointList* list, int32_t index);                     // 105
  int32_t (*PointList_Delete)(kit::PointList* list, int32_t index);                  // 106
  int32_t (*PointList_Replace)(kit::PointList* list);                                // 107
  int32_t (*Api_ReturnMinusOne108)(void);                                            // 108
  // The ids that the pick slots 109 to 111 write can be given to slot 49 to get the full feature
  // record. Slots 109 and 110 fill an array that needs room for maxCount ids, while slot 111
  // writes a single one.
  int32_t (*MapView_PickPois)(MapView* view, int32_t x, int32_t y, int32_t maxCount,
                              kit::ObjId* ids);  // 109
  int32_t (*MapView_PickAreas)(MapView* view, int32_t x, int32_t y, int32_t maxCount,
                               kit::ObjId* ids);  // 110
  int32_t (*MapView_PickRoad)(MapView* view, int32_t x, int32_t y, kit::ObjId* id, float* mapX,
                              float* mapY);                                          // 111
  void (*Api_SelectLeg)(NavContext* nav, RouteResult* leg);                          // 112
  int32_t (*Api_ReturnOne113)(void);                                                 // 113
  int32_t (*Api_UpdateRouteBounds)(NavContext* nav, intptr_t ignored);               // 114
  int32_t (*Api_ReplanAll)(MapView* view);                                           // 115
  int32_t (*Nav_SetHeadingUp)(NavContext* nav, int32_t value);                       // 116
  int32_t (*Track_Record)(NavContext* nav, int32_t on);                              // 117
  int32_t (*Api_LoadViewStyles)(MapView* view, int32_t styleNumber, const char* styleDir);  // 118
  int32_t (*Api_GetVolume)(void* ignored, int32_t* left, int32_t* right);                  // 119
  int32_t (*Api_SetVolume)(void* ignored, const int32_t* left, const int32_t* right);      // 120
  int32_t (*Geo_ArrowHeadCorners)(void* ignored, float cx, float cy, MapPointF* corners,
                                  float tip, float notch, float wing, float halfWidth,
                                  float sine, float cosine);  // 121
  int32_t (*Api_ClearHeldMatch)(NavContext* nav);             // 122
  RoadMatch* (*Api_MatchPoint)(MapView* view, float x, float y, float searchDistance,
                               float speed, float ignored, int32_t* count);      // 123
  RoadMatch* (*Api_MatchGps)(MapView* view, int32_t* count);                     // 124
  int32_t (*Api_HoldMatch)(MapView* view, RoadMatch* match);                     // 125
  int32_t (*Api_ReplanFromHere)(MapView* view, RoadMatch* match);                // 126
  int32_t (*Api_MatchDetails)(MapView* view, RoadMatch* match);                  // 127
  int32_t (*Voice_AnnounceNow)(NavContext* nav);                                 // 128
  void (*Api_RotateSecondView)(NavContext* nav, float delta);                    // 129
  float (*Route_LinkClassFactor)(MapHandle map, const kit::ObjId* roadId);       // 130
  float (*Route_DefaultFactor)(void);                                            // 131
  int32_t (*Route_FactorZeroA)(void);                                            // 132
  // Only code 67 sets a speed; other codes return 0 and change nothing. The new value counts from
  // the next planning on, so a route already planned stays as it is. Calling slot 130 for the same
  // road removes the value again, which makes that slot more than a plain query.
  int32_t (*Route_SetRoadFactor)(MapHandle map, const kit::ObjId* roadId, const void* name,
                                 int32_t code, float value);                     // 133
  int32_t (*RouteNet_Refresh)(MapHandle map);                                    // 134
  int32_t (*Api_ReturnOne135)(void);                                             // 135
  int32_t (*Api_SetDestination)(MapView* view, float lon, float lat);            // 136
  int32_t (*Api_SetStart)(MapView* view, float lon, float lat);                  // 137
  int32_t (*Api_SetWaypoint)(MapView* view, float lon, float lat);               // 138
  int32_t (*Api_SetRoutePoint)(MapView* view, int32_t count, int32_t index, float lon,
                               float lat);                                       // 139
  int32_t (*Api_OptimiseWaypoints)(MapView* view);                               // 140
  int32_t (*Api_FitRoute)(MapView* view);                                        // 141
  int32_t (*Api_ClearRoute)(MapView* view);                                      // 142
  int32_t (*Api_Simulate)(MapView* view, int32_t on);                            // 143
  int32_t (*MapView_BlitBitmap)(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h,
                                const kit::DibHeader* header, HBITMAP bitmap, int32_t srcX,
                                int32_t srcY, DWORD rop, int32_t mode, COLORREF key);  // 144
  // The meaning of the four arguments depends on the code, and the compiler cannot check them. The
  // last one is an integer wide enough for an address: the road query of code 2, for example,
  // receives its point that way and casts it back to a float pointer.
  int32_t (*BaseApi_Control)(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);  // 145
};
// The last index is 145 and counting starts at 0, which gives 146 entries.
constexpr int kBaseApiSlots = 146;
// This catches an entry added or lost, but not two entries that changed places, because the size
// stays the same.
static_assert(sizeof(BaseApiTable) == kBaseApiSlots * sizeof(void*));
// These three fixed points narrow down where a shift happened. If one of the reserved entries were
// dropped and another added at the end, the size would still fit, but slot 81 would sit at 80 and
// the second of these checks would fail.
static_assert(offsetof(BaseApiTable, Api_SetCodePage) == 77 * sizeof(void*));
static_assert(offsetof(BaseApiTable, CodePage_AnsiToWideBuf) == 81 * sizeof(void*));
static_assert(offsetof(BaseApiTable, BaseApi_Control) == 145 * sizeof(void*));

// Entries kept here leave the size and the slot numbers of the main table alone. Position matters
// in this table as well, yet no assertion guards it, so a new entry belongs at the end.
struct BaseApiExtTable {
  int32_t (*Route_AlongPoints)(intptr_t ignored1, intptr_t ignored2, MapHandle map, int32_t count,
                               const MapPointF* points, RouteResult* legs);
  // Stops the navigator's worker and waits for it to end; the shell calls it
  // before it frees the libraries the worker's events call into. The core's
  // exit stops it again harmlessly.
  void (*NavEngine_StopWorker)(NavContext* nav);
};

// Pointers to the core records other libraries read and write in place.
struct SharedBlocks {
  // Each pointer leads to the live record and not to a snapshot, so what one library writes here
  // the core and the other libraries read from the same memory.
  RouteRecord* route;
  DisplayBlock* display;
  NavViewState* view;
  // Points to the first of the four entries, so valid indexes are 0 to 3. The type carries no
  // length that could stop a loop from going further.
  ManeuverEntry* maneuvers;  // four, contiguous
  NavSettings* settings;
  DrawState* draw;
  // The extra level of indirection lets a reader see a newly held match or a cleared one. Read
  // through it each time, as a saved copy of the inner pointer would miss the change.
  RoadMatch** heldMatch;  // the NavContext's held-match entry
  GpsRecord* gps;
  MapCatalog* catalog;
  GuidePanelState* guidePanel;
  TrackState* track;
  int32_t* engineMode;
  kit::PointList* pointList;  // owned by the core
  HMODULE module;             // written by the loader
};
// The check holds because each member, the module handle included, has the size of one pointer. A
// plain integer or a struct stored by value could break it, which is why even the engine mode is
// reached through a pointer.
static_assert(sizeof(SharedBlocks) == 14 * sizeof(void*));

// This is the one object a library gets on loading the core, and everything else is reached from
// it. Since the loader fills in the module only after the load call has returned, code that runs
// during the load must not depend on that field.
struct BaseApiRecord {
  HMODULE module;  // written by the loader after Load_RoavelBase returns
  NavContext* nav;
  MapEngine* engine;
  SharedBlocks* shared;
  BaseApiTable* api;
  BaseApiExtTable* ext;
};
static_assert(sizeof(BaseApiRecord) == 6 * sizeof(void*));

// The exports of RoavelBaseDll, as the binder looks them up by name.
typedef BaseApiRecord* (*LoadRoavelBaseFn)(void);
// Leaving the core frees the record, so pointers taken from it, the tables and shared blocks among
// them, must not be used afterwards. The navigator's worker should be stopped through the
// extension table before the libraries its events call are freed.
typedef int32_t (*ExitRoavelBaseFn)(void);

// The two exports' work, callable from the core's own tests.
BaseApiRecord* BaseApi_Load();
// Call it while no other thread of the core is running, as the records are freed here.
int32_t BaseApi_Exit();
// The record of the loaded core, or null.
BaseApiRecord* BaseApi_Record();
