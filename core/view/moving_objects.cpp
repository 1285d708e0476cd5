/*
 * Keeps one record for each object moving over the map and draws the records on a view's surface.
 * An update finds or adds the record, waits while it is being drawn, copies the fields, makes a
 * private copy of a picture not seen before, and extends the trail last, from the position just
 * stored. Drawing walks the list in order of arrival, passes over what is hidden or outside the
 * window, and picks a sheet frame, a rotated strip or a marker. The two sides meet at each
 * record's busy word, and nothing here unlinks a record before the whole list is freed.
 */
#include "core/view/moving_objects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/view/map_view.h"
#include "core/view/render_passes.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "kit/bitmap_rotate.h"
#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/code_page.h"
#include "kit/dlist.h"
#include "kit/geodesy.h"
#include "kit/geom_outlines.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr char kValid = 'A';
constexpr DWORD kBusyPollMs = 10;
constexpr int32_t kPlaneMode = 1;  // engine mode word: coordinates are map units
// Degrees of a radian. The device multiplied by -52.69435 here, a typo for
// -180/pi: the sheet's frames turn clockwise while the heading does.
constexpr float kSpriteDegrees = static_cast<float>(-180.0 / std::numbers::pi);
constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);
constexpr float kQuarterTurn = static_cast<float>(std::numbers::pi / 2.0);

// 1 while MovingObject_DrawAll draws the object, 0 otherwise. MovingObject_Update copies the
// caller's record field by field, not as a block, so that this word is never overwritten by the
// caller's.
std::atomic_ref<int32_t> BusyWord(MovingObject* o) {
  return std::atomic_ref<int32_t>(o->record.reserved724);
}

void FreePicture(MovingPicture* p) {
  kit::Bitmap_Free(&p->header, &p->bitmap);
  // A size of 0 can never equal that of an accepted picture, so PrepareRotated makes a new strip
  // after this.
  p->width = p->height = 0;
}

// The bytes of a loaded bitmap's header block: the header, an 8-bit
// picture's colour table and its alpha plane when it has one.
size_t HeaderBlockBytes(const kit::DibHeader* h, const DIBSECTION& ds) {
  // Only 8-bit pictures carry more than the header. Their alpha plane has the same row stride as
  // the pixels: 64 bytes by 32 rows add 2048 bytes.
  if (ds.dsBm.bmBitsPixel != 8) return sizeof(kit::DibHeader);
  size_t bytes = kit::kDibAlphaAt;
  if (kit::Dib_HasAlpha(h))
    bytes += static_cast<size_t>(ds.dsBm.bmWidthBytes) * static_cast<size_t>(ds.dsBm.bmHeight);
  return bytes;
}

// The engine's own copy of a caller's picture. False (nothing made) when
// the bitmap is no DIB section, its header does not describe it, or its
// size cannot be a strip of square frames.
bool CopyPicture(const kit::DibHeader* header, HBITMAP bitmap, MovingPicture* out) {
  DIBSECTION ds;
  // GetObject fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap returns
  // the smaller BITMAP size and is refused here.
  if (!header || !bitmap || GetObject(bitmap, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits)
    return false;
  const int32_t w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  // A height above 0 and a width no less than it guarantee at least one frame, which the divisions
  // by height in the drawing code rely on. A 100 by 20 picture holds 5 frames.
  if (h <= 0 || w < h || w > kMovingPictureMaxSide || h > kMovingPictureMaxSide) return false;
  // The header's height is negative for top-down rows, so only its magnitude is compared.
  if (header->info.biWidth != w || std::llabs(header->info.biHeight) != h) return false;
  const size_t blockBytes = HeaderBlockBytes(header, ds);
  auto* block = static_cast<kit::DibHeader*>(std::calloc(1, blockBytes));
  if (!block) return false;
  // The kept block is an exact copy, alpha plane and marker included; only the temporary `info`
  // below is altered for GDI.
  std::memcpy(block, header, blockBytes);
  // What BITMAPINFO reads: the header (without the alpha marker) and the
  // colour table.
  uint8_t info[kit::kDibAlphaAt] = {};
  // The smaller size bounds both sides: a picture that is not 8-bit has only a header to read, and
  // an alpha plane would not fit in `info`.
  std::memcpy(info, block, std::min(blockBytes, sizeof info));
  reinterpret_cast<BITMAPINFOHEADER*>(info)->biPlanes = 1;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info),
                                  DIB_RGB_COLORS, &bits, nullptr, 0);
  DIBSECTION copyDs;
  // The pixels are copied as one run, so the new section must have the source's stride and height;
  // any other layout would skew the rows or overrun the buffer.
  if (!copy || !bits || GetObject(copy, sizeof copyDs, &copyDs) != sizeof copyDs ||
      copyDs.dsBm.bmWidthBytes != ds.dsBm.bmWidthBytes || copyDs.dsBm.bmHeight != h) {
    if (copy) DeleteObject(copy);
    std::free(block);
    return false;
  }
  std::memcpy(bits, ds.dsBm.bmBits,
              static_cast<size_t>(ds.dsBm.bmWidthBytes) * static_cast<size_t>(h));
  *out = {block, copy, w, h};
  return true;
}

