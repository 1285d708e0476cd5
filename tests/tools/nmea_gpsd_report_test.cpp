// What roavel_nmea prints after each sentence of real receivers' captures
// (../shared/data/nmea), held against what gpsd printed after the same
// sentence (the .chk files): the fix's time is that of the sentence that
// brought its position, its state (fix or none) is gpsd's, a course is
// printed only when the sentence brought one and then as gpsd reads it, and
// a satellite set lists each satellite once. Skipped when the captures are
// absent.
#include "tools/nmea/gpsd_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/json_fields.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCaptures = fs::path(ROAVEL_SHARED_DATA) / "nmea";

bool Number(const std::string& json, const char* key, double* value) {
  return test::JsonNumber(json, key, value);
}

std::string Text(const std::string& json, const char* key) {
  std::string value;
  return test::JsonText(json, key, &value) ? value : "";
}

bool IsTpv(const std::string& json) { return json.rfind("{\"class\":\"TPV\"", 0) == 0; }

// A sentence of a capture with what gpsd printed after it and what our
// report printed after it.
struct Reported {
  std::string sentence;
  std::vector<std::string> gpsd, ours;
};

std::vector<Reported> ReportCapture(const std::string& name) {
  std::vector<Reported> out;
  nmea::GpsdReport report;
  std::ifstream in(kCaptures / (name + ".chk"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '{') {
      if (!out.empty()) out.back().gpsd.push_back(line);
      continue;
    }
    if (line.empty() || line[0] != '$') continue;
    out.push_back({line, {}, report.Take(line)});
  }
  return out;
}

// The last TPV object of a list, "" when there is none.
std::string LastTpv(const std::vector<std::string>& objects) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (IsTpv(*it)) return *it;
  return "";
}

// gpsd's report of the epoch of sentence k: its TPV of the same time of
// day, printed after that sentence or one of the few after it (gpsd
// reports an epoch once its sentences are in); "" when there is none.
std::string EpochTpv(const std::vector<Reported>& reports, size_t k, const std::string& time) {
  constexpr size_t kEpochSentences = 8;
  for (size_t i = k; i < reports.size() && i < k + kEpochSentences; ++i)
    for (const std::string& o : reports[i].gpsd)
      if (IsTpv(o) && Text(o, "time").substr(0, 19) == time.substr(0, 19)) return o;
  return "";
}

struct Tally {
  int times = 0, states = 0, courses = 0, mismatches = 0;
};

// Our fix after sentence k against gpsd's: the time gpsd printed after the
// same sentence (whole seconds), and against gpsd's report of that time
// the state and the course when we print one.
void Compare(const std::vector<Reported>& reports, size_t k, Tally* t) {
  const Reported& r = reports[k];
  const std::string ours = LastTpv(r.ours);
  if (ours.empty()) return;
  const std::string after = LastTpv(r.gpsd);
  if (!after.empty() && !Text(ours, "time").empty() && !Text(after, "time").empty()) {
    SCOPED_TRACE(r.sentence + "\n  ours " + ours + "\n  gpsd " + after);
    ++t->times;
    EXPECT_EQ(Text(ours, "time").substr(0, 19), Text(after, "time").substr(0, 19));
    t->mismatches += Text(ours, "time").substr(0, 19) != Text(after, "time").substr(0, 19);
  }
  const std::string gpsd = Text(ours, "time").empty() ? "" : EpochTpv(reports, k, Text(ours, "time"));
  if (gpsd.empty()) return;
  SCOPED_TRACE(r.sentence + "\n  ours " + ours + "\n  gpsd " + gpsd);
  double ourMode = 1, gpsdMode = 1;
  Number(ours, "mode", &ourMode);
  Number(gpsd, "mode", &gpsdMode);
  ++t->states;
  EXPECT_EQ(ourMode > 1, gpsdMode > 1) << "a fix, or none, as gpsd has it";
  t->mismatches += (ourMode > 1) != (gpsdMode > 1);
  double ourTrack, gpsdTrack;
  if (Number(ours, "track", &ourTrack)) {
    ++t->courses;
    ASSERT_TRUE(Number(gpsd, "track", &gpsdTrack)) << "a course gpsd did not read";
    EXPECT_EQ(ourTrack, std::floor(gpsdTrack + 1e-6)) << "whole degrees";
    t->mismatches += ourTrack != std::floor(gpsdTrack + 1e-6);
  }
}

class GpsdReports : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCaptures)) GTEST_SKIP() << kCaptures << " is absent";
  }
};

