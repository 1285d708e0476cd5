// A stand-in for the outside memory-pool library, loaded by the pool's tests
// under a name of its own: heap blocks, and counters a test reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#define FAKE_EXPORT __attribute__((visibility("default")))

extern "C" {

FAKE_EXPORT int32_t fake_inits = 0;
FAKE_EXPORT int32_t fake_allocs = 0;
FAKE_EXPORT int32_t fake_frees = 0;
FAKE_EXPORT int32_t fake_exits = 0;
FAKE_EXPORT int32_t fake_exit_code = -1;
FAKE_EXPORT size_t fake_last_size = 0;

FAKE_EXPORT void roavel_other_mem_init() { ++fake_inits; }

FAKE_EXPORT void* roavel_other_mem_malloc(size_t size) {
  ++fake_allocs;
  fake_last_size = size;
  return std::malloc(size);
}

FAKE_EXPORT void roavel_other_mem_free(void* block) {
  ++fake_frees;
  std::free(block);
}

FAKE_EXPORT void roavel_other_mem_exit(int32_t code) {
  ++fake_exits;
  fake_exit_code = code;
}

}  // extern "C"