// Takes the caller's picture: a new copy when it names another bitmap,
// none when it is null or refused.
void TakePicture(MovingObject* o, const GpsRecord* r) {
  // Handles are compared, not pixels, so an object that sends the same picture with every update
  // costs no new copy.
  if (r->carBitmap == o->sourceBitmap && r->carImage == o->sourceHeader) return;
  FreePicture(&o->picture);
  // The rotated strip was made from the old pixels. A new picture of the same size would pass
  // PrepareRotated's size test and show the old image if the strip and its angle were kept.
  FreePicture(&o->rotated);
  o->rotatedAngle = kMovingNoAngle;
  o->sourceBitmap = r->carBitmap;
  o->sourceHeader = r->carImage;
  if (!r->carBitmap) return;
  if (!CopyPicture(static_cast<const kit::DibHeader*>(r->carImage),
                   static_cast<HBITMAP>(r->carBitmap), &o->picture)) {
    // Forgetting a refused source makes the next update with the same handles try the copy again
    // instead of returning early.
    o->sourceBitmap = o->sourceHeader = nullptr;
  }
}

// Runs whatever the record's status, adding the last position accepted. A capacity of 0 leaves no
// points, and MovingObject_DrawAll skips an object without points, so the trail also decides
// whether the object is seen.
void UpdateTrail(const MapEngine* engine, GpsRecord* e, int32_t capacity) {
  capacity = std::clamp(capacity, 0, kMovingTrailMax);
  // A change of capacity discards the points gathered so far; the trail starts again from the
  // current position.
  if (capacity != e->trailCapacity || (capacity > 0 && !e->trail)) {
    std::free(e->trail);
    e->trail = capacity > 0 ? static_cast<MapPointF*>(std::calloc(capacity, sizeof(MapPointF)))
                            : nullptr;
    e->trailCapacity = e->trail ? capacity : 0;
    e->trailCount = 0;
  }
  if (!e->trail) return;
  const MapPointF here{e->carLon, e->carLat};
  // A single point is handled apart because the full-trail step below reads the last two points.
  if (e->trailCapacity == 1) {
    e->trail[0] = here;
    e->trailCount = 1;
    return;
  }
  // Until the trail is full each update adds a point, however near it lies to the one before;
  // `trailStep` counts only afterwards.
  if (e->trailCount < e->trailCapacity) {
    e->trail[e->trailCount++] = here;
    return;
  }
  const int32_t n = e->trailCount;
  // In a full trail the last slot follows the object. With a step of 10, last points 4 apart are
  // left in place and the last one is overwritten; once they are 12 apart the oldest point is
  // dropped, the former last point becomes fixed, and the new position takes the end.
  if (MovingObject_TrailDistance(engine, e->trail[n - 2], e->trail[n - 1]) > e->trailStep)
    std::memmove(e->trail, e->trail + 1, static_cast<size_t>(n - 1) * sizeof(MapPointF));
  e->trail[n - 1] = here;
}

