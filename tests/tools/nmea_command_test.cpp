// roavel_nmea, run as a command on captures our NMEA writer makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/nmea_writer.h"

namespace {

// The program is looked for in the folder of the running test binary, so the tests don't depend on
// the working directory. The /proc link exists on Linux only.
std::string Command() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "roavel_nmea").string();
}

// std::system returns a wait status, not the exit code: a command that ends with 2 gives 512 on
// Linux, and WEXITSTATUS takes the 2 out. The command goes through the shell, so redirections and
// pipes work.
int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

// Only text ended by a newline counts as a line: "a\nb" gives just "a". The line counts below
// therefore also check that the last object is ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

TEST(NmeaCommand, PrintsAFixAndTheSkyAfterEachSentenceAsGpsdNamesThem) {
  test::DeviceRoot root;
  tools::NmeaFix fix;
  fix.year = 1994, fix.month = 3, fix.day = 23;
  fix.hour = 12, fix.minute = 35, fix.second = 19;
  fix.lat = 48.1173;
  fix.lon = -11.516667;
  fix.knots = 22.4;
  fix.courseDeg = 84.4;
  fix.satellitesUsed = 8;
  fix.hdop = 0.9;
  std::string capture = "# a comment line\n" + tools::Nmea_Rmc(fix) + tools::Nmea_Gga(fix);
  // The second satellite has strength -1, and the set printed below leaves it out: three go in,
  // nSat is 2.
  capture += tools::Nmea_Gsv({{5, 45, 347, 44}, {12, 39, 2, -1}, {30, 60, 311, 40}});
  capture += "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00\n";  // bad sum
  // This is the sentence counted as skipped. Its sum is right, and its 1.3 doesn't replace the
  // 0.90 that the GGA brought.
  capture += "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\n";
  const std::string file = root.Host("capture.log");
  test::WriteHostFile(file, capture);
  ASSERT_EQ(Shell(Command() + " " + file + " > " + root.Host("out") + " 2> " + root.Host("err")), 0);

  const std::vector<std::string> out = Lines(test::ReadHostFile(root.Host("out")));
  ASSERT_EQ(out.size(), 4u) << test::ReadHostFile(root.Host("out"));
  // The part that both TPV objects share, left open so that a track can follow. 22.4 knots are
  // 41.4848 km/h, held as 41.48, and 41.48 / 3.6 gives 11.522 m/s; the unrounded speed would print
  // 11.524.
  const std::string tpv =
      "{\"class\":\"TPV\",\"mode\":2,\"time\":\"1994-03-23T12:35:19.000Z\",\"lat\":48.1173000,"
      "\"lon\":-11.5166667,\"speed\":11.522";
  EXPECT_EQ(out[0], tpv + ",\"track\":84.0000}") << "after RMC: 41.48 km/h, whole degrees";
  EXPECT_EQ(out[1], tpv + "}") << "after GGA, which brings no course";
  EXPECT_EQ(out[2], "{\"class\":\"SKY\",\"uSat\":8,\"hdop\":0.90}");
  EXPECT_EQ(out[3],
            "{\"class\":\"SKY\",\"uSat\":8,\"nSat\":2,\"satellites\":["
            "{\"PRN\":5,\"el\":45,\"az\":347,\"ss\":44.0},{\"PRN\":30,\"el\":60,\"az\":311,\"ss\":40.0}]}")
      << "a satellite without a strength is not kept";
  // The RMC, GGA and GSV are taken, the wrong sum is dropped and the GSA skipped. The leading #
  // line is not counted as a sentence at all.
  EXPECT_EQ(test::ReadHostFile(root.Host("err")),
            "roavel_nmea: 5 sentences, 3 taken, 1 dropped (checksum), 1 skipped\n");
}

