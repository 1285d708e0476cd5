// Moving objects over the map: the car, a simulated car, other vehicles or
// tracked targets, each handed in as a GPS record (slot 63) and kept by the
// engine under its object id with a short trail of positions, and drawn on
// a view's screen surface whenever a frame is presented: as a sprite chosen
// by heading, as a rotated animation strip, or as a coloured circle or
// arrow with its name.
//
// Threads: updates come from the thread that calls slot 63 (the navigation
// worker or the simulated drive), drawing from the thread that presents a
// view. Each engine record has a busy word (`reserved724` of its record):
// drawing holds it for one object, updates wait (10 ms polls) while it is
// held. The list itself only grows; adding an object is guarded by the
// list's own busy word so that a drawing walk never meets a half-linked node.
//
// Unlike the device, every object keeps its own rotated picture (a cache
// shared by the list would draw one object with another's picture, and a
// wider strip would overrun a narrower cache), and its own copy of the
// picture it was handed, so that a picture its owner frees is never drawn.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "platform/win_types.h"

namespace kit {
struct DList;
struct DibHeader;
}  // namespace kit

inline constexpr int32_t kMovingObjectBytes = 748;
inline constexpr int32_t kMovingObjectMax = 256;        // ids the list takes
inline constexpr int32_t kMovingTrailMax = 1024;        // points of a trail
inline constexpr int32_t kMovingMarkerSize = 20;        // pixels
inline constexpr int32_t kMovingSpriteFrames = 7;       // more frames: a heading sprite sheet
inline constexpr float kMovingNoAngle = -1000.0f;
inline constexpr float kMovingReRotate = 0.0872664626f; // 5 degrees
inline constexpr COLORREF kMovingKey = 0xFFFFFF;        // transparent white
inline constexpr int32_t kMovingTextPixels = 16;
inline constexpr UINT kMovingTextFlags = 293;
inline constexpr int16_t kMovingArrowSpeed = 4;         // km/h; slower objects are circles
inline constexpr int32_t kMovingPictureMaxSide = 8192;

// Display modes of a record.
inline constexpr int32_t kMovingHidden = 0;
inline constexpr int32_t kMovingCycleFrames = 2;

// A picture kept by the engine: its header block and DIB section.
struct MovingPicture {
  kit::DibHeader* header;
  HBITMAP bitmap;
  int32_t width;
  int32_t height;
};

// The engine's record of one object: the caller's fields it copies (the
// GPS record's layout) and what the engine keeps beside them.
struct MovingObject {
  GpsRecord record;
  // The caller's picture the copy was made from (compared, never drawn).
  const void* sourceBitmap;
  const void* sourceHeader;
  MovingPicture picture;   // the engine's copy
  MovingPicture rotated;   // the frames turned to `rotatedAngle`, 16 bits
  float rotatedAngle;      // kMovingNoAngle: none
};

struct MovingObjectList {
  MapEngine* engine;
  int32_t show[2];   // both 1 at creation; objects are drawn while either is set
  kit::DList* objects;
  int32_t markerSize;  // kMovingMarkerSize
  int32_t addBusy;     // held while an object is linked in
};

MovingObjectList* MovingObjects_Create(MapEngine* engine);
// Frees every object's trail, pictures and record, and the list.
void MovingObjects_Free(MovingObjectList* list);

// Slot 63: MovingObject_Update (engine's list, 748, record); returns 1.
int32_t MovingObject_Set(MapEngine* engine, const GpsRecord* record);
// Takes the record's fields into the engine's record of its id (made on
// first sight while fewer than kMovingObjectMax exist). Ignored unless
// `size` is 748. Position, map units and course only when the status is
// 'A'; the name ends within its 16 bytes, after its last whole character
// of the engine's code page; the trail capacity is clamped to
// 0..kMovingTrailMax; a picture whose height is 0, whose width is below its
// height, or which cannot be read is refused (the object is drawn as a
// marker).
void MovingObject_Update(MovingObjectList* list, int32_t size, const GpsRecord* record);
// The engine's record of an id, null when there is none.
MovingObject* MovingObject_Find(MovingObjectList* list, int32_t id);

// Draws every visible object of the view into `dc` (its screen surface).
void MovingObject_DrawAll(MovingObjectList* list, MapView* view, HDC dc);
// One object at window point (x, y): picture, sprite sheet or marker.
void MovingObject_Draw(MovingObjectList* list, MovingObject* object, MapView* view, HDC dc,
                       int32_t x, int32_t y);
void MovingObject_DrawSprite(MovingObject* object, float heading, HDC dc, int32_t x, int32_t y);
void MovingObject_DrawCircle(MovingObjectList* list, MovingObject* object, float heading,
                             MapView* view, HDC dc, int32_t x, int32_t y);
// The sprite frame of a heading (radians, clockwise on screen) in a sheet
// of `frames` frames: frame 0 points up, frames turn clockwise.
int32_t MovingObject_SpriteFrame(float heading, int32_t frames);
// Metres between two trail points (longitude, latitude) through the
// engine's projection; raw distance in plane mode (engine mode 1).
double MovingObject_TrailDistance(const MapEngine* engine, MapPointF a, MapPointF b);
