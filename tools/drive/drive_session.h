// A drive on screen, as the drive command and the benchmark run it: the
// navigator of a map session bound to the session's view, a route planned
// between two points of the view's region map, the simulated drive stepped
// (or a recorded track replayed), and each step presented with the car, the
// route drawn into the frame, and a line with the next turn and the
// distance left (the guidance's), written as PNG.
//
// Threads: the caller's; the simulated drive runs here in place of the
// navigation worker (which the session does not start), the frames on the
// view's render thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "tools/lib/track_file.h"
#include "tools/render/map_session.h"
#include "tools/route/route_planner.h"

struct NavContext;
struct MapView;

namespace drive {

struct Options {
  render::SessionOptions session;
  bool fromGiven = false, toGiven = false, fromUnits = false, toUnits = false;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
  int32_t routeType = 2;
  std::string gpx, nmea;
  int32_t every = 1;
  int32_t maxFrames = 2000;
  int32_t speedStep = 4;
  double widthMetres = 600;
  bool northUp = false;
  bool perspective = false;
  bool window = false;
  int32_t fps = 10;
  bool savePictures = true;
  bool quiet = false;  // prints neither the route nor the prompts
  // The host folder holding the voice package ROAVEL_SND.PKG; empty: the
  // drive is silent.
  std::string voiceFolder;
};

// What the drive said: the clip list queued on the voice, the NavEvent that
// asked for it and the frame written when it was asked.
struct Said {
  int32_t code = 0;
  int32_t frame = 0;
  std::string clips;
  // The guidance when it was asked: the distance to the maneuver (less the
  // lead travel), the maneuver's route step and announcement stage (3 far,
  // 2 middle, 1 near), and the maneuver said after it ("then ...", -1 none)
  // with its distance.
  float metres = 0;
  int32_t step = -1;
  int32_t stage = 0;
  float stageMetres = 0;  // that stage's spoken distance