// The object's heading on the view: its course less the view's rotation.
// The rotation is the committed frame's, copied under its word: the window
// thread draws the objects while the render thread commits the next frame.
float Heading(const MovingObject* o, MapView* view) {
  return o->record.course - MapView_AppliedCopy(view).rotationAngle;
}

// The name is laid out in a square of `size` pixels centred on the object. The far edges are the
// near ones plus `size`, so an odd size keeps its full width: 21 at x = 100 spans 90 to 111.
void DrawName(MovingObject* o, MapView* view, HDC dc, int32_t x, int32_t y, int32_t size) {
  const char* name = o->record.label;
  if (!name[0]) return;
  auto text = RenderPasses_Get()->text;
  if (!text) return;
  const uint8_t* c = o->record.textColour;
  const COLORREF colour = RGB(c[0], c[1], c[2]);
  const COLORREF old = SetTextColor(dc, colour);
  RECT box{x - size / 2, y - size / 2, x - size / 2 + size, y - size / 2 + size};
  text(view, dc, name, -1, &box, kMovingTextFlags, kMovingTextPixels, colour, 0);
  SetTextColor(dc, old);
}

// (Re)makes the object's rotated frames: a 16-bit DIB of the picture's size
// cleared to white. False when it cannot be had.
bool PrepareRotated(MovingObject* o) {
  const MovingPicture& p = o->picture;
  // The strip is reused while the size matches, whatever its angle; MovingObject_Draw decides
  // whether it must be turned again.
  if (o->rotated.bitmap && o->rotated.width == p.width && o->rotated.height == p.height)
    return true;
  FreePicture(&o->rotated);
  // No heading comes near this value, so the draw that follows calls Rotate, which fills the new
  // strip.
  o->rotatedAngle = kMovingNoAngle;
  auto* header = static_cast<kit::DibHeader*>(std::calloc(1, sizeof(kit::DibHeader)));
  if (!header) return false;
  header->info.biSize = sizeof(BITMAPINFOHEADER);
  header->info.biWidth = p.width;
  // Negative height: rows run from the top down.
  header->info.biHeight = -p.height;
  header->info.biPlanes = 1;
  header->info.biBitCount = 16;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    std::free(header);
    return false;
  }
  o->rotated = {header, bitmap, p.width, p.height};
  return true;
}

void FillWhite(HBITMAP bitmap) {
  DIBSECTION ds;
  if (GetObject(bitmap, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) return;
  // All bits set is white in the strip's 16-bit pixels, and white is the transparent key: whatever
  // the turned frames leave uncovered lets the map show through.
  std::memset(ds.dsBm.bmBits, 0xFF,
              static_cast<size_t>(ds.dsBm.bmWidthBytes) * static_cast<size_t>(ds.dsBm.bmHeight));
}

// Turns each frame about its own centre, always from the unrotated picture, so that repeated turns
// do not add up their losses. With frames of 32 pixels, frame 2 turns about (80, 16) in both
// strips.
void Rotate(MovingObject* o, float angle) {
  FillWhite(o->rotated.bitmap);
  const int32_t s = o->picture.height;
  const int32_t frames = o->picture.width / s;
  const float sine = std::sin(angle), cosine = std::cos(angle);
  for (int32_t f = 0; f < frames; ++f) {
    const int32_t cx = f * s + s / 2, cy = s / 2;
    kit::Bitmap_BlitRotated(o->rotated.header, o->rotated.bitmap, cx, cy, s / 2,
                            o->picture.header, o->picture.bitmap, cx, cy, sine, cosine, 0);
  }
  o->rotatedAngle = angle;
}

// The record of a new id, linked in while the list has room; the id is
// looked for again under the list's word (another thread may have added it).
MovingObject* AddObject(MovingObjectList* list, int32_t id) {
  kit::BusyGuard adding(&list->addBusy, 1);
  if (MovingObject* o = MovingObject_Find(list, id)) return o;
  if (list->objects->count >= kMovingObjectMax) return nullptr;
  auto* o = kit::Zeroed<MovingObject>();
  if (!o) return nullptr;
  // The id and the angle are set before the record is linked, since MovingObject_Find walks the
  // list without taking `addBusy`.
  o->record.objectId = id;
  o->rotatedAngle = kMovingNoAngle;
  if (!kit::DList_Append(list->objects, o)) {
    std::free(o);
    return nullptr;
  }
  ++list->objects->count;
  return o;
}

}  // namespace

