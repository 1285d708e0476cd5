/*
 * Keeps event registrations as lines of a text file, which each call reads whole, edits in memory
 * and writes back. The lock is held from the read to the rename, so two threads cannot lose each
 * other's change. The new content goes to a temporary file first and replaces the old one only
 * once it is fully written.
 */
#include "platform/win_notify.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/internal/device_path_impl.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"

namespace {

constexpr char16_t kRegistrations[] = u"\\Windows\\RunAppAtEvent.txt";

std::mutex g_lock;

}  // namespace

PLATFORM_API BOOL CeRunAppAtEvent(const WCHAR* application, LONG event) {
  if (!application || !*application) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string program = platform::Utf16ToUtf8(application);
  // A line break in the path would split one registration into two lines.
  if (program.find_first_of("\r\n") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  const std::string file = platform::MapDevicePath(kRegistrations);
  const std::string folder = file.substr(0, file.rfind('/'));
  ::mkdir(folder.c_str(), 0755);
  std::vector<std::string> kept;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      // The first comma ends the event number, so a program path may itself hold commas. Lines
      // without a comma are dropped from the rewritten file.
      const size_t comma = line.find(',');
      if (comma == std::string::npos) continue;
      const bool same = line.substr(comma + 1) == program;
      // An equal registration is left out here and appended again below, so repeating a call adds
      // no duplicate.
      if (same && (event == NOTIFICATION_EVENT_NONE || line.substr(0, comma) == std::to_string(event)))
        continue;
      kept.push_back(line);
    }
  }
  if (event != NOTIFICATION_EVENT_NONE) kept.push_back(std::to_string(event) + "," + program);
  const std::string temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : kept) out << line << "\n";
    // Flushing before the test brings out write errors that would otherwise stay in the buffer.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
