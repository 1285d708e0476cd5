/*
 * Hands jobs to a downloader through the slots of a shared memory block, where a slot's state word
 * tells who may touch it. Posting claims a free slot, fills it and then publishes it; checking
 * reads the state and frees the slot once the job has ended. One slot index is kept as pending,
 * and a cancel moves it into a bit set that later posts and checks sweep. DownloadQueue_Init must
 * come first, since the other calls test the block pointer it clears.
 */
#include "plugins/tflow/download_queue.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/platform.h"

namespace {

int32_t State(DownloadJob* job) { return std::atomic_ref<int32_t>(job->state).load(std::memory_order_acquire); }
void SetState(DownloadJob* job, int32_t state) {
  std::atomic_ref<int32_t>(job->state).store(state, std::memory_order_release);
}
// Relaxed order is enough, as the words read here are mere figures and no other data is reached
// through them.
int32_t Word(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}
int32_t Pending(const DownloadQueue* q) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(q->pending)).load(std::memory_order_acquire);
}
void SetPending(DownloadQueue* q, int32_t slot) {
  std::atomic_ref<int32_t>(q->pending).store(slot, std::memory_order_release);
}

// A text copied whole into its field; false when it does not fit.
template <size_t N>
bool Fits(const char* text, char (&field)[N]) {
  const char* t = text ? text : "";
  // The count stops at N, so a text of N - 1 characters is the longest taken and a zero is left
  // after it.
  const size_t n = strnlen(t, N);
  if (n >= N) return false;
  // Clearing the whole field ends the text and leaves no tail of an earlier, longer one.
  std::memset(field, 0, N);
  std::memcpy(field, t, n);
  return true;
}

// Frees the forgotten slots whose jobs have ended.
void FreeCancelled(DownloadQueue* q) {
  std::atomic_ref<uint32_t> cancelled(q->cancelled);
  const uint32_t set = cancelled.load();
  for (int32_t s = 0; s < kDownloadSlots; ++s) {
    if (!(set & (1u << s))) continue;
    DownloadJob* job = &q->block->jobs[s];
    const int32_t state = State(job);
    // A job still under way keeps its bit, so a later sweep looks at it again.
    if (state != kJobFree && state < kJobDone) continue;
    if (state != kJobFree) SetState(job, kJobFree);
    // Only this bit is cleared, atomically, so a cancel that sets another one meanwhile is not
    // lost.
    cancelled.fetch_and(~(1u << s));
  }
}

}  // namespace

void DownloadQueue_Init(DownloadQueue* q) {
  q->mapping = nullptr;
  q->block = nullptr;
  q->pending = -1;
  q->cancelled = 0;
}

int32_t DownloadQueue_Open(DownloadQueue* q) {
  if (q->block) return 1;
  // With no file behind it the block lives in the paging file. If a mapping of this name exists
  // already, that one is opened; a new one is zero-filled, so its slot count reads 0 and nothing
  // can be posted yet.
  q->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDownloadBlockBytes,
                                  kDownloadBlockName);
  if (!q->mapping) return 0;
  q->block = static_cast<DownloadBlock*>(MapViewOfFile(q->mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!q->block) {
    CloseHandle(q->mapping);
    q->mapping = nullptr;
    return 0;
  }
  return 1;
}

void DownloadQueue_Close(DownloadQueue* q) {
  if (q->block) UnmapViewOfFile(q->block);
  if (q->mapping) CloseHandle(q->mapping);
  DownloadQueue_Init(q);
}

int32_t DownloadQueue_Slots(const DownloadQueue* q) {
  if (!q->block) return 0;
  const int32_t count = std::atomic_ref<int32_t>(q->block->slotCount).load(std::memory_order_acquire);
  // The count comes from memory shared with another process, so it is held to the array's size
  // before it bounds an index.
  return std::clamp(count, 0, kDownloadSlots);
}

int32_t DownloadQueue_Post(DownloadQueue* q, const char* address, const char* localFile, const char* note1,
                           const char* note2) {
  if (!q->block) return -1;
  FreeCancelled(q);
  const int32_t slots = DownloadQueue_Slots(q);
  for (int32_t s = 0; s < slots; ++s) {
    DownloadJob* job = &q->block->jobs[s];
    int32_t free = kJobFree;
    // The exchange claims the slot in one step, so two posters cannot both fill it. On failure it
    // overwrites `free`, which is why that is set anew each turn.
    if (!std::atomic_ref<int32_t>(job->state).compare_exchange_strong(free, kJobFilling, std::memory_order_acq_rel))
      continue;
    job->checked = 0;
    if (!Fits(address, job->address) || !Fits(localFile, job->localFile) || !Fits(note1, job->note1) ||
        !Fits(note2, job->note2)) {
      std::memset(job->address, 0, sizeof job->address);
      std::memset(job->localFile, 0, sizeof job->localFile);
      SetState(job, kJobFree);
      return -1;
    }
    job->total = 0;
    job->received = 0;
    // Stored last and with release: whoever sees the posted state also sees the finished fields.
    SetState(job, kJobPosted);
    return s;
  }
  return -1;
}

int32_t DownloadQueue_PostPending(DownloadQueue* q, const char* address, const char* localFile) {
  const int32_t slot = DownloadQueue_Post(q, address, localFile, "", "");
  SetPending(q, slot);
  return slot;
}

DownloadOutcome DownloadQueue_Check(DownloadQueue* q) {
  if (!q->block) return kDownloadNothing;
  FreeCancelled(q);
  const int32_t s = Pending(q);
  if (s < 0 || s >= kDownloadSlots) return kDownloadNothing;
  DownloadJob* job = &q->block->jobs[s];
  std::atomic_ref<int32_t>(job->checked).store(0, std::memory_order_relaxed);
  const int32_t state = State(job);
  if (state < kJobDone) return kDownloadWaiting;
  SetState(job, kJobFree);
  SetPending(q, -1);
  return state == kJobDone ? kDownloadFinished : kDownloadFailed;
}

void DownloadQueue_Cancel(DownloadQueue* q) {
  const int32_t s = std::atomic_ref<int32_t>(q->pending).exchange(-1);
  if (s >= 0 && s < kDownloadSlots) std::atomic_ref<uint32_t>(q->cancelled).fetch_or(1u << s);
}

bool DownloadQueue_Pending(const DownloadQueue* q) { return Pending(q) >= 0; }

int32_t DownloadQueue_Progress(const DownloadQueue* q) {
  const int32_t s = Pending(q);
  if (!q->block || s < 0 || s >= kDownloadSlots) return 0;
  const DownloadJob& job = q->block->jobs[s];
  // 64-bit values keep the product from overflowing: 30,000,000 x 100 is already beyond 32 bits.
  // Each word is read once, so the checks and the division use the same numbers; 50 of 200 gives
  // 25.
  const int64_t total = Word(job.total), received = Word(job.received);
  if (total < 1 || received > total || received < 0) return 0;
  return static_cast<int32_t>(received * 100 / total);
}
