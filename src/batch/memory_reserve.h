// Running out of memory in batch mode, told as such instead of an abort.
#pragma once

namespace batch {

// Keeps a reserve of memory and a new-handler that frees it on the first
// failure, so that the run can stop with "out of memory".
void KeepMemoryInReserve();
// Between the steps of a run: memory that ran out ends it here (std::bad_alloc).
void CheckMemory();

}  // namespace batch
