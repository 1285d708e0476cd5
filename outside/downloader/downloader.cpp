// RoavelDownloader: serves the download queue "RoavelDownload" (see
// downloader_api.h). It makes the block (readable and writable by its owner
// only), says how many slots it serves, and every poll takes each posted
// job, fetches its address over HTTP or HTTPS with libcurl into a temporary
// file beside the local file and renames it into place, reporting the bytes
// as they come and the outcome after the file is complete.
//
// Threads: one; jobs run one after another. Ends on SIGTERM or SIGINT,
// setting the slot count back to 0 first. libcurl is bound when the first
// job starts (curl_calls.h).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "outside/downloader/curl_calls.h"
#include "outside/downloader/downloader_api.h"
#include "platform/platform.h"

namespace {

constexpr char kHelp[] =
    "usage: RoavelDownloader [options]\n"
    "\n"
    "Serves the navigator's download queue (the shared block \"RoavelDownload\"):\n"
    "fetches each job's address over HTTP or HTTPS and writes the job's local file\n"
    "(a device path, written through a temporary file and renamed into place).\n"
    "Runs until it is stopped (SIGTERM or Ctrl-C).\n"
    "\n"
    "Options:\n"
    "  --slots N          slots served, 1 to 8 (default 8)\n"
    "  --poll-ms MS       pause between looks at the queue (default 200)\n"
    "  --timeout-s S      longest fetch (default 60)\n"
    "  --max-bytes N      largest file fetched (default 1048576, what the traffic\n"
    "                     overlay reads); a longer answer fails and the old file stays\n"
    "  --device-root DIR  the device root folder of the navigator (as its own)\n"
    "  --install DIR      the navigator's install folder (\\Roavel)\n"
    "Shared-memory names follow ROAVEL_OBJECT_NAMESPACE, as the navigator's do.\n";

// The signal handler does nothing but set this flag; the main loop and the progress callback look
// at it.
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

// The release order makes the finished file's counts visible to a client that reads the final
// state with acquire.
void StoreState(DownloadJob* job, int32_t state) {
  std::atomic_ref<int32_t>(job->state).store(state, std::memory_order_release);
}
void StoreWord(int32_t& word, int64_t value) {
  // Kept within 0 to 2147483647, so a count of 3000000000 bytes shows as 2147483647 instead of
  // wrapping negative.
  const int64_t v = std::min<int64_t>(std::max<int64_t>(value, 0), std::numeric_limits<int32_t>::max());
  std::atomic_ref<int32_t>(word).store(static_cast<int32_t>(v), std::memory_order_relaxed);
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* job = static_cast<DownloadJob*>(user);
  StoreWord(job->total, total);
  StoreWord(job->received, now);
  // A nonzero result makes libcurl abort the transfer, so a stop signal also ends a fetch under
  // way; that job is then reported as failed.
  return g_stop ? 1 : 0;
}

// The temporary file of a job and the bytes it may still take.
struct Sink {
  FILE* file;
  int64_t room;
};

// Refuses (curl then ends the fetch) the piece that would pass the cap.
size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // The room never drops below 0, which keeps the unsigned comparison valid. With 100 bytes left,
  // a piece of 60 leaves 40 and a second piece of 60 is refused whole.
  if (static_cast<uint64_t>(bytes) > static_cast<uint64_t>(sink->room)) return 0;
  sink->room -= static_cast<int64_t>(bytes);
  return std::fwrite(data, 1, bytes, sink->file);
}

// A text field of the slot, which must end inside its field.
bool Field(const char* field, size_t size, std::string* out) {
  const size_t n = strnlen(field, size);
  // The slot is written by another process, so its zero is not taken for granted: n == size means
  // none was found, and a 128-byte field holds at most 127 bytes of text.
  if (n == 0 || n == size) return false;
  out->assign(field, n);
  return true;
}

bool HostPath(const std::string& device, std::string* host) {
  // One UTF-16 unit per byte plus the zero is enough, as no byte widens to more than one unit.
  std::vector<WCHAR> wide(device.size() + 1);
  if (MultiByteToWideChar(CP_ACP, 0, device.c_str(), -1, wide.data(), static_cast<int>(wide.size())) <= 0)
    return false;
  char path[4096];
  if (Platform_MapPath(wide.data(), path, sizeof path) < 0) return false;
  *host = path;
  return true;
}