double MovingObject_TrailDistance(const MapEngine* engine, MapPointF a, MapPointF b) {
  // Plane coordinates need no projection. Widening to double before subtracting, here and below,
  // keeps the small differences between near points from being rounded again.
  if (engine && engine->mode == kPlaneMode)
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  // Both points projected about the first one's meridian.
  const kit::Geodesy* g = engine ? engine->geodesy : nullptr;
  double ax = 0, ay = 0, bx = 0, by = 0;
  if (!g || !kit::Geodesy_Forward(g, 0.0, a.y, &ax, &ay) ||
      !kit::Geodesy_Forward(g, static_cast<double>(b.x) - a.x, b.y, &bx, &by)) {
    // Without the projection: degrees on the sphere of the map's degree.
    const double dx = (static_cast<double>(b.x) - a.x) * std::cos(a.y * std::numbers::pi / 180);
    // The longitude difference shrinks with the cosine of the latitude: at 60 degrees, one degree
    // east counts as half of kMetresPerDegree.
    return std::hypot(dx, static_cast<double>(b.y) - a.y) * kMetresPerDegree;
  }
  return std::hypot(bx - ax, by - ay);
}

// Returns null, with nothing left allocated, when memory runs out. The engine is only referred to;
// MovingObjects_Free does not free it.
MovingObjectList* MovingObjects_Create(MapEngine* engine) {
  auto* list = kit::Zeroed<MovingObjectList>();
  if (!list) return nullptr;
  list->objects = kit::DList_Create();
  if (!list->objects) {
    std::free(list);
    return nullptr;
  }
  list->engine = engine;
  list->show[0] = list->show[1] = 1;
  list->markerSize = kMovingMarkerSize;
  return list;
}

// Takes no busy word, so updates and drawing must have ended before the call. Each object is freed
// ahead of the list because the nodes are the only way to reach it.
void MovingObjects_Free(MovingObjectList* list) {
  if (!list) return;
  kit::DListNode* cursor = kit::DList_First(list->objects);
  while (auto* o = static_cast<MovingObject*>(kit::DList_Next(&cursor))) {
    std::free(o->record.trail);
    FreePicture(&o->picture);
    FreePicture(&o->rotated);
    std::free(o);
  }
  kit::DList_Destroy(list->objects);
  std::free(list);
}

// Walks the list without a lock. AddObject calls it while holding `addBusy`, so it must not take
// that word itself.
MovingObject* MovingObject_Find(MovingObjectList* list, int32_t id) {
  if (!list) return nullptr;
  kit::DListNode* cursor = kit::DList_First(list->objects);
  while (auto* o = static_cast<MovingObject*>(kit::DList_Next(&cursor)))
    if (o->record.objectId == id) return o;
  return nullptr;
}

// The 1 does not tell success: it is returned for a null engine or an ignored record as well.
int32_t MovingObject_Set(MapEngine* engine, const GpsRecord* record) {
  if (engine) MovingObject_Update(engine->movingObjects, kMovingObjectBytes, record);
  return 1;
}

