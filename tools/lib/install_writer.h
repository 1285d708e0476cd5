// The configuration files of an install folder, as the navigator's shell
// reads them at start, written from their format: "<program>.cfg", the
// header line "// Roavel " and one line a key (the key, a comma, each value
// followed by a comma), and "<program>.txt", whose second line is the GPS
// port line (source name, port name, baud rate and six further fields, each
// followed by a comma). Lines end with CR LF; the text is 8-bit.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tools {

inline constexpr char kHostProgram[] = "roavel_nav";

// A key and its values, each written followed by a comma.
struct CfgKey {
  std::string key;
  std::vector<std::string> values;
};

struct PortLine {
  std::string source = "QX_GPS_01";
  std::string port = "COM1:";
  int baudRate = 4800;
  std::vector<std::string> further;  // up to six
};

std::string HostCfgText(const std::vector<CfgKey>& keys);
std::string PortFileText(const PortLine& line);
// Writes "<folder>/<program>.cfg" and "<folder>/<program>.txt"; throws
// std::runtime_error when a file cannot be written.
void WriteHostConfig(const std::string& folder, const std::string& program,
                     const std::vector<CfgKey>& keys, const PortLine& port);

}  // namespace tools
