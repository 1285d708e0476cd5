// Routino, the open-source router (Debian package routino), run as a peer
// for checks and benchmarks: its database built from an extract with
// planetsplitter and the installed tagging rules, and routes asked of its
// router (routino-router) with the motorcar profile, one process a route.
// A route comes back with its length (the sum of its segments, metres), its
// time, its points, and the router's own timings (--logtime): finding the
// closest points and the route, and the whole run of the process.
//
// Runs on the caller's thread; the commands are built from numbers and the
// folder names given, each quoted (a timed route runs the router without a
// shell, so that its processor time is its own).
#pragma once

#include <string>
#include <vector>

namespace tools {

struct PeerPoint {
  double lon = 0, lat = 0;
};

struct PeerRoute {
  bool found = false;
  std::string failure;          // the router's message when not found
  double metres = 0;            // summed segment lengths
  double seconds = 0;           // its total duration
  std::vector<PeerPoint> points;  // every point of the route
};

struct PeerTiming {
  bool found = false;
  double loadSeconds = 0;   // "Loaded Files": opening the database
  double routeSeconds = 0;  // closest points and the route's stages
  double wallSeconds = 0;   // the whole process, start to end
  double cpuSeconds = 0;    // the processor time the process used
};

class RoutinoPeer {
 public:
  // Whether planetsplitter and routino-router are installed.
  static bool Available();
  // Builds the database of `extract` in `folder` (made when missing).
  // Throws std::runtime_error when planetsplitter fails.
  RoutinoPeer(const std::string& extract, const std::string& folder);

  // The route through the points (start, vias, destination), shortest or
  // quickest, for a motorcar. Shortest is by distance alone: the profile's
  // preferences of road classes and properties, which its router otherwise
  // divides the distance by, are made neutral.
  PeerRoute Route(const std::vector<PeerPoint>& stops, bool shortest) const;
  // The same run timed by the router itself, writing no route.
  PeerTiming Time(const std::vector<PeerPoint>& stops, bool shortest) const;
  // The router's command line for the route (no output options), one
  // argument an element, for running it without a shell.
  std::vector<std::string> Arguments(const std::vector<PeerPoint>& stops, bool shortest) const;

 private:
  std::string Command(const std::vector<PeerPoint>& stops, bool shortest) const;
  std::string folder_;
};

}  // namespace tools
