/*
 * Passes view commands between threads through two engine records without a lock. The writer makes
 * a record's counter odd, changes the record and makes the counter even again; a reader discards
 * its copy if the counter was odd or has moved. Take, Set and Replace change single words
 * atomically and leave the counter alone.
 */
#include "core/map/view_request.h"

#include <atomic>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Makes an access to an ordinary record field atomic. The const_cast lets readers of a const
// engine use atomic_ref; they only load through it.
template <class T>
std::atomic_ref<T> Word(const T& w) {
  return std::atomic_ref<T>(const_cast<T&>(w));
}

constexpr int kDrawRecord = 0;
constexpr int kPendingRecord = 1;

std::atomic_ref<intptr_t> Count(const MapEngine* engine, int record) {
  return Word(engine->spare[record == kPendingRecord ? 0 : 1]);
}

// A record needs one publisher at a time: the count goes 4, 5, 6, and an overlapping call would
// make it even in mid-write.
void Publish(MapEngine* engine, int record, const ViewRequest& command) {
  ViewRequest* r = &engine->viewRequests[record];
  Count(engine, record).fetch_add(1, std::memory_order_acq_rel);  // odd: being written
  Word(r->type).store(kViewRequestNone, kRelaxed);
  // Keeps new arguments from being seen without the odd count; pairs with the acquire fence in
  // Read.
  std::atomic_thread_fence(std::memory_order_release);
  Word(r->view).store(command.view, kRelaxed);
  Word(r->a).store(command.a, kRelaxed);
  Word(r->b).store(command.b, kRelaxed);
  Word(r->c).store(command.c, kRelaxed);
  Word(r->p).store(command.p, kRelaxed);
  Word(r->fn).store(command.fn, kRelaxed);
  Word(r->d).store(command.d, kRelaxed);
  Word(r->type).store(command.type, std::memory_order_release);
  Count(engine, record).fetch_add(1, std::memory_order_release);
}

bool Read(const MapEngine* engine, int record, ViewRequest* copy) {
  const ViewRequest& r = engine->viewRequests[record];
  const intptr_t before = Count(engine, record).load(std::memory_order_acquire);
  const intptr_t type = Word(r.type).load(std::memory_order_acquire);
  copy->view = Word(r.view).load(kRelaxed);
  copy->a = Word(r.a).load(kRelaxed);
  copy->b = Word(r.b).load(kRelaxed);
  copy->c = Word(r.c).load(kRelaxed);
  copy->p = Word(r.p).load(kRelaxed);
  copy->fn = Word(r.fn).load(kRelaxed);
  copy->d = Word(r.d).load(kRelaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool whole = before % 2 == 0 && Count(engine, record).load(kRelaxed) == before;
  // The arguments are already copied by now, so only the type marks a torn copy.
  copy->type = whole ? type : kViewRequestNone;
  return whole;
}

}  // namespace

ViewRequest* ViewRequest_Pending(MapEngine* engine) { return &engine->viewRequests[kPendingRecord]; }

void ViewRequest_Publish(MapEngine* engine, const ViewRequest& command) {
  Publish(engine, kPendingRecord, command);
}

bool ViewRequest_Read(const MapEngine* engine, ViewRequest* copy) {
  return Read(engine, kPendingRecord, copy);
}

void ViewRequest_RememberDraw(MapEngine* engine, const ViewRequest& draw) {
  Publish(engine, kDrawRecord, draw);
}

bool ViewRequest_ReadDraw(const MapEngine* engine, ViewRequest* copy) {
  // The view is tested too, since a zero-filled record would pass with type 0.
  return Read(engine, kDrawRecord, copy) && copy->type != kViewRequestNone && copy->view;
}

bool ViewRequest_Take(MapEngine* engine, intptr_t type) {
  // A failed exchange stores the type it found in the by-value parameter, so the caller sees only
  // false.
  return Word(ViewRequest_Pending(engine)->type).compare_exchange_strong(type, kViewRequestNone);
}

void ViewRequest_Set(intptr_t* word, intptr_t value) { Word(*word).store(value); }

bool ViewRequest_Replace(intptr_t* word, intptr_t expected, intptr_t value) {
  return Word(*word).compare_exchange_strong(expected, value);
}
