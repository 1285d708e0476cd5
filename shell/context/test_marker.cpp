/*
 * Keeps a small marker file that is written once and removed when the tick count passes a set
 * time. Both public functions build the same path from the state and look at the file first, so
 * that a file with other content is neither overwritten nor deleted.
 */
#include "shell/context/test_marker.h"

#include <cstring>
#include <string>

#include "kit/small_file.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"

namespace {

// The marker's 32 bytes.
std::string MarkerBytes() {
  std::string bytes(kTestMarkerBytes, '\0');
  std::memcpy(bytes.data(), kTestMarkerText, sizeof kTestMarkerText - 1);
  return bytes;
}

// The marker's device path (test path and name, converted by slot 83).
std::u16string MarkerPath(NavCoreContext* context) {
  const NavCoreState* state = context->state;
  const BaseApiRecord* base = context->base;
  const std::string path = std::string(state->testPath) + state->testDeadFileName;
  WCHAR wide[MAX_PATH] = {};
  if (path.size() >= MAX_PATH / 2) return {};
  base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, path.c_str(),
                                        static_cast<int32_t>(path.size()), wide);  // slot 83
  return wide;
}

enum class FileIs { kAbsent, kMarker, kOther };

FileIs Look(const std::u16string& path) {
  // One byte more than the marker is asked for, so that a longer file starting with the same 32
  // bytes can be told from a marker.
  char bytes[kTestMarkerBytes + 1];
  const int64_t got = kit::SmallFile_Read(path.c_str(), bytes, sizeof bytes);
  // A read that fails for another reason, such as a missing folder, counts as another file, and
  // the write is then given up.
  if (got < 0) return GetLastError() == ERROR_FILE_NOT_FOUND ? FileIs::kAbsent : FileIs::kOther;
  return got == kTestMarkerBytes && std::memcmp(bytes, MarkerBytes().data(), kTestMarkerBytes) == 0
             ? FileIs::kMarker
             : FileIs::kOther;
}

}  // namespace

void TestMarker_Write(NavCoreContext* context) {
  if (!context->state->testDeadFileName[0]) return;
  const std::u16string path = MarkerPath(context);
  if (path.empty() || Look(path) == FileIs::kOther) return;
  const std::string bytes = MarkerBytes();
  kit::SmallFile_Replace(path.c_str(), bytes.data(), bytes.size());
}

void NavCore_DeleteTestMarker(NavCoreContext* context) {
  NavCoreState* state = context->state;
  if (state->testDeadTime <= 1 || !state->testPath[0] || !state->testDeadFileName[0]) return;
  if (NavCore_Load(state->timerTicks) <= state->testDeadTime) return;
  // Set before the file is touched, so the test for a time above 1 ends later calls early: the
  // deletion is tried once, whether or not it succeeds.
  state->testDeadTime = -1;
  const std::u16string path = MarkerPath(context);
  if (!path.empty() && Look(path) == FileIs::kMarker) DeleteFileW(path.c_str());
}
