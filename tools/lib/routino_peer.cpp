/*
 * Runs Routino's programs as child processes and turns what they print into routes and timings.
 * The constructor builds the database in the folder, which must succeed before a route can be
 * asked; Arguments makes the argument list that both kinds of request share. Route sends it
 * through a shell as one quoted command and reads the table printed back, while Time spawns the
 * router directly and adds up the stamps of its log.
 */
#include "tools/lib/routino_peer.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

constexpr char kTagging[] = "/usr/share/routino/tagging.xml";
constexpr double kMetresPerKm = 1000;
constexpr double kSecondsPerMinute = 60;
const char* const kHighways[] = {"motorway",     "trunk",       "primary", "secondary",
                                 "tertiary",     "unclassified", "residential", "service"};
const char* const kProperties[] = {"paved", "multilane", "bridge", "tunnel", "footroute", "bicycleroute"};

// Makes one shell word of the text. A quote inside it closes the string, adds an escaped quote and
// opens the string again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's standard output (its standard error joined when `both`)
// and its exit status.
std::string Run(const std::string& command, int* status) {
  // The status is the raw one from pclose, not a decoded exit code, so callers compare it with 0
  // alone; it is -1 when the pipe cannot be opened.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

// Runs argv (looked up on the PATH) without a shell, its standard output
// and error into one pipe: what it printed, its exit status (-1 when it
// did not start or end normally) and the processor time it used.
std::string RunDirect(const std::vector<std::string>& argv, int* status, double* cpuSeconds) {
  std::string out;
  *status = -1;
  *cpuSeconds = 0;
  int fds[2];
  if (::pipe(fds) != 0) return out;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's copy of the write end is closed by now: while it stayed open, read would never
  // return 0 and the loop would not end.
  if (started == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fds[0]);
  if (started != 0) return out;
  // The child is reaped after its output is drained, as waiting first could hang both sides once
  // the pipe is full. wait4 gives the usage of this one child, not a sum over earlier ones.
  int raw = 0;
  rusage usage{};
  if (::wait4(pid, &raw, 0, &usage) != pid) return out;
  *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

bool OnPath(const char* program) {
  int status = 0;
  Run(std::string("command -v ") + program + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Seconds of a --logtime stamp "[  m:ss.micros] ...".
double Stamp(const std::string& line) {
  // "[  1:02.500000]" gives 1 * 60 + 2.5 = 62.5. A line of another shape gives 0, which adds
  // nothing to the sums in Time.
  int minutes = 0;
  double seconds = 0;
  if (std::sscanf(line.c_str(), "[ %d:%lf]", &minutes, &seconds) != 2) return 0;
  return minutes * kSecondsPerMinute + seconds;
}

}  // namespace

bool RoutinoPeer::Available() {
  return OnPath("planetsplitter") && OnPath("routino-router") && std::filesystem::exists(kTagging);
}

RoutinoPeer::RoutinoPeer(const std::string& extract, const std::string& folder) : folder_(folder) {
  std::filesystem::create_directories(folder);
  int status = 0;
  const std::string log = Run("planetsplitter --dir=" + Quoted(folder) + " --tagging=" + Quoted(kTagging) +
                                  " " + Quoted(extract) + " 2>&1",
                              &status);
  if (status != 0) throw std::runtime_error("planetsplitter failed on " + extract + ": " + log.substr(0, 400));
}

std::vector<std::string> RoutinoPeer::Arguments(const std::vector<PeerPoint>& stops, bool shortest) const {
  std::vector<std::string> a = {"routino-router", "--dir=" + folder_, "--profile=motorcar",
                                shortest ? "--shortest" : "--quickest"};
  // Its shortest route divides each segment's length by the profile's
  // preference for the road's class and properties (residential 50%,
  // service 40%, paved roads only): made neutral, it is the distance alone.
  if (shortest) {
    for (const char* highway : kHighways) a.push_back(std::string("--highway-") + highway + "=100");
    // A property's percentage is shared between roads that have it and roads that do not, so 50
    // weighs them alike, where 100 is neutral for a class.
    for (const char* property : kProperties) a.push_back(std::string("--property-") + property + "=50");
  }
  for (size_t i = 0; i < stops.size(); ++i) {
    // Ten significant digits keep 116.3912345 whole; the stream's default of six would cut it to
    // 116.391. Stops are numbered from 1, so the first gives --lon1 and --lat1.
    std::ostringstream lon, lat;
    lon.precision(10);
    lat.precision(10);
    lon << "--lon" << i + 1 << "=" << stops[i].lon;
    lat << "--lat" << i + 1 << "=" << stops[i].lat;
    a.push_back(lon.str());
    a.push_back(lat.str());
  }
  return a;
}

std::string RoutinoPeer::Command(const std::vector<PeerPoint>& stops, bool shortest) const {
  std::string c;
  for (const std::string& a : Arguments(stops, shortest)) c += (c.empty() ? "" : " ") + Quoted(a);
  return c;
}

PeerRoute RoutinoPeer::Route(const std::vector<PeerPoint>& stops, bool shortest) const {
  PeerRoute r;
  int status = 0;
  const std::string out =
      Run(Command(stops, shortest) + " --output-text-all --output-stdout --quiet 2>&1", &status);
  std::istringstream lines(out);
  std::string line;
  double totalMinutes = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    PeerPoint p;
    long node = 0;
    char type[32] = {};
    double segKm = 0, segMin = 0, totKm = 0, totMin = 0;
    // A row starts with the latitude, unlike the arguments. The starred set skips blanks and
    // asterisks after the node number and is not counted, so a full row yields 8.
    const int n = std::sscanf(line.c_str(), "%lf %lf %ld%*[* ] %31s %lf %lf %lf %lf", &p.lat, &p.lon,
                              &node, type, &segKm, &segMin, &totKm, &totMin);
    if (n < 8) {
      if (r.failure.empty()) r.failure = line;
      continue;
    }
    r.points.push_back(p);
    // Lengths are summed segment by segment, but the last column is already cumulative, so the
    // last row's value is the whole duration.
    r.metres += segKm * kMetresPerKm;
    totalMinutes = totMin;
  }
  r.seconds = totalMinutes * kSecondsPerMinute;
  // A single point is no route, even with exit status 0. A stray line can leave failure filled on
  // a found route, so test found first.
  r.found = status == 0 && r.points.size() >= 2;
  if (!r.found && r.failure.empty()) r.failure = "no route";
  return r;
}

PeerTiming RoutinoPeer::Time(const std::vector<PeerPoint>& stops, bool shortest) const {
  PeerTiming t;
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  // These arguments stay unquoted, since no shell reads them. The wall time runs from before the
  // list is built until the child is reaped.
  std::vector<std::string> argv = Arguments(stops, shortest);
  argv.insert(argv.end(), {"--output-none", "--loggable", "--logtime"});
  const std::string out = RunDirect(argv, &status, &t.cpuSeconds);
  t.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("[", 0) != 0) continue;
    if (line.find("Loaded Files") != std::string::npos)
      t.loadSeconds += Stamp(line);
    else if (line.find("Found ") != std::string::npos)
      t.routeSeconds += Stamp(line);
  }
  t.found = status == 0;
  return t;
}

}  // namespace tools