TEST_F(GpsdReports, AFixCarriesTheTimeAndStateOfTheSentenceThatBroughtIt) {
  enum Check { kTime, kNoFix, kFix, kCourseLeftOut, kCourse };
  struct Case {
    const char* capture;
    const char* sentence;  // the start of the sentence checked
    Check check;
    const char* why;
  } cases[] = {
      {"bt451.log", "$GPGGA,143306.00,", kTime, "a GGA after a gap: 14:33, not the RMC's 15:25"},
      {"haicom-305N.log", "$GPGGA,095401.790,", kTime, "a GGA a second after the RMC before it"},
      {"quectel.log", "$GPGGA,022048.00,", kTime, "a GGA before its second's RMC"},
      {"haicom-305N.log", "$GPGGA,095304.802,", kNoFix, "quality 1 with no satellite used"},
      {"quectel.log", "$GPGGA,022047.00,", kFix, "after an RMC without a fix, 8 satellites used"},
      {"haicom-305N.log", "$GPRMC,095400.790,", kCourseLeftOut, "4 km/h: the course held"},
      {"haicom-305N.log", "$GPGGA,095400.790,", kCourseLeftOut, "a GGA brings no course"},
      {"bt451.log", "$GPRMC,143306.50,", kCourse, "56 km/h: 221 degrees"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.capture) + " " + c.sentence + ": " + c.why);
    const std::vector<Reported> reports = ReportCapture(c.capture);
    const Reported* r = nullptr;
    for (const Reported& x : reports)
      if (x.sentence.rfind(c.sentence, 0) == 0) r = r ? r : &x;
    ASSERT_NE(r, nullptr);
    const std::string ours = LastTpv(r->ours), gpsd = LastTpv(r->gpsd);
    ASSERT_FALSE(ours.empty());
    double mode = 0, track = 0, gpsdTrack = 0;
    Number(ours, "mode", &mode);
    switch (c.check) {
      case kTime:
        ASSERT_FALSE(gpsd.empty());
        EXPECT_EQ(Text(ours, "time").substr(0, 19), Text(gpsd, "time").substr(0, 19));
        break;
      case kNoFix:
        EXPECT_EQ(mode, 1);
        ASSERT_FALSE(gpsd.empty());
        EXPECT_TRUE(Number(gpsd, "mode", &mode) && mode == 1) << gpsd;
        break;
      case kFix:
        EXPECT_EQ(mode, 2);
        ASSERT_FALSE(gpsd.empty());
        EXPECT_TRUE(Number(gpsd, "mode", &mode) && mode >= 2) << gpsd;
        break;
      case kCourseLeftOut:
        EXPECT_FALSE(Number(ours, "track", &track)) << ours;
        break;
      case kCourse: {
        ASSERT_TRUE(Number(ours, "track", &track)) << ours;
        const std::string epoch = EpochTpv(reports, r - reports.data(), Text(ours, "time"));
        ASSERT_TRUE(Number(epoch, "track", &gpsdTrack)) << epoch;
        EXPECT_EQ(track, std::floor(gpsdTrack));
        break;
      }
    }
  }
}

TEST_F(GpsdReports, EveryFixOfTheCapturesAgreesWithGpsdOnTimeStateAndCourse) {
  Tally all;
  for (const auto& e : fs::directory_iterator(kCaptures)) {
    if (e.path().extension() != ".chk") continue;
    const std::vector<Reported> reports = ReportCapture(e.path().stem().string());
    Tally t;
    std::set<int> duplicated;
    for (size_t k = 0; k < reports.size(); ++k) {
      const Reported& r = reports[k];
      if (r.sentence.rfind("$GPRMC,", 0) == 0 || r.sentence.rfind("$GPGGA,", 0) == 0)
        Compare(reports, k, &t);
      // A satellite set names each satellite once.
      for (const std::string& o : r.ours) {
        std::multiset<double> prns;
        for (size_t at = o.find("\"PRN\":"); at != std::string::npos; at = o.find("\"PRN\":", at + 1))
          prns.insert(std::strtod(o.c_str() + at + 6, nullptr));
        for (double p : prns) EXPECT_EQ(prns.count(p), 1u) << r.sentence << ": " << o;
      }
    }
    std::printf("%-38s times %3d states %3d courses %3d: %d disagree\n",
                e.path().filename().c_str(), t.times, t.states, t.courses, t.mismatches);
    all.times += t.times;
    all.states += t.states;
    all.courses += t.courses;
    all.mismatches += t.mismatches;
  }
  EXPECT_EQ(all.mismatches, 0);
  // Most captures stand still or crawl: few courses are taken.
  EXPECT_GE(all.times, 200);
  EXPECT_GE(all.states, 300);
  EXPECT_GE(all.courses, 5);
}

}  // namespace
