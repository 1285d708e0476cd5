// The traffic overlay's side of the download queue "RoavelDownload"
// (outside/downloader/downloader_api.h): posting a job, checking the pending
// one, forgetting it, and the progress of its bytes.
//
// Two things the queue's first clients got wrong are done soundly here: a
// job that is forgotten (cancelled) keeps its slot only until the
// downloader ends it, and is then freed, so cancels never use the queue up;
// and a job whose address or local file does not fit its field is not
// posted at all rather than posted cut.
//
// Threads: the bus manager's thread (posting, checking) and the window
// thread (cancel, progress, the button states) without a lock: the pending
// index and the cancelled set are atomic words; the slot states are read
// with acquire and written with release (the downloader is another process).
#pragma once

#include <cstdint>

#include "outside/downloader/downloader_api.h"
#include "platform/win_types.h"

struct DownloadQueue {
  HANDLE mapping;
  DownloadBlock* block;
  int32_t pending;    // slot of the job waited for, -1 none
  uint32_t cancelled; // bit s: slot s was forgotten and is freed once it ends
};

enum DownloadOutcome : int32_t {
  kDownloadNothing = 0,  // no job pending (or no queue)
  kDownloadWaiting = 1,
  kDownloadFinished = 2,  // the file is in place
  kDownloadFailed = 3,
};

void DownloadQueue_Init(DownloadQueue* queue);
// Opens (or makes) the block; 1, or 0 when it cannot be mapped.
int32_t DownloadQueue_Open(DownloadQueue* queue);
void DownloadQueue_Close(DownloadQueue* queue);
// The slot count the downloader serves (0 when closed), at most 8.
int32_t DownloadQueue_Slots(const DownloadQueue* queue);
// Posts a job into the first free slot: its index, or -1 (no queue, no
// slot, or a text that does not fit its field).
int32_t DownloadQueue_Post(DownloadQueue* queue, const char* address, const char* localFile,
                           const char* note1, const char* note2);
// Posts the job and waits for it: its slot, or -1 with nothing pending.
int32_t DownloadQueue_PostPending(DownloadQueue* queue, const char* address, const char* localFile);
// Reads the pending job's outcome; a finished or failed job's slot is freed
// and nothing is pending afterwards. Forgotten jobs that have ended are
// freed on the way.
DownloadOutcome DownloadQueue_Check(DownloadQueue* queue);
// Forgets the pending job: its outcome is never read; its slot is freed
// once the downloader ends it.
void DownloadQueue_Cancel(DownloadQueue* queue);
// Whether a job is pending.
bool DownloadQueue_Pending(const DownloadQueue* queue);
// The pending job's bytes in percent: received x 100 / total when the
// total is 1 or more and received not above it, else 0.
int32_t DownloadQueue_Progress(const DownloadQueue* queue);
