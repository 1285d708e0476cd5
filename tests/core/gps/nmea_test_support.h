// A parser record and a GPS record for the NMEA tests, and sentences fed as
// the shell feeds them: each in a heap block of exactly its length, so that
// a read past the length the parser is given is caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/gps/gps_record.h"
#include "core/gps/nmea_parser.h"
#include "platform/platform.h"
#include "tools/lib/nmea_writer.h"

namespace nmeatest {

// The sentence's bytes alone, with no terminating zero.
class ExactBytes {
 public:
  explicit ExactBytes(const std::string& s)
      : bytes_(new char[s.size() ? s.size() : 1]), size_(static_cast<int32_t>(s.size())) {
    std::memcpy(bytes_.get(), s.data(), s.size());
  }
  const char* data() const { return bytes_.get(); }
  int32_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  int32_t size_;
};

// "$<body>*hh".
inline std::string S(const std::string& body) { return tools::Nmea_Sentence(body); }

class NmeaTest : public ::testing::Test {
 protected:
  NmeaTest() : parser_(NmeaParser_Create(nullptr)) { GpsRecord_Defaults(&gps_); }
  // Sentences may have set the process's clock: it goes back to the host's.
  ~NmeaTest() override {
    NmeaParser_Free(parser_);
    const time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    const SYSTEMTIME host = {static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), 0,
                             static_cast<WORD>(t.tm_mday), static_cast<WORD>(t.tm_hour),
                             static_cast<WORD>(t.tm_min), static_cast<WORD>(t.tm_sec), 0};
    SetSystemTime(&host);
  }

  int32_t Rmc(const std::string& s, int32_t clockInterval = 0) {
    ExactBytes b(s);
    return Nmea_ParseRmc(parser_, b.data(), b.size(), &gps_, clockInterval);
  }
  int32_t Gga(const std::string& s) {
    ExactBytes b(s);
    return Nmea_ParseGga(parser_, b.data(), b.size(), &gps_);
  }
  int32_t Gsv(const std::string& s) {
    ExactBytes b(s);
    return Nmea_ParseGsv(parser_, b.data(), b.size(), &gps_);
  }
  // Each line of the text (ended by CR LF, CR or LF) to the parser of its
  // type, as the shell hands them on.
  void Feed(const std::string& lines) {
    size_t at = 0;
    while (at < lines.size()) {
      size_t end = lines.find_first_of("\r\n", at);
      if (end == std::string::npos) end = lines.size();
      const std::string line = lines.substr(at, end - at);
      const auto length = static_cast<int32_t>(line.size());
      if (line.empty()) {
      } else if (Nmea_IsType(line.data(), length, "GSV")) {
        Gsv(line);
      } else if (Nmea_IsType(line.data(), length, "GGA")) {
        Gga(line);
      } else {
        Rmc(line);
      }
      at = end + 1;
    }
  }

  NmeaParser* parser_;
  GpsRecord gps_{};
};

}  // namespace nmeatest