TEST(NmeaCommand, ReadsLinesEndedByLfOrCrAloneFromEveryTalker) {
  test::DeviceRoot root;
  tools::NmeaFix fix;
  fix.hour = 3, fix.minute = 7, fix.second = 19;
  fix.lat = -33.8568, fix.lon = 151.2153, fix.knots = 12;
  std::vector<std::string> outputs;
  // The same sentences are written with each line ending, and the three outputs must be identical.
  // With "\r" alone the capture has no newline, so splitting at '\n' would see one long line.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string capture =
        tools::Nmea_Gga(fix, {"GN", end}) + tools::Nmea_Rmc(fix, {"GN", end}) +
        tools::Nmea_Gsv({{5, 45, 347, 44}}, {"GP", end}) + tools::Nmea_Gsv({{3, 20, 90, 30}}, {"GA", end}) +
        tools::Nmea_Gsv({{12, 60, 180, 35}}, {"GB", end});
    const std::string file = root.Host("capture.log");
    test::WriteHostFile(file, capture);
    ASSERT_EQ(Shell(Command() + " " + file + " > " + root.Host("out") + " 2> " + root.Host("err")), 0);
    EXPECT_EQ(test::ReadHostFile(root.Host("err")),
              "roavel_nmea: 5 sentences, 5 taken, 0 dropped (checksum), 0 skipped\n");
    outputs.push_back(test::ReadHostFile(root.Host("out")));
  }
  const std::vector<std::string> out = Lines(outputs[0]);
  // The GGA prints a TPV and a SKY, the RMC a TPV, and each of the three GSV sentences a SKY: 2 +
  // 1 + 3 = 6.
  ASSERT_EQ(out.size(), 6u) << outputs[0];
  EXPECT_NE(out[0].find("\"mode\":2"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find("\"lat\":-33.85680"), std::string::npos) << out[0];
  // Each talker's GSV replaces only its own satellites, so the last set holds all three systems.
  // Galileo's 3 is printed as 303 and BeiDou's 12 as 412, while GPS keeps 5.
  EXPECT_EQ(out[5],
            "{\"class\":\"SKY\",\"uSat\":8,\"nSat\":3,\"satellites\":["
            "{\"PRN\":5,\"el\":45,\"az\":347,\"ss\":44.0},{\"PRN\":303,\"el\":20,\"az\":90,\"ss\":30.0},"
            "{\"PRN\":412,\"el\":60,\"az\":180,\"ss\":35.0}]}")
      << "GPS, Galileo and BeiDou, numbered as gpsd numbers them";
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
}

// Three exit codes are told apart: 0 for success and help, 2 for a wrong command line, 1 for a
// capture or map folder that can't be read.
TEST(NmeaCommand, ExplainsItselfAndRefusesWrongUse) {
  test::DeviceRoot root;
  ASSERT_EQ(Shell(Command() + " --help > " + root.Host("help")), 0);
  const std::string help = test::ReadHostFile(root.Host("help"));
  // rfind with start 0 can only match at the beginning, so this checks that the help opens with
  // the usage line.
  EXPECT_EQ(help.rfind("usage: roavel_nmea [--match <data folder>] <capture.log>", 0), 0u) << help;
  EXPECT_NE(help.find("\"class\":\"TPV\""), std::string::npos);
  EXPECT_EQ(Shell(Command() + " 2> /dev/null"), 2);
  EXPECT_EQ(Shell(Command() + " --match maps 2> /dev/null"), 2) << "a folder and no capture";
  EXPECT_EQ(Shell(Command() + " --match " + root.Host("nomaps") + " x.log 2> /dev/null"), 1)
      << "a folder without a map package";
  EXPECT_EQ(Shell(Command() + " " + root.Host("missing.log") + " 2> /dev/null"), 1);
  // The dash makes the program read standard input. Single quotes keep the shell from expanding
  // $GPGSV, and the pipeline's exit code is that of its last command, roavel_nmea. With no GGA
  // read, uSat is -1.
  EXPECT_EQ(Shell("printf '$GPGSV,1,1,00*79\\n' | " + Command() + " - 2> /dev/null > " +
                  root.Host("stdin")),
            0);
  EXPECT_EQ(test::ReadHostFile(root.Host("stdin")),
            "{\"class\":\"SKY\",\"uSat\":-1,\"nSat\":0,\"satellites\":[]}\n");
}

}  // namespace
