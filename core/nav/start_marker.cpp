/*
 * Keeps a small file on disk while a start is in progress and removes it once enough ticks have
 * passed. Create, exists and delete work on a folder the caller gives; the tick takes the folder
 * from the catalogue. The countdown is the only shared state, one atomic word that a reset sets
 * going again from 0.
 */
#include "core/nav/start_marker.h"

#include <atomic>

#include "core/map/map_engine.h"
#include "core/nav/nav_path.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCountdownStep = 30;
constexpr int32_t kCountdownEnd = 1000;
constexpr int32_t kCountdownDone = -1;

std::atomic<int32_t> g_countdown{0};

HANDLE OpenMarker(kit::CodePageTable* table, const char* folder, size_t folderSize, DWORD access,
                  DWORD creation) {
  NavPathWide path;
  if (!NavPath_FolderFile(table, folder, folderSize, kStartMarkerFile, path))
    return INVALID_HANDLE_VALUE;
  // Every caller closes this handle before it returns, because a file open without delete sharing
  // cannot be deleted.
  return CreateFileW(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

int32_t StartMarker_Delete(kit::CodePageTable* table, const char* folder, size_t folderSize) {
  NavPathWide path;
  if (!NavPath_FolderFile(table, folder, folderSize, kStartMarkerFile, path)) return 0;
  return DeleteFileW(path) ? 1 : 0;
}

bool StartMarker_Exists(kit::CodePageTable* table, const char* folder, size_t folderSize) {
  HANDLE file = OpenMarker(table, folder, folderSize, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool StartMarker_Create(kit::CodePageTable* table, const char* folder, size_t folderSize) {
  HANDLE file = OpenMarker(table, folder, folderSize, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  const uint8_t zeros[kStartMarkerBytes] = {};
  DWORD written = 0;
  // A short write counts as a failure too.
  const bool ok = WriteFile(file, zeros, sizeof zeros, &written, nullptr) && written == sizeof zeros;
  CloseHandle(file);
  return ok;
}

void StartMarker_Tick(NavContext* nav) {
  const int32_t count = g_countdown.load();
  // This test has to come first: -1 is also below 1,000, so the finished countdown would otherwise
  // start counting again.
  if (count == kCountdownDone) return;
  if (count < kCountdownEnd) {
    // From 0, 34 calls bring the count to 1,020 and the 35th goes on to the deletion.
    g_countdown.store(count + kCountdownStep);
    return;
  }
  MapEngine* engine = nav->engine;
  StartMarker_Delete(engine->codePage, engine->catalog->startMarkerDir,
                     sizeof engine->catalog->startMarkerDir);
  g_countdown.store(kCountdownDone);
}

void StartMarker_ResetCountdown() { g_countdown.store(0); }

int32_t StartMarker_Countdown() { return g_countdown.load(); }
