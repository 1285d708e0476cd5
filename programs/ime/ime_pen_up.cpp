/*
 * Turns the points gathered by the pad into a sent character once the pen has rested. The worker
 * counts quiet time in short steps, then under penLock closes the point list, has it recognised,
 * publishes the candidates and sends the first one. penUpRunning, guarded by the same lock, admits
 * one worker, and the starter joins the previous thread before it makes the next.
 */
#include "programs/ime/ime_pen_up.h"

#include <algorithm>

#include "programs/ime/hwr.h"
#include "programs/ime/ime_block.h"
#include "programs/ime/ime_target.h"

namespace ime {
namespace {

constexpr DWORD kStepMs = 50;
constexpr int32_t kWaitSet = 50;
constexpr DWORD kStopWaitMs = 2000;
constexpr int kPriority = 2;

// Recognises what was written and sends the best candidate. Lock held.
void RecognizeAndSend(ImeContext* c) {
  c->current = 0;
  c->candidateCount = 0;
  hwr::Request request{hwr::kMaxCandidates, c->layout.pen.charsetAlc, c->work,
                       c->dictionary.empty() ? nullptr : c->dictionary.data(), c->dictionary.size()};
  const int n = hwr::Hwr_Recognize(c->points, 2 * c->pointCount + 2, &request, c->candidates);
  c->pointCount = 0;
  c->candidateCount = std::max(n, 0);
  ImeBlock_PublishPen(c);  // no longer writing, the candidates there, before the character arrives
  if (c->candidateCount > 0) ImeTarget_Send(c, c->candidates[0]);
}

// Lock held.
void EndCharacter(ImeContext* c) {
  const RECT& pad = c->layout.pen.rect;
  if (c->pointCount > 2 && pad.right > pad.left && pad.bottom > pad.top) {
    // With 10 points, indexes 18 and 19 become -1 and 0, and 20 and 21 become -1 and -1, so the
    // recogniser is given 2 * 10 + 2 = 22 values.
    int16_t* last = c->points + 2 * (c->pointCount - 1);
    last[0] = -1;
    last[1] = 0;
    last[2] = -1;
    last[3] = -1;
    RecognizeAndSend(c);
  }
}

DWORD PenUpThread(void* context) {
  auto* c = static_cast<ImeContext*>(context);
  c->waitWord.store(kWaitSet);
  const int32_t wait = c->layout.pen.waitTime;
  // The wait is rounded up to whole steps: 120 ends after three sleeps, at 150. Zero or less does
  // not wait.
  for (int32_t elapsed = 0; wait > 0 && elapsed < wait && !c->stop.load();) {
    Sleep(kStepMs);
    elapsed += static_cast<int32_t>(kStepMs);
    if (c->waitWord.exchange(kWaitSet) == 0) elapsed = 0;  // the pen came back
  }
  {
    std::lock_guard<std::mutex> g(c->penLock);
    // The end marks need one pair beyond the last point, so a full buffer is dropped.
    if (c->pointCount > 1 && c->pointCount < kMaxPoints && !c->stop.load()) EndCharacter(c);
    c->pointCount = 0;
    ImeBlock_PublishPen(c);
    c->penUpRunning = false;  // last: the window thread may start another
  }
  InvalidateRect(c->window, nullptr, FALSE);
  return 0;
}

}  // namespace

void ImePenUp_Start(ImeContext* c) {
  {
    std::lock_guard<std::mutex> g(c->penLock);
    if (c->penUpRunning) return;
    c->penUpRunning = true;
  }
  if (c->penUpThread) {  // one that has ended (or is leaving its last lock)
    WaitForSingleObject(c->penUpThread, INFINITE);
    CloseHandle(c->penUpThread);
  }
  c->penUpThread = CreateThread(nullptr, 0, PenUpThread, c, CREATE_SUSPENDED, nullptr);
  if (!c->penUpThread) {
    std::lock_guard<std::mutex> g(c->penLock);
    // Left set, it would make each later start return at once.
    c->penUpRunning = false;
    return;
  }
  SetThreadPriority(c->penUpThread, kPriority);
  ResumeThread(c->penUpThread);
}

void ImePenUp_Stop(ImeContext* c) {
  c->stop.store(1);
  if (c->penUpThread) {
    WaitForSingleObject(c->penUpThread, kStopWaitMs);
    CloseHandle(c->penUpThread);
    c->penUpThread = nullptr;
  }
}

}  // namespace ime
