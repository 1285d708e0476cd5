// View motion: pointer, key and button input moves a map view without
// waiting for a full frame. The presented picture is shifted or stretched at
// once, a frame is requested in the background, and the view's bound
// variables are updated so that the next frame shows the new position.
//
// Threads: the caller's (the window thread for pointer input, the navigation
// worker for repeated key pans, glides and deferred zooms). Exclusion is by
// the engine's MotionState words (commandBusy, panBusy, zoomBusy: atomic
// test-and-set) and the view's and engine's words of the render thread,
// polled with Sleep.
//
// A command draws into its view's window; a view without a window (a clone)
// draws into its own screen surface, never into the whole screen.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/view/map_view.h"
#include "platform/win_types.h"

inline constexpr int32_t kDragThreshold = 24;  // pixels: a pointer that moved less clicks
inline constexpr int32_t kGlideStep = 8;       // pixels per glide step at the window's edge
inline constexpr int32_t kKeyPanPixels = 50;
inline constexpr int32_t kKeyRepeatPixels = 6;
inline constexpr int32_t kPanEdgePixels = 10;
inline constexpr int32_t kZoomSteps = 9;       // stretch steps of an animated zoom
inline constexpr DWORD kZoomStepMs = 30;
inline constexpr float kZoomInFactor = 0.6711409f;
inline constexpr float kZoomOutFactor = 1.49f;
inline constexpr float kFitMinSpan = 0.001f;   // degrees
inline constexpr float kFitSmallSpan = 0.004f;

// View commands (MapView_Command).
enum ViewCommandCode : int32_t {
  kCmdPointer = 1,
  kCmdRubberBand = 2,
  kCmdCentreAt = 3,
  kCmdZoomIn = 4,
  kCmdZoomOut = 5,
  kCmdKeyLeft = 6,   // 6 to 9: keys
  kCmdKeyRight = 7,
  kCmdKeyDown = 8,
  kCmdKeyUp = 9,
  kCmdFitDegrees = 10,
  kCmdRedraw13 = 13,
  kCmdRedraw14 = 14,
  kCmdUserZoomIn = 15,
  kCmdUserZoomOut = 16,
  kCmdObjectsFirst = 17,
  kCmdStyleValue = 19,
  kCmdObjectsSecond = 20,
  kCmdFitOverview = 31,
  kCmdFitMap = 32,
  kCmdTenUnits = 33,
  kCmdStoreWord = 40,
};
// Pointer sub-events.
enum PointerEvent : int32_t {
  kPenDown = 1,
  kPenMove = 2,
  kPenUp = 3,
  kPenHold = 11,
  kPenGlide = 12,
  kPenGlideEnd = 13,
};
// Key pan kinds.
inline constexpr int32_t kKeyPanOnce = 0;
inline constexpr int32_t kKeyPanRepeat = 1;
inline constexpr int32_t kKeyPanCommit = 2;

struct MotionState {
  MapEngine* engine;
  int32_t zoomBusy;
  int32_t panBusy;
  int32_t commandBusy;
  POINT pressPoint;
  POINT lastPoint;
  POINT pressSource;
  // Beyond the device's record: the predictive frame of a pan.
  int32_t panRequestId;  // -1: none
  POINT panShift;
  int32_t storedWord;    // what command 40 stores
  // The pen's way from its press while a drag moves the picture, {0, 0}
  // otherwise: the drag arrow points along it (set and cleared around the
  // pan of each pointer move, under commandBusy).
  POINT dragWay;
};

// The frame of a drag-arrow strip of `frames` frames for a pen that moved
// by (dx, dy) window pixels (y down): frame k points k steps of 360 / frames
// degrees clockwise from up, the nearest to the way. 0 for fewer than two
// frames or no way.
int32_t DragArrow_Frame(int32_t frames, int32_t dx, int32_t dy);

MotionState* MotionState_Create(MapEngine* engine);
void MotionState_Free(MotionState* state);
// The word command 40 stored for the view's engine (0 before any); the
// render thread reads it while the caller's thread may store it.
int32_t MapView_CommandWord(const MapView* view);

// 1 handled, 0 not handled or busy; 0 without a view.
int32_t MapView_Operate(MapView* view, int32_t command, int32_t subEvent, int32_t x, int32_t y,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                        ViewPaintHookFn viewPaintHook);
int32_t MapView_Command(MapView* view, int32_t command, int32_t subEvent, int32_t x, int32_t y,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                        ViewPaintHookFn viewPaintHook);
// Slot 30 (through the navigator): shifts the presented picture by (dx, dy).
int32_t MapView_PanBy(HDC targetDC, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                      PaintHookFn paintHook, void* hookUser, int32_t requestFrames,
                      ViewPaintHookFn viewPaintHook);
int32_t MapView_Pan(HDC dc, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                    PaintHookFn paintHook, void* hookUser, int32_t requestFrames,
                    ViewPaintHookFn viewPaintHook);
// Mode 4 zooms in, 5 out; `factor` is not used. 0 without a view.
int32_t MapView_Zoom(MapView* view, int32_t mode, int32_t subEvent, int32_t span, int32_t y,
                     FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                     int32_t requestFrames, float factor, ViewPaintHookFn viewPaintHook);
// 0 while another zoom runs: nothing changes then.
int32_t MapView_AnimateZoom(MapView* view, int32_t mode, int32_t span, FrameHookFn frameHook,
                            PaintHookFn paintHook, void* hookUser, int32_t requestFrames,
                            ViewPaintHookFn viewPaintHook);
// Keys 6 to 9 (kinds above).
int32_t MapView_KeyPan(HDC targetDC, MapView* view, int32_t key, int32_t kind, int32_t offsetX,
                       int32_t offsetY, FrameHookFn frameHook, PaintHookFn paintHook,
                       void* hookUser, ViewPaintHookFn viewPaintHook);
// The map point at window point (x, y) becomes the view's centre (longitude
// and latitude, and map units). 1 done.
int32_t MapView_CentreAtWindowPoint(MapView* view, int32_t x, int32_t y);
