/*
 * Builds two configuration texts and saves each to its own file. Values are written as they are,
 * so a comma inside one would split it into two fields.
 */
#include "tools/lib/install_writer.h"

#include <fstream>
#include <stdexcept>

namespace tools {
namespace {

constexpr char kLineEnd[] = "\r\n";

void Save(const std::string& path, const std::string& text) {
  // Binary mode keeps CR LF from being translated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushes before testing, so errors on buffered text are reported here.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string HostCfgText(const std::vector<CfgKey>& keys) {
  std::string text = std::string("// Roavel ") + kLineEnd;
  for (const CfgKey& k : keys) {
    text += k.key + ",";
    for (const std::string& v : k.values) text += v + ",";
    text += kLineEnd;
  }
  return text;
}

std::string PortFileText(const PortLine& line) {
  std::string text = std::string("GPS port: source, port, baud rate, button, title, program,") + kLineEnd;
  text += line.source + "," + line.port + "," + std::to_string(line.baudRate) + ",";
  for (const std::string& f : line.further) text += f + ",";
  return text + kLineEnd;
}

void WriteHostConfig(const std::string& folder, const std::string& program,
                     const std::vector<CfgKey>& keys, const PortLine& port) {
  // If the second save throws, the first file has already been replaced.
  Save(folder + "/" + program + ".cfg", HostCfgText(keys));
  Save(folder + "/" + program + ".txt", PortFileText(port));
}

}  // namespace tools