void MovingObject_Update(MovingObjectList* list, int32_t size, const GpsRecord* r) {
  if (!list || !r || size != kMovingObjectBytes) return;
  MovingObject* o = MovingObject_Find(list, r->objectId);
  if (!o) o = AddObject(list, r->objectId);
  // The list is full or memory ran out; the record is dropped and a later update tries again.
  if (!o) return;
  while (BusyWord(o).load() > 0) Sleep(kBusyPollMs);
  GpsRecord* e = &o->record;
  e->view = r->view;
  e->trailStep = r->trailStep;
  // With any other status the object stays at its last good position and course, while speed,
  // name, colours and picture still change.
  if (r->status == kValid) {
    e->lon = r->lon;
    e->lat = r->lat;
    e->altitude = r->altitude;
    e->carLon = r->carLon;
    e->carLat = r->carLat;
    e->carAltitude = r->carAltitude;
    e->carX = r->carX;
    e->carY = r->carY;
    e->course = r->course;
  }
  e->speed = r->speed;
  e->status = r->status;
  std::memcpy(e->label, r->label, sizeof e->label);
  // The name ends within its field, after its last whole character: a
  // name that fills the field, or that its writer cut inside a character,
  // loses the part that would draw as a broken glyph.
  const kit::CodePageTable* codePage = list->engine ? list->engine->codePage : nullptr;
  e->label[kit::CodePage_WholeBytes(codePage, e->label, sizeof e->label - 1)] = '\0';
  e->label[sizeof e->label - 1] = '\0';
  std::memcpy(e->markerColour, r->markerColour, sizeof e->markerColour);
  std::memcpy(e->textColour, r->textColour, sizeof e->textColour);
  e->utcTime = r->utcTime;
  e->iconRotation = r->iconRotation;
  e->panelWord = r->panelWord;
  TakePicture(o, r);
  // The record points at the engine's copy, never at the caller's bitmap. This has to follow
  // TakePicture, which may have freed the picture these fields named before.
  e->carBitmap = o->picture.bitmap;
  e->carImage = o->picture.header;
  UpdateTrail(list->engine, e, r->trailCapacity);
}

int32_t MovingObject_SpriteFrame(float heading, int32_t frames) {
  // A heading that is not finite must not reach the conversion to an integer below, which would be
  // undefined.
  if (frames <= 0 || !std::isfinite(heading)) return 0;
  // The heading within one turn, so that a heading left of the view's up
  // direction finds its frame too.
  float turn = std::fmod(heading, kTwoPi);
  if (turn < 0) turn += kTwoPi;
  // The factor is negative, so `e` runs from 0 down to -360 and subtracting it adds the angle.
  // Half a step is added to round to the nearest frame: with 36 frames, 93 degrees gives (5 + 93)
  // * 36 / 360 = 9.
  const int32_t e = static_cast<int32_t>(turn * kSpriteDegrees);
  const int32_t step = 360 / frames;
  const int32_t frame = (step / 2 - e) * frames / 360;
  // Headings just short of a full turn round up to one past the last frame and belong to frame 0:
  // 357 degrees of 36 frames gives 362 * 36 / 360 = 36.
  return frame >= 0 && frame < frames ? frame : 0;
}

// Needs a picture: the frame count is a division by its height. The sheet already holds a drawing
// for each direction, so nothing is rotated.
void MovingObject_DrawSprite(MovingObject* o, float heading, HDC dc, int32_t x, int32_t y) {
  const int32_t s = o->picture.height;
  const int32_t frames = o->picture.width / s;
  const int32_t frame = MovingObject_SpriteFrame(heading, frames);
  GpsRecord* e = &o->record;
  e->imageWidth = o->picture.width;
  e->imageHeight = s;
  e->drawWords[1] = frame;
  kit::Gfx_BlitToDC(dc, x - s / 2, y - s / 2, s, s, o->picture.header, o->picture.bitmap,
                    frame * s, 0, SRCCOPY, 1, kMovingKey);
}

void MovingObject_Draw(MovingObjectList*, MovingObject* o, MapView* view, HDC dc, int32_t x,
                       int32_t y) {
  const float heading = Heading(o, view);
  const int32_t s = o->picture.height;
  const int32_t frames = o->picture.width / s;
  // A long strip is a sheet with one frame per heading; a shorter one is an animation whose frames
  // all point the same way and must be turned.
  if (frames > kMovingSpriteFrames) {
    MovingObject_DrawSprite(o, heading, dc, x, y);
    DrawName(o, view, dc, x, y, s);
    return;
  }
  if (!PrepareRotated(o)) return;
  GpsRecord* e = &o->record;
  e->imageWidth = o->picture.width;
  e->imageHeight = s;
  e->drawWords[0] = frames;
  int32_t frame;
  // Frame 0 stands for a record without a valid status. Cycling therefore wraps to 1: four frames
  // run 1, 2, 3, 1.
  if (e->status != kValid)
    frame = 0;
  else if (e->panelWord == kMovingCycleFrames)
    frame = e->drawWords[1] + 1 >= frames ? 1 : e->drawWords[1] + 1;
  else
    frame = 1;
  // A strip of one frame has no frame 1 and uses frame 0 for every state.
  frame = std::clamp(frame, 0, frames - 1);
  // Turning every frame is costly, so the strip is kept until the heading has moved more than
  // kMovingReRotate from the angle it was made for.
  if (std::fabs(o->rotatedAngle - heading) > kMovingReRotate) Rotate(o, heading);
  kit::Gfx_BlitToDC(dc, x - s / 2, y - s / 2, s, s, o->rotated.header, o->rotated.bitmap,
                    frame * s, 0, SRCCOPY, 1, kMovingKey);
  // Kept for the next draw, which cycles on from it.
  e->drawWords[1] = frame;
  DrawName(o, view, dc, x, y, s);
}

