// The download queue "RoavelDownload": a 3,072-byte named shared block in
// which the traffic overlay posts download jobs and the downloader program
// (RoavelDownloader, outside the system) fetches them over HTTP and reports
// progress and outcome in the same slot.
//
// A slot's state word is the handshake, published with release and read
// with acquire on both sides: the client writes 1 while it fills a free
// slot and 2 only when it is complete; the downloader takes a slot only at
// 2, runs it (3) and writes 4 (done) or 5 (failed) after the file is
// complete; the client frees it (0) only after reading a final state. The
// other words are plain, read only after the state that covers them.
//
// Threads: two processes share the block, the traffic overlay's bus manager
// and window threads (plugins/tflow/download_queue.h) and the downloader's
// one thread; the slot's state word is the only guard, no lock.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char16_t kDownloadBlockName[] = u"RoavelDownload";
inline constexpr int32_t kDownloadBlockBytes = 3072;
inline constexpr int32_t kDownloadSlots = 8;
inline constexpr int32_t kDownloadTextSize = 128;  // address, local file: at most 127 bytes
inline constexpr int32_t kDownloadNoteSize = 32;
// The largest file a job may fetch: the traffic overlay reads no larger.
// A longer answer fails the job and the file fetched before stays.
inline constexpr int64_t kDownloadMaxBytes = 1 << 20;

enum DownloadState : int32_t {
  kJobFree = 0,
  kJobFilling = 1,  // the client is writing the slot
  kJobPosted = 2,
  kJobRunning = 3,  // the downloader fetches
  kJobDone = 4,
  kJobFailed = 5,  // and above
};

struct DownloadJob {
  int32_t reserved;
  int32_t checked;  // 0 when the client posts the job and at every check
  int32_t state;    // DownloadState
  char address[kDownloadTextSize];
  char localFile[kDownloadTextSize];  // a device path
  char note1[kDownloadNoteSize];
  char note2[kDownloadNoteSize];
  int32_t total;     // bytes, written by the downloader
  int32_t received;  // bytes, written by the downloader
};
static_assert(sizeof(DownloadJob) == 340);
static_assert(offsetof(DownloadJob, state) == 8);
static_assert(offsetof(DownloadJob, address) == 12);
static_assert(offsetof(DownloadJob, localFile) == 140);
static_assert(offsetof(DownloadJob, note1) == 268);
static_assert(offsetof(DownloadJob, total) == 332);
static_assert(offsetof(DownloadJob, received) == 336);

struct DownloadBlock {
  char header[32];    // "RoavelDownload" and the downloader's version
  int32_t slotCount;  // written by the downloader
  DownloadJob jobs[kDownloadSlots];
};
static_assert(offsetof(DownloadBlock, slotCount) == 32);
static_assert(offsetof(DownloadBlock, jobs) == 36);
static_assert(sizeof(DownloadBlock) <= kDownloadBlockBytes);
