#include "core/map/view_request.h"

#include <atomic>

namespace {

template <class T>
std::atomic_ref<T> Word(const T& w) {
  return std::atomic_ref<T>(const_cast<T&>(w));
}

void CopyArguments(const ViewRequest& from, ViewRequest* to) {
  constexpr auto kRelaxed = std::memory_order_relaxed;
  to->view = Word(from.view).load(kRelaxed);
  to->a = Word(from.a).load(kRelaxed);
  to->b = Word(from.b).load(kRelaxed);
  to->c = Word(from.c).load(kRelaxed);
  to->p = Word(from.p).load(kRelaxed);
  to->fn = Word(from.fn).load(kRelaxed);
  to->d = Word(from.d).load(kRelaxed);
}

}  // namespace

ViewRequest* ViewRequest_Pending(MapEngine* engine) { return &engine->viewRequests[1]; }

void ViewRequest_Publish(ViewRequest* request, const ViewRequest& command) {
  constexpr auto kRelaxed = std::memory_order_relaxed;
  Word(request->type).store(kViewRequestNone, kRelaxed);
  std::atomic_thread_fence(std::memory_order_release);
  Word(request->view).store(command.view, kRelaxed);
  Word(request->a).store(command.a, kRelaxed);
  Word(request->b).store(command.b, kRelaxed);
  Word(request->c).store(command.c, kRelaxed);
  Word(request->p).store(command.p, kRelaxed);
  Word(request->fn).store(command.fn, kRelaxed);
  Word(request->d).store(command.d, kRelaxed);
  Word(request->type).store(command.type, std::memory_order_release);
}

bool ViewRequest_Read(const ViewRequest* request, ViewRequest* copy) {
  const intptr_t type = Word(request->type).load(std::memory_order_acquire);
  CopyArguments(*request, copy);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool steady = Word(request->type).load(std::memory_order_relaxed) == type;
  copy->type = steady ? type : kViewRequestNone;
  return steady;
}

bool ViewRequest_Take(ViewRequest* request, intptr_t type) {
  return Word(request->type).compare_exchange_strong(type, kViewRequestNone);
}

void ViewRequest_Set(intptr_t* word, intptr_t value) { Word(*word).store(value); }

bool ViewRequest_Replace(intptr_t* word, intptr_t expected, intptr_t value) {
  return Word(*word).compare_exchange_strong(expected, value);
}