// Fetches one job; true when the local file is complete.
bool Fetch(DownloadJob* job, long timeoutSeconds, int64_t maxBytes) {
  std::string address, local, host;
  if (!Field(job->address, sizeof job->address, &address) ||
      !Field(job->localFile, sizeof job->localFile, &local) || !HostPath(local, &host))
    return false;
  const char* why = nullptr;
  const downloader::CurlCalls* c = downloader::Curl_Load(&why);
  if (!c) {
    std::cerr << "RoavelDownloader: " << why << "\n";
    return false;
  }
  // In the same folder as the target, so the rename stays on one file system and replaces the old
  // file in one step; a reader finds either the old file or the complete new one.
  const std::string part = host + ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) return false;
  CURL* curl = c->easy_init();
  if (!curl) {
    std::fclose(out);
    std::remove(part.c_str());
    return false;
  }
  c->easy_setopt(curl, CURLOPT_URL, address.c_str());
  c->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so they are held to the same two schemes as the address itself.
  c->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // An HTTP status of 400 or above then counts as a failure; otherwise the server's error page
  // would be stored as the file.
  c->easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  c->easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
  c->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c->easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
  // Lives on this stack frame, which is enough because libcurl writes to it only during
  // easy_perform.
  Sink sink{out, maxBytes};
  c->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Ends the fetch early when the server announces a larger size; the cap in Write covers answers
  // that announce none.
  c->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  // libcurl leaves the progress callback off by default; 0 here turns it on.
  c->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  c->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  c->easy_setopt(curl, CURLOPT_XFERINFODATA, job);
  const CURLcode result = c->easy_perform(curl);
  curl_off_t size = 0;
  // Must be asked before easy_cleanup, which frees the handle.
  c->easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &size);
  c->easy_cleanup(curl);
  // Closing flushes the last buffered bytes, so a full disk may show only here; hence the result
  // is checked before the rename.
  const bool written = std::fclose(out) == 0;
  // The tests run left to right, so the rename is reached only after a good transfer and a good
  // close. On any failure the partial file goes and the earlier local file stays.
  if (result != CURLE_OK || !written || std::rename(part.c_str(), host.c_str()) != 0) {
    if (result != CURLE_OK) std::cerr << "RoavelDownloader: " << address << ": " << c->easy_strerror(result) << "\n";
    std::remove(part.c_str());
    return false;
  }
  // Both counts end equal, even when the server never announced a total and it stood at 0 during
  // the fetch.
  StoreWord(job->total, size);
  StoreWord(job->received, size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t slots = kDownloadSlots;
  DWORD pollMs = 200;
  long timeoutSeconds = 60;
  int64_t maxBytes = kDownloadMaxBytes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "-h" || a == "--help") {
        std::cout << kHelp;
        return 0;
      } else if (a == "--slots") {
        slots = std::stoi(value());
        if (slots < 1 || slots > kDownloadSlots) throw std::invalid_argument("--slots takes 1 to 8");
      } else if (a == "--poll-ms") {
        pollMs = static_cast<DWORD>(std::stoul(value()));
      } else if (a == "--timeout-s") {
        timeoutSeconds = std::stol(value());
      } else if (a == "--max-bytes") {
        maxBytes = std::stoll(value());
        if (maxBytes < 1) throw std::invalid_argument("--max-bytes takes a positive number");
      } else if (a == "--device-root") {
        Platform_SetDeviceRoot(value().c_str());
      } else if (a == "--install") {
        if (!Platform_SetInstallFolder(value().c_str())) throw std::invalid_argument("no such install folder");
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    } catch (const std::exception& e) {
      // Failed number conversions by std::stoi and its relatives arrive here too, as their
      // exceptions derive from std::exception.
      std::cerr << "RoavelDownloader: " << e.what() << " (--help explains the options)\n";
      return 2;
    }
  }
  // Installed before the block exists, so from the moment a slot count is published a stop signal
  // leads through the reset at the end.
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  // The block has its full size whatever --slots says; a lower number only shortens the scan.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDownloadBlockBytes,
                                      kDownloadBlockName);
  auto* block = mapping ? static_cast<DownloadBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  if (!block) {
    std::cerr << "RoavelDownloader: cannot make the shared block RoavelDownload\n";
    if (mapping) CloseHandle(mapping);
    return 1;
  }
  std::snprintf(block->header, sizeof block->header, "RoavelDownload 1");
  // Published after the header, with release, so a client that sees the count also sees the
  // header.
  std::atomic_ref<int32_t>(block->slotCount).store(slots, std::memory_order_release);
  std::cout << "RoavelDownloader: serving " << slots << " slots\n" << std::flush;
  while (!g_stop) {
    // Each pass starts at slot 0, so waiting jobs run in slot order, not in the order they were
    // posted.
    for (int32_t s = 0; s < slots && !g_stop; ++s) {
      DownloadJob* job = &block->jobs[s];
      // Set anew for each slot, because a failed exchange overwrites it with the state it found.
      int32_t posted = kJobPosted;
      // Only a posted slot changes to running; one that is free, still being filled or finished is
      // left alone. The acquire half makes the client's address and file name visible before they
      // are read.
      if (!std::atomic_ref<int32_t>(job->state)
               .compare_exchange_strong(posted, kJobRunning, std::memory_order_acq_rel))
        continue;
      // Clears what the slot's previous job left, so a job that fails early does not show old
      // counts.
      StoreWord(job->total, 0);
      StoreWord(job->received, 0);
      // Fetch returns before StoreState is called, so the client cannot see the final state ahead
      // of the renamed file.
      StoreState(job, Fetch(job, timeoutSeconds, maxBytes) ? kJobDone : kJobFailed);
    }
    if (!g_stop) Sleep(pollMs);
  }
  // Tells clients that nobody serves the queue any more; it has to come before the unmapping, as
  // the word lies inside the view.
  std::atomic_ref<int32_t>(block->slotCount).store(0, std::memory_order_release);
  UnmapViewOfFile(block);
  CloseHandle(mapping);
  // Does nothing when no job ever loaded libcurl.
  downloader::Curl_End();
  return 0;
}