void MovingObject_DrawCircle(MovingObjectList* list, MovingObject* o, float heading,
                             MapView* view, HDC dc, int32_t x, int32_t y) {
  const int32_t d = list->markerSize;
  const uint8_t* c = o->record.markerColour;
  HBRUSH brush = CreateSolidBrush(RGB(c[0], c[1], c[2]));
  HGDIOBJ old = SelectObject(dc, brush);
  if (o->record.speed < kMovingArrowSpeed) {
    Ellipse(dc, x - d / 2, y - d / 2, x - d / 2 + d, y - d / 2 + d);
  } else {
    // Angle 0 of the cosine points right while heading 0 points up, hence the quarter turn. With
    // heading 0 and d = 20, (ux, uy) is (0, -20), which is up because y grows downwards; the
    // arrow's axis then runs 20 pixels to either side of the object.
    const float a = heading - kQuarterTurn;
    const float fd = static_cast<float>(d);
    const float ux = std::cos(a) * fd, uy = std::sin(a) * fd;
    kit::PointF outline[kit::kArrowOutlinePoints];
    if (kit::Geom_ArrowOutline(static_cast<float>(x) + ux, static_cast<float>(y) + uy,
                               static_cast<float>(x) - ux, static_cast<float>(y) - uy, outline,
                               fd, 2 * fd, fd / 3)) {
      POINT points[kit::kArrowOutlinePoints];
      for (int i = 0; i < kit::kArrowOutlinePoints; ++i)
        points[i] = {static_cast<LONG>(std::lround(outline[i].x)),
                     static_cast<LONG>(std::lround(outline[i].y))};
      Polygon(dc, points, kit::kArrowOutlinePoints);
    }
  }
  DrawName(o, view, dc, x, y, d);
  // The brush has to leave the device context before it is deleted, since GDI does not delete a
  // selected object.
  SelectObject(dc, old);
  DeleteObject(brush);
}

void MovingObject_DrawAll(MovingObjectList* list, MapView* view, HDC dc) {
  if (!list || !view || !dc || (!list->show[0] && !list->show[1])) return;
  const RECT client = view->requested.clientRect;
  kit::DListNode* cursor = kit::DList_First(list->objects);
  while (auto* o = static_cast<MovingObject*>(kit::DList_Next(&cursor))) {
    const GpsRecord* e = &o->record;
    // A record without a view is drawn on all of them.
    if ((e->view && e->view != view) || e->trailCount <= 0 || e->panelWord <= kMovingHidden)
      continue;
    int32_t x, y;
    if (!MapView_MapToScreen(view, &x, &y, e->carX, e->carY)) continue;
    if (x < client.left || x >= client.right || y < client.top || y >= client.bottom) continue;
    // This hides objects with pictures too, not just the markers.
    if (list->markerSize < 2) continue;
    int32_t expected = 0;
    // Takes the object or passes it over for this frame; the presenting thread never waits for
    // one.
    if (!BusyWord(o).compare_exchange_strong(expected, 1)) continue;
    if (o->picture.bitmap)
      MovingObject_Draw(list, o, view, dc, x, y);
    else
      MovingObject_DrawCircle(list, o, Heading(o, view), view, dc, x, y);
    // Every path after the exchange must come through here: a word left at 1 would keep
    // MovingObject_Update polling without end.
    BusyWord(o).store(0);
  }
}