  int32_t thenStep = -1;
  float thenMetres = 0;
  // How long the voice says it, in seconds (0 for a silent drive).
  double seconds = 0;
};

class VoiceQueue;

// The video's time line. Each picture the drive wrote shows for a whole
// number of the video's frames (1 / fps seconds each), one while nothing
// is said: the drive's time-lapse. A prompt begins while the picture it was
// asked at shows; where the prompt before it still speaks then, the
// pictures between the two show longer, so that the car drives on slower on
// the screen rather than the sound running on seconds behind the pictures,
// and the last pictures show until the sound ends: the video lasts as long
// as its sound.
struct TimeLine {
  std::vector<int32_t> shows;    // the video frames each picture shows
  std::vector<uint64_t> starts;  // each prompt's first sample on the track
  uint64_t samples = 0;          // the track's length, the video's
  int64_t videoFrames = 0;       // the sum of `shows`
  // The video frame picture `picture` first shows at.
  int64_t FirstFrame(int32_t picture) const;
};
// `pictures` pictures at `fps`; prompt k asked at picture `asked[k]` (in
// order) lasts `lengths[k]` samples of `rate` a second.
TimeLine MakeTimeLine(int32_t pictures, const std::vector<int32_t>& asked,
                      const std::vector<uint64_t>& lengths, int32_t fps, uint32_t rate);

// The prompts' sound laid on the time line: `spoken` is what the voice
// played (16-bit mono samples, one prompt after the other), `spans` each
// prompt's [first, end) samples in it (cut to what was played), each from
// its start on the time line; silence between. The track is the time
// line's length.
std::vector<int16_t> PromptTrack(const std::vector<int16_t>& spoken,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& spans, const TimeLine& line);

// The panel's line: the metres to the next maneuver and to the destination,
// the hours left and the next road's name (map code page; empty: the
// destination). `followed` once the car follows the route.
struct Guide {
  bool arrived = false;  // the drive is over: the line says so from then on
  // Metres from the route's end to the destination given when the route
  // ends on another road than the destination's nearest (no route reaches
  // that one), else 0: an arrival more than routeplan::kStopToldMetres
  // short of it says so.
  float shortMetres = 0;
  bool followed = false;
  float toTurn = 0;
  float left = 0;
  float hours = 0;
  std::string road;
};

// The panel's line over the map: the next turn, what is left and the speed.
std::string PanelLine(const Guide& g, int32_t speedKmh);

class Driver {
 public:
  Driver(const Options& o, render::MapSession& session, const std::string& out);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  // The navigator's view variables, main view, current map and layer hook.
  void Bind();
  // Plans the route between two points as roavel_route and roavel_guide
  // plan it: each end put on the road of the region map routeplan::MapOfEnd
  // chooses, the legs between detailed; throws std::runtime_error when
  // there is none.
  void Plan(routeplan::LonLat from, routeplan::LonLat to);
  // The same with the ends in map units of the view's map.
  void Plan(float fromX, float fromY, float toX, float toY);
  // Starts the simulated drive with a first frame.
  void Start();
  // One step of the simulated drive; false once it has arrived (the step
  // that arrives included: the arrival is drawn afresh).
  bool Step();
  // The arriving step drew no frame: the last one is drawn afresh with the
  // car on the route's end, and presented.
  void Arrive();
  // Waits until the view's frame is drawn and the engine's word is idle: a
  // step follows the car on the route only then (as the navigator's
  // worker does), so a check that must see every position settles first.
  void Settle();
  // The present frame presented, painted and (when asked) saved.
  void Frame();
  // The panel's line of the present state.
  std::string Line() const;
  // The simulated drive, a frame every `every` steps; while a prompt is
  // still being said at the video's time of the last frame (its frames
  // show longer, TimeLine) every step is written, so the car moves on in
  // smaller steps on the screen.
  void Simulate();
  void Replay(const std::vector<tools::TrackPoint>& fixes);
  // The frames as drive.mp4 (ffmpeg), with the prompts' sound laid on its
  // time line when the drive spoke.
  void Video();
  // Waits for the voice to say what is queued and writes the sound the
  // drive played (the voice prompts) as voice.wav.
  void Voice();
  // The prompts in the order they were queued.
  const std::vector<Said>& Prompts() const { return said_; }
  // How many NavEvents of a code the navigator posted.
  int32_t Events(int32_t code) const {
    return code >= 0 && code < static_cast<int32_t>(events_.size()) ? events_[code] : 0;
  }
  int32_t Frames() const { return frames_; }
  int32_t Steps() const { return steps_; }
  NavContext* Nav() const { return nav_; }
  // CPU nanoseconds spent drawing the route into frames so far.
  static int64_t RouteDrawNanoseconds();

 private:
  void WaitIdle();
  // Whether what the drive has said so far still speaks past the frames
  // written so far on the video's time line.
  bool Speaking() const;
  void RenderFirst();
  // Every frame shows the map under the car: the region maps around the
  // view's centre opened (those left behind closed), and the view's map
  // loaded again after the navigator switched it. True when that changed
  // what the frame drawn last showed.
  bool Cover();
  void RotateTo(float course);
  void MakeFlags();
  // A replayed track has no route following: the line goes by the route
  // point nearest the car.
  Guide Follow(int32_t pointIndex, MapPointF car);
  // The line from route following and the guidance (the simulated drive).
  Guide Guided() const;
  static intptr_t OnNavEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b);

  const Options& o_;
  render::MapSession& session_;
  std::string out_;
  MapEngine* engine_;
  NavContext* nav_;
  MapView* view_;
  MapHandle map_;
  float reach_ = 0;  // map units around the view's centre its frames cover
  float shortMetres_ = 0;  // as Guide::shortMetres
  int32_t frames_ = 0;
  int32_t steps_ = 0;
  int32_t spokenFrames_ = 0;  // frames written between every-th steps while a prompt spoke
  Guide guide_;
  std::vector<int32_t> events_;
  std::vector<Said> said_;
  std::unique_ptr<VoiceQueue> voice_;
};

// The fixes of a GPX track or the valid RMC fixes of an NMEA capture (read
// by the navigator's parser).
std::vector<tools::TrackPoint> ReadFixes(const Options& o, NavContext* nav);

}  // namespace drive
