// The simulated drive: on every cycle of the navigation worker the car
// advances along the planned route by a distance that follows a simple
// speed model (10 km/h at the start, 1 km/h more a step up to the road's
// speed, slower before a maneuver), turns its course by at most 10 degrees
// a call, keeps the main view centred on the car with a zoom by speed, lets
// route following treat the position like a fix, draws the car and raises
// overspeed warnings. It stops at the destination and posts the arrival.
//
// The guidance tells the arrival up to 50 m (and the lead time's travel)
// before the route's end; the simulated car then drives on to the end with
// route following done and stops there, so it neither stands short of the
// destination nor jumps onto it.
//
// A stopped drive leaves the guidance of the route from where the car
// stands (or no next maneuver when there is nothing to guide), never the
// drive's last maneuver at 0 m; a drive that ends at its destination keeps
// the arrival it guided to.
//
// Threads: the navigation worker only. The functions wait for, but never
// take, the navigation and engine BusyState words, save the stop, which
// holds the navigation word (code 13, as a fix does) while it follows the
// standing car once, and does without that when the word is taken; drawing
// goes through the main view's render thread and the map window's device
// context.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "platform/win_types.h"

inline constexpr int32_t kSimStartSpeed = 10;      // km/h
inline constexpr int32_t kSimSpeedUpMargin = 30;   // km/h over the road's speed
inline constexpr float kSimMaxTurn = 0.17453f;     // radians a call
inline constexpr float kSimMinAdvance = 4.0f;      // metres
inline constexpr float kSimMaxAdvance = 8.0f;
inline constexpr int32_t kSimOverspeedFrom = 90;   // km/h
inline constexpr int32_t kSimCountReset = 3600;
inline constexpr int32_t kSimRedrawPixels = 80;
inline constexpr float kSimCourseRedraw = 0.1f;    // radians
inline constexpr int32_t kSimOptionVisible = 1;    // option / 10000
inline constexpr int32_t kSimOptionCoarse = 1;     // option % 10000

struct SimState {
  NavContext* nav;
  int32_t viewMoved;
  int32_t framePending;
  int16_t overspeedCount;
  int32_t started;
  int32_t speedUp;
  int32_t speed;       // km/h
  int32_t pointIndex;  // in the current leg's points
  MapPointF drawn;     // car position drawn last
  int32_t option;
  // Beyond the device's record.
  float drawnCourse;   // course of the last committed frame
  int32_t arriving;    // the arrival told: on to the leg's end, no following
  DWORD stepThread;    // the thread inside Sim_Step, 0 between steps (atomic)
  float stepMetres;    // what the last step advanced the car
  DWORD stepBegan;     // the clock's tick when it began
};

SimState* Sim_Create(NavContext* nav);
void Sim_Free(SimState* sim);

int32_t Sim_Start(NavContext* nav);
int32_t Sim_Stop(NavContext* nav);
// True while a step of the drive is under way on another thread: a paint
// leaves the car to it.
bool Sim_Stepping(NavContext* nav);
// The guidance told the arrival: the car drives on to the current leg's
// end without route following and the drive stops there, posting
// NAVEV_SIM_ARRIVED (at once when the car stands there already).
void Sim_Arrive(NavContext* nav);
int32_t Sim_Resume(NavContext* nav);
// 0 when the position cannot be converted.
int32_t Sim_SetPosition(NavContext* nav, float x, float y, int32_t moveCar);
void Sim_Step(NavContext* nav);
// How long the navigation worker waits after a step so that the car moves
// at the speed shown (quickened by the speed step over its default, 4):
// the time the step's advance takes at that speed less the time the step
// took, in milliseconds, at most kSimPaceMaxMs; 0 when the car stands.
inline constexpr int32_t kSimShownSpeedStep = 4;
inline constexpr DWORD kSimPaceMaxMs = 2000;
DWORD Sim_PaceMs(NavContext* nav);
void Sim_Overspeed(NavContext* nav);
// The next speed and the advance in metres; 1 when the zoom should change
// (the new visible width in *zoomOut).
int32_t Sim_Speed(NavContext* nav, float* zoomOut, float* advanceOut);
int32_t Sim_ZoomForSpeed(NavContext* nav, float* zoomOut);
void Sim_SetCar(NavContext* nav, float x, float y);
// 1 drawn, -1 without a DC.
int32_t Sim_DrawCar(HDC dc, NavContext* nav, int32_t counter, MapPointF position);
// Walks `metres` along the current leg from (x, y): the new position and
// course; the point index moves unless `lookAhead`. 1 when the walk reached
// the leg's end; kSimMapChanged when it entered a part of a route across
// region maps that lies in another map, which became the current map (the
// region map reloaded, the route's first leg current, no re-plan pending).
inline constexpr int32_t kSimMapChanged = 2;
int32_t Sim_Advance(NavContext* nav, float x, float y, float metres, MapPointF* position,
                    float* course, bool lookAhead);
// The simulation record's option word (control request 86).
int32_t* Sim_Option(NavContext* nav);
// The demonstration alert of the simulated drive (a camera alert shown in a
// region without cameras): while the drive runs and has started, the
// current road speed less 6 km/h (whole) when that speed is above 60 km/h
// and the next maneuver lies 2,000 to 2,400 m ahead; 0 otherwise.
inline constexpr float kSimDemoMinRoadSpeed = 60.0f;  // km/h
inline constexpr float kSimDemoBelowRoadSpeed = 6.0f;
inline constexpr float kSimDemoFromMetres = 2000.0f;
inline constexpr float kSimDemoToMetres = 2400.0f;
int32_t Sim_DemoAlertValue(const NavContext* nav);
