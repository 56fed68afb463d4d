#include "batch/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace batch {

namespace {

// Running out of memory.  The JSON library frees its values with the help of
// a little memory of its own, also while an exception unwinds, where a second
// failure would end the program with an abort.  So memory is kept in reserve:
// the first failure frees it and is noted, the run stops at its next step
// with "out of memory", and what is let go on the way there has room.
std::atomic<bool> g_memory_ran_out{false};
std::atomic<void*> g_reserve{nullptr};
constexpr std::size_t kReserve = 32u << 20;

void OnMemoryRanOut() {
  void* reserve = g_reserve.exchange(nullptr);
  if (reserve == nullptr) throw std::bad_alloc();
  std::free(reserve);
  g_memory_ran_out = true;  // the allocation is tried again, and now fits
}

}  // namespace

void KeepMemoryInReserve() {
  // Address space, not memory in use: its pages are never touched.
  g_reserve = std::malloc(kReserve);
  std::set_new_handler(OnMemoryRanOut);
}

// Between the steps of a run: memory that ran out ends it here, where it is
// safe to.
void CheckMemory() {
  if (g_memory_ran_out) throw std::bad_alloc();
}

}  // namespace batch
